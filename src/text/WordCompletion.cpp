/*
 * Offers completions for the word before the caret, taken from the text and from the keywords of
 * the document's language. ShowWordCompletion takes the prefix from the view, CompletionList
 * filters the sorted candidates by it, and the control shows the result; MaybeCompleteWord starts
 * the same path once enough of a word is typed. The candidates sit in one cache shared by all
 * views, rebuilt when the document or its change count differs from the last call.
 */
#include "text/WordCompletion.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/Text.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "text/TextCommands.h"

namespace text {
namespace {

constexpr int64_t kWholeTextLimit = 4194304;
constexpr int64_t kWindowEachSide = 524288;
constexpr size_t kMinWordBytes = 3;
constexpr size_t kMaxWordBytes = 79;
// Lower than the limit for document words, so a keyword such as "if" can be offered while a
// two-byte word found only in the text is not.
constexpr size_t kMinKeywordBytes = 2;
constexpr int kMaxEntries = 300;
constexpr int64_t kAutomaticAfterBytes = 3;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

// Every byte of a non-ASCII character counts as a word byte, so a run never ends inside such a
// character.
bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Case-folded on ASCII letters only; words equal that way are ordered by their bytes, so that copies
// of one word always end up side by side.
bool FoldedLess(const std::string& a, const std::string& b) {
    // Bytes are compared unsigned, so non-ASCII letters come after the ASCII ones. "Foo", "foo"
    // and "foobar" stand in this order: the first two differ only by case and fall to the byte
    // order, the third is longer.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool StartsWithFolded(std::string_view word, std::string_view prefix) {
    if (word.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldAscii(static_cast<unsigned char>(word[i])) != FoldAscii(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The candidates of one document at one change count; other views of the document share it.
struct WordCache {
    const Document* doc = nullptr;
    int docId = 0;  // a new document may be made where a closed one was
    int64_t changeCount = -1;
    std::vector<std::string> words;
};
// Holds one document at a time, so asking for another one replaces the words. The reference that
// Candidates returns shows the new words after that.
WordCache cache;

const std::vector<std::string>& Candidates(const EditorView& view) {
    const Document& doc = *view.doc;
    if (cache.doc == &doc && cache.docId == doc.id && cache.changeCount == doc.changeCount) return cache.words;
    cache.words.clear();
    CollectWords(view, cache.words);
    if (doc.language) {
        for (const std::string& list : doc.language->keywords)
            for (std::string& keyword : Split(list, ' ', true))
                if (keyword.size() >= kMinKeywordBytes) cache.words.push_back(std::move(keyword));
    }
    // Sorting comes before unique, which drops only neighbours; a keyword that also occurs in the
    // text is thus listed once.
    std::sort(cache.words.begin(), cache.words.end(), FoldedLess);
    cache.words.erase(std::unique(cache.words.begin(), cache.words.end()), cache.words.end());
    cache.doc = &doc;
    cache.docId = doc.id;
    cache.changeCount = doc.changeCount;
    return cache.words;
}

}  // namespace

void CollectWords(const EditorView& view, std::vector<std::string>& words) {
    const int64_t length = view.Call(SCI_GETLENGTH);
    int64_t start = 0;
    int64_t end = length;
    if (length > kWholeTextLimit) {
        const int64_t caret = view.Call(SCI_GETCURRENTPOS);
        // Cut to the text at both ends: in a text of 5000000 bytes with the caret at 100000 the
        // window runs from 0 to 624288.
        start = std::max<int64_t>(0, caret - kWindowEachSide);
        end = std::min(length, caret + kWindowEachSide);
    }
    if (end <= start) return;
    // Points into the control's own buffer and holds only while the text is not changed. The views
    // in seen rest on it too, while the words handed out are copies.
    const auto* text = reinterpret_cast<const unsigned char*>(view.Call(SCI_GETRANGEPOINTER, U(start), end - start));
    if (!text) return;
    const size_t size = static_cast<size_t>(end - start);
    size_t i = 0;
    // A window cut through a word skips the pieces of it at its edges.
    if (start > 0 && IsWordByte(static_cast<unsigned char>(view.Call(SCI_GETCHARAT, U(start - 1)))))
        while (i < size && IsWordByte(text[i])) ++i;
    size_t limit = size;
    if (end < length && IsWordByte(static_cast<unsigned char>(view.Call(SCI_GETCHARAT, U(end)))))
        while (limit > i && IsWordByte(text[limit - 1])) --limit;
    std::unordered_set<std::string_view> seen;
    while (i < limit) {
        // Digits are stepped over one by one until a word can start, so "12abc" gives "abc".
        if (!IsWordByte(text[i]) || IsDigit(text[i])) {
            ++i;
            continue;
        }
        const size_t runStart = i;
        while (i < limit && IsWordByte(text[i])) ++i;
        const size_t runLength = i - runStart;
        // A run that is too long is dropped whole, not cut; i already stands behind it.
        if (runLength < kMinWordBytes || runLength > kMaxWordBytes) continue;
        const std::string_view word(reinterpret_cast<const char*>(text + runStart), runLength);
        if (seen.insert(word).second) words.emplace_back(word);
    }
}

std::string CompletionList(const EditorView& view, std::string_view prefix) {
    std::string list;
    if (!view.doc) return list;
    int taken = 0;
    for (const std::string& word : Candidates(view)) {
        // Demanding more bytes than the prefix leaves out the word just as it is typed. A space
        // inside an entry would split it in two, since spaces separate the entries.
        if (word.size() <= prefix.size() || !StartsWithFolded(word, prefix) || word.find(' ') != std::string::npos)
            continue;
        if (!list.empty()) list += ' ';
        list += word;
        if (++taken == kMaxEntries) break;
    }
    return list;
}

void ShowWordCompletion(EditorView& view) {
    if (!view.doc) return;
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    // With no word before the caret this is the caret itself; the prefix is then empty and matches
    // every candidate, so the first 300 are offered.
    const int64_t wordStart = view.Call(SCI_WORDSTARTPOSITION, U(caret), 1);
    const std::string list = CompletionList(view, view.TextRange(wordStart, caret));
    if (list.empty()) return;
    // Must match the space that CompletionList joins with, and be set before the list is shown.
    view.Call(SCI_AUTOCSETSEPARATOR, ' ');
    // The first argument tells the control how many bytes before the caret are already typed.
    view.Call(SCI_AUTOCSHOW, U(caret - wordStart), reinterpret_cast<sptr_t>(list.c_str()));
}

// An open list is left alone. The length is counted in bytes, so one two-byte letter and one ASCII
// letter are enough.
void MaybeCompleteWord(EditorView& view) {
    if (view.Call(SCI_AUTOCACTIVE)) return;
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    if (caret - view.Call(SCI_WORDSTARTPOSITION, U(caret), 1) >= kAutomaticAfterBytes) ShowWordCompletion(view);
}

}  // namespace text
