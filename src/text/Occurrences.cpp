#include "text/Occurrences.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/Translate.h"
#include "dialogs/Progress.h"
#include "document/ControlDocument.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "shell/Host.h"

namespace text {
namespace {

constexpr int kWholeWordMatchCase = SCFIND_WHOLEWORD | SCFIND_MATCHCASE;  // 6
// The search looks at the stop and tells how far it got this often.
constexpr size_t kSearchPiece = size_t{1} << 20;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether the character whose UTF-8 bytes are [start, end) of text is a word character.
bool WordCharacter(std::string_view text, size_t start, size_t end, const WordBytes& words) {
    const auto first = static_cast<unsigned char>(text[start]);
    if (first < 0x80 || !words.utf8) return words.word[first];
    int character = 0;
    const size_t n = end - start;
    if (n == 2 && first >= 0xC2 && first < 0xE0) character = ((first & 0x1F) << 6) | (text[start + 1] & 0x3F);
    else if (n == 3 && first >= 0xE0 && first < 0xF0)
        character = ((first & 0x0F) << 12) | ((text[start + 1] & 0x3F) << 6) | (text[start + 2] & 0x3F);
    else if (n == 4 && first >= 0xF0 && first < 0xF5)
        character = ((first & 0x07) << 18) | ((text[start + 1] & 0x3F) << 12) | ((text[start + 2] & 0x3F) << 6) |
                    (text[start + 3] & 0x3F);
    else return words.word[first];  // a byte that is no UTF-8 counts as itself
    return control::WordCharacterBeyondAscii(character);
}

// Whether a word character ends just before at (the start of the text counting as none).
bool WordBefore(std::string_view text, size_t at, const WordBytes& words) {
    if (at == 0) return false;
    size_t start = at - 1;
    if (words.utf8)
        for (int back = 0; back < 3 && start > 0 && Continuation(static_cast<unsigned char>(text[start])); ++back) --start;
    return WordCharacter(text, start, at, words);
}

// Whether a word character begins at `at` (the end of the text counting as none).
bool WordAfter(std::string_view text, size_t at, const WordBytes& words) {
    if (at >= text.size()) return false;
    size_t end = at + 1;
    if (words.utf8 && static_cast<unsigned char>(text[at]) >= 0xC0)
        while (end < text.size() && end - at < 4 && Continuation(static_cast<unsigned char>(text[end]))) ++end;
    return WordCharacter(text, at, end, words);
}

// The bytes that make words in the view's document.
WordBytes WordBytesOf(const EditorView& view) {
    WordBytes words;
    words.utf8 = view.Call(SCI_GETCODEPAGE) == SC_CP_UTF8;
    const sptr_t length = view.Call(SCI_GETWORDCHARS, 0, 0);
    std::string chars(static_cast<size_t>(std::max<sptr_t>(length, 0)) + 1, '\0');
    view.Call(SCI_GETWORDCHARS, 0, reinterpret_cast<sptr_t>(chars.data()));
    chars.resize(static_cast<size_t>(std::max<sptr_t>(length, 0)));
    for (const char c : chars) words.word[static_cast<unsigned char>(c)] = true;
    return words;
}

std::wstring Grouped(size_t n) {
    std::wstring digits = std::to_wstring(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), L",");
    return digits;
}

}  // namespace

bool FindOccurrences(std::string_view text, std::string_view needle, bool wholeWord, const WordBytes& words,
                     size_t from, size_t before, size_t most, std::vector<std::pair<size_t, size_t>>& found,
                     size_t& total) {
    found.clear();
    total = 0;
    if (needle.empty()) return true;
    dialogs::Progress* progress = dialogs::WorkerProgress();
    const auto search = [&](size_t start, size_t end) {
        size_t looked = start;  // where the stop was last looked at
        for (size_t at = start; at + needle.size() <= end;) {
            const size_t hit = text.substr(0, end).find(needle, at);
            if (hit == std::string_view::npos) break;
            if (hit - looked >= kSearchPiece) {
                if (dialogs::StopAsked()) return false;
                if (progress) progress->done += hit - looked;
                looked = hit;
            }
            const size_t hitEnd = hit + needle.size();
            if (wholeWord && (WordBefore(text, hit, words) || WordAfter(text, hitEnd, words))) {
                // Not a whole word: the next search starts at the next character.
                at = hit + 1;
                while (words.utf8 && at < end && Continuation(static_cast<unsigned char>(text[at]))) ++at;
                continue;
            }
            if (found.size() < most) found.emplace_back(hit, hitEnd);
            ++total;
            at = hitEnd;
        }
        if (progress) progress->done += end - std::min(end, looked);
        return !dialogs::StopAsked();
    };
    return search(from, text.size()) && search(0, std::min(before, text.size()));
}

void SelectAllOccurrences(WindowHost* frame, EditorView& view) {
    const bool empty = view.SelectionEmpty();
    const int64_t main = view.Call(SCI_GETMAINSELECTION);
    int64_t start = view.Call(SCI_GETSELECTIONNSTART, U(main));
    int64_t end = view.Call(SCI_GETSELECTIONNEND, U(main));
    if (empty) {
        const uptr_t caret = U(view.Call(SCI_GETCURRENTPOS));
        start = view.Call(SCI_WORDSTARTPOSITION, caret, 1);
        end = view.Call(SCI_WORDENDPOSITION, caret, 1);
    }
    view.Call(SCI_TARGETWHOLEDOCUMENT);
    view.Call(SCI_SETSEARCHFLAGS, empty ? kWholeWordMatchCase : SCFIND_MATCHCASE);
    if (start >= end) return;
    const std::string needle = view.TextRange(start, end);
    // The selections there are already, kept beside the new ones.
    std::vector<std::pair<int64_t, int64_t>> kept;  // (anchor, caret)
    if (!empty)
        for (int64_t i = 0, n = view.Call(SCI_GETSELECTIONS); i < n; ++i)
            if (i != main) kept.emplace_back(view.Call(SCI_GETSELECTIONNANCHOR, U(i)), view.Call(SCI_GETSELECTIONNCARET, U(i)));
    const int64_t mainAnchor = empty ? start : view.Call(SCI_GETSELECTIONNANCHOR, U(main));
    const int64_t mainCaret = empty ? end : view.Call(SCI_GETSELECTIONNCARET, U(main));

    // The text copied out a piece at a time while the window answers, then searched on a worker.
    const Document* doc = view.doc;
    const int64_t changes = doc ? doc->changeCount : 0;
    const sptr_t pointer = view.Call(SCI_GETDOCPOINTER);
    const int64_t length = view.Call(SCI_GETLENGTH);
    std::string text;
    {
        held::Work copying;
        const auto between = [&] {
            AnswerOutside();
            held::TakeWaiting();
            return !copying.StopAsked();
        };
        if (!control::CopyOut(view, 0, length, text, between)) return;
    }
    const WordBytes words = WordBytesOf(view);
    std::vector<std::pair<size_t, size_t>> found;
    size_t total = 0;
    dialogs::Progress progress;
    progress.instruction = Tr(L"Finding the occurrences...");
    progress.total = static_cast<uint64_t>(length);
    const HWND owner = frame ? frame->Window() : GetAncestor(view.hwnd, GA_ROOT);
    const bool ran = dialogs::RunWithProgress(owner, progress, [&](dialogs::Progress&) {
        FindOccurrences(text, needle, empty, words, static_cast<size_t>(end), static_cast<size_t>(start),
                        kMostSelections - 1, found, total);
    });
    std::string().swap(text);
    if (!ran || !IsWindow(view.hwnd)) return;
    if (view.doc != doc || (doc && doc->changeCount != changes) || view.Call(SCI_GETDOCPOINTER) != pointer ||
        view.Call(SCI_GETLENGTH) != length)
        return;  // the document changed meanwhile: the occurrences found are no longer where they were

    // The selections put in at once, the last found the main one, as the control's own command leaves it.
    std::vector<std::pair<int64_t, int64_t>> selections;  // (anchor, caret)
    selections.reserve(kept.size() + found.size() + 1);
    selections.emplace_back(mainAnchor, mainCaret);
    selections.insert(selections.end(), kept.begin(), kept.end());
    const auto overlapsKept = [&](int64_t s, int64_t e) {
        for (const auto& [anchor, caret] : kept)
            if (std::min(anchor, caret) < e && s < std::max(anchor, caret)) return true;
        return false;
    };
    for (const auto& [s, e] : found) {
        const auto hitStart = static_cast<int64_t>(s), hitEnd = static_cast<int64_t>(e);
        if (!kept.empty() && overlapsKept(hitStart, hitEnd)) continue;
        selections.emplace_back(hitStart, hitEnd);
    }
    control::SetSelections(view, selections);
    const int64_t now = view.Call(SCI_GETMAINSELECTION);
    view.Call(SCI_SCROLLRANGE, U(view.Call(SCI_GETSELECTIONNANCHOR, U(now))), view.Call(SCI_GETSELECTIONNCARET, U(now)));
    if (total + 1 > kMostSelections && frame)
        frame->Notify(Format(L"Selected {0} of the {1} occurrences: more selections make every key slow. Replace All "
                             L"changes them all.",
                             Grouped(kMostSelections), Grouped(total + 1)),
                      8000);
}

}  // namespace text
