// The editing control's regular-expression searches, on the program's PCRE2 wrapper. Scintilla is
// built with SCI_OWNREGEX and asks CreateRegexSearch for the engine of each document; its own engines
// (and the standard library's regex engine with them) are left out of the build.
//
// Like the control's engines, a search goes line by line and a match never spans a line break. Each
// line is the subject and the part of it inside the searched range the window (regex::Matcher::Find),
// so ^, $ and \b at a range that starts or ends inside a line see the rest of the line. Forwards the
// first match wins, backwards the match that starts last. An expression that does not compile, or
// that the engine gives up on for a line (or a literal text for its range), raises the control's
// RegexError: the search ends with SC_STATUS_WARN_REGEX. The caller tells the two apart by searching
// an empty range, so an empty range only answers whether the expression compiles: there the engine giving up counts as no match (the
// line's context could otherwise make a valid expression look invalid).
// Whole word (SCFIND_WHOLEWORD) lets no word character stand right before or after a match.
// With kFindLiteralText the text is no expression but found as it stands (regex::Quote), and across
// line breaks: the control's literal searches that ignore case or want whole words come here, so that
// they fold case and see words as every other search does. The flag kSearchNotEmptyAtStart refuses an
// empty match at the start of a forward search.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The control's internal headers, in the order its own sources include them.
#include <ScintillaTypes.h>
#include <ILoader.h>
#include <ILexer.h>
#include <Debugging.h>
#include <CharacterCategoryMap.h>
#include <Position.h>
#include <SplitVector.h>
#include <Partitioning.h>
#include <RunStyles.h>
#include <CellBuffer.h>
#include <PerLine.h>
#include <CharClassify.h>
#include <Decoration.h>
#include <CaseFolder.h>
#include <Document.h>

#include <scintilla/Scintilla.h>

#include "base/Regex.h"
#include "document/FindFlags.h"

namespace Scintilla::Internal {

namespace {

class PcreRegexSearch final : public RegexSearchBase {
public:
    Sci::Position FindText(Document* doc, Sci::Position minPos, Sci::Position maxPos, const char* s,
                           bool caseSensitive, bool word, bool wordStart, FindOption flags,
                           Sci::Position* length) override;
    const char* SubstituteByPosition(Document* doc, const char* text, Sci::Position* length) override;

private:
    // Compiles the expression unless it is the one compiled last; false when it does not compile.
    bool Prepare(std::string_view text, bool caseSensitive, bool word);
    // Searches the part [from, to] of the line; the match found (in document positions) goes to
    // groups_. Throws RegexError when the engine gives up. With notEmptyAtFrom a match may not be
    // empty where it starts at from.
    bool SearchLine(Document* doc, Sci::Line line, Sci::Position from, Sci::Position to, bool last, bool probe,
                    bool notEmptyAtFrom = false);
    // Searches [low, high) as one subject, for a literal text that may hold line breaks.
    bool SearchRange(Document* doc, Sci::Position low, Sci::Position high, bool last, bool probe);
    void Keep(Sci::Position lineStart);

    std::string text_;
    bool caseSensitive_ = true;
    bool word_ = false;
    std::unique_ptr<regex::Matcher> matcher_;
    std::vector<std::pair<Sci::Position, Sci::Position>> groups_;  // groups 0-9 of the last match, -1 unset
    std::string substituted_;
};

bool PcreRegexSearch::Prepare(std::string_view text, bool caseSensitive, bool word) {
    if (matcher_ && text == text_ && caseSensitive == caseSensitive_ && word == word_) return true;
    matcher_.reset();
    regex::Options options;
    options.ignoreCase = !caseSensitive;
    options.wholeWord = word;
    auto pattern = regex::Pattern::Compile(text, options);
    if (!pattern) return false;
    matcher_ = std::make_unique<regex::Matcher>(std::move(pattern));
    text_ = text;
    caseSensitive_ = caseSensitive;
    word_ = word;
    return true;
}

void PcreRegexSearch::Keep(Sci::Position lineStart) {
    groups_.assign(10, {-1, -1});
    for (int n = 0; n < 10 && n <= matcher_->GroupCount(); ++n) {
        const regex::Span span = matcher_->Group(n);
        if (span.Matched()) groups_[n] = {lineStart + span.start, lineStart + span.end};
    }
}

bool PcreRegexSearch::SearchLine(Document* doc, Sci::Line line, Sci::Position from, Sci::Position to, bool last,
                                 bool probe, bool notEmptyAtFrom) {
    const Sci::Position lineStart = doc->LineStart(line);
    const Sci::Position lineEnd = doc->LineEnd(line);
    from = std::max(from, lineStart);
    to = std::min(to, lineEnd);
    if (from > to) return false;
    const std::string_view subject(doc->RangePointer(lineStart, lineEnd - lineStart),
                                   static_cast<size_t>(lineEnd - lineStart));
    size_t at = static_cast<size_t>(from - lineStart);
    const size_t end = static_cast<size_t>(to - lineStart);
    bool found = false;
    for (;;) {
        const regex::Result result =
            notEmptyAtFrom ? matcher_->FindNotEmptyAt(subject, at, end) : matcher_->Find(subject, at, end);
        if (result == regex::Result::GaveUp && !probe) throw RegexError();
        if (result == regex::Result::GaveUp) break;
        if (result == regex::Result::NoMatch) break;
        found = true;
        Keep(lineStart);
        if (!last) break;
        // Backwards: look again from the next character after this match's start.
        const size_t start = static_cast<size_t>(matcher_->Group(0).start);
        if (start >= end) break;
        at = static_cast<size_t>(doc->NextPosition(lineStart + static_cast<Sci::Position>(start), 1) - lineStart);
    }
    return found;
}

bool PcreRegexSearch::SearchRange(Document* doc, Sci::Position low, Sci::Position high, bool last, bool probe) {
    // The lines around the range are context, for whole words.
    const Sci::Position base = doc->LineStart(doc->SciLineFromPosition(low));
    const Sci::Position stop = doc->LineEnd(doc->SciLineFromPosition(high));
    const std::string_view subject(doc->RangePointer(base, stop - base), static_cast<size_t>(stop - base));
    size_t at = static_cast<size_t>(low - base);
    const size_t end = static_cast<size_t>(high - base);
    bool found = false;
    for (;;) {
        const regex::Result result = matcher_->Find(subject, at, end);
        if (result == regex::Result::GaveUp && !probe) throw RegexError();
        if (result != regex::Result::Match) break;
        found = true;
        Keep(base);
        if (!last) break;
        at = static_cast<size_t>(doc->NextPosition(base + matcher_->Group(0).start, 1) - base);
        if (at > end) break;
    }
    return found;
}

Sci::Position PcreRegexSearch::FindText(Document* doc, Sci::Position minPos, Sci::Position maxPos, const char* s,
                                        bool caseSensitive, bool word, bool, FindOption flags, Sci::Position* length) {
    const std::string_view text(s, static_cast<size_t>(*length));
    const bool literal = (static_cast<int>(flags) & kFindLiteralText) != 0;
    if (!Prepare(literal ? regex::Quote(text) : std::string(text), caseSensitive, word)) throw RegexError();
    const bool forward = minPos <= maxPos;
    // Range ends inside a character or between CR and LF are moved out, as the control's engines do.
    const Sci::Position startPos = doc->MovePositionOutsideChar(minPos, 1, true);
    const Sci::Position endPos = doc->MovePositionOutsideChar(maxPos, 1, true);
    const Sci::Position low = std::min(startPos, endPos);
    const Sci::Position high = std::max(startPos, endPos);
    const Sci::Line first = doc->SciLineFromPosition(low);
    const Sci::Line lastLine = doc->SciLineFromPosition(high);
    const bool probe = low == high;
    bool found = false;
    if (literal) {
        found = SearchRange(doc, low, high, !forward, probe);
    } else if (forward) {
        const bool notEmpty = (static_cast<int>(flags) & kSearchNotEmptyAtStart) != 0;
        for (Sci::Line line = first; line <= lastLine && !found; ++line)
            found = SearchLine(doc, line, low, high, false, probe, notEmpty && line == first);
    } else {
        for (Sci::Line line = lastLine; line >= first && !found; --line)
            found = SearchLine(doc, line, low, high, true, probe);
    }
    if (!found) {
        groups_.clear();
        return -1;
    }
    *length = groups_[0].second - groups_[0].first;
    return groups_[0].first;
}

const char* PcreRegexSearch::SubstituteByPosition(Document* doc, const char* text, Sci::Position* length) {
    const Sci::Position docLength = doc->Length();
    substituted_ = regex::ExpandReplacement<char>(
        std::string_view(text, static_cast<size_t>(*length)), [&](std::string& out, int n) {
            if (n >= static_cast<int>(groups_.size())) return;
            const auto [start, end] = groups_[static_cast<size_t>(n)];
            if (start < 0 || end > docLength || end < start) return;
            out.append(doc->RangePointer(start, end - start), static_cast<size_t>(end - start));
        });
    *length = static_cast<Sci::Position>(substituted_.size());
    return substituted_.c_str();
}

}  // namespace

RegexSearchBase* CreateRegexSearch(CharClassify*) { return new PcreRegexSearch(); }

}  // namespace Scintilla::Internal
