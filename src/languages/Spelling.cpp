// Spell checking: the system's spell checking service or our own dictionary, the marks of the
// visible lines and the spelling entries of the editor's context menu.
#include "languages/Spelling.h"

#include <windows.h>
#include <objbase.h>
#include <spellcheck.h>

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "base/KeptFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "document/Styling.h"

namespace spelling {
namespace {

// {7AB36653-1796-484B-BDFA-E74F1DB7C1DC}: the system's spell checker factory.
constexpr CLSID kSpellCheckerFactory = {0x7ab36653, 0x1796, 0x484b, {0xbd, 0xfa, 0xe7, 0x4f, 0x1d, 0xb7, 0xc1, 0xdc}};
// Longer lines are passed over by CheckSpelling and stay without marks, which bounds the work of
// one check; the limit counts UTF-8 bytes, not characters.
constexpr size_t kMaxLineBytes = 4000;
constexpr wchar_t kUserWordsFile[] = L"user-words.txt";

// The system's service behind our seam.
class WindowsChecker final : public Checker {
public:
    // Takes over the caller's reference without an AddRef; the destructor gives it back, so the
    // caller must not release the pointer as well.
    explicit WindowsChecker(ISpellChecker* checker) : checker_(checker) {}
    ~WindowsChecker() override { checker_->Release(); }

    bool Check(std::wstring_view text, std::vector<WordRange>& errors) override {
        const std::wstring copy(text);
        IEnumSpellingError* found = nullptr;
        if (FAILED(checker_->Check(copy.c_str(), &found)) || !found) return false;
        ISpellingError* error = nullptr;
        // Next hands out one error object per call with a reference that is ours to release, and
        // anything but S_OK ends the list. An error whose range cannot be read is passed over, and
        // the rest still count.
        while (found->Next(&error) == S_OK && error) {
            ULONG start = 0, length = 0;
            if (SUCCEEDED(error->get_StartIndex(&start)) && SUCCEEDED(error->get_Length(&length)))
                errors.push_back({start, length});
            error->Release();
            error = nullptr;
        }
        found->Release();
        return true;
    }

    std::vector<std::wstring> Suggest(const std::wstring& word) override {
        std::vector<std::wstring> out;
        IEnumString* list = nullptr;
        if (FAILED(checker_->Suggest(word.c_str(), &list)) || !list) return out;
        LPOLESTR text = nullptr;
        ULONG fetched = 0;
        // The size test comes first, so no further string is fetched once the list is full. Each
        // fetched string is allocated for the caller and has to go back through CoTaskMemFree.
        while (out.size() < static_cast<size_t>(kMaxSuggestions) && list->Next(1, &text, &fetched) == S_OK &&
               fetched == 1) {
            if (text) out.emplace_back(text);
            CoTaskMemFree(text);
            text = nullptr;
        }
        list->Release();
        return out;
    }

    std::wstring Add(const std::wstring& word) override {
        checker_->Add(word.c_str());
        return {};
    }
    void Ignore(const std::wstring& word) override { checker_->Ignore(word.c_str()); }

private:
    ISpellChecker* checker_;
};

// ---- The user's words ----

// The words of the user's file as a merge sees them: one entry a word.
KeptEntries WordEntries(std::string_view text) {
    // Blank lines give no entry. A word that stands on two lines gives two entries here; the
    // writer in WordsFormat drops repeats through its set.
    KeptEntries entries;
    for (const std::string& line : Split(text, '\n', true)) {
        const std::wstring word = ToWide(Trim(line));
        if (!word.empty()) entries.push_back({word, {}, word});
    }
    return entries;
}

// Written onto the file as it is: the words it lacks are added at its end, every byte it has stays.
const KeptFormat& WordsFormat() {
    static const KeptFormat format{
        [](std::string_view bytes, KeptEntries& entries) {
            if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
            // A NUL byte means this is not the UTF-8 word list expected, as with plain words saved
            // in UTF-16, so the content is refused instead of being split into broken words.
            if (bytes.find('\0') != std::string_view::npos) return false;
            entries = WordEntries(bytes);
            return true;
        },
        [](const KeptEntries& entries, std::string_view onto) {
            // The keys already in the file. The byte-order mark is cut off for this comparison, or
            // the first word would carry it and not match; the text built below starts from the
            // uncut bytes and so keeps it.
            std::unordered_set<std::wstring> there;
            for (const KeptEntry& entry : WordEntries(onto.starts_with("\xEF\xBB\xBF") ? onto.substr(3) : onto))
                there.insert(entry.key);
            std::string text(onto);
            for (const KeptEntry& entry : entries) {
                // A failed insert means the word is in the file already or came earlier in
                // entries, so both kinds of repeat are left out.
                if (!there.insert(entry.key).second) continue;
                // A last line without a line break would run together with the new word: "foo"
                // plus the entry "bar" becomes "foo", a line break, then "bar" and a line break.
                if (!text.empty() && text.back() != '\n') text += "\r\n";
                text += ToUtf8(entry.key) + "\r\n";
            }
            return text;
        },
        KeptFormat::Text};
    return format;
}

// What the run knows of one file of the user's words: its words as last read or written, and the words
// added while another program held it, written with the next word or once that program lets go.
struct UserWords {
    KeptEntries asRead;
    std::vector<std::wstring> waiting;
    int generation = 0;  // moves on when asRead is read anew: the checkers take its words then
};
// One record per file for the whole process, keyed by the lower-case path so that spellings
// differing in case share it. It outlives the checkers, which is how words still waiting reach a
// checker made later.
std::unordered_map<std::wstring, UserWords>& UserWordFiles() {
    static std::unordered_map<std::wstring, UserWords> files;
    return files;
}

// Declared ahead because it and ReadUserWordsFile call each other.
void ReadOrWriteUserWords(const std::wstring& path);

// Reads the file of the user's words into its record; one another program holds is read again once it
// lets go, and the checkers take its words then.
void ReadUserWordsFile(const std::wstring& path) {
    std::string text;
    const KeptRead read = ReadKeptText(path, text, KeptOptions(KeptKind::Dictionary));
    UserWords& words = UserWordFiles()[Lower(path)];
    // An absent file counts as read, so its record is renewed too. With any other status the words
    // known before and the generation stay as they were, and the checkers see no change.
    if (read.status == KeptRead::Whole || read.status == KeptRead::Absent) {
        words.asRead = WordEntries(text);
        ++words.generation;
    }
    TellKeptRead(path, read);
    // The path is captured by value because the callback runs after this call has returned. It
    // goes through ReadOrWriteUserWords, since words may have been added to the waiting list by
    // then.
    if (read.status == KeptRead::Held) ReadKeptFileWhenLetGo(path, [path] { ReadOrWriteUserWords(path); });
}

// Writes the words that wait onto the file; the words the file holds then are known to `known`.
KeptWrite WriteWaitingWords(const std::wstring& path, DWORD& error, const std::function<void(const std::wstring&)>& known) {
    UserWords& words = UserWordFiles()[Lower(path)];
    // The entries to be written are the words last read plus the waiting ones; asRead is passed
    // beside them, so the merge can tell what was added here from what was there before.
    KeptEntries mine = words.asRead;
    for (const std::wstring& word : words.waiting) mine.push_back({word, {}, word});
    EnsureFolder(ParentFolder(path));
    const KeptWrite written =
        WriteKeptEntries(path, WordsFormat(), KeptOptions(KeptKind::Dictionary), words.asRead, mine, &error);
    // Only a completed write empties the waiting list. After any other result the words are still
    // in it, and the caller decides whether its own stays there.
    if (written == KeptWrite::Written) {
        words.waiting.clear();
        ++words.generation;
        if (known)
            for (const KeptEntry& entry : mine) known(entry.key);
    }
    if (written == KeptWrite::Waiting) ReadKeptFileWhenLetGo(path, [path] { ReadOrWriteUserWords(path); });
    return written;
}

// Once another program lets go of the file: the words that wait written onto it, or else it read.
void ReadOrWriteUserWords(const std::wstring& path) {
    // Waiting words take precedence over a plain read: the write merges them onto the file as it
    // then is, while a read alone would leave them waiting.
    if (UserWordFiles()[Lower(path)].waiting.empty()) {
        ReadUserWordsFile(path);
        return;
    }
    DWORD ignored = 0;
    WriteWaitingWords(path, ignored, nullptr);
}

// Our own checker over a Hunspell-format dictionary, with the user's words in a file beside it.
class DictionaryChecker final : public Checker {
public:
    DictionaryChecker(Dictionary dictionary, std::wstring userFile)
        : dictionary_(std::move(dictionary)), userFile_(std::move(userFile)) {
        // Without a file the checker works from its dictionary alone, and added words last as long
        // as this object.
        if (userFile_.empty()) return;
        ReadUserWords();
        // Words that an earlier checker added but could not write yet are not in the file, so they
        // are taken from the shared record; otherwise they would be marked again after the checker
        // is remade.
        for (const std::wstring& word : UserWordFiles()[Lower(userFile_)].waiting) dictionary_.AddWord(word);
    }

    bool Check(std::wstring_view text, std::vector<WordRange>& errors) override {
        // The file read anew since (another program that held it let go): its words are known now.
        if (!userFile_.empty()) {
            const UserWords& words = UserWordFiles()[Lower(userFile_)];
            // Comparing the counters makes the usual check cheap: the user's words go into the
            // dictionary again only after the shared record has moved on, for instance through a
            // delayed read.
            if (words.generation != generation_) {
                generation_ = words.generation;
                for (const KeptEntry& entry : words.asRead) dictionary_.AddWord(entry.key);
            }
        }
        // Ignored words are compared by their exact text, case included, so ignoring "Foo" does
        // not by itself cover "foo".
        for (const WordRange& r : dictionary_.Check(text))
            if (!ignored_.count(std::wstring(text.substr(r.start, r.length)))) errors.push_back(r);
        return true;
    }
    std::vector<std::wstring> Suggest(const std::wstring& word) override {
        return dictionary_.Suggest(word, kMaxSuggestions);
    }
    std::wstring Add(const std::wstring& word) override {
        const std::wstring clean = Trim(word);
        // The file holds one word a line, so a word with a line break in it would come back as two
        // entries; it is not taken, and neither is an empty one.
        if (clean.empty() || clean.find_first_of(L"\r\n") != std::wstring::npos) return {};
        dictionary_.AddWord(clean);
        if (userFile_.empty()) return {};
        // Onto the file as it is now, with the words another window or program added. One that was not
        // read whole in this run is never written over; one another program holds gets the word once it
        // lets go.
        UserWordFiles()[Lower(userFile_)].waiting.push_back(clean);
        DWORD error = 0;
        // The word stays queued only while the file is held by another program. On the other
        // failures it is taken off again: the list was not emptied, so its last element is still
        // the word pushed above, and earlier waiting words remain. The dictionary in memory keeps
        // the word in every case.
        switch (WriteWaitingWords(userFile_, error, [this](const std::wstring& known) { dictionary_.AddWord(known); })) {
            case KeptWrite::Written: return {};
            case KeptWrite::Waiting:
                return Format(L"\"{0}\" is known now, and written to {1} as soon as the program that holds it lets go.",
                              clean, userFile_);
            case KeptWrite::NotRead:
                UserWordFiles()[Lower(userFile_)].waiting.pop_back();
                return Format(L"\"{0}\" is known until Orvane closes, not for good: {1}", clean,
                              KeptFileRefusal(userFile_));
            default:
                UserWordFiles()[Lower(userFile_)].waiting.pop_back();
                return Format(L"Could not add \"{0}\" to {1}: {2} The word is known until Orvane closes.", clean,
                              userFile_, ErrorText(error));
        }
    }
    void Ignore(const std::wstring& word) override { ignored_.insert(word); }

private:
    void ReadUserWords() {
        ReadUserWordsFile(userFile_);
        const UserWords& words = UserWordFiles()[Lower(userFile_)];
        // Taking over the generation here keeps the first Check from adding the same words a
        // second time.
        generation_ = words.generation;
        for (const KeptEntry& entry : words.asRead) dictionary_.AddWord(entry.key);
    }

    Dictionary dictionary_;
    std::wstring userFile_;
    std::unordered_set<std::wstring> ignored_;
    int generation_ = 0;
};

struct CheckerState {
    std::unique_ptr<Checker> checker;
    // Tells "looked for and not found" from "not looked for yet", as checker is null in both
    // cases.
    bool tried = false;
};
CheckerState& State() {
    static CheckerState state;
    return state;
}

bool UnderWine() {
    // Wine's ntdll exports wine_get_version and the one of Windows does not. The module is loaded
    // in every process, and GetModuleHandleW adds no reference that would have to be released.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::wstring SpellingLocale() {
    if (!TheSettings.SpellingLanguage.empty()) return TheSettings.SpellingLanguage;
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) return name;
    return L"en-US";
}

std::unique_ptr<Checker> MakeWindowsChecker(const std::wstring& locale) {
    ISpellCheckerFactory* factory = nullptr;
    // COM must be initialized on the calling thread. If it is not, or the service is missing, this
    // fails and SpellChecker goes on to the dictionary files.
    if (FAILED(CoCreateInstance(kSpellCheckerFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ISpellCheckerFactory),
                                reinterpret_cast<void**>(&factory))) ||
        !factory)
        return nullptr;
    ISpellChecker* checker = nullptr;
    // The first language that is both supported and can be created wins. With a locale of "de-DE"
    // that the service lacks, its "en-US" checker is taken, and a de_DE dictionary on disk is then
    // not looked at.
    for (const std::wstring& name : {locale, std::wstring(L"en-US")}) {
        BOOL supported = FALSE;
        if (SUCCEEDED(factory->IsSupported(name.c_str(), &supported)) && supported &&
            SUCCEEDED(factory->CreateSpellChecker(name.c_str(), &checker)) && checker)
            break;
        checker = nullptr;
    }
    // The checker holds its own reference and does not need the factory any longer; that one
    // reference passes to WindowsChecker.
    factory->Release();
    if (!checker) return nullptr;
    return std::make_unique<WindowsChecker>(checker);
}

// Counts the UTF-8 bytes of UTF-16 text, to turn the checkers' offsets into Scintilla's byte
// positions. A surrogate pair is one character of 4 bytes, so the loop steps over its second half;
// a lone surrogate counts as 3. "é" followed by an emoji outside the basic plane gives 2 + 4 = 6.
size_t Utf8Length(std::wstring_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < 0x80) n += 1;
        else if (c < 0x800) n += 2;
        else if (IS_HIGH_SURROGATE(c) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) n += 4, ++i;
        else n += 3;
    }
    return n;
}

using RoleTable = std::array<uint8_t, 256>;

// The table is built once per Language object and kept, keyed by its address. The language must
// have lexerStyles, which SpellCheckStyle makes sure of first; styles not listed there get the
// Default role and so are not checked.
const RoleTable& RolesOf(const Language* language) {
    static std::unordered_map<const Language*, RoleTable> cache;
    auto [it, made] = cache.try_emplace(language);
    if (made) {
        it->second.fill(static_cast<uint8_t>(StyleRole::Default));
        const LexerStyles* styles = language->lexerStyles;
        for (int i = 0; i < styles->count; ++i) it->second[styles->pairs[i].style] = styles->pairs[i].role;
    }
    return it->second;
}

}  // namespace

Checker* SpellChecker() {
    CheckerState& s = State();
    if (s.checker || s.tried) return s.checker.get();
    // Set before the attempts, so that a run without any checker does not search the service and
    // the folders again at every call. ResetSpellChecker clears it.
    s.tried = true;
    const std::wstring locale = SpellingLocale();
    s.checker = MakeWindowsChecker(locale);
    if (!s.checker) s.checker = MakeDictionaryChecker(locale, DictionaryFolders());
    // The last resort is tried only when the locale is another one; otherwise it would repeat the
    // search that has just failed.
    if (!s.checker && locale != L"en-US") s.checker = MakeDictionaryChecker(L"en-US", DictionaryFolders());
    return s.checker.get();
}

// Destroys the checker in place, so pointers obtained from SpellChecker before are no longer
// valid. The menu word goes too, since its suggestions came from the old checker.
void SetSpellCheckerForTests(std::unique_ptr<Checker> checker) {
    State().checker = std::move(checker);
    State().tried = true;
    SpellMenuWord() = MenuWord();
}

// Words ignored in a DictionaryChecker are lost with it, and pointers obtained from SpellChecker
// before must not be used afterwards.
void ResetSpellChecker() {
    State().checker.reset();
    State().tried = false;
    SpellMenuWord() = MenuWord();
}

std::vector<std::wstring> DictionaryFolders() {
    // The order matters: the first folder is searched first, and MakeDictionaryChecker also places
    // the user's words there, even if the dictionary is found in the second.
    std::vector<std::wstring> folders{JoinPath(DataFolder(), L"dictionaries")};
    if (UnderWine()) folders.push_back(L"Z:\\usr\\share\\hunspell");
    return folders;
}

std::unique_ptr<Checker> MakeDictionaryChecker(std::wstring_view locale, const std::vector<std::wstring>& folders) {
    std::wstring name(locale);
    std::replace(name.begin(), name.end(), L'-', L'_');
    // The name becomes part of a path, so separators, colons and dots are refused; a setting such
    // as "..\x" cannot lead out of the folders.
    if (name.empty() || folders.empty() || name.find_first_of(L"\\/:.") != std::wstring::npos) return nullptr;
    for (const std::wstring& folder : folders) {
        const std::wstring aff = JoinPath(folder, name + L".aff");
        const std::wstring dic = JoinPath(folder, name + L".dic");
        // Both files are needed. A folder that has just one of them, or whose pair does not load,
        // is passed over and the next one tried.
        if (!FileExists(aff) || !FileExists(dic)) continue;
        Dictionary dictionary;
        if (!dictionary.LoadFiles(aff, dic)) continue;
        return std::make_unique<DictionaryChecker>(std::move(dictionary), JoinPath(folders.front(), kUserWordsFile));
    }
    return nullptr;
}

bool SpellCheckStyle(const Language* language, int style) {
    if (!language || language->lexer.empty() || !language->lexerStyles) return true;
    static const char* const kProse[] = {"markdown", "latex", "tex", "asciidoc", "txt2tags"};
    // Compared with the lexer's name, and before the range test, so in these languages every style
    // is checked, code passages included.
    for (const char* prose : kProse)
        if (language->lexer == prose) return true;
    // The role table has 256 entries; a style number outside it would read past its ends.
    if (style < 0 || style > 255) return false;
    switch (static_cast<StyleRole>(RolesOf(language)[static_cast<size_t>(style)])) {
        case StyleRole::Comment:
        case StyleRole::CommentLine:
        case StyleRole::CommentDoc:
        case StyleRole::String:
        case StyleRole::StringVerbatim:
        case StyleRole::Heading:
        case StyleRole::Emphasis:
        case StyleRole::Strong:
        case StyleRole::Quote: return true;
        default: return false;
    }
}

// One word for the whole process, shared by the views. MenuEntries fills it and
// ApplySpellingChoice empties it; owner ties it to the document it came from.
MenuWord& SpellMenuWord() {
    static MenuWord word;
    return word;
}

}  // namespace spelling

void EditorView::CheckSpelling(bool on) {
    using namespace spelling;
    if (!hwnd) return;
    const int64_t lineCount = Call(SCI_GETLINECOUNT);
    const int64_t first = Call(SCI_DOCLINEFROMVISIBLE, static_cast<uptr_t>(Call(SCI_GETFIRSTVISIBLELINE)));
    // One line more than fits is taken, for a line that is partly visible, and the result is held
    // to the last line: with 100 lines, first 90 and 40 on screen, 131 becomes 99.
    const int64_t last = std::min(first + Call(SCI_LINESONSCREEN) + 1, lineCount - 1);
    // The clear and fill calls below act on the current indicator, so it has to be chosen before
    // them; otherwise they would change the marks of some other indicator.
    Call(SCI_SETINDICATORCURRENT, kIndicatorSpelling);
    if (!on) {
        // Switching off clears the whole document, because lines scrolled out of view keep the
        // marks of earlier checks.
        Call(SCI_INDICATORCLEARRANGE, 0, Call(SCI_GETLENGTH));
        return;
    }
    const int64_t from = Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(first));
    const int64_t to = Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(last));
    // Cleared before the checker is asked for, so old marks in view vanish even when there is
    // none, and lines skipped in the loop end up unmarked.
    if (to > from) Call(SCI_INDICATORCLEARRANGE, static_cast<uptr_t>(from), to - from);
    Checker* checker = SpellChecker();
    if (!checker || !doc) return;
    // The style filter needs the lines lexed, which painting may not have done yet: lex on from where
    // styling ended (from 0 the whole document above would be lexed again on every check).
    const int64_t styled = Call(SCI_GETENDSTYLED);
    if (styled < to) Call(SCI_COLOURISE, static_cast<uptr_t>(styled), to);
    const Language* language = doc->language;
    std::vector<WordRange> errors;
    for (int64_t line = first; line <= last; ++line) {
        const std::string text = LineText(line);
        if (text.empty() || text.size() > kMaxLineBytes) continue;
        const std::wstring wide = ToWide(text);
        // Text that is not valid UTF-8 would put the marks at the wrong bytes.
        if (Utf8Length(wide) != text.size()) continue;
        errors.clear();
        if (!checker->Check(wide, errors)) continue;
        const int64_t lineStart = Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        for (const WordRange& e : errors) {
            // Ranges that are empty or reach past the line are dropped. The length is compared
            // with what is left after start, since the sum of the two could wrap round.
            if (e.length == 0 || e.start > wide.size() || e.length > wide.size() - e.start) continue;
            // The checker counts UTF-16 units and Scintilla bytes: in "né teh" the word "teh"
            // starts at unit 3 but at byte 4, as "é" takes two bytes.
            const auto offset = static_cast<int64_t>(Utf8Length(std::wstring_view(wide).substr(0, e.start)));
            const auto length = static_cast<int64_t>(Utf8Length(std::wstring_view(wide).substr(e.start, e.length)));
            // The style at the word's first byte decides for the whole word.
            if (!SpellCheckStyle(language, static_cast<int>(Call(SCI_GETSTYLEAT, static_cast<uptr_t>(lineStart + offset)))))
                continue;
            Call(SCI_INDICATORFILLRANGE, static_cast<uptr_t>(lineStart + offset), length);
        }
    }
}

namespace spelling {

std::vector<MenuEntry> MenuEntries(EditorView& view) {
    MenuWord& remembered = SpellMenuWord();
    // Emptied first, so that each early return below leaves no word from an earlier menu to be
    // answered.
    remembered = MenuWord();
    if (!view.hwnd) return {};
    const int64_t p = view.Call(SCI_GETCURRENTPOS);
    auto marked = [&view](int64_t at) {
        return view.Call(SCI_INDICATORVALUEAT, kIndicatorSpelling, at) != 0;
    };
    int64_t at = -1;
    // A caret right behind the word counts as being at it. For a mark over bytes 10 to 12 and the
    // caret at 13, position 13 is unmarked but 12 is marked, and the range found is 10 to 13. At
    // the document's end there is no character at p, so just the one before is tried.
    if (p < view.Call(SCI_GETLENGTH) && marked(p)) at = p;
    else if (p > 0 && marked(p - 1)) at = p - 1;
    if (at < 0) return {};
    const int64_t start = view.Call(SCI_INDICATORSTART, kIndicatorSpelling, at);
    const int64_t end = view.Call(SCI_INDICATOREND, kIndicatorSpelling, at);
    const std::wstring word = ToWide(view.TextRange(start, end));
    Checker* checker = SpellChecker();
    if (!checker || word.empty()) return {};
    remembered.word = word;
    remembered.start = start;
    remembered.end = end;
    remembered.owner = view.doc;
    remembered.suggestions = checker->Suggest(word);
    // Caps the list for any Checker that returns more, so the ids run from 6400 to 6407 at most
    // and stay inside the range routed to ApplySpellingChoice.
    if (remembered.suggestions.size() > static_cast<size_t>(kMaxSuggestions))
        remembered.suggestions.resize(kMaxSuggestions);
    std::vector<MenuEntry> entries;
    for (size_t i = 0; i < remembered.suggestions.size(); ++i) {
        // A suggestion is shown as it is: an ampersand is no access key.
        entries.push_back({kFirstMenuId + static_cast<int>(i), ReplaceAll(remembered.suggestions[i], L"&", L"&&")});
    }
    if (remembered.suggestions.empty()) entries.push_back({0, Tr(L"(no suggestions)")});
    entries.push_back({0, std::wstring(), true});
    entries.push_back({kAddWordCommand, Substitute(Tr(L"&Add \"{0}\" to Dictionary"), {ReplaceAll(word, L"&", L"&&")})});
    entries.push_back({kIgnoreCommand, Tr(L"&Ignore All")});
    return entries;
}

}  // namespace spelling

std::wstring EditorView::ApplySpellingChoice(int choice) {
    using namespace spelling;
    // The remembered word answers one choice only: a later Add or Ignore command without a new menu
    // must not reach a word the user no longer sees.
    const MenuWord word = SpellMenuWord();
    // Emptied after the copy was taken and before any return, so a refused choice uses the word up
    // as well.
    SpellMenuWord() = MenuWord();
    Checker* checker = SpellChecker();
    // Without a remembered word start is -1. A different owner means the view has since switched
    // documents, where the positions would point into unrelated text.
    if (!hwnd || !checker || word.start < 0 || word.owner != doc) return {};
    // The text may have changed while the menu was open. The end is tested against the length
    // before the range is read, and a range that no longer holds the same word is left alone.
    if (word.end > Call(SCI_GETLENGTH) || ToWide(TextRange(word.start, word.end)) != word.word) return {};
    std::wstring problem;
    if (choice == kAddChoice) {
        problem = checker->Add(word.word);
    } else if (choice == kIgnoreChoice) {
        checker->Ignore(word.word);
    } else if (choice >= 0 && static_cast<size_t>(choice) < word.suggestions.size()) {
        const std::string replacement = ToUtf8(word.suggestions[static_cast<size_t>(choice)]);
        // The grouping makes the replacement a single step for Undo.
        Call(SCI_BEGINUNDOACTION);
        Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(word.start), word.end);
        Call(SCI_REPLACETARGET, replacement.size(), reinterpret_cast<sptr_t>(replacement.c_str()));
        Call(SCI_ENDUNDOACTION);
    }
    // Checks the visible lines again whatever was chosen, so that after Add or Ignore the other
    // places in view where the word stands lose their marks too.
    CheckSpelling(true);
    return problem;
}
