// Log highlight rules: the user's texts and regular expressions that lay a coloured band under every
// log line they match. Stored in the settings ("LogHighlights", keys "Rule0", "Rule1", ...), compiled
// once into an immutable, shared RuleSet, and pushed to every open log document when they change.
// The log lexer (LogLexer.h) matches them; the Log Highlights dialog edits them.
//
// Everything here belongs to the user-interface thread except MatchRules, RequiredLiteral and
// BandStyle, which any thread may call.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Regex.h"

class EditorView;
class WindowHost;
struct Theme;

namespace logs {

// One rule as stored and edited. The list order is the priority: the first matching rule wins.
struct RuleEntry {
    std::wstring text;  // the text to look for, or the regular expression
    bool regex = false;
    bool matchCase = false;
    int colour = 0;     // 0-5 into RuleColours
    bool operator==(const RuleEntry&) const = default;
};

// The six band colours and their names (shown through Tr).
constexpr int kRuleColourCount = 6;
struct RuleColour {
    const wchar_t* name;
    COLORREF colour;
};
extern const RuleColour RuleColours[kRuleColourCount];

// One compiled rule.
struct Rule {
    int colour = 0;
    bool regex = false;
    bool matchCase = false;
    bool ascii = true;   // text has no byte of 128 or more
    // Plain text: the rule's text in UTF-8, lower-cased in ASCII unless matchCase. Regular expression:
    // its required literal, lower-cased in ASCII unless matchCase (empty: no pre-filter).
    std::string text;
    std::wstring folded;  // plain, not matchCase, not ASCII: the text lower-cased as wide text
    std::shared_ptr<const regex::Pattern> pattern;  // null when the expression does not compile
};
// Built whole by CompileRules and never changed afterwards; shared by reference counting.
using RuleSet = std::vector<Rule>;

// The settings of the rules.
inline constexpr wchar_t kRulesSection[] = L"LogHighlights";
inline constexpr wchar_t kRuleKeyPrefix[] = L"Rule";
// The lexer property through which a new rule set reaches a document's lexer.
inline constexpr char kRulesProperty[] = "orvane.log.rules";
// Regular expressions look at this much of a line; the required literal must occur in it.
constexpr size_t kRegexHead = 4096;
// What one regular-expression search of a line may cost before it counts as no match.
// (A catastrophic expression gives up on a line in a few milliseconds compiled to machine code, in
// about a tenth of a second interpreted.)
inline constexpr regex::Limits kRuleLimits{1'000'000, 4096};

// The process-wide rules: the list as edited, the current compiled set (null before the first
// CompileRules) and its generation, raised by every CompileRules.
std::vector<RuleEntry>& RuleList();
std::shared_ptr<const RuleSet> CurrentRules();
uint32_t RulesGeneration();

// One "Rule" value: "colour,flags,text" (colour 1-6, flags "r" regex and "c" match case, the text
// quoted when it starts with a double quote or starts or ends with white space). Parsing clamps the
// colour and gives nothing for a value without two commas or with an empty text.
std::optional<RuleEntry> ParseRuleSetting(std::wstring_view value);
std::wstring FormatRuleSetting(const RuleEntry& rule);

// The first call reads RuleList from the settings and compiles it; later calls do nothing.
void LoadRules();
// Builds a new RuleSet from RuleList and makes it current.
void CompileRules();
// Replaces the rules (those with an empty text dropped), writes them to the settings and saves them,
// compiles them and pushes them to every open log document. Returns what to tell the user when the
// settings file could not be saved (SaveSettingsProblem), else empty.
std::wstring SaveRules(std::vector<RuleEntry> rules);
// Makes every open log document lex again with the current rules, and re-colours the visible part
// of every window pane that shows one.
void PushRules();

// A run of characters that every match of the pattern contains (ASCII, at least 2 characters), or
// empty when none is known: a cheap test before the expression runs.
std::string RequiredLiteral(std::wstring_view pattern);
// The rule's expression compiled for wide text (ignoring case unless matchCase); null and the
// engine's reason in error when it does not compile.
std::shared_ptr<const regex::Pattern> CompileRegex(const RuleEntry& rule, std::wstring* error);
// The colour index of the first rule that matches the line, -1 when none does. A search the engine
// gives up on counts as no match. Any thread: the line's lower-cased and wide copies and the
// expressions' matchers are kept per thread.
int MatchRules(const RuleSet& rules, std::string_view line);

// The background of colour band k (clamped to 0-5) in a theme; the dialog's swatches show it too.
COLORREF BandBackground(const Theme& theme, int colour);
// The contrast every text on a band reaches with the band's background: a style's colour that falls
// short is moved just far enough (ReadableOn) on the band.
constexpr double kBandContrast = 4.5;
// The style that replaces base style s (0-7) on a line of band k: 10 + k for style 0, else 40 + 8k + s.
constexpr int BandStyle(int style, int colour) { return style == 0 ? 10 + colour : 40 + 8 * colour + style; }
// Sets the band styles of a view from its base styles 0-7.
void ApplyStyles(EditorView& view, const Theme& theme);

// How the rules reach the windows, which live in a layer above this one. The application fills it
// in when the program starts; until then only documents are told.
using PaneView = std::pair<WindowHost*, EditorView*>;
struct WindowAccess {
    // Every pane view of every window.
    std::vector<PaneView> (*paneViews)() = nullptr;
};
void SetWindowAccess(const WindowAccess& access);

// Test seam: forgets the rules, the loaded state and the current set (the generation keeps rising).
void ForgetRulesForTests();

}  // namespace logs
