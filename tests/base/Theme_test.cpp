/*
 * Builds, loads, resolves and saves colour themes and compares the results with the built-in ones.
 * A theme file is laid over a base theme, LoadThemes puts the found files into the list, and
 * SetThemeName looks up the requested name there and makes the result current. The list, the
 * requested name and the generation counter are shared by the whole program, so tests point the
 * theme and plug-in folders at empty temporary ones and reset them afterwards. After files or the
 * accent change, LoadThemes must run before the theme is resolved again.
 */
#include "base/Theme.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"
#include "plugins/Plugins.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// COLORREF keeps red in the lowest byte, the reverse of the usual notation: Hex(0x0078D4) gives
// 0x00D47800.
constexpr COLORREF Hex(unsigned rrggbb) { return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }
// Differs from Hex(0x123456), which is 0x00563412, so a parsed "#123456" cannot be mistaken for
// the default.
constexpr COLORREF kSentinel = 0x00123456;

// Every test gets empty themes and plug-in folders of its own.
class Themes : public ::testing::Test {
protected:
    // The name is set last, so that it is looked up with the new folders in place. Starting from
    // Light keeps the tests independent of the user's Windows app mode.
    void SetUp() override {
        plugins::PluginsDisabled = false;
        SetUserThemesFolder(themes.Path());
        plugins::SetPluginsFolder(pluginRoot.Path());
        SetThemeName(L"Light");
    }
    // The temporary folders end with the fixture, so the program-wide paths must not go on
    // pointing at them.
    void TearDown() override {
        SetUserThemesFolder(L"");
        plugins::SetPluginsFolder(L"");
        plugins::PluginsDisabled = false;
    }
    // A failed ASSERT leaves only this helper: the calling test goes on, with the failure
    // recorded.
    void WriteTheme(const std::wstring& fileName, const std::string& text) {
        ASSERT_TRUE(WriteWholeFile(themes / fileName, text));
    }
    // A plug-in folder with a description and a themes folder.
    std::wstring MakePlugin(const std::wstring& name) {
        std::wstring folder = pluginRoot / name;
        // Creates the plug-in folder and its "themes" folder in one call. It must come before
        // plugin.json is written, since WriteWholeFile creates no folders.
        EnsureFolder(JoinPath(folder, L"themes"));
        const std::string id = ToUtf8(Lower(name));
        WriteWholeFile(JoinPath(folder, L"plugin.json"),
                       R"({"id":")" + id + R"(","name":")" + id + R"(","version":"1.0","orvane":"1.0"})");
        // Returns the "themes" folder rather than the plug-in's own, so callers can put their .ini
        // file straight into it.
        return JoinPath(folder, L"themes");
    }
    // Reads one file directly, without touching the theme list or the current theme. The file is
    // overwritten by each call, and a text without a Name key gives a theme named "case".
    Theme Load(const std::string& text) {
        WriteTheme(L"case.ini", text);
        Theme t;
        EXPECT_TRUE(LoadThemeFile(themes / L"case.ini", t));
        return t;
    }
    // Counts from the first real theme: entry 0 of the names is "System", a choice and not a
    // theme, so "Light" has index 0. SIZE_MAX means not found.
    static size_t IndexOf(const std::wstring& name) {
        std::vector<std::wstring> names = ThemeNames();
        for (size_t i = 1; i < names.size(); ++i)
            if (names[i] == name) return i - 1;
        return SIZE_MAX;
    }

    TempDir themes;
    TempDir pluginRoot;
};

// A key of this test program's own under HKEY_CURRENT_USER, read by the theme in place of it: the
// Windows values a theme reads change for this program only, never for the user or for the other test
// programs that read them at the same time. Deleted at the end.
class PrivateUserKey {
public:
    // The process id keeps test programs that run at the same time apart.
    PrivateUserKey() : path_(L"Software\\OrvaneTest\\User-" + std::to_wstring(GetCurrentProcessId())) {
        // Process ids are used again, so a run that ended early may have left values under this
        // name.
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            key_ = nullptr;
        SetUserKeyForTests(key_);
    }
    // The theme code lets go of the key first, then the handle is closed, and then the key is
    // deleted, so no reader is left with a closed handle.
    ~PrivateUserKey() {
        SetUserKeyForTests(nullptr);
        if (key_) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\OrvaneTest");  // fails while another program's key is there
    }
    // A copy would close the same handle and delete the same key a second time.
    PrivateUserKey(const PrivateUserKey&) = delete;
    PrivateUserKey& operator=(const PrivateUserKey&) = delete;
    HKEY Key() const { return key_; }

private:
    std::wstring path_;
    HKEY key_ = nullptr;
};

// Sets or removes one DWORD value under a key.
class UserDword {
public:
    // Keeps the pointers and not copies, so both names must outlive the object; the callers pass
    // string literals.
    UserDword(HKEY root, const wchar_t* key, const wchar_t* value) : root_(root), key_(key), value_(value) {}
    // Creates the subkey when it is missing, which is needed because the private key starts out
    // empty.
    void Set(DWORD v) { ASSERT_EQ(RegSetKeyValueW(root_, key_, value_, REG_DWORD, &v, sizeof(v)), ERROR_SUCCESS); }
    // A key that cannot be opened is passed over, as there is then no value to remove.
    void Remove() {
        HKEY k;
        if (RegOpenKeyExW(root_, key_, 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
            RegDeleteValueW(k, value_);
            RegCloseKey(k);
        }
    }

private:
    HKEY root_;
    const wchar_t* key_;
    const wchar_t* value_;
};

}  // namespace

TEST(ThemeColors, ParseColorReadsOnlyWellFormedColours) {
    // A colour is "#" and exactly six hex digits, with white space allowed around it but not
    // inside. The rows with "0x", a sign or a space after the "#" have the right length on
    // purpose: a number parser such as wcstoul would accept their prefix and return a wrong
    // colour.
    struct Case {
        const wchar_t* text;
        COLORREF expected;
    } cases[] = {
        {L"#FF0000", Hex(0xFF0000)},
        {L" #FF0000 ", Hex(0xFF0000)},
        {L"\t#00ff80\r\n", Hex(0x00FF80)},
        {L"#123456", Hex(0x123456)},
        {L"#000000", Hex(0x000000)},
        // Malformed: the default, never black or a part of the colour.
        {L"#GGGGGG", kSentinel},
        {L"#12GG56", kSentinel},
        {L"#12345G", kSentinel},
        {L"#0x1234", kSentinel},
        {L"#+12345", kSentinel},
        {L"#-12345", kSentinel},
        {L"# 12345", kSentinel},
        {L"#F00", kSentinel},
        {L"#FF00000", kSentinel},
        {L"FF0000", kSentinel},
        {L"FF00000", kSentinel},
        {L"", kSentinel},
        {L"   ", kSentinel},
        {L"#FF 000", kSentinel},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text, kSentinel), c.expected) << ToUtf8(c.text);
    EXPECT_EQ(ColorText(Hex(0x0A0B0C)), L"#0A0B0C");
    // No colour is written as an empty text, the form in which a theme file leaves a colour out.
    EXPECT_EQ(ColorText(kNoColor), L"");
}

TEST(ThemeColors, BlendColorMixesEachChannel) {
    EXPECT_EQ(BlendColor(Hex(0x102030), Hex(0xF0E0D0), 0), Hex(0x102030));
    EXPECT_EQ(BlendColor(Hex(0x102030), Hex(0xF0E0D0), 100), Hex(0xF0E0D0));
    // (255 * 50 + 0 * 50) / 100 = 127 (truncated); (0 * 75 + 255 * 25)/100 = 63
    EXPECT_EQ(BlendColor(Hex(0xFF0000), Hex(0x00FF00), 50), Hex(0x7F7F00));
    // The percentage is the share of the second colour: 255 * 25 / 100 is 63.75, cut to 63, which
    // is 0x3F.
    EXPECT_EQ(BlendColor(Hex(0x000000), Hex(0xFFFFFF), 25), Hex(0x3F3F3F));
}

TEST_F(Themes, BuiltInThemesHoldTheirColours) {
    // "System" stands first and the built-in themes follow in a fixed order, which other tests use
    // as positions.
    EXPECT_EQ(ThemeNames(), (std::vector<std::wstring>{L"System", L"Light", L"Dark", L"Monokai", L"Solarized Light"}));

    const Theme light = MakeBuiltInTheme(BuiltInTheme::Light), dark = MakeBuiltInTheme(BuiltInTheme::Dark),
                monokai = MakeBuiltInTheme(BuiltInTheme::Monokai),
                solarized = MakeBuiltInTheme(BuiltInTheme::SolarizedLight);
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_TRUE(monokai.dark);
    EXPECT_FALSE(solarized.dark);

    // The expected values are foreground, background, bold, italic and underline, in that order.
    // Those left out are false or, for the empty style, the defaults of ThemeStyle.
    struct StyleCase {
        const Theme& theme;
        StyleRole role;
        ThemeStyle expected;
    } styles[] = {
        {light, StyleRole::Default, {}},
        {light, StyleRole::Keyword, {Hex(0x0000FF), kNoColor}},
        {dark, StyleRole::CommentDocKeyword, {Hex(0x569CD6), kNoColor, true}},
        {monokai, StyleRole::Keyword2, {Hex(0x66D9EF), kNoColor, false, true}},
        {solarized, StyleRole::Comment, {Hex(0x93A1A1), kNoColor, false, true}},
        {light, StyleRole::StringUnclosed, {Hex(0xA31515), Hex(0xFDECEC)}},
        {monokai, StyleRole::Error, {Hex(0xF44747), Hex(0x3A2323)}},
        {dark, StyleRole::Emphasis, {kNoColor, kNoColor, false, true}},
        {solarized, StyleRole::Link, {Hex(0x268BD2), kNoColor, false, false, true}},
        {dark, StyleRole::LogDebug, {Hex(0x808080), kNoColor}},
    };
    for (const StyleCase& c : styles)
        EXPECT_EQ(c.theme.StyleOf(c.role), c.expected) << ToUtf8(c.theme.name) << " " << int(c.role);

    // A pointer to member lets a row name the field it checks, so one loop can cover any colour.
    struct ColourCase {
        const Theme& theme;
        COLORREF Theme::*field;
        COLORREF expected;
    } colours[] = {
        {light, &Theme::EditorBack, Hex(0xFFFFFF)},   {monokai, &Theme::EditorBack, Hex(0x272822)},
        {solarized, &Theme::EditorFore, Hex(0x586E75)}, {dark, &Theme::Caret, Hex(0xAEAFAD)},
        {light, &Theme::SelectionText, kNoColor},    {monokai, &Theme::Selection, Hex(0x49483E)},
        {dark, &Theme::Mark5, Hex(0x1F8A4C)},        {solarized, &Theme::HistorySaved, Hex(0x4CAF50)},
        {monokai, &Theme::CallTipBack, Hex(0x252526)}, {light, &Theme::FoldBack, Hex(0x9A9A9A)},
        // Chrome: light or dark by the dark flag, the active tab on the editor's background.
        {light, &Theme::WindowBack, Hex(0xF3F3F3)},   {dark, &Theme::WindowBack, Hex(0x202020)},
        {monokai, &Theme::PanelBack, Hex(0x252526)},  {solarized, &Theme::MenuBarHot, Hex(0xE3E3E3)},
        {monokai, &Theme::TabActiveBack, Hex(0x272822)}, {solarized, &Theme::TabActiveBack, Hex(0xFDF6E3)},
        {dark, &Theme::TabActiveText, Hex(0xFFFFFF)}, {dark, &Theme::AccentText, Hex(0xFFFFFF)},
    };
    for (const ColourCase& c : colours) EXPECT_EQ(c.theme.*c.field, c.expected) << ToUtf8(c.theme.name);
}

TEST_F(Themes, ResolvingChoosesByNameAndRaisesTheGeneration) {
    // Names are matched without regard to case, and the theme keeps its own spelling.
    SetThemeName(L"monokai");
    EXPECT_EQ(CurrentTheme().name, L"Monokai");
    EXPECT_TRUE(IsDarkTheme());

    int before = ThemeGeneration();
    SetThemeName(L"No Such Theme");
    EXPECT_EQ(CurrentTheme().name, L"Light");
    // The counter rises even when the name is unknown and Light steps in, so caches tied to it are
    // made again.
    EXPECT_EQ(ThemeGeneration(), before + 1);

    SetThemeName(L"");
    // An empty name asks for "System". The resulting theme is not checked here, since it follows
    // the Windows settings.
    EXPECT_EQ(RequestedThemeName(), L"System");
    ResolveTheme();
    // One step each for the unknown name, the empty name and the plain ResolveTheme call.
    EXPECT_EQ(ThemeGeneration(), before + 3);
}

// Uses no fixture, so it sets and resets the folders itself. The private key stands in for the
// user's settings, which lets the test change app mode and accent freely.
TEST(ThemeSystem, SystemFollowsWindowsAppModeAndAccent) {
    PrivateUserKey user;
    // Stops before any value is written when the key could not be created.
    ASSERT_NE(user.Key(), nullptr);
    UserDword appMode(user.Key(), L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                      L"AppsUseLightTheme");
    UserDword accent(user.Key(), L"Software\\Microsoft\\Windows\\DWM", L"AccentColor");
    TempDir empty, noPlugins;
    SetUserThemesFolder(empty.Path());
    plugins::SetPluginsFolder(noPlugins.Path());

    // Dark app mode and an accent stored as 0xAABBGGRR.
    appMode.Set(0);
    accent.Set(0xFF2080C0);
    EXPECT_TRUE(SystemPrefersDark());
    // The registry value has the same byte order as COLORREF, so just the top byte is dropped:
    // 0xFF2080C0 becomes 0x002080C0 without swapping red and blue.
    EXPECT_EQ(AccentColor(), 0x002080C0u);
    LoadThemes();
    SetThemeName(L"System");
    EXPECT_EQ(CurrentTheme().name, L"Dark");
    EXPECT_EQ(CurrentTheme().Accent, 0x002080C0u);
    SetThemeName(L"sYsTeM");
    EXPECT_EQ(CurrentTheme().name, L"Dark");

    // Light app mode.
    appMode.Set(1);
    accent.Set(0x00112233);
    EXPECT_FALSE(SystemPrefersDark());
    // Resolving again is enough for a new app mode, because "System" picks Light or Dark at this
    // moment. The colours inside the themes stay as they were built.
    ResolveTheme();
    EXPECT_EQ(CurrentTheme().name, L"Light");
    // The accent is read when themes are built.
    EXPECT_EQ(CurrentTheme().Accent, 0x002080C0u);
    LoadThemes();
    ResolveTheme();
    EXPECT_EQ(CurrentTheme().Accent, 0x00112233u);

    // Values that cannot be read: the light app mode and the default accent.
    appMode.Remove();
    accent.Remove();
    EXPECT_FALSE(SystemPrefersDark());
    EXPECT_EQ(AccentColor(), Hex(0x0078D4));
    LoadThemes();
    ResolveTheme();
    EXPECT_EQ(CurrentTheme().name, L"Light");
    EXPECT_EQ(CurrentTheme().Accent, Hex(0x0078D4));

    // A file theme named "dark" replaces the built-in Dark, and "System" then finds it.
    ASSERT_TRUE(WriteWholeFile(empty / L"mine.ini", "[Theme]\r\nName=dark\r\nBase=Dark\r\n[Editor]\r\nCaret=#010203\r\n"));
    appMode.Set(0);
    LoadThemes();
    ResolveTheme();
    EXPECT_EQ(CurrentTheme().name, L"dark");
    EXPECT_EQ(CurrentTheme().Caret, Hex(0x010203));
    // Position 2 is the place of the built-in Dark, after "System" and "Light", so the list keeps
    // its order and shows the file's spelling.
    EXPECT_EQ(ThemeNames()[2], L"dark");
    SetUserThemesFolder(L"");
    plugins::SetPluginsFolder(L"");
}


TEST_F(Themes, ThemeFileWithoutThemeSectionIsLightNamedAfterTheFile) {
    WriteTheme(L"Plain Sky.ini", "[Editor]\nCaret=#112233\n");
    Theme t;
    ASSERT_TRUE(LoadThemeFile(themes / L"Plain Sky.ini", t));
    Theme light = MakeBuiltInTheme(BuiltInTheme::Light);
    // The name comes from the file name without its extension, spaces included.
    EXPECT_EQ(t.name, L"Plain Sky");
    EXPECT_FALSE(t.dark);
    EXPECT_EQ(t.Caret, Hex(0x112233));
    EXPECT_EQ(t.WindowBack, light.WindowBack);
    EXPECT_EQ(t.styles, light.styles);

    // A failed load must leave the caller's theme as it was, so a marker name is set beforehand.
    Theme untouched;
    untouched.name = L"keep";
    EXPECT_FALSE(LoadThemeFile(themes / L"missing.ini", untouched));
    EXPECT_EQ(untouched.name, L"keep");
}

TEST_F(Themes, ThemeFileBaseAndDarkFlag) {
    const Theme dark = MakeBuiltInTheme(BuiltInTheme::Dark), light = MakeBuiltInTheme(BuiltInTheme::Light);
    // The two keys act on different parts: Base supplies the editor colours and styles, while Dark
    // decides the colours of the window around the editor. Dark=0 on a dark base therefore gives
    // dark text areas in a light window.
    Theme t = Load("[Theme]\nBase=Dark\nDark=0\n");
    EXPECT_EQ(t.name, L"case");
    EXPECT_FALSE(t.dark);
    EXPECT_EQ(t.EditorBack, dark.EditorBack);
    EXPECT_EQ(t.styles, dark.styles);
    EXPECT_EQ(t.WindowBack, light.WindowBack);       // light chrome
    EXPECT_EQ(t.TabActiveBack, dark.EditorBack);     // on the editor's background

    // A base name must match in full, though not in case: "Solarized" is not "Solarized Light" and
    // falls back to Light, as an empty value does. With no Dark key, the flag is the base's own.
    struct Case {
        const char* base;
        BuiltInTheme expected;
    } bases[] = {{"monokai", BuiltInTheme::Monokai},
                 {"SOLARIZED LIGHT", BuiltInTheme::SolarizedLight},
                 {"Solarized", BuiltInTheme::Light},
                 {"", BuiltInTheme::Light}};
    for (const Case& c : bases) {
        Theme b = Load(std::string("[Theme]\nName=N\nBase=") + c.base + "\n");
        Theme expected = MakeBuiltInTheme(c.expected);
        EXPECT_EQ(b.EditorBack, expected.EditorBack) << c.base;
        EXPECT_EQ(b.dark, expected.dark) << c.base;
        EXPECT_EQ(b.name, L"N");
    }
}

TEST_F(Themes, MalformedEditorColoursKeepTheBaseColour) {
    const Theme light = MakeBuiltInTheme(BuiltInTheme::Light);
    struct Case {
        const char* value;
        COLORREF expected;
    } cases[] = {
        {" #FF0000 ", Hex(0xFF0000)}, {"#F00", light.Caret},     {"#FF00000", light.Caret},
        {"FF0000", light.Caret},      {"", light.Caret},         {"#GGGGGG", light.Caret},
        {"#12GG56", light.Caret},     {"#0x1234", light.Caret},  {"#-FFFFF", light.Caret},
    };
    for (const Case& c : cases) {
        // The same value goes to two keys, so a fallback taken from the wrong field shows up.
        Theme t = Load(std::string("[Editor]\nCaret=") + c.value + "\nMark3=" + c.value + "\n");
        EXPECT_EQ(t.Caret, c.expected) << c.value;
        // For a malformed value Mark3 must keep its own base colour, not that of Caret.
        EXPECT_EQ(t.Mark3, c.expected == light.Caret ? light.Mark3 : c.expected) << c.value;
    }
    // Colours without a key come from the base theme, whatever the file says.
    Theme t = Load("[Editor]\nSelectionText=#FF0000\nCallTipBack=#FF0000\nHistorySaved=#FF0000\n");
    EXPECT_EQ(t.SelectionText, kNoColor);
    EXPECT_EQ(t.CallTipBack, light.CallTipBack);
    EXPECT_EQ(t.HistorySaved, light.HistorySaved);
}

TEST_F(Themes, StyleValuesChangeOnlyTheirParts) {
    const Theme light = MakeBuiltInTheme(BuiltInTheme::Light);
    // A style with bold set is used, so that a value which should leave the attributes alone can
    // be told from one that clears them.
    const ThemeStyle label = light.StyleOf(StyleRole::Label);  // #795E26 bold
    // A value is "fore,back,attributes", and a part that is absent leaves the base's setting. An
    // empty colour part before a comma means no colour, a malformed one keeps the base's, and an
    // empty third part clears the attributes. These are found by the small letters b, i and u:
    // "underline" holds an "i" and a "u", so it turns on italic as well, while "B" turns on
    // nothing. A fourth part is ignored.
    struct Case {
        const char* value;
        ThemeStyle expected;
    } cases[] = {
        {"#FF0000", {Hex(0xFF0000), label.back, true}},
        {",#000000", {kNoColor, Hex(0x000000), true}},
        {",,", {kNoColor, kNoColor}},
        {"#GGGGGG,#12GG56", {label.fore, label.back, true}},
        {",,underline", {kNoColor, kNoColor, false, true, true}},
        {"#010203,#040506,biu,extra", {Hex(0x010203), Hex(0x040506), true, true, true}},
        {",,B", {kNoColor, kNoColor, false, false, false}},
        {"", label},
    };
    for (const Case& c : cases) {
        Theme t = Load(std::string("[Styles]\nLabel=") + c.value + "\n");
        EXPECT_EQ(t.StyleOf(StyleRole::Label), c.expected) << c.value;
        EXPECT_EQ(t.StyleOf(StyleRole::Keyword), light.StyleOf(StyleRole::Keyword));
    }
}

TEST_F(Themes, ThemeFilesJoinOrReplaceTheList) {
    // Plug-in themes come first; the user's own themes replace them by name.
    WriteWholeFile(JoinPath(MakePlugin(L"beta"), L"b.ini"), "[Theme]\nName=Shared\n[Editor]\nCaret=#000001\n");
    WriteWholeFile(JoinPath(MakePlugin(L"Alpha"), L"a.ini"), "[Theme]\nName=From Alpha\n");
    // This theme and the next must stay out of the list: one plug-in folder starts with a dot, the
    // other has no plugin.json.
    WriteWholeFile(JoinPath(MakePlugin(L".hidden"), L"h.ini"), "[Theme]\nName=Hidden\n");
    EnsureFolder(pluginRoot / L"nodescription\\themes");
    WriteWholeFile(pluginRoot / L"nodescription\\themes\\n.ini", "[Theme]\nName=No Description\n");
    WriteTheme(L"shared.ini", "[Theme]\nName=SHARED\n[Editor]\nCaret=#000002\n");
    // Has no Name key, so the file name "dark" is what replaces the built-in Dark.
    WriteTheme(L"dark.ini", "[Editor]\nCaret=#000003\n");
    WriteTheme(L"notes.txt", "[Theme]\nName=Not A Theme\n");
    // A folder that ends in .ini must not be read as a theme file.
    EnsureFolder(themes / L"folder.ini");
    LoadThemes();

    std::vector<std::wstring> names = ThemeNames();
    // The five fixed names plus "From Alpha" and "SHARED". The user's theme takes the place of the
    // plug-in's "Shared" and adds no entry.
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[2], L"dark");  // replaced the built-in Dark at its place
    EXPECT_EQ(names[5], L"From Alpha");
    EXPECT_EQ(names[6], L"SHARED");
    SetThemeName(L"shared");
    EXPECT_EQ(CurrentTheme().Caret, Hex(0x000002));
    SetThemeName(L"Dark");
    EXPECT_EQ(CurrentTheme().Caret, Hex(0x000003));
    EXPECT_FALSE(CurrentTheme().dark);  // a Light-based file theme

    // "-noplugins": no plug-in themes.
    plugins::PluginsDisabled = true;
    LoadThemes();
    EXPECT_EQ(IndexOf(L"From Alpha"), SIZE_MAX);
    // Without plug-ins "SHARED" remains, now as an entry of its own: five fixed names and one
    // more.
    EXPECT_EQ(ThemeNames().size(), 6u);
}

// The plug-ins give their theme folders when they start, which in the editor comes after the theme of the
// settings was looked up: the list is read again then, and the plug-in theme asked for is found.
TEST_F(Themes, PluginThemesGivenAfterTheListWasReadAreFound) {
    ASSERT_TRUE(WriteWholeFile(JoinPath(MakePlugin(L"Alpha"), L"night.ini"),
                               "[Theme]\r\nName=Night\r\nBase=Dark\r\n[Editor]\r\nCaret=#0A0B0C\r\n"));
    // With no function to give the folders, the plug-in's theme cannot be found although its file
    // is already there.
    SetPluginThemeFolders(nullptr);
    SetThemeName(L"Night");
    EXPECT_EQ(CurrentTheme().name, L"Light") << "no plug-in folders yet";
    const int generation = ThemeGeneration();
    // Nothing calls SetThemeName again: the requested name "Night" was kept while Light stood in
    // for it, and handing over the folders is enough to look it up once more.
    SetPluginThemeFolders([] { return plugins::PluginFolders(L"themes"); });
    EXPECT_EQ(CurrentTheme().name, L"Night");
    EXPECT_EQ(CurrentTheme().Caret, Hex(0x0A0B0C));
    EXPECT_TRUE(CurrentTheme().dark);
    EXPECT_GT(ThemeGeneration(), generation) << "caches made from the old theme are made again";
}

TEST_F(Themes, SavedThemeReadsBackAndBecomesCurrent) {
    // Monokai is the source because the file names a different base: whatever is not written shows
    // up as a change to Dark's value on reading.
    Theme t = MakeBuiltInTheme(BuiltInTheme::Monokai);
    t.Caret = Hex(0xABCDEF);
    t.Mark2 = Hex(0x010101);
    t.Edge = kNoColor;
    t.StyleOf(StyleRole::Label) = {kNoColor, Hex(0x102030), true, true, false};
    t.StyleOf(StyleRole::Default) = {};
    t.CallTipBack = Hex(0x777777);  // no key: not written
    // The slash and the colon cannot be part of a Windows file name, so the file is called
    // a_b_c.ini. The Name key keeps the true name, and that is how the theme is found again.
    ASSERT_TRUE(SaveTheme(t, L"a/b:c"));

    std::string text;
    ASSERT_TRUE(ReadWholeFile(themes / L"a_b_c.ini", text));
    // Base is "Dark" because the theme is dark; Monokai itself is not recorded.
    EXPECT_NE(text.find("[Theme]\r\nName=a/b:c\r\nBase=Dark\r\nDark=1\r\n\r\n[Editor]\r\nEditorBack=#272822\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nEdge=\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nMark1=#0077AA\r\nMark2=#010101\r\n"), std::string::npos);
    // The two commas matter: they state that there are no colours and no attributes, where an
    // empty value would take the base's style.
    EXPECT_NE(text.find("[Styles]\r\nDefault=,,\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nLabel=,#102030,bi\r\n"), std::string::npos);
    EXPECT_EQ(text.find("CallTip"), std::string::npos);

    EXPECT_EQ(RequestedThemeName(), L"a/b:c");
    const Theme& current = CurrentTheme();
    EXPECT_EQ(current.name, L"a/b:c");
    EXPECT_TRUE(current.dark);
    EXPECT_EQ(current.Caret, Hex(0xABCDEF));
    EXPECT_EQ(current.Mark2, Hex(0x010101));
    // An empty colour reads back as the base theme's.
    EXPECT_EQ(current.Edge, MakeBuiltInTheme(BuiltInTheme::Dark).Edge);
    // Styles survive in full, unlike an empty editor colour, because their text can express "no
    // colour".
    EXPECT_EQ(current.styles, t.styles);
    // Saved with "Base" = "Dark": the colours without keys come from Dark.
    EXPECT_EQ(current.CallTipBack, MakeBuiltInTheme(BuiltInTheme::Dark).CallTipBack);
}

TEST_F(Themes, FailedSaveChangesNothing) {
    // A file takes the place of the themes folder, so the folder cannot be created and the save
    // must fail.
    std::wstring blocked = themes / L"blocked";
    ASSERT_TRUE(WriteWholeFile(blocked, "a file where the folder should be"));
    SetUserThemesFolder(blocked);
    SetThemeName(L"Dark");
    int generation = ThemeGeneration();
    // The file has to be written before the name and the current theme change, or a failed save
    // would leave a theme selected that does not exist.
    EXPECT_FALSE(SaveTheme(MakeBuiltInTheme(BuiltInTheme::Light), L"Never"));
    EXPECT_EQ(RequestedThemeName(), L"Dark");
    EXPECT_EQ(ThemeGeneration(), generation);
    EXPECT_EQ(CurrentTheme().name, L"Dark");

    // A missing folder is created.
    SetUserThemesFolder(themes / L"new\\deeper");
    EXPECT_TRUE(SaveTheme(MakeBuiltInTheme(BuiltInTheme::Light), L"Fresh"));
    EXPECT_TRUE(FileExists(themes / L"new\\deeper\\Fresh.ini"));
}
