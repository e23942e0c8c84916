/*
 * Checks the command table as data, together with the functions that look things up in it by id,
 * name, key text and mode. The tests walk the rows, compare each field with fixed totals or rules,
 * and then ask the lookup functions for the same facts, so a row and its lookup cannot drift
 * apart. Named rows are fetched through one helper that reports an unknown name and lets the test
 * go on. The tests share no changing state and can run in any order. Since many totals are exact,
 * adding or altering a command usually means updating several tests at once.
 */
#include "shell/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "shell/Commands.h"

namespace {

// An unknown name is recorded as a failure, but the caller still gets a valid reference, so the
// remaining checks of the test run. The fallback row is static because the returned reference must
// outlive the call.
const Command& Row(const char* name) {
    const Command* c = FindCommandByName(name);
    EXPECT_NE(c, nullptr) << name;
    static const Command none{};
    return c ? *c : none;
}

// Compares the whole flags value, not single bits: a row with both flags is found under the
// combined value and not under either flag alone. The names come back in table order.
std::vector<std::string> NamesWithFlags(uint8_t flags) {
    std::vector<std::string> names;
    for (const Command& c : CommandTable) {
        if (c.flags == flags) names.push_back(c.name);
    }
    return names;
}

// Counts the ampersands that mark an access key. A doubled ampersand is a literal one, so both
// characters are skipped: "Clos&e All" gives 1, "A && B" gives 0 and "A && &B" gives 1.
int CountAccessKeys(const wchar_t* label) {
    int n = 0;
    for (const wchar_t* p = label; *p; ++p) {
        if (*p != L'&') continue;
        if (p[1] == L'&') {
            ++p;
            continue;
        }
        ++n;
    }
    return n;
}

}  // namespace

// Ids 1001 to 1364 are 364 numbers, and the two gaps leave the 362 rows. A new command at 1365
// would change the size, the loop's upper end and the list of ids that must not be found, and also
// the runs, mode counts and flag counts in the tests below.
TEST(CommandTable, IdsFillTheRangeExceptTwoGaps) {
    ASSERT_EQ(CommandTable.size(), 362u);
    ASSERT_EQ(CommandTable.end() - CommandTable.begin(), 362);
    std::set<int32_t> ids;
    // The insert reports false for an id already in the set, so a repeated id is named here
    // instead of just showing up as a missing one later.
    for (const Command& c : CommandTable) EXPECT_TRUE(ids.insert(c.id).second) << "repeated id " << c.id;
    for (int32_t id = 1001; id <= 1364; ++id) {
        bool gap = id == 1219 || id == 1303;
        EXPECT_EQ(ids.count(id), gap ? 0u : 1u) << id;
        EXPECT_EQ(FindCommand(id) != nullptr, !gap) << id;
        if (!gap) {
            EXPECT_EQ(FindCommand(id)->id, id);
        }
    }
    // 1000 and 1365 lie directly outside the range and catch a lookup that is off by one at either
    // end.
    for (int32_t id : {0, -1, 1000, 1365, 5000, 9999}) EXPECT_EQ(FindCommand(id), nullptr) << id;
}

// The order of the rows is fixed as well as their ids, and it is not numeric order: rows 0 to 5
// hold 1001 to 1006, row 6 holds 1308 and row 7 goes back to 1007.
TEST(CommandTable, RowsStandInRunsOfConsecutiveIds) {
    // Table order: the runs of consecutive ids, group by group.
    const std::pair<int32_t, int> runs[] = {{1001, 6},  {1308, 1},  {1007, 17}, {1306, 1},  {1024, 73}, {1312, 25},
                                            {1097, 15}, {1310, 1},  {1112, 48}, {1309, 1},  {1311, 1},  {1160, 1},
                                            {1304, 2},  {1307, 1},  {1161, 58}, {1220, 67}, {1337, 28}, {1287, 16}};
    size_t i = 0;
    for (auto [first, count] : runs) {
        for (int k = 0; k < count; ++k, ++i) {
            // Stops the test before the table is read past its end if the runs add up to more rows
            // than it has.
            ASSERT_LT(i, CommandTable.size());
            EXPECT_EQ(CommandTable[i].id, first + k) << "row " << i << " " << CommandTable[i].name;
        }
    }
    // Catches the opposite case, rows left over after the last run. The run lengths must add up to
    // 362.
    EXPECT_EQ(i, CommandTable.size());

    // Landmarks that other parts of the program name by number.
    const std::pair<const char*, int32_t> known[] = {
        {"File.New", 1001},          {"File.EditWholeFile", 1308}, {"Edit.Undo", 1029},        {"Line.Duplicate", 1047},
        {"Columns.Align", 1312},     {"Markdown.Bold", 1320},      {"AI.Key", 1336},           {"Search.Find", 1097},
        {"Mode.Simple", 1132},       {"View.FilterLines", 1309},   {"View.Summary", 1160},     {"Fold.All", 1161},
        {"Panel.FileBrowser", 1188}, {"Panel.Terminal", 1198},     {"Text.Repeat", 1218},      {"Code.Base64Encode", 1220},
        {"Compare.Clear", 1286},     {"Git.DiffAgainstGit", 1337}, {"Code.GoToDefinition", 1343},
        {"Panel.ServerFiles", 1363}, {"Plugins.Manage", 1364},     {"Window.NextTab", 1287},   {"Spell.Ignore", 1302},
    };
    for (auto [name, id] : known) EXPECT_EQ(Row(name).id, id) << name;
    EXPECT_EQ(cmd::CodeGoToDefinition, 1343);
    EXPECT_EQ(cmd::PanelTerminal, 1198);
    EXPECT_STREQ(CommandTable[0].name, "File.New");
    // The last run starts at 1287 and has 16 rows, so it ends at 1302, the id listed for this name
    // above.
    EXPECT_STREQ(CommandTable[361].name, "Spell.Ignore");
}

TEST(CommandTable, NamesAreDottedAndUniqueIgnoringCase) {
    std::set<std::string> lower;
    // Taken by reference because the address is compared at the end of the loop: the lookup must
    // return this very row of the table, not an equal copy.
    for (const Command& c : CommandTable) {
        ASSERT_NE(c.name, nullptr);
        std::string name = c.name;
        size_t dot = name.find('.');
        ASSERT_NE(dot, std::string::npos) << name;
        EXPECT_GT(dot, 0u) << name;
        // With the checks around it, this demands exactly one dot with text on both sides.
        // "File.New" has its dot at 4 and 5 is less than 8; a name such as "Find." would have its
        // dot at 4 and fail, as 5 is not less than 5.
        EXPECT_LT(dot + 1, name.size()) << name;
        EXPECT_EQ(name.find('.', dot + 1), std::string::npos) << name;
        for (char ch : name) EXPECT_TRUE(isalnum(static_cast<unsigned char>(ch)) || ch == '.') << name;
        std::string folded = name;
        for (char& ch : folded) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        // Lookup ignores letter case, so two names that differ in case alone would be ambiguous;
        // the set therefore holds the lowered names.
        EXPECT_TRUE(lower.insert(folded).second) << name;
        // Name lookup finds the row itself, whatever the letter case.
        EXPECT_EQ(FindCommandByName(folded), &c);
    }
}

TEST(CommandTable, MinimumModes) {
    int counts[3] = {0, 0, 0};
    for (const Command& c : CommandTable) {
        // These two stop the test on a bad mode, because the value is used as an index into the
        // three counters below.
        ASSERT_GE(c.minMode, 0) << c.name;
        ASSERT_LE(c.minMode, 2) << c.name;
        ++counts[c.minMode];
    }
    // The three counts add up to 362, so moving a command to another mode changes two of them.
    EXPECT_EQ(counts[0], 100);
    EXPECT_EQ(counts[1], 176);
    EXPECT_EQ(counts[2], 86);
    const std::pair<const char*, int> samples[] = {
        {"File.New", 0},          {"File.OpenFolder", 1},     {"File.Properties", 2}, {"Edit.OpenFileAtCursor", 1},
        {"Line.Shuffle", 2},      {"Case.Random", 2},         {"Case.Upper", 0},      {"Select.Word", 2},
        {"Search.GoToOffset", 2}, {"Search.GoToTime", 0},     {"View.Hex", 2},        {"View.Summary", 1},
        {"Panel.Project", 2},     {"Panel.ServerFiles", 1},   {"Text.Statistics", 1}, {"Text.Sort", 2},
        {"Hash.MD5", 1},          {"Hash.Files", 2},          {"Tools.Configure", 2}, {"Macro.Manage", 2},
        {"Compare.Next", 1},      {"Compare.WithSaved", 2},   {"Code.ConfigureServers", 2},
        {"Code.RestartServer", 1}, {"Plugins.Manage", 2},     {"AI.Explain", 0},      {"Spell.Ignore", 1},
    };
    for (auto [name, mode] : samples) EXPECT_EQ(Row(name).minMode, mode) << name;
}

// Two flag bits give four possible values, and the lists by exact value split the table: 8 rows
// with the first flag, 6 with both, 101 with the second and 247 with none make 362.
TEST(CommandTable, Flags) {
    const std::vector<std::string> keyToControl = {"Edit.Undo", "Edit.Redo",   "Edit.Cut",       "Edit.Copy",
                                                   "Edit.Paste", "Edit.Delete", "Edit.SelectAll", "Code.GoToDefinition"};
    const std::vector<std::string> both = {"Edit.Indent",   "Edit.Outdent",        "Markdown.Bold",
                                           "Markdown.Italic", "Markdown.IndentItem", "Markdown.OutdentItem"};
    // The expected lists need not follow table order, so both sides are sorted before they are
    // compared.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(NamesWithFlags(kCommandKeyToControl)), sorted(keyToControl));
    EXPECT_EQ(sorted(NamesWithFlags(kCommandKeyToControl | kCommandRecorded)), sorted(both));
    EXPECT_EQ(NamesWithFlags(kCommandRecorded).size(), 101u);
    EXPECT_EQ(NamesWithFlags(0).size(), 247u);
    for (const Command& c : CommandTable) EXPECT_EQ(c.flags & ~3, 0) << c.name;
    // Groups that are recorded whole, and ones that never are.
    for (const Command& c : CommandTable) {
        std::string name = c.name;
        std::string group = name.substr(0, name.find('.'));
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test. It covers the Mark.Style commands without claiming anything about the rest
        // of the Mark group.
        if (group == "Line" || group == "Blank" || group == "Format" || group == "Case" ||
            name.rfind("Mark.Style", 0) == 0) {
            EXPECT_EQ(c.flags, kCommandRecorded) << name;
        }
        if (group == "File" || group == "View" || group == "Panel" || group == "Mode" || group == "Tools") {
            EXPECT_EQ(c.flags, 0) << name;
        }
    }
    EXPECT_EQ(Row("Code.Base64Encode").flags, kCommandRecorded);
    EXPECT_EQ(Row("Code.QPDecode").flags, kCommandRecorded);
    EXPECT_EQ(Row("Code.Format").flags, 0);
    EXPECT_EQ(Row("Convert.NumberBase").flags, 0);
    EXPECT_EQ(Row("Text.PasteQuoted").flags, kCommandRecorded);
    EXPECT_EQ(Row("Text.Sort").flags, 0);
    EXPECT_EQ(Row("Select.AddNext").flags, 0);
}

// The key text of a row must be written exactly as the printer writes it. Each part between the
// bars is parsed and printed again and has to come out unchanged, so a different spelling of the
// same keys fails even if it parses.
TEST(CommandTable, DefaultKeysRoundTripThroughParseAndPrint) {
    int rowsWithKeys = 0;
    for (const Command& c : CommandTable) {
        if (!c.keys) continue;
        ++rowsWithKeys;
        std::vector<std::wstring> parts = Split(c.keys, L'|');
        ShortcutList parsed = ParseShortcuts(c.keys);
        // The two lists are indexed together below, so a part that the parser drops must end the
        // test here.
        ASSERT_EQ(parsed.size(), parts.size()) << c.name;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_NE(parsed[i].key, 0) << c.name;
            EXPECT_EQ(ShortcutText(parsed[i], false), parts[i]) << c.name;
        }
        EXPECT_EQ(DefaultShortcuts(c.id), parsed) << c.name;
    }
    EXPECT_EQ(rowsWithKeys, 120);
    EXPECT_EQ(ParseShortcuts(Row("Panel.Terminal").keys), (ShortcutList{{0xC0, kShortcutCtrl}}));
    EXPECT_EQ(ParseShortcuts(Row("View.ZoomIn").keys), (ShortcutList{{0xBB, kShortcutCtrl}, {0x6B, kShortcutCtrl}}));
    EXPECT_EQ(ParseShortcuts(Row("Tools.Stop").keys), (ShortcutList{{VK_CANCEL, kShortcutCtrl}}));
    EXPECT_EQ(ParseShortcuts(Row("Fold.Current").keys), (ShortcutList{{0xDB, kShortcutCtrl | kShortcutShift}}));
    // An id that no command has gives an empty list, the same answer as for a command without
    // default keys.
    EXPECT_TRUE(DefaultShortcuts(1219).empty());
    EXPECT_TRUE(DefaultShortcuts(Row("File.Rename").id).empty());
}

// Groups the commands by key combination. Of the 125 combinations, four have two holders, which
// makes 129 assignments over the 120 rows with keys; some rows, such as View.ZoomIn, have more
// than one.
TEST(CommandTable, KeyCombinationsAndTheFourSharedOnes) {
    std::map<std::pair<uint16_t, uint8_t>, std::vector<std::string>> holders;
    for (const Command& c : CommandTable) {
        // Rows without default keys have a null text and are passed on as well, so this loop
        // relies on the parser giving an empty list for null. A row that lists one combination
        // twice would be entered twice and show up as shared.
        for (const Shortcut& s : ParseShortcuts(c.keys)) holders[{s.key, s.modifiers}].push_back(c.name);
    }
    EXPECT_EQ(holders.size(), 125u);
    std::map<std::wstring, std::vector<std::string>> shared;
    for (const auto& [combo, names] : holders) {
        if (names.size() > 1) shared[ShortcutText({combo.first, combo.second}, false)] = names;
    }
    const std::map<std::wstring, std::vector<std::string>> expected = {
        {L"Tab", {"Edit.Indent", "Markdown.IndentItem"}},
        {L"Shift+Tab", {"Edit.Outdent", "Markdown.OutdentItem"}},
        {L"Ctrl+B", {"Markdown.Bold", "Search.MatchingBrace"}},
        {L"F12", {"View.MarkdownReadingView", "Code.GoToDefinition"}},
    };
    // The names within each entry are compared in table order, so moving rows can break this even
    // when the keys stay the same.
    EXPECT_EQ(shared, expected);
}

// A glyph requires a tooltip but not the reverse: 30 rows have a glyph and 85 a tooltip, so 55
// have a tooltip alone. Zero means no glyph and null means no tooltip.
TEST(CommandTable, GlyphsAndTooltips) {
    int glyphs = 0, tooltips = 0;
    std::map<uint16_t, std::vector<std::string>> byGlyph;
    for (const Command& c : CommandTable) {
        if (c.tooltip) {
            ++tooltips;
            EXPECT_GT(wcslen(c.tooltip), 0u) << c.name;
        }
        if (!c.glyph) continue;
        ++glyphs;
        EXPECT_NE(c.tooltip, nullptr) << c.name;
        EXPECT_GE(c.glyph, 0xE700) << c.name;
        byGlyph[c.glyph].push_back(c.name);
    }
    EXPECT_EQ(glyphs, 30);
    EXPECT_EQ(tooltips, 85);
    for (const auto& [glyph, names] : byGlyph) {
        // The one glyph that two commands may share; a second command with any other glyph fails
        // in the branch below.
        if (glyph == 0xE768) {
            EXPECT_EQ(names, (std::vector<std::string>{"Tools.Run", "Macro.Play"}));
        } else {
            EXPECT_EQ(names.size(), 1u) << names[0];
        }
    }
    EXPECT_EQ(Row("File.New").glyph, 0xE8A5);
    EXPECT_STREQ(Row("File.New").tooltip, L"New document");
    EXPECT_EQ(Row("Compare.WithOpenFile").glyph, 0xEE40);
    EXPECT_STREQ(Row("View.MarkdownPreview").tooltip, L"Markdown preview beside the editor");
    EXPECT_STREQ(Row("Mode.Expert").tooltip, L"Everything: text tools, projects, tools, scripting");
    EXPECT_NE(Row("Mode.Simple").tooltip, nullptr);
    EXPECT_EQ(Row("Mode.Settings").tooltip, nullptr);
}

// The list of exceptions works both ways: a command outside it needs exactly one access key, and a
// listed one must have none. Giving a listed command a key therefore means taking it off the list.
TEST(CommandTable, Labels) {
    const std::set<std::string> noAccessKey = {
        "File.CloseLeft",  "File.CloseRight",  "File.CloseUnchanged", "File.SaveSession",    "Line.SortAscCI",
        "Line.SortLength", "Blank.TrimBoth",   "Mark.Clear1",         "Mark.Clear2",         "Mark.Clear3",
        "Mark.Clear4",     "Mark.Clear5",      "Language.UserFolder", "Code.HexDecode",      "Code.CUnescape",
        "Code.JsonUnescape", "Code.UnicodeUnescape", "Code.QPDecode",
    };
    for (const Command& c : CommandTable) {
        ASSERT_NE(c.label, nullptr) << c.name;
        EXPECT_GT(wcslen(c.label), 0u) << c.name;
        EXPECT_EQ(CountAccessKeys(c.label), noAccessKey.count(c.name) ? 0 : 1) << c.name;
        // In a Windows menu, a tab separates the label from the shortcut text, so a label must not
        // bring its own.
        EXPECT_EQ(wcschr(c.label, L'\t'), nullptr) << c.name;
    }
    EXPECT_STREQ(Row("Fold.Level1").label, L"Level &1");
    // Labels, unlike names, may repeat: the fold and unfold commands have the same text.
    EXPECT_STREQ(Row("Unfold.Level1").label, L"Level &1");
    EXPECT_STREQ(Row("File.Open").label, L"&Open...");
    EXPECT_STREQ(Row("File.CloseAll").label, L"Clos&e All");
    EXPECT_STREQ(Row("Code.UnicodeEscape").label, L"Unicode &Escape (\\uXXXX)");
    EXPECT_STREQ(Row("Columns.DelimiterPipe").label, L"&Pipe ( | )");
    EXPECT_STREQ(Row("Help.About").label, L"&About Orvane");
}

// The sizes include the separators, which are zeros in the list: 19, 31 and 36 entries with 5, 7
// and 8 separators leave 14, 24 and 28 commands. The mode is used as the index into both arrays.
TEST(CommandTable, ToolBarLists) {
    const size_t sizes[] = {19, 31, 36};
    const int separators[] = {5, 7, 8};
    for (UiMode mode : {Simple, Advanced, Expert}) {
        std::span<const int32_t> ids = ToolBarIds(mode);
        ASSERT_EQ(ids.size(), sizes[mode]) << mode;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), separators[mode]) << mode;
        EXPECT_NE(ids.front(), 0);
        EXPECT_NE(ids.back(), 0);
        std::set<int32_t> seen;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == 0) {
                EXPECT_NE(ids[i - 1], 0) << "double separator in mode " << mode;
                continue;
            }
            const Command* c = FindCommand(ids[i]);
            ASSERT_NE(c, nullptr) << ids[i];
            EXPECT_NE(c->glyph, 0) << c->name;
            EXPECT_NE(c->tooltip, nullptr) << c->name;
            EXPECT_LE(c->minMode, mode) << c->name;
            // Tests the function as well as the field above, so the rule the program asks about
            // and the data in the row have to agree.
            EXPECT_TRUE(CommandAllowed(c->id, mode)) << c->name;
            EXPECT_TRUE(seen.insert(c->id).second) << c->name;
        }
    }
    // A command without an icon is on no bar.
    std::set<int32_t> onBars;
    for (UiMode mode : {Simple, Advanced, Expert}) {
        for (int32_t id : ToolBarIds(mode)) onBars.insert(id);
    }
    for (const Command& c : CommandTable) {
        if (!c.glyph) {
            EXPECT_EQ(onBars.count(c.id), 0u) << c.name;
        }
    }
    EXPECT_EQ(ToolBarIds(Simple)[0], cmd::FileNew);
    EXPECT_EQ(ToolBarIds(Simple).back(), cmd::ViewMarkdownPreview);
    EXPECT_EQ(ToolBarIds(Advanced).back(), cmd::MacroPlay);
    EXPECT_EQ(ToolBarIds(Expert).back(), cmd::ToolsCommandPalette);
    // A mode outside the known ones gets the Expert list. Comparing the data pointers shows that
    // it is the same array, not just one with equal contents.
    EXPECT_EQ(ToolBarIds(static_cast<UiMode>(7)).data(), ToolBarIds(Expert).data());
}
