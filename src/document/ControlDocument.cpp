#include "document/ControlDocument.h"

#include <algorithm>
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
#include <UniConversion.h>

#include <scintilla/Scintilla.h>

#include "base/AnswerOutside.h"
#include "base/WarmMemory.h"
#include "document/EditorView.h"

namespace control {
namespace {

using Scintilla::ModificationFlags;
using Scintilla::Internal::DocModification;
using SciDocument = Scintilla::Internal::Document;

SciDocument* DocumentOf(const EditorView& view) {
    return view.directFunction ? reinterpret_cast<SciDocument*>(view.Call(SCI_GETDOCPOINTER)) : nullptr;
}

// The document tells its views of a change through a member the language lets be named, whatever its
// access, in an explicit instantiation.
template <typename Tag, typename Tag::Type member>
struct Reach {
    friend typename Tag::Type Member(Tag) { return member; }
};
struct NotifyOf {
    using Type = void (SciDocument::*)(DocModification);
    friend Type Member(NotifyOf);
};
template struct Reach<NotifyOf, &SciDocument::NotifyModified>;

// The length of the run of ASCII bytes at the start of [p, end), eight at a time.
size_t AsciiRun(const unsigned char* p, const unsigned char* end) {
    const unsigned char* at = p;
    while (end - at >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, at, 8);
        if (word & 0x8080808080808080ull) break;
        at += 8;
    }
    while (at < end && *at < 0x80) ++at;
    return static_cast<size_t>(at - p);
}

}  // namespace

int64_t CountCharacters(const EditorView& view, int64_t start, int64_t end) {
    SciDocument* doc = DocumentOf(view);
    if (!doc || doc->dbcsCodePage != SC_CP_UTF8) return view.Call(SCI_COUNTCHARACTERS, static_cast<uptr_t>(start), end);
    start = doc->MovePositionOutsideChar(start, 1, false);
    end = doc->MovePositionOutsideChar(end, -1, false);
    const int64_t length = doc->Length();
    // The text on either side of the control's gap, each read where it lies: a read across the gap would
    // have the control move it.
    const int64_t gap = std::clamp<int64_t>(view.Call(SCI_GETGAPPOSITION), 0, length);
    const auto* before = reinterpret_cast<const unsigned char*>(view.Call(SCI_GETRANGEPOINTER, 0, gap));
    const auto* after = reinterpret_cast<const unsigned char*>(view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(gap), length - gap));
    int64_t count = 0;
    for (int64_t pos = start; pos < end;) {
        const unsigned char* part = pos < gap ? before + pos : after + (pos - gap);
        const int64_t partEnd = std::min(end, pos < gap ? gap : length);
        const auto run = static_cast<int64_t>(AsciiRun(part, part + (partEnd - pos)));
        if (run > 0) {
            count += run;
            pos += run;
            continue;
        }
        // A character of more bytes, or a byte of none, stepped over as the control steps.
        ++count;
        const int width = Scintilla::Internal::UTF8BytesOfLead[*part];
        unsigned char bytes[Scintilla::Internal::UTF8MaxBytes] = {*part, 0, 0, 0};
        for (int b = 1; b < width; ++b) bytes[b] = static_cast<unsigned char>(doc->CharAt(pos + b));
        const int status = Scintilla::Internal::UTF8Classify(bytes, static_cast<size_t>(width));
        pos += (status & Scintilla::Internal::UTF8MaskInvalid) ? 1 : (status & Scintilla::Internal::UTF8MaskWidth);
    }
    return count;
}

void FillIndicator(const EditorView& view, int indicator, const std::vector<std::pair<int64_t, int64_t>>& ranges) {
    SciDocument* doc = DocumentOf(view);
    if (!doc || ranges.empty()) return;
    view.Call(SCI_SETINDICATORCURRENT, static_cast<uptr_t>(indicator));
    const int value = doc->decorations->GetCurrentValue();
    const int64_t length = doc->Length();
    int64_t low = length, high = 0;  // what changed
    for (auto [start, end] : ranges) {
        start = std::clamp<int64_t>(start, 0, length);
        end = std::clamp<int64_t>(end, start, length);
        const auto filled = doc->decorations->FillRange(start, value, end - start);
        if (!filled.changed) continue;
        low = std::min<int64_t>(low, filled.position);
        high = std::max<int64_t>(high, filled.position + filled.fillLength);
    }
    if (low < high)
        (doc->*Member(NotifyOf{}))(DocModification(ModificationFlags::ChangeIndicator | ModificationFlags::User, low, high - low));
}

bool ReserveCopy(std::string& text, size_t size, const std::function<bool()>& between) {
    // The copy's memory is made ready on a worker: its first touch here, piece by piece, would cost the
    // window as long as the copying itself many times over.
    bool stopped = false;
    const bool warmed = warm::WarmBlocksAnswering({{size + 1, 1}}, between, &stopped);
    if (stopped) return false;
    text.reserve(size);
    if (warmed) warm::DropWarmBlocks();
    return true;
}

int64_t CopyPiece(const EditorView& view, int64_t at, int64_t end, std::string& text) {
    const int64_t gap = view.Call(SCI_GETGAPPOSITION);
    int64_t n = std::min(kCopyPieceBytes, end - at);
    if (at < gap && at + n > gap) n = gap - at;
    const char* bytes = reinterpret_cast<const char*>(view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(at), n));
    if (!bytes) return 0;
    text.append(bytes, static_cast<size_t>(n));
    return n;
}

bool CopyOut(const EditorView& view, int64_t start, int64_t end, std::string& text,
             const std::function<bool()>& between) {
    if (!ReserveCopy(text, static_cast<size_t>(end - start), between)) return false;
    for (int64_t at = start; at < end;) {
        const int64_t n = CopyPiece(view, at, end, text);
        if (n <= 0) break;
        at += n;
        if (at >= end) break;
        if (!between) AnswerOutside();
        else if (!between()) return false;
    }
    return true;
}

bool ClipboardUnits(std::string_view text, const std::function<wchar_t*(size_t units)>& room,
                    const std::function<bool()>& goOn) {
    using Scintilla::Internal::UTF16FromUTF8;
    using Scintilla::Internal::UTF8BytesOfLead;
    // The control reads a character's bytes by its first byte alone: the text is cut where that reading
    // puts a character's start, so each piece converts as it does within the whole.
    constexpr size_t kPiece = size_t{8} << 20;
    std::vector<size_t> cuts{0};
    size_t units = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t reach = std::min(text.size(), at + kPiece);
        while (at < reach) {
            const unsigned count = UTF8BytesOfLead[static_cast<unsigned char>(text[at])];
            at += count;
            units += at > text.size() ? 1 : (count == 4 ? 2 : 1);
        }
        cuts.push_back(std::min(at, text.size()));
        if (at < text.size() && goOn && !goOn()) return false;
    }
    wchar_t* out = room(units + 1);
    if (!out) return false;
    size_t written = 0;
    for (size_t i = 1; i < cuts.size(); ++i) {
        const size_t from = cuts[i - 1];
        written += UTF16FromUTF8(text.substr(from, cuts[i] - from), out + written, units - written);
        if (i + 1 < cuts.size() && goOn && !goOn()) return false;
    }
    out[written] = L'\0';
    return true;
}

}  // namespace control
