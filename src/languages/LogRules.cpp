/*
 * Keeps an ordered list of highlight rules, plain text or regex, that give a log line a coloured
 * band. Rules are read from the settings into an editable list, and CompileRules turns that list
 * into a new immutable set and raises a generation number. MatchRules tests a line against such a
 * set, with per-thread buffers so that the rules share one lower-cased or widened copy. After an
 * edit, SaveRules stores the list, compiles it and then pushes the new generation to open log
 * documents and panes. ApplyStyles derives the band styles from the view's base styles, so those
 * must be set first.
 */
#include "languages/LogRules.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <cwctype>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"

namespace logs {

// The order is part of the settings format: a stored colour is the index here plus one, so 1 is
// Red and 6 is Purple. Reordering would recolour saved rules.
const RuleColour RuleColours[kRuleColourCount] = {
    {L"Red", RGB(229, 57, 53)},   {L"Orange", RGB(251, 140, 0)}, {L"Yellow", RGB(253, 216, 53)},
    {L"Green", RGB(67, 160, 71)}, {L"Blue", RGB(30, 136, 229)},  {L"Purple", RGB(142, 36, 170)},
};

namespace {

std::vector<RuleEntry> ruleList;
bool rulesLoaded = false;
std::shared_ptr<const RuleSet> currentRules;
uint32_t rulesGeneration = 0;
// Without a paneViews function set through SetWindowAccess, PushRules stops after its pass over
// the documents.
WindowAccess windows;

// The synchronous re-colouring after a rule change stops here.
constexpr int64_t kPushColouriseLimit = 8 << 20;
// A thread keeps at most this many matchers; past it they are all dropped and made again.
constexpr size_t kMatcherCacheSize = 64;

int ClampColour(int colour) { return std::clamp(colour, 0, kRuleColourCount - 1); }

char AsciiLowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
void AsciiLowerInPlace(std::string& text) {
    for (char& c : text) c = AsciiLowerByte(c);
}

bool IsLogDocument(const Document& doc) { return doc.lexedLanguage && doc.lexedLanguage->lexer == "orvane.log"; }

// The copies of one line that the rules need, each made at most once per MatchRules call, in buffers
// that a thread keeps from call to call.
struct LineCopies {
    std::string lower;        // ASCII lower-cased bytes
    std::wstring wideLower;   // UTF-16, lower-cased as wide text
    std::wstring wideHead;    // UTF-16 of the regex head
    // The wide buffers only grow, so these lengths, not the buffers' sizes, say how much belongs
    // to the current line.
    size_t wideLowerLength = 0, wideHeadLength = 0;
    bool haveLower = false, haveWideLower = false, haveWideHead = false;
    std::vector<std::unique_ptr<regex::Matcher>> matchers;

    // Only the flags are cleared. The buffers keep their memory and the matchers stay for the next
    // line.
    void Reset() { haveLower = haveWideLower = haveWideHead = false; }

    std::string_view Lower(std::string_view line) {
        if (!haveLower) {
            lower.assign(line);
            AsciiLowerInPlace(lower);
            haveLower = true;
        }
        return lower;
    }
    static size_t Widen(std::string_view utf8, std::wstring& buffer) {
        if (utf8.empty()) return 0;
        // UTF-16 never needs more units than UTF-8 has bytes (a 4-byte sequence gives 2 units), so
        // a buffer of the byte length is enough.
        if (buffer.size() < utf8.size()) buffer.resize(utf8.size());
        return static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                       buffer.data(), static_cast<int>(buffer.size())));
    }
    std::wstring_view WideLower(std::string_view line) {
        if (!haveWideLower) {
            wideLowerLength = Widen(line, wideLower);
            if (wideLowerLength) CharLowerBuffW(wideLower.data(), static_cast<DWORD>(wideLowerLength));
            haveWideLower = true;
        }
        return {wideLower.data(), wideLowerLength};
    }
    std::wstring_view WideHead(std::string_view head) {
        if (!haveWideHead) {
            wideHeadLength = Widen(head, wideHead);
            haveWideHead = true;
        }
        return {wideHead.data(), wideHeadLength};
    }
    // Matchers are found by the address of their pattern, not by its text, so patterns made by a
    // later CompileRules get new matchers. The returned reference holds only until the next call,
    // which may clear the cache.
    regex::Matcher& MatcherFor(const std::shared_ptr<const regex::Pattern>& pattern) {
        for (auto& m : matchers)
            if (&m->GetPattern() == pattern.get()) return *m;
        if (matchers.size() >= kMatcherCacheSize) matchers.clear();
        matchers.push_back(std::make_unique<regex::Matcher>(pattern, kRuleLimits));
        return *matchers.back();
    }
};

// The first bytes of a line, cut so that no UTF-8 sequence is split.
std::string_view RegexHead(std::string_view line) {
    if (line.size() <= kRegexHead) return line;
    // The line is longer than kRegexHead here, so line[end] exists. When that byte is a
    // continuation byte, the cut steps back to the lead byte and leaves the whole character out.
    size_t end = kRegexHead;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    return line.substr(0, end);
}

// Case-insensitive matching folds two characters outside ASCII onto ASCII letters: the Kelvin sign
// onto "k" and the long s onto "s". A line holding one of them may match although the ASCII
// lower-cased literal is not in it.
bool MayFoldOntoLiteral(std::string_view literal, std::string_view head) {
    const bool k = literal.find('k') != std::string_view::npos;
    const bool s = literal.find('s') != std::string_view::npos;
    return (k && head.find("\xE2\x84\xAA") != std::string_view::npos) ||
           (s && head.find("\xC5\xBF") != std::string_view::npos);
}

// Runs the regex only when a cheap search for its required literal does not rule the line out. A
// rule whose pattern failed to compile never matches.
bool RegexRuleMatches(const Rule& rule, std::string_view line, LineCopies& copies) {
    if (!rule.pattern) return false;
    const std::string_view head = RegexHead(line);
    if (!rule.text.empty()) {
        // ASCII lower-casing keeps every byte offset, so the first head.size() bytes of the
        // lower-cased line are the lower-cased head.
        const std::string_view haystack = rule.matchCase ? head : copies.Lower(line).substr(0, head.size());
        if (haystack.find(rule.text) == std::string_view::npos &&
            (rule.matchCase || !MayFoldOntoLiteral(rule.text, head)))
            return false;
    }
    // Any result other than Match counts as no match.
    return copies.MatcherFor(rule.pattern).Find(copies.WideHead(head)) == regex::Result::Match;
}

// Picks the cheapest comparison that fits: raw bytes when case matters, ASCII lower-cased bytes
// for an ASCII text, and lower-cased UTF-16 only for a text with other characters.
bool PlainRuleMatches(const Rule& rule, std::string_view line, LineCopies& copies) {
    if (rule.matchCase) return line.find(rule.text) != std::string_view::npos;
    if (rule.ascii) return copies.Lower(line).find(rule.text) != std::string_view::npos;
    return copies.WideLower(line).find(rule.folded) != std::wstring_view::npos;
}

// The position of the first `close` from `from` on (the end when there is none).
size_t SkipPast(std::wstring_view pattern, size_t from, wchar_t close) {
    // With no closing character the result is the pattern's size, which ends the scan in
    // RequiredLiteral.
    const size_t at = pattern.find(close, from);
    return at == std::wstring_view::npos ? pattern.size() : at;
}

bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// The last position of an escape whose letter is at i: "\x41", "\u0041", "\u{41}", "\cJ",
// "\k<name>", "\p{Lu}" and "\12" are one step each, so their digits and names are no literal text.
size_t SkipEscapeBody(std::wstring_view pattern, size_t i) {
    if (i >= pattern.size()) return i;
    auto next = [&](size_t j) { return j < pattern.size() ? pattern[j] : 0; };
    auto hexRun = [&](size_t j, size_t most) {
        // Stops early at the first character that is no hex digit, so for "\x4g" the step ends on
        // the "4" and the "g" is read as ordinary text.
        for (size_t n = 0; n < most && IsHexDigit(next(j + 1)); ++n) ++j;
        return j;
    };
    switch (pattern[i]) {
        case L'x': return hexRun(i, 2);
        case L'u': return next(i + 1) == L'{' ? SkipPast(pattern, i + 1, L'}') : hexRun(i, 4);
        case L'c': return next(i + 1) ? i + 1 : i;
        case L'k': return next(i + 1) == L'<' ? SkipPast(pattern, i + 1, L'>') : i;
        case L'p': case L'P': return next(i + 1) == L'{' ? SkipPast(pattern, i + 1, L'}') : i;
        default:
            while (pattern[i] >= L'0' && pattern[i] <= L'9' && next(i + 1) >= L'0' && next(i + 1) <= L'9') ++i;
            return i;
    }
}

}  // namespace

// Changes made through this reference do not affect matching until CompileRules runs.
std::vector<RuleEntry>& RuleList() { return ruleList; }
// Null until rules have been compiled. A holder of an earlier set keeps it unchanged, as
// CompileRules replaces the pointer and not the contents.
std::shared_ptr<const RuleSet> CurrentRules() { return currentRules; }
uint32_t RulesGeneration() { return rulesGeneration; }

// ---- Settings ----

std::optional<RuleEntry> ParseRuleSetting(std::wstring_view value) {
    // Only the first two commas separate fields, so the text may hold more: "2,rc,foo,bar" gives
    // Orange, regex, match case and the text "foo,bar".
    const size_t first = value.find(L',');
    if (first == std::wstring_view::npos) return std::nullopt;
    const size_t second = value.find(L',', first + 1);
    if (second == std::wstring_view::npos) return std::nullopt;

    RuleEntry rule;
    const std::wstring number = Trim(value.substr(0, first));
    int colour = 0;
    const bool negative = !number.empty() && number[0] == L'-';
    const std::wstring_view digits = std::wstring_view(number).substr(negative ? 1 : 0);
    // At most nine digits are taken, which cannot overflow an int. A number that does not parse
    // leaves 0, which becomes -1 and is clamped to the first colour; 9 becomes 8 and is clamped to
    // the last.
    if (!digits.empty() && digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), iswdigit)) {
        for (wchar_t c : digits) colour = colour * 10 + (c - L'0');
        if (negative) colour = -colour;
    }
    rule.colour = ClampColour(colour - 1);

    const std::wstring_view flags = value.substr(first + 1, second - first - 1);
    rule.regex = flags.find(L'r') != std::wstring_view::npos;
    rule.matchCase = flags.find(L'c') != std::wstring_view::npos;

    std::wstring_view text = value.substr(second + 1);
    // Takes off one pair of quotes only, the pair FormatRuleSetting adds, so a text that itself
    // begins with a quote comes back whole.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
    if (text.empty()) return std::nullopt;
    rule.text = text;
    return rule;
}

std::wstring FormatRuleSetting(const RuleEntry& rule) {
    std::wstring value = std::to_wstring(ClampColour(rule.colour) + 1) + L",";
    if (rule.regex) value += L'r';
    if (rule.matchCase) value += L'c';
    value += L',';
    const std::wstring& text = rule.text;
    // A text with a leading quote must be wrapped, or ParseRuleSetting could strip its own quotes:
    // "a" with its quotes is stored with two on each side. Blanks at either end are kept inside
    // quotes too.
    const bool quote = !text.empty() && (text.front() == L'"' || std::iswspace(text.front()) || std::iswspace(text.back()));
    if (quote) value += L'"';
    value += text;
    if (quote) value += L'"';
    return value;
}

void LoadRules() {
    // Later calls do nothing, so edits held in the list are not overwritten from the settings.
    if (rulesLoaded) return;
    rulesLoaded = true;
    ruleList.clear();
    for (const std::wstring& value : SettingsFile.GetList(kRulesSection, kRuleKeyPrefix))
        if (auto rule = ParseRuleSetting(value)) ruleList.push_back(std::move(*rule));
    CompileRules();
}

void CompileRules() {
    auto set = std::make_shared<RuleSet>();
    for (const RuleEntry& entry : ruleList) {
        // Entries without text are left out, so positions in the compiled set need not equal
        // positions in the list.
        if (entry.text.empty()) continue;
        Rule rule;
        rule.colour = ClampColour(entry.colour);
        rule.regex = entry.regex;
        rule.matchCase = entry.matchCase;
        if (entry.regex) {
            rule.pattern = CompileRegex(entry, nullptr);
            // For a regex rule, text holds the literal used as a pre-filter, not the pattern. It
            // is empty when none could be found, and then the regex runs on every line that
            // reaches the rule.
            rule.text = RequiredLiteral(entry.text);
            if (!rule.matchCase) AsciiLowerInPlace(rule.text);
        } else {
            rule.text = ToUtf8(entry.text);
            rule.ascii = std::none_of(rule.text.begin(), rule.text.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            if (!rule.matchCase) {
                if (rule.ascii) AsciiLowerInPlace(rule.text);
                else rule.folded = Lower(entry.text);
            }
        }
        set->push_back(std::move(rule));
    }
    currentRules = std::move(set);
    ++rulesGeneration;
}

std::wstring SaveRules(std::vector<RuleEntry> rules) {
    // Marks the rules as loaded, so a later LoadRules cannot replace the list set below.
    LoadRules();
    std::erase_if(rules, [](const RuleEntry& rule) { return rule.text.empty(); });
    ruleList = std::move(rules);
    std::vector<std::wstring> values;
    for (const RuleEntry& rule : ruleList) values.push_back(FormatRuleSetting(rule));
    SettingsFile.SetList(kRulesSection, kRuleKeyPrefix, values);
    std::wstring problem = SaveSettingsProblem();
    // Runs whatever the save returned, so the new rules apply in this session even if storing them
    // failed. It must come before PushRules, which sends the generation raised here.
    CompileRules();
    PushRules();
    return problem;
}

void PushRules() {
    const std::string value = std::to_string(rulesGeneration);
    for (const auto& doc : OpenDocuments()) {
        if (!doc->sciDoc || !IsLogDocument(*doc)) continue;
        HostLease lease(*doc);
        if (lease.View().directFunction)
            lease.View().Call(SCI_SETPROPERTY, reinterpret_cast<uptr_t>(kRulesProperty),
                              reinterpret_cast<sptr_t>(value.c_str()));
    }
    if (!windows.paneViews) return;
    for (const PaneView& pane : windows.paneViews()) {
        EditorView& view = *pane.second;
        if (!view.doc || !view.directFunction || !IsLogDocument(*view.doc)) continue;
        const Theme& theme = CurrentTheme();  // resolves a theme first when none is current
        const UINT dpi = view.hwnd ? GetDpiForWindow(view.hwnd) : 0;
        view.styledThemeGen = ThemeGeneration();
        view.styledDpi = dpi ? static_cast<int>(dpi) : 96;
        view.ApplyTheme(theme);
        const int64_t lines = view.Call(SCI_GETLINECOUNT);
        const int64_t visibleEnd = view.Call(SCI_GETFIRSTVISIBLELINE) + view.Call(SCI_LINESONSCREEN);
        // visibleEnd counts display lines, which folding and wrapping make differ from document
        // lines, so it is converted, then held to the last line of the document.
        const int64_t last = std::min<int64_t>(view.Call(SCI_DOCLINEFROMVISIBLE, visibleEnd), lines - 1);
        const int64_t end = view.Call(SCI_POSITIONFROMLINE, last);
        // The limit is on the distance from the start to the end of the visible part, not on the
        // file's size: a huge file viewed near its top is still coloured at once.
        if (end <= kPushColouriseLimit) view.Call(SCI_COLOURISE, 0, end);
    }
}

void SetWindowAccess(const WindowAccess& access) { windows = access; }

// The generation is not reset, so the next LoadRules still yields a number not used before.
void ForgetRulesForTests() {
    ruleList.clear();
    rulesLoaded = false;
    currentRules.reset();
}

// ---- Matching ----

std::string RequiredLiteral(std::wstring_view pattern) {
    // With an alternative, neither side is required. A "|" that is escaped or in a class also
    // gives up here, which costs only the pre-filter.
    if (pattern.find(L'|') != std::wstring_view::npos) return {};
    // Collects runs of characters that must stand side by side in a match and keeps the longest,
    // the first among equals. For "conn?ect \w+ lost" the runs are "con", "ect " and " lost", so
    // the result is " lost".
    std::string best, run;
    auto endRun = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    int depth = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c == L'\\') {
            // Outside groups an escaped syntax character is literal text; any other escape is one step.
            const wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
            // "1\.2" therefore gives the single run "1.2".
            if (depth == 0 && next && std::wstring_view(L".^$*+?()[]{}|\\/-").find(next) != std::wstring_view::npos) {
                run += static_cast<char>(next);
                ++i;
            } else {
                endRun();
                if (next) i = SkipEscapeBody(pattern, i + 1);
            }
            continue;
        }
        // A class can match different characters, so it breaks the run. An escaped "]" inside it
        // does not close it.
        if (c == L'[') {
            endRun();
            size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == L'^') ++j;
            if (j < pattern.size() && pattern[j] == L']') ++j;
            for (; j < pattern.size() && pattern[j] != L']'; ++j)
                if (pattern[j] == L'\\') ++j;
            i = j;
            continue;
        }
        if (c == L'(' || c == L')') {
            // Held at zero, so a stray ")" cannot make later groups look like top-level text.
            depth = c == L'(' ? depth + 1 : std::max(0, depth - 1);
            endRun();
            continue;
        }
        if (depth > 0) continue;  // nothing inside a group is required
        switch (c) {
            case L'*': case L'?': case L'{':
                if (!run.empty()) run.pop_back();  // the last character is optional
                endRun();
                if (c == L'{') i = SkipPast(pattern, i + 1, L'}');
                break;
            case L'+':
                // The run must break after the repeated character: "ab+c" matches "abbc", which
                // holds "ab" and "c" but not "abc".
                endRun();  // its character is required once
                break;
            default:
                // Characters outside ASCII end the run, because the pre-filter compares bytes and
                // lower-cases only ASCII letters.
                if (c >= 32 && c <= 127 && c != L'.' && c != L'^' && c != L'$') run += static_cast<char>(c);
                else endRun();
        }
    }
    endRun();
    return best.size() >= 2 ? best : std::string();
}

std::shared_ptr<const regex::Pattern> CompileRegex(const RuleEntry& rule, std::wstring* error) {
    regex::CompileError failure;
    regex::Options options;
    options.ignoreCase = !rule.matchCase;
    auto pattern = regex::Pattern::Compile(std::wstring_view(rule.text), options, &failure);
    if (!pattern && error) *error = failure.message;
    return pattern;
}

// Returns the colour of the first rule that matches, so list order is priority, or -1 when none
// does.
int MatchRules(const RuleSet& rules, std::string_view line) {
    thread_local LineCopies copies;
    // The buffers outlive the call, so without this the rules would be tested against the previous
    // line's copies.
    copies.Reset();
    for (const Rule& rule : rules) {
        const bool matched =
            rule.regex ? RegexRuleMatches(rule, line, copies) : PlainRuleMatches(rule, line, copies);
        if (matched) return rule.colour;
    }
    return -1;
}

// ---- Bands ----

COLORREF BandBackground(const Theme& theme, int colour) {
    const COLORREF back = theme.EditorBack;
    // The weights add up to 1000, so the test is for a brightness below 128 of 255: RGB(30, 30,
    // 30) gives 30000 and counts as dark, white gives 255000.
    const bool dark = GetRValue(back) * 299 + GetGValue(back) * 587 + GetBValue(back) * 114 < 128000;
    return BlendColor(back, RuleColours[ClampColour(colour)].colour, dark ? 22 : 20);
}

// Gives each of the base styles 0 to 7 a copy per rule colour. The copies are taken from the
// view's present styles, so this must run again whenever those change.
void ApplyStyles(EditorView& view, const Theme& theme) {
    for (int k = 0; k < kRuleColourCount; ++k) {
        const COLORREF back = BandBackground(theme, k);
        for (int s = 0; s <= 7; ++s) {
            const int t = BandStyle(s, k);
            const auto fore = static_cast<COLORREF>(view.Call(SCI_STYLEGETFORE, s));
            // The base colour was chosen for the plain background, so it is passed through
            // ReadableOn for the band's background.
            view.Call(SCI_STYLESETFORE, t, ReadableOn(fore, back, kBandContrast));
            view.Call(SCI_STYLESETBOLD, t, view.Call(SCI_STYLEGETBOLD, s));
            view.Call(SCI_STYLESETITALIC, t, view.Call(SCI_STYLEGETITALIC, s));
            view.Call(SCI_STYLESETUNDERLINE, t, view.Call(SCI_STYLEGETUNDERLINE, s));
            view.Call(SCI_STYLESETBACK, t, back);
            // Carries the band past the end of the text to the right edge of the view.
            view.Call(SCI_STYLESETEOLFILLED, t, 1);
        }
    }
}

}  // namespace logs
