/*
 * Styles a log document line by line and registers the lexer under its name. Lex starts at the
 * beginning of a line, takes the entry's level and the stamped flag from the line state of the
 * line before, and stores its own result the same way, so a pass that begins mid-document carries
 * on from the earlier one. For each line the parser yields the stamp and level fields, the rules
 * yield a band, and both are merged into style runs that StyleWriter sends in batches. PropertySet
 * only records a changed value; the rules themselves are fetched inside Lex.
 */
#include "languages/LogLexer.h"

#include <algorithm>
#include <cstring>

#include "document/Languages.h"
#include "languages/LogLines.h"

namespace logs {
namespace {

constexpr char kLexerName[] = "orvane.log";

// Style bytes on their way to the document: collected in a buffer that goes out in one call when the
// next run would not fit, at the end, and when an exception leaves the lexer.
class StyleWriter {
public:
    static constexpr size_t kSize = 16384;

    StyleWriter(Scintilla::IDocument* document, Sci_Position start) : document_(document) {
        document_->StartStyling(start);
    }
    ~StyleWriter() { Flush(); }
    StyleWriter(const StyleWriter&) = delete;
    StyleWriter& operator=(const StyleWriter&) = delete;

    // Runs must come in document order without gaps, since each one starts where the last ended. A
    // run above 16384 bytes goes out as one fill call, after a flush that keeps the buffered
    // styles ahead of it.
    void Run(size_t length, int style) {
        if (length == 0) return;
        if (length > kSize) {
            Flush();
            document_->SetStyleFor(static_cast<Sci_Position>(length), static_cast<char>(style));
            return;
        }
        if (used_ + length > kSize) Flush();
        std::memset(buffer_ + used_, style, length);
        used_ += length;
    }
    void Flush() {
        if (used_ == 0) return;
        document_->SetStyles(static_cast<Sci_Position>(used_), buffer_);
        used_ = 0;
    }

private:
    Scintilla::IDocument* document_;
    size_t used_ = 0;
    char buffer_[kSize];
};

// Level info and no level share the plain text style; of an info line only the level word stands
// out.
int BaseStyle(uint8_t level) {
    switch (level) {
        case kLevelError: return kStyleError;
        case kLevelWarning: return kStyleWarning;
        case kLevelDebug: return kStyleDebug;
        default: return kStyleText;
    }
}

int LevelWordStyle(uint8_t level) {
    switch (level) {
        case kLevelError: return kStyleErrorWord;
        case kLevelWarning: return kStyleWarningWord;
        case kLevelInfo: return kStyleInfoWord;
        default: return kStyleDebug;
    }
}

struct Span {
    size_t start = 0, end = 0;
    int style = 0;
};

Scintilla::ILexer5* MakeLogLexer() { return new LogLexer(); }

}  // namespace

LogLexer::LogLexer() : DefaultLexer(kLexerName, kLogLexerId) {}

LogLexer::~LogLexer() = default;

// The value is not parsed: it only marks a change, and a null value counts as empty. An equal
// value returns -1, which spares a restyle.
Sci_Position SCI_METHOD LogLexer::PropertySet(const char* key, const char* value) {
    if (!key || std::strcmp(key, kRulesProperty) != 0) return -1;
    const std::string_view text = value ? value : "";
    if (text == rulesValue_) return -1;
    rulesValue_ = text;
    return 0;
}

// The pointer stays good until PropertySet next stores a different value.
const char* SCI_METHOD LogLexer::PropertyGet(const char* key) {
    if (key && std::strcmp(key, kRulesProperty) == 0) return rulesValue_.c_str();
    return "";
}

void SCI_METHOD LogLexer::Lex(Sci_PositionU start, Sci_Position length, int, Scintilla::IDocument* document) {
    // A new generation means the rules were replaced since the last pass. The shared pointer keeps
    // this set alive for the whole call.
    if (!rules_ || generation_ != RulesGeneration()) {
        LoadRules();
        rules_ = CurrentRules();
        generation_ = RulesGeneration();
    }
    const bool haveRules = rules_ && !rules_->empty();
    const size_t readLimit = haveRules ? kRuleLineBytes : kPlainLineBytes;

    const Sci_Position docLength = document->Length();
    const Sci_Position end = std::min<Sci_Position>(docLength, static_cast<Sci_Position>(start) + length);
    Sci_Position line = document->LineFromPosition(static_cast<Sci_Position>(start));
    // The start may lie inside a line, but level and band depend on the whole line, so styling
    // begins at its first byte.
    Sci_Position lineStart = document->LineStart(line);

    uint8_t running = 0;
    bool stamped = false;
    if (line > 0) {
        const int state = document->GetLineState(line - 1);
        // The mask lets 0 to 7 through while levels stop at 4, hence the cap.
        running = static_cast<uint8_t>(std::min(state & kLineStateLevelMask, 4));
        stamped = (state & kLineStateStamped) != 0;
    }

    {
        StyleWriter writer(document, lineStart);
        LineFields fields;
        while (lineStart < end) {
            const Sci_Position nextStart = std::min(document->LineStart(line + 1), docLength);
            const Sci_Position textEnd = std::clamp(document->LineEnd(line), lineStart, nextStart);
            const size_t textLength = static_cast<size_t>(textEnd - lineStart);
            const size_t read = std::min(textLength, readLimit);
            if (line_.size() < read) line_.resize(read);
            if (read) document->GetCharRange(line_.data(), lineStart, static_cast<Sci_Position>(read));
            const std::string_view bytes(line_.data(), read);
            const std::string_view head = bytes.substr(0, kPlainLineBytes);

            fields = {};
            bool continuation = StartsContinuation(head);
            if (!continuation) {
                ParseLine(head, fields);
                if (fields.hasStamp || fields.level) {
                    // A stamped line without a level resets the running level to 0, so it does not
                    // inherit the entry above.
                    running = fields.level;
                    stamped = stamped || fields.hasStamp;
                } else if (stamped) {
                    // Once a stamp has been seen, a line with neither stamp nor level belongs to
                    // the entry above.
                    continuation = true;
                } else {
                    running = 0;
                }
            }

            // Rules see up to 1 MiB of the line, the parser only its first 256 bytes.
            const int band = haveRules && read > 0 ? MatchRules(*rules_, bytes) : -1;
            auto styled = [band](int style) { return band >= 0 ? BandStyle(style, band) : style; };
            const int base = styled(BaseStyle(running));

            Span spans[2];
            int count = 0;
            if (!continuation) {
                if (fields.hasStamp) spans[count++] = {fields.stampStart, fields.stampEnd, styled(kStyleStamp)};
                if (fields.level) spans[count++] = {fields.levelStart, fields.levelEnd, styled(LevelWordStyle(fields.level))};
                // The level may stand before the stamp, as in "ERROR [2026-10-29 14:30:05]"; the
                // runs below need ascending spans.
                if (count == 2 && spans[1].start < spans[0].start) std::swap(spans[0], spans[1]);
            }
            size_t at = 0;
            for (int i = 0; i < count; ++i) {
                // Clamping to the previous end and the text length makes the runs add up to
                // exactly the line's bytes, so later lines stay aligned.
                const size_t spanStart = std::clamp(spans[i].start, at, textLength);
                const size_t spanEnd = std::clamp(spans[i].end, spanStart, textLength);
                writer.Run(spanStart - at, base);
                writer.Run(spanEnd - spanStart, spans[i].style);
                at = spanEnd;
            }
            writer.Run(textLength - at, base);
            writer.Run(static_cast<size_t>(nextStart - textEnd), base);

            document->SetLineState(line, running | (stamped ? kLineStateStamped : 0));
            ++line;
            // Without progress the loop would not end.
            if (nextStart <= lineStart) break;
            lineStart = nextStart;
        }
    }
    // Swapping with an empty string releases the memory; clear() would keep the capacity.
    if (line_.capacity() > kLineBufferKeep) std::string().swap(line_);
}

void RegisterLexer() {
    OwnLexer own;
    own.make = &MakeLogLexer;
    own.applyStyles = &ApplyStyles;
    RegisterOwnLexer(kLexerName, own);
}

}  // namespace logs
