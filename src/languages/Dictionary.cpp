/*
 * Checks spelling against an affix file and a word list in the hunspell format, and proposes
 * corrections. Load fills the affix rules and the root words; after that, Check cuts text into
 * words and passes each to Correct, which tries the accepted case forms through Judge. Judge looks
 * for the word itself and then takes affixes off to reach a listed root. Suggest makes small edits
 * and keeps those that Correct accepts, and if there is room left it ranks the full list of forms
 * that ExpandAll builds once. Flags are sorted numbers, and 0 stands for no flag throughout.
 */
#include "languages/Dictionary.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwchar>

#include "base/Regex.h"
#include "base/Text.h"

namespace spelling {
namespace {

// Case mapping of the Basic Multilingual Plane, made once: the checker asks for it per letter.
struct CaseTables {
    std::vector<wchar_t> lower, upper;
    // Both tables start as the identity, so units the system mapping does not reach map to
    // themselves.
    CaseTables() : lower(65536), upper(65536) {
        for (size_t i = 0; i < 65536; ++i) lower[i] = upper[i] = static_cast<wchar_t>(i);
        // Surrogates are left alone; the rest goes through the system's own mapping.
        CharLowerBuffW(lower.data(), 0xD800);
        CharUpperBuffW(upper.data(), 0xD800);
        // 0xE000 plus 0x2000 is 0x10000, exactly the end of the table. These calls take a count,
        // so the null at entry 0 does not end the first run early.
        CharLowerBuffW(lower.data() + 0xE000, 0x2000);
        CharUpperBuffW(upper.data() + 0xE000, 0x2000);
    }
};
const CaseTables& Cases() {
    static const CaseTables tables;
    return tables;
}
wchar_t LowerOf(wchar_t c) { return Cases().lower[static_cast<uint16_t>(c)]; }
wchar_t UpperOf(wchar_t c) { return Cases().upper[static_cast<uint16_t>(c)]; }
// A letter is upper case when lowering changes it. Digits, signs and letters without case are
// therefore neither upper nor lower.
bool IsUpper(wchar_t c) { return LowerOf(c) != c; }
bool IsLower(wchar_t c) { return UpperOf(c) != c; }

std::wstring LowerText(std::wstring_view s) {
    std::wstring out(s);
    for (wchar_t& c : out) c = LowerOf(c);
    return out;
}
std::wstring UpperText(std::wstring_view s) {
    std::wstring out(s);
    for (wchar_t& c : out) c = UpperOf(c);
    return out;
}
std::wstring Capitalized(std::wstring_view s) {
    std::wstring out = LowerText(s);
    if (!out.empty()) out[0] = UpperOf(out[0]);
    return out;
}

enum class CapType { None, Initial, All, Mixed };
// Counts just the letters that have case. A single capital such as "A" is Initial, not All,
// because All first asks for more than one letter; "3A", whose capital is not in front, reaches
// the later test and is All. "McDonald" is Mixed.
CapType CapTypeOf(std::wstring_view w) {
    size_t upper = 0, letters = 0;
    for (wchar_t c : w) {
        if (IsUpper(c)) ++upper;
        if (IsUpper(c) || IsLower(c)) ++letters;
    }
    if (upper == 0) return CapType::None;
    if (upper == letters && letters > 1) return CapType::All;
    // w[0] exists here, since upper is at least 1.
    if (upper == 1 && IsUpper(w[0])) return CapType::Initial;
    if (upper == letters) return CapType::All;
    return CapType::Mixed;
}

// Whitespace-separated fields of one line.
std::vector<std::wstring_view> Fields(std::wstring_view line) {
    std::vector<std::wstring_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The views point into the text, which must outlive them. Text that ends in a line feed yields one
// last empty line, and empty text yields a single empty line.
std::vector<std::wstring_view> Lines(std::wstring_view text) {
    std::vector<std::wstring_view> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring_view::npos) end = text.size();
        std::wstring_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

bool IsApostrophe(wchar_t c) { return c == L'\'' || c == 0x2019; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Restricted Damerau-Levenshtein distance, lower-cased, giving up above the bound.
int EditDistance(std::wstring_view a, std::wstring_view b, int bound) {
    const size_t n = a.size(), m = b.size();
    // Each insertion or deletion changes the length by one, so the length difference is a lower
    // bound of the distance.
    if ((n > m ? n - m : m - n) > static_cast<size_t>(bound)) return bound + 1;
    // Kept between calls because Suggest runs this for each form in the dictionary. It holds the
    // three rows that a swap of neighbours needs: the current one and the two before it.
    thread_local std::vector<int> rows;
    rows.assign(3 * (m + 1), 0);
    int* prev2 = rows.data();
    int* prev = prev2 + (m + 1);
    int* cur = prev + (m + 1);
    for (size_t j = 0; j <= m; ++j) prev[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        cur[0] = static_cast<int>(i);
        int best = cur[0];
        const wchar_t ai = LowerOf(a[i - 1]);
        for (size_t j = 1; j <= m; ++j) {
            const wchar_t bj = LowerOf(b[j - 1]);
            int d = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ai == bj ? 0 : 1)});
            // Two neighbouring letters in swapped order cost 1, so "hte" and "the" are at distance
            // 1 instead of 2.
            if (i > 1 && j > 1 && ai == LowerOf(b[j - 2]) && LowerOf(a[i - 2]) == bj) d = std::min(d, prev2[j - 2] + 1);
            cur[j] = d;
            best = std::min(best, d);
        }
        // Later rows cannot fall below this row's minimum. A swap that reaches back past this row
        // adds 1 to a cell there, and the cell under it in this row is at most that much, so it
        // cannot get under the bound either.
        if (best > bound) return bound + 1;
        // The two swaps rotate the rows: the current row becomes prev, prev becomes prev2, and the
        // oldest is overwritten next. That is why the result is read from prev at the end.
        std::swap(prev2, prev);
        std::swap(prev, cur);
    }
    return prev[m];
}

// Letter pairs shared by two words (lower-cased): how alike they read.
int SharedPairs(std::wstring_view a, std::wstring_view b) {
    int shared = 0;
    for (size_t i = 0; i + 1 < a.size(); ++i)
        for (size_t j = 0; j + 1 < b.size(); ++j)
            if (LowerOf(a[i]) == LowerOf(b[j]) && LowerOf(a[i + 1]) == LowerOf(b[j + 1])) {
                ++shared;
                break;
            }
    return shared;
}

}  // namespace

// A flag the affix file did not define is 0 and is never found. The binary search relies on the
// sorted list that ParseFlags returns.
bool Dictionary::Entry::Has(Flag f) const { return f && std::binary_search(flags.begin(), flags.end(), f); }

std::wstring Dictionary::Decode(std::string_view bytes) const {
    if (encoding_ == "UTF-8" || encoding_ == "UTF8") return ToWide(bytes);
    // Latin-1 is the fallback for an encoding name that none of the branches knows.
    UINT codePage = 28591;
    if (encoding_.rfind("ISO8859-", 0) == 0 || encoding_.rfind("ISO-8859-", 0) == 0) {
        // "ISO8859-2" yields part 2 and so code page 28592.
        const int part = atoi(encoding_.c_str() + encoding_.find_last_of('-') + 1);
        if (part >= 1 && part <= 15) codePage = 28590 + static_cast<UINT>(part);
    } else if (encoding_ == "KOI8-R") {
        codePage = 20866;
    } else if (encoding_ == "KOI8-U") {
        codePage = 21866;
    } else if (encoding_.rfind("microsoft-cp", 0) == 0) {
        // 12 is the length of "microsoft-cp"; Load keeps that prefix in lower case while the rest
        // of the name is upper case.
        codePage = static_cast<UINT>(atoi(encoding_.c_str() + 12));
    }
    if (bytes.empty()) return {};
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // If the system cannot convert from this code page, each byte becomes the character of the
    // same number.
    if (size <= 0) {
        std::wstring latin;
        for (unsigned char c : bytes) latin.push_back(static_cast<wchar_t>(c));
        return latin;
    }
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), size);
    return out;
}

// Reads flags in the form the FLAG line announced, so flagType_ must be set before the first call
// whose result is kept.
std::vector<Dictionary::Flag> Dictionary::ParseFlags(std::wstring_view text) const {
    std::vector<Flag> flags;
    switch (flagType_) {
        case FlagType::Long:
            for (size_t i = 0; i + 1 < text.size(); i += 2)
                flags.push_back((static_cast<Flag>(text[i]) << 16) | static_cast<Flag>(text[i + 1]));
            break;
        case FlagType::Num:
            for (const std::wstring& part : Split(text, L',', true)) {
                const long n = wcstol(part.c_str(), nullptr, 10);
                // Zero and text that is not a number are dropped, which keeps 0 free to mean no
                // flag.
                if (n > 0) flags.push_back(static_cast<Flag>(n));
            }
            break;
        case FlagType::Char:
        case FlagType::Utf8:
            for (size_t i = 0; i < text.size(); ++i) {
                // A pair of surrogates is one flag.
                if (i + 1 < text.size() && IS_HIGH_SURROGATE(text[i]) && IS_LOW_SURROGATE(text[i + 1])) {
                    flags.push_back(0x10000 + ((static_cast<Flag>(text[i]) - 0xD800) << 10) +
                                    (static_cast<Flag>(text[i + 1]) - 0xDC00));
                    ++i;
                } else {
                    flags.push_back(static_cast<Flag>(text[i]));
                }
            }
            break;
    }
    // Sorting is what Has and NeedsMore depend on for their binary searches.
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    return flags;
}

// Starts from an empty dictionary, so words given to AddWord earlier are gone. The affix file is
// read three times: for its encoding, for its flag form, and for the rest. The result is false
// when the list yields no word; an affix file without rules is accepted.
bool Dictionary::Load(std::string_view aff, std::string_view dic) {
    *this = Dictionary();
    // A byte order mark left in place would stick to the first keyword and hide it.
    if (aff.size() >= 3 && aff.substr(0, 3) == "\xEF\xBB\xBF") aff.remove_prefix(3);
    // The encoding comes first: everything else is read in it.
    for (const std::string& rawLine : Split(aff, '\n')) {
        const std::string line = Trim(rawLine);
        if (line.rfind("SET", 0) == 0 && line.size() > 4 && (line[3] == ' ' || line[3] == '\t')) {
            encoding_ = Trim(std::string_view(line).substr(4));
            // Upper case lets Decode compare one spelling of each name. The Microsoft prefix is
            // put back into the lower case that Decode looks for.
            for (char& c : encoding_) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            if (encoding_.rfind("MICROSOFT-CP", 0) == 0) encoding_ = "microsoft-cp" + encoding_.substr(12);
            break;
        }
    }
    // The line and field views below point into this string, so it has to live until the rules are
    // copied.
    const std::wstring affText = Decode(aff);
    const std::vector<std::wstring_view> affLines = Lines(affText);
    // FLAG changes how every later flag reads: take it first as well.
    for (std::wstring_view line : affLines) {
        const auto f = Fields(line);
        if (f.size() >= 2 && f[0] == L"FLAG") {
            if (f[1] == L"long") flagType_ = FlagType::Long;
            else if (f[1] == L"num") flagType_ = FlagType::Num;
            else if (f[1] == L"UTF-8") flagType_ = FlagType::Utf8;
        }
    }
    // Gives 0 when there is no flag, and the smallest one when there are several, since the list
    // is sorted.
    auto oneFlag = [this](std::wstring_view text) -> Flag {
        const std::vector<Flag> f = ParseFlags(text);
        return f.empty() ? 0 : f.front();
    };
    for (size_t i = 0; i < affLines.size(); ++i) {
        const auto f = Fields(affLines[i]);
        if (f.empty() || f[0][0] == L'#') continue;
        const std::wstring_view key = f[0];
        if (key == L"TRY" && f.size() >= 2) try_ = f[1];
        else if (key == L"WORDCHARS" && f.size() >= 2) wordChars_ = f[1];
        else if (key == L"KEEPCASE" && f.size() >= 2) keepCase_ = oneFlag(f[1]);
        else if (key == L"NOSUGGEST" && f.size() >= 2) noSuggest_ = oneFlag(f[1]);
        else if (key == L"FORBIDDENWORD" && f.size() >= 2) forbidden_ = oneFlag(f[1]);
        else if (key == L"ONLYINCOMPOUND" && f.size() >= 2) onlyInCompound_ = oneFlag(f[1]);
        else if (key == L"NEEDAFFIX" && f.size() >= 2) needAffix_ = oneFlag(f[1]);
        else if ((key == L"REP" || key == L"ICONV") && f.size() >= 3) {
            // The line that announces the count has two fields and does not get here. Fields are
            // split at blanks, so an underscore stands for a space in the replacement: "REP alot
            // a_lot" becomes "a lot", which Suggest then checks as two words.
            std::wstring from(f[1]), to(f[2]);
            std::replace(to.begin(), to.end(), L'_', L' ');
            (key == L"REP" ? rep_ : iconv_).emplace_back(std::move(from), std::move(to));
        } else if ((key == L"PFX" || key == L"SFX") && f.size() >= 4 && (f[2] == L"Y" || f[2] == L"N")) {
            // A header, then that many rules of the same flag.
            const bool prefix = key == L"PFX";
            // Whether an affix of this group may stand together with one of the other kind.
            const bool cross = f[2] == L"Y";
            const std::wstring flagText(f[1]);
            const long count = wcstol(std::wstring(f[3]).c_str(), nullptr, 10);
            // Moves the outer index, so rule lines are not read again as keywords. A line that
            // does not fit the group still uses up one of the count.
            for (long n = 0; n < count && i + 1 < affLines.size(); ++n) {
                const auto r = Fields(affLines[++i]);
                if (r.size() < 4 || r[0] != key || r[1] != flagText) continue;
                Affix a;
                a.flag = oneFlag(flagText);
                a.cross = cross;
                // A lone 0 means that nothing is stripped, and below that nothing is added.
                if (r[2] != L"0") a.strip = r[2];
                std::wstring_view add = r[3];
                const size_t slash = add.find(L'/');
                if (slash != std::wstring_view::npos) {
                    // Flags after a slash belong to the affix itself; NeedsMore looks among them
                    // for the NEEDAFFIX flag.
                    a.contFlags = ParseFlags(add.substr(slash + 1));
                    add = add.substr(0, slash);
                }
                if (add != L"0") a.add = add;
                const std::wstring_view cond = r.size() >= 5 ? r[4] : L".";
                // Cuts the condition into items that match one character each: "[^aeiou]y" becomes
                // a negated set and a single y.
                for (size_t c = 0; c < cond.size(); ++c) {
                    Condition::Item item;
                    if (cond[c] == L'.') {
                        item.any = true;
                    } else if (cond[c] == L'[') {
                        size_t close = cond.find(L']', c);
                        // A bracket that is never closed takes the rest of the condition as its
                        // set.
                        if (close == std::wstring_view::npos) close = cond.size();
                        std::wstring_view set = cond.substr(c + 1, close - c - 1);
                        if (!set.empty() && set[0] == L'^') {
                            item.negate = true;
                            set.remove_prefix(1);
                        }
                        item.chars = set;
                        // Leaves c on the closing bracket, which the loop then steps over.
                        c = close;
                    } else {
                        item.chars = cond[c];
                    }
                    a.cond.items.push_back(std::move(item));
                }
                // A lone dot means no condition. Kept as an item it would still ask for a stem of
                // at least one character.
                if (cond == L".") a.cond.items.clear();
                (prefix ? prefixes_ : suffixes_).push_back(std::move(a));
            }
        }
    }

    if (dic.size() >= 3 && dic.substr(0, 3) == "\xEF\xBB\xBF") dic.remove_prefix(3);
    const std::wstring dicText = Decode(dic);
    const std::vector<std::wstring_view> dicLines = Lines(dicText);
    // Starts at 1 because the first line of the list holds the number of words.
    for (size_t n = 1; n < dicLines.size(); ++n) {
        std::wstring_view line = dicLines[n];
        // What follows a tab is extra data about the word and is cut off.
        const size_t tab = line.find(L'\t');
        if (tab != std::wstring_view::npos) line = line.substr(0, tab);
        while (!line.empty() && line.back() == L' ') line.remove_suffix(1);
        if (line.empty()) continue;
        std::wstring word;
        std::wstring_view flags;
        for (size_t i = 0; i < line.size(); ++i) {
            // A slash with a backslash before it belongs to the word: "km\/h/A" is the word "km/h"
            // with the flag A. A slash in first place is kept as part of the word too.
            if (line[i] == L'\\' && i + 1 < line.size() && line[i + 1] == L'/') {
                word.push_back(L'/');
                ++i;
            } else if (line[i] == L'/' && i > 0) {
                flags = line.substr(i + 1);
                break;
            } else {
                word.push_back(line[i]);
            }
        }
        // Morphological fields after a space are not part of the flags.
        const size_t space = flags.find(L' ');
        if (space != std::wstring_view::npos) flags = flags.substr(0, space);
        Entry e;
        e.flags = ParseFlags(flags);
        // A word listed several times keeps its entries in file order, and Forbidden looks at the
        // first.
        words_[word].push_back(std::move(e));
    }
    return !words_.empty();
}

bool Dictionary::LoadFiles(const std::wstring& affPath, const std::wstring& dicPath) {
    std::string aff, dic;
    // Both files are read before Load clears anything, so a failed read leaves the present
    // dictionary as it was.
    if (!ReadWholeFile(affPath, aff) || !ReadWholeFile(dicPath, dic)) return false;
    return Load(aff, dic);
}

// Compares one item with one character from the front and ignores the rest of the stem. A rule
// without items fits any stem.
bool Dictionary::MatchesStart(const Condition& c, std::wstring_view stem) const {
    if (c.items.size() > stem.size()) return false;
    for (size_t i = 0; i < c.items.size(); ++i) {
        const Condition::Item& item = c.items[i];
        if (item.any) continue;
        const bool in = item.chars.find(stem[i]) != std::wstring::npos;
        // Fails when the character is in a negated set or missing from a plain one.
        if (in == item.negate) return false;
    }
    return true;
}

bool Dictionary::MatchesEnd(const Condition& c, std::wstring_view stem) const {
    // Also keeps the subtraction below from wrapping around for a stem shorter than the condition.
    if (c.items.size() > stem.size()) return false;
    return MatchesStart(c, stem.substr(stem.size() - c.items.size()));
}

// User words count regardless of flags. For a listed word one entry free of the three flags is
// enough, so a homonym that needs an affix does not hide one that stands alone.
bool Dictionary::Lookup(std::wstring_view word) const {
    const std::wstring key(word);
    if (userWords_.count(key)) return true;
    const auto it = words_.find(key);
    if (it == words_.end()) return false;
    for (const Entry& e : it->second)
        if (!e.Has(forbidden_) && !e.Has(onlyInCompound_) && !e.Has(needAffix_)) return true;
    return false;
}

// A word is forbidden by its first entry: a forbidden homonym listed after an allowed one leaves the
// word allowed (it only keeps its own affixes from applying), as hunspell reads the list.
bool Dictionary::Forbidden(std::wstring_view word) const {
    if (!forbidden_) return false;
    const auto it = words_.find(std::wstring(word));
    return it != words_.end() && !it->second.empty() && it->second.front().Has(forbidden_);
}

// Both flags must sit on the same entry, since two homonyms do not lend each other their affixes.
// A need2 of 0 asks for the first flag alone. User words are not looked up here, so they take no
// affixes.
bool Dictionary::RootHas(std::wstring_view root, Flag need, Flag need2) const {
    const auto it = words_.find(std::wstring(root));
    if (it == words_.end()) return false;
    for (const Entry& e : it->second) {
        if (e.Has(forbidden_) || e.Has(onlyInCompound_)) continue;
        if (e.Has(need) && (!need2 || e.Has(need2))) return true;
    }
    return false;
}

bool Dictionary::NeedsMore(const Affix& a) const {
    return needAffix_ && std::binary_search(a.contFlags.begin(), a.contFlags.end(), needAffix_);
}

// Undoes a rule to find the root. With strip "y", add "ies" and condition "[^aeiou]y", "tries"
// loses "ies", gets "y" back and becomes "try", which fits the condition and must carry the rule's
// flag. At most one suffix and one prefix are taken off.
bool Dictionary::CheckAffixed(std::wstring_view word) const {
    // A suffix that needs one more affix counts only with a prefix, and the other way round.
    for (const Affix& s : suffixes_) {
        // The word must be longer than the affix, so an affix alone is not taken for a word.
        if (word.size() <= s.add.size() || word.substr(word.size() - s.add.size()) != s.add) continue;
        std::wstring stem(word.substr(0, word.size() - s.add.size()));
        stem += s.strip;
        // Conditions describe the root before stripping, so they are tested after the stripped
        // letters are back.
        if (!MatchesEnd(s.cond, stem)) continue;
        if (!NeedsMore(s) && RootHas(stem, s.flag, 0)) return true;
        if (!s.cross) continue;
        for (const Affix& p : prefixes_) {
            // The prefix comes off the stem whose suffix is already undone, and the root must
            // allow both affixes. NeedsMore is not asked here because each affix has the other
            // beside it.
            if (!p.cross || stem.size() <= p.add.size() || stem.compare(0, p.add.size(), p.add) != 0) continue;
            std::wstring root = p.strip + stem.substr(p.add.size());
            if (MatchesStart(p.cond, root) && RootHas(root, s.flag, p.flag)) return true;
        }
    }
    for (const Affix& p : prefixes_) {
        if (word.size() <= p.add.size() || word.substr(0, p.add.size()) != p.add) continue;
        std::wstring root = p.strip + std::wstring(word.substr(p.add.size()));
        // A prefix without a suffix, so one that needs a further affix does not count.
        if (!NeedsMore(p) && MatchesStart(p.cond, root) && RootHas(root, p.flag, 0)) return true;
    }
    return false;
}

// Forbidden is asked first, so a forbidden word stays wrong even if it was also added by the user
// or could be built from affixes.
Dictionary::Verdict Dictionary::Judge(std::wstring_view word) const {
    if (word.empty()) return Verdict::Unknown;
    if (Forbidden(word)) return Verdict::Forbidden;
    return Lookup(word) || CheckAffixed(word) ? Verdict::Right : Verdict::Unknown;
}

bool Dictionary::CheckExact(std::wstring_view word) const { return Judge(word) == Verdict::Right; }

std::wstring Dictionary::Converted(std::wstring_view word) const {
    if (iconv_.empty()) return std::wstring(word);
    // At each place the longest pair that starts there; what a pair wrote is not read again.
    std::wstring out;
    for (size_t i = 0; i < word.size();) {
        // A pair with an empty left side is passed over below, as it would match without moving i
        // on. Of equally long matches the first listed wins.
        const std::pair<std::wstring, std::wstring>* best = nullptr;
        for (const auto& pair : iconv_)
            if (!pair.first.empty() && (!best || pair.first.size() > best->first.size()) &&
                word.substr(i, pair.first.size()) == pair.first)
                best = &pair;
        if (best) {
            out += best->second;
            i += best->first.size();
        } else {
            out.push_back(word[i++]);
        }
    }
    return out;
}

bool Dictionary::Correct(std::wstring_view input) const {
    if (input.empty()) return true;
    const std::wstring word = Converted(input);
    // True when all entries of a listed form carry the KEEPCASE flag. Such a form counts as it was
    // typed, not when it is reached by changing the case.
    auto keptCase = [this](const std::wstring& w) {
        const auto it = words_.find(w);
        return keepCase_ && it != words_.end() &&
               std::all_of(it->second.begin(), it->second.end(), [this](const Entry& e) { return e.Has(keepCase_); });
    };
    // The word as written, then the case forms a reader accepts for it: the first form found settles
    // it, so a forbidden "Kg" is not let through by an allowed "kg".
    std::vector<std::wstring> forms{word};
    // "PARIS" is tried as "PARIS", "Paris" and "paris", and "House" as "House" and "house".
    // Lower-case and mixed words are tried only as written, so "paris" does not pass on the
    // strength of "Paris".
    switch (CapTypeOf(word)) {
        case CapType::All:
            forms.push_back(Capitalized(word));
            forms.push_back(LowerText(word));
            break;
        case CapType::Initial: forms.push_back(LowerText(word)); break;
        default: break;
    }
    for (size_t i = 0; i < forms.size(); ++i) {
        if (i > 0 && keptCase(forms[i])) continue;
        switch (Judge(forms[i])) {
            case Verdict::Right: return true;
            case Verdict::Forbidden: return false;
            case Verdict::Unknown: break;
        }
    }
    return false;
}

// Works in three passes: mark the word characters, mark the addresses, then cut and check the
// words. The ranges it returns count UTF-16 units of the text.
std::vector<WordRange> Dictionary::Check(std::wstring_view text) const {
    std::vector<WordRange> errors;
    // Letters and the WORDCHARS characters, a pair of surrogates as one character: both its units are
    // word characters or neither is.
    std::vector<bool> isWord(text.size(), false);
    for (size_t u = 0; u < text.size(); ++u) {
        if (IS_HIGH_SURROGATE(text[u]) && u + 1 < text.size() && IS_LOW_SURROGATE(text[u + 1])) {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(text[u]) - 0xD800) << 10) + (text[u + 1] - 0xDC00);
            isWord[u] = isWord[u + 1] =
                regex::IsLetter(c) || wordChars_.find(text.substr(u, 2)) != std::wstring::npos;
            ++u;
        } else {
            isWord[u] = IsCharAlphaW(text[u]) || wordChars_.find(text[u]) != std::wstring::npos;
        }
    }
    auto wordChar = [&isWord](size_t u) { return isWord[u]; };
    // Addresses, e-mail addresses and paths are no words: a run of word and address characters that
    // holds "://", ":\\" or "@", or that starts with "/", is skipped whole.
    std::vector<bool> inAddress(text.size(), false);
    auto addressChar = [&](size_t u) {
        const wchar_t c = text[u];
        // The test for 0 is needed because wcschr finds the terminating null of its list when
        // asked for a null character.
        return wordChar(u) || (c != 0 && (IsDigit(c) || wcschr(L"-_\\.:/~%*$[]?!@", c) != nullptr));
    };
    for (size_t a = 0; a < text.size();) {
        if (!wordChar(a) && text[a] != L'/') {
            ++a;
            continue;
        }
        const size_t start = a;
        // A run that begins with a slash is a path from the start. "either/or" does not begin with
        // one and holds no marker, so its two words are checked as usual.
        bool address = text[a] == L'/';
        while (a < text.size() && addressChar(a)) {
            const std::wstring_view rest = text.substr(a);
            if (text[a] == L'@' || rest.substr(0, 3) == L"://" || rest.substr(0, 2) == L":\\") address = true;
            ++a;
        }
        if (address) std::fill(inAddress.begin() + static_cast<ptrdiff_t>(start), inAddress.begin() + static_cast<ptrdiff_t>(a), true);
        if (a == start) ++a;
    }
    size_t i = 0;
    while (i < text.size()) {
        // A word never begins with an apostrophe, even where WORDCHARS lists it as a word
        // character.
        if (!wordChar(i) || IsApostrophe(text[i]) || inAddress[i]) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size()) {
            // An apostrophe stays in the word when a word character follows it directly, so a
            // quoted 'don't' is checked as don't, without the outer marks.
            if (wordChar(i) && !IsApostrophe(text[i])) ++i;
            else if (IsApostrophe(text[i]) && i + 1 < text.size() && wordChar(i + 1) && !IsApostrophe(text[i + 1]))
                ++i;
            else break;
        }
        const std::wstring_view word = text.substr(start, i - start);
        // Digits reach this point when WORDCHARS makes them part of words; such a mix is not
        // judged. i already stands past the word, so the loop moves on.
        if (std::any_of(word.begin(), word.end(), IsDigit)) continue;
        if (!Correct(word)) errors.push_back({start, word.size()});
    }
    return errors;
}

void Dictionary::AddWord(std::wstring_view word) {
    // Stored as given. A word added in lower case is also accepted with a capital or in all
    // capitals through the case forms in Correct, but one added with a capital is not accepted in
    // lower case.
    if (!word.empty()) userWords_.insert(std::wstring(word));
}

// Correct, and not marked in the list as a word to be kept out of suggestions. One marked entry is
// enough to hold it back.
bool Dictionary::Suggestible(std::wstring_view word) const {
    if (!Correct(word)) return false;
    const auto it = words_.find(std::wstring(word));
    if (noSuggest_ && it != words_.end())
        for (const Entry& e : it->second)
            if (e.Has(noSuggest_)) return false;
    return true;
}

// Builds the forms of the listed roots, the reverse of CheckAffixed, on the first call and keeps
// them. User words are not among them; Suggest reaches those through its edits. It writes members
// from a const method, so calls to Suggest on one object must not overlap.
void Dictionary::ExpandAll() const {
    if (expanded_) return;
    expanded_ = true;
    forms_.reserve(words_.size() * 3);
    for (const auto& [root, entries] : words_) {
        std::vector<Flag> flags;
        bool skip = false;
        for (const Entry& e : entries) {
            if (e.Has(forbidden_) || e.Has(noSuggest_) || e.Has(onlyInCompound_)) skip = true;
            flags.insert(flags.end(), e.flags.begin(), e.flags.end());
        }
        // One forbidden, unsuggested or compound-only entry keeps the root and its derived forms
        // out.
        if (skip) continue;
        // The bare root is a word of its own unless each of its entries demands an affix.
        if (std::any_of(entries.begin(), entries.end(), [this](const Entry& e) { return !e.Has(needAffix_); }))
            forms_.push_back(root);
        // The flags of several entries are joined without sorting, so this is a linear search and
        // not Has.
        auto has = [&flags](Flag f) { return std::find(flags.begin(), flags.end(), f) != flags.end(); };
        std::vector<std::wstring> suffixed;
        for (const Affix& s : suffixes_) {
            if (!has(s.flag) || NeedsMore(s) || root.size() < s.strip.size() || !MatchesEnd(s.cond, root)) continue;
            if (root.compare(root.size() - s.strip.size(), s.strip.size(), s.strip) != 0) continue;
            // From "try" with strip "y" and add "ies" this makes "tries". The condition above saw
            // the root with its ending still on.
            std::wstring form = root.substr(0, root.size() - s.strip.size()) + s.add;
            // Copied before the form is moved away below; the prefix loop needs it for words with
            // both affixes.
            if (s.cross) suffixed.push_back(form);
            forms_.push_back(std::move(form));
        }
        for (const Affix& p : prefixes_) {
            if (!has(p.flag) || NeedsMore(p) || root.size() < p.strip.size() || !MatchesStart(p.cond, root)) continue;
            if (root.compare(0, p.strip.size(), p.strip) != 0) continue;
            forms_.push_back(p.add + root.substr(p.strip.size()));
            if (!p.cross) continue;
            for (const std::wstring& s : suffixed)
                if (s.compare(0, p.strip.size(), p.strip) == 0) forms_.push_back(p.add + s.substr(p.strip.size()));
        }
    }
}

// The order of the steps is the order of the suggestions, and it ends at max. Known mistakes and
// single edits come first; comparing against the whole dictionary is left for when they do not
// fill the list.
std::vector<std::wstring> Dictionary::Suggest(std::wstring_view input, size_t max) const {
    std::vector<std::wstring> out;
    if (input.empty() || max == 0) return out;
    const std::wstring word = Converted(input);
    const CapType cap = CapTypeOf(word);
    // Capitalised and all-capital words are mended in lower case and given back in their case.
    const std::wstring base = (cap == CapType::Initial || cap == CapType::All) ? LowerText(word) : word;
    auto recase = [cap](const std::wstring& s) {
        if (cap == CapType::All) return UpperText(s);
        if (cap == CapType::Initial && !s.empty()) {
            std::wstring t = s;
            t[0] = UpperOf(t[0]);
            return t;
        }
        return s;
    };
    // Compares after restoring the case, so one word reached by two edits is offered once, and the
    // word that was typed is not offered at all.
    auto push = [&](const std::wstring& candidate) {
        if (out.size() >= max || candidate.empty()) return;
        const std::wstring shown = recase(candidate);
        if (shown == word || std::find(out.begin(), out.end(), shown) != out.end()) return;
        out.push_back(shown);
    };
    // A candidate with a space is judged as two words, split at the first space, and both must
    // hold. Others are judged in the case in which they would be shown.
    auto tryWord = [&](const std::wstring& candidate) {
        if (out.size() >= max || candidate.empty()) return;
        const size_t space = candidate.find(L' ');
        if (space != std::wstring::npos) {
            if (Suggestible(candidate.substr(0, space)) && Suggestible(candidate.substr(space + 1))) push(candidate);
            return;
        }
        if (Suggestible(recase(candidate))) push(candidate);
    };

    // The affix file's typical mistakes.
    for (const auto& [fromRaw, to] : rep_) {
        std::wstring from = fromRaw;
        // A leading ^ ties the pattern to the start of the word and a trailing $ to its end; with
        // both it must be the whole word.
        const bool atStart = !from.empty() && from.front() == L'^';
        if (atStart) from.erase(0, 1);
        const bool atEnd = !from.empty() && from.back() == L'$';
        if (atEnd) from.pop_back();
        // A pattern made of anchors alone would be found at each position.
        if (from.empty()) continue;
        // Each place is replaced on its own, giving one candidate per place. Going on at at + 1
        // also finds places that overlap.
        for (size_t at = base.find(from); at != std::wstring::npos; at = base.find(from, at + 1)) {
            if ((atStart && at != 0) || (atEnd && at + from.size() != base.size())) continue;
            std::wstring candidate = base;
            candidate.replace(at, from.size(), to);
            tryWord(candidate);
        }
    }
    // A proper name written in lower case.
    if (cap == CapType::None && Correct(Capitalized(base)) && !Correct(base)) push(Capitalized(base));
    // Two letters swapped.
    for (size_t i = 0; i + 1 < base.size(); ++i) {
        std::wstring c = base;
        std::swap(c[i], c[i + 1]);
        tryWord(c);
    }
    // One letter too many.
    for (size_t i = 0; i < base.size(); ++i) {
        std::wstring c = base;
        c.erase(i, 1);
        tryWord(c);
    }
    // One letter missing, then one letter wrong: letters in the order of TRY.
    for (wchar_t t : try_) {
        // Runs up to and including size(), so that a letter missing at the end is tried too.
        for (size_t i = 0; i <= base.size(); ++i) {
            std::wstring c = base;
            c.insert(c.begin() + static_cast<ptrdiff_t>(i), t);
            tryWord(c);
        }
    }
    for (wchar_t t : try_) {
        for (size_t i = 0; i < base.size(); ++i) {
            if (base[i] == t) continue;
            std::wstring c = base;
            c[i] = t;
            tryWord(c);
        }
    }
    // Two words run together.
    for (size_t i = 1; i < base.size(); ++i) {
        std::wstring c = base;
        c.insert(i, 1, L' ');
        tryWord(c);
    }
    // Leaves before ExpandAll, which is the costly step: the first call builds all the forms.
    if (out.size() >= max) return out;

    // Edits at distance 2 (and the distance-1 forms the rules above cannot reach), the most alike first.
    ExpandAll();
    struct Candidate {
        int distance;
        int sameFirst;
        int shared;
        // The index stands for the form, so sorting moves small records and not strings.
        size_t index;
    };
    std::vector<Candidate> nearby;
    for (size_t i = 0; i < forms_.size(); ++i) {
        const std::wstring& f = forms_[i];
        const int d = EditDistance(base, f, 2);
        // EditDistance returns 3 once it gives up at a bound of 2.
        if (d > 2) continue;
        nearby.push_back({d, (!f.empty() && LowerOf(f[0]) == LowerOf(base[0])) ? 1 : 0, SharedPairs(base, f), i});
    }
    // Nearest first, then forms with the same first letter, then those that share more letter
    // pairs. The index breaks remaining ties, which makes the result the same on each call.
    std::sort(nearby.begin(), nearby.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.sameFirst != b.sameFirst) return a.sameFirst > b.sameFirst;
        if (a.shared != b.shared) return a.shared > b.shared;
        return a.index < b.index;
    });
    for (const Candidate& n : nearby) {
        if (out.size() >= max) break;
        const std::wstring& f = forms_[n.index];
        // A form with capitals of its own (a name) keeps them.
        if (CapTypeOf(f) != CapType::None) {
            if (std::find(out.begin(), out.end(), f) == out.end() && f != word) out.push_back(f);
        } else {
            // Not checked with Suggestible again, because ExpandAll has already left out the
            // flagged roots.
            push(f);
        }
    }
    return out;
}

}  // namespace spelling
