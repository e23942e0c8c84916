// The menu bar of each mode, its dynamic submenus, and the popups of the status bar.
#include "shell/FrameMenu.h"

#include <cwctype>
#include <initializer_list>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "base/Settings.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "shell/Frame.h"
#include "shell/FrameCommands.h"

namespace {

// Matched exactly against Language::id. An entry that matches no language simply adds no menu
// item.
const char* const kCommonLanguageIds[] = {"batch", "c",      "cpp",        "cs",     "csharp", "css",   "html",
                                          "ini",   "java",   "javascript", "js",     "json",   "lua",   "markdown",
                                          "perl",  "php",    "powershell", "python", "ruby",   "rust",  "bash",
                                          "shell", "sql",    "typescript", "xml",    "yaml",   "go"};

bool IsCommonLanguage(const std::string& id) {
    for (const char* common : kCommonLanguageIds)
        if (id == common) return true;
    return false;
}

// A single & in menu text marks the mnemonic letter and is not shown, so names that come from data
// have it doubled: "R&D.txt" becomes "R&&D.txt".
std::wstring Unaccel(const std::wstring& text) { return ReplaceAll(text, L"&", L"&&"); }

// Appends an item whose check mark is drawn as a bullet. The item starts unchecked;
// OnInitMenuPopup sets the mark later. Windows copies the text during the insert, so a temporary
// string is enough, and the const_cast is there only because the structure's field is not const.
void AppendRadio(HMENU menu, UINT id, const std::wstring& text) {
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.fType = MFT_STRING | MFT_RADIOCHECK;
    info.wID = id;
    info.dwTypeData = const_cast<wchar_t*>(text.c_str());
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
}

}  // namespace

// ---- MenuBuilder ----

MenuBuilder::MenuBuilder(UiMode mode, std::unordered_map<HMENU, int>& kinds) : mode_(mode), kinds_(kinds) {
    // The bar is the bottom entry of the stack and stays there until Finish; popups being built
    // lie above it.
    stack_.push_back(Open{CreateMenu(), {}, false});
}

MenuBuilder::~MenuBuilder() {
    // Popups still open when the build is abandoned are not attached anywhere.
    while (stack_.size() > 1) {
        DestroyMenu(stack_.back().menu);
        stack_.pop_back();
    }
    // Finish sets this handle to null when it gives the bar away, so only a bar that was never
    // handed out is destroyed here. DestroyMenu also takes the submenus already attached to it.
    if (!stack_.empty() && stack_.front().menu) DestroyMenu(stack_.front().menu);
}

// Writes a separator that was asked for earlier, just before the next item goes in. Because of
// this delay, a separator with nothing after it never reaches the menu.
void MenuBuilder::FlushSeparator(Open& open) {
    if (!open.pendingSeparator) return;
    AppendMenuW(open.menu, MF_SEPARATOR, 0, nullptr);
    open.pendingSeparator = false;
}

// The new popup is attached to its parent only in Pop, once it is known whether it received any
// items.
void MenuBuilder::Push(const std::wstring& title) { stack_.push_back(Open{CreatePopupMenu(), title, false}); }

// Closes the innermost popup and attaches it to the one below. The bar itself cannot be popped.
void MenuBuilder::Pop() {
    if (stack_.size() < 2) return;
    // Copied, not referenced, because pop_back destroys the stack entry while its handle and title
    // are still needed.
    Open top = stack_.back();
    stack_.pop_back();
    // A popup whose commands are all left out by the mode vanishes together with its title. The
    // parent's pending separator is not written in that case and waits for the next item.
    if (GetMenuItemCount(top.menu) <= 0) {
        DestroyMenu(top.menu);
        return;
    }
    Open& parent = stack_.back();
    FlushSeparator(parent);
    AppendMenuW(parent.menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(top.menu), top.title.c_str());
}

void MenuBuilder::Add(int id, bool radio) {
    // This test must come before the flush: a refused command would otherwise leave its separator
    // behind. With {A, 0, B, 0, C} and B refused, the menu shows A, one separator, C.
    if (!CommandAllowed(id, mode_)) return;
    Open& top = stack_.back();
    FlushSeparator(top);
    AppendCommandItem(top.menu, id, mode_, radio);
}

void MenuBuilder::Separator() {
    Open& top = stack_.back();
    // Nothing is noted in an empty menu, so none starts with a separator, and repeated calls merge
    // into one flag.
    if (GetMenuItemCount(top.menu) > 0) top.pendingSeparator = true;
}

// DynamicMenu values and the first ids of ranges share one number space in the kinds map.
// FillDynamicMenu looks through the ranges first, so a range starting at a DynamicMenu value would
// take that menu over.
void MenuBuilder::AddDynamic(const std::wstring& title, DynamicMenu kind) { AddDynamic(title, static_cast<int>(kind)); }

void MenuBuilder::AddDynamic(const std::wstring& title, int rangeFirst) {
    HMENU popup = AddSubmenu(title);
    // Only the handle and its number are recorded here. The popup stays empty until
    // FillDynamicMenu is called with that number as its kind.
    kinds_[popup] = rangeFirst;
}

// Attaches the popup at once, unlike Push, so it remains in the menu even while empty. Dynamic
// menus need this, and callers may fill the returned handle directly. The popup belongs to its
// parent menu from here on.
HMENU MenuBuilder::AddSubmenu(const std::wstring& title) {
    Open& top = stack_.back();
    FlushSeparator(top);
    HMENU popup = CreatePopupMenu();
    AppendMenuW(top.menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), title.c_str());
    return popup;
}

// Closes the popups still open and passes ownership of the bar to the caller. The builder holds a
// null bar afterwards and must not be given more items.
HMENU MenuBuilder::Finish() {
    while (stack_.size() > 1) Pop();
    HMENU bar = stack_.front().menu;
    stack_.front().menu = nullptr;
    return bar;
}

// ---- Items ----

std::wstring MenuItemLabel(int id) {
    const Command* command = FindCommand(id);
    // An id without a command row still gets a visible label instead of an empty one.
    if (!command) return L"?";
    std::wstring label = command->label;
    std::wstring keys = CommandShortcutText(id);
    // Text after a tab is drawn in the menu's shortcut column.
    if (!keys.empty()) label += L"\t" + keys;
    return label;
}

void AppendCommandItem(HMENU menu, int id, UiMode mode, bool radio) {
    // Checked here as well as in MenuBuilder::Add, since several popups are filled through this
    // function without a builder. A refused id adds nothing and gives no sign of it.
    if (!CommandAllowed(id, mode)) return;
    std::wstring label = MenuItemLabel(id);
    if (radio) {
        AppendRadio(menu, static_cast<UINT>(id), label);
    } else {
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(id), label.c_str());
    }
}

// An entry's id is the range start plus its position in EncodingList, so position 3 is 5503 in the
// first menu and 5603 in the reopen menu. Reordering the list therefore changes which encoding an
// id stands for. Entries without a group go straight into the menu, the others into a submenu per
// group.
void FillEncodingMenu(HMENU menu, bool reopen) {
    const int first = reopen ? 5600 : 5500, last = reopen ? 5699 : 5599;
    HMENU sets = nullptr;
    std::vector<std::pair<std::wstring, HMENU>> groups;
    const auto& list = EncodingList();
    // Each range has room for 100 entries; the loop stops there so that ids cannot run into the
    // next range.
    for (size_t j = 0; j < list.size() && first + static_cast<int>(j) <= last; ++j) {
        const EncodingChoice& choice = list[j];
        const UINT id = static_cast<UINT>(first + static_cast<int>(j));
        if (choice.group.empty()) {
            AppendRadio(menu, id, Tr(choice.label.c_str()));
            continue;
        }
        // The separator and the Character Sets popup are made at the first grouped entry, so a
        // list without groups shows neither.
        if (!sets) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            sets = CreatePopupMenu();
            AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sets), Tr(L"&Character Sets"));
        }
        HMENU group = nullptr;
        // Groups are found by their untranslated name, so the entries of one group need not stand
        // together in the list.
        for (auto& [name, popup] : groups)
            if (name == choice.group) group = popup;
        if (!group) {
            group = CreatePopupMenu();
            groups.emplace_back(choice.group, group);
            // The group is attached while still empty. Items added later through the same handle
            // appear in it all the same.
            AppendMenuW(sets, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(group), Tr(choice.group.c_str()));
        }
        AppendRadio(group, id, Tr(choice.label.c_str()));
    }
}

// Language ids are 5100 plus the language's index. Index 0 is written first as Normal Text and
// skipped in both loops. With common set, a short list comes first and the letter submenus move
// under More Languages; otherwise they hang directly in the menu.
void FillLanguageMenu(HMENU menu, bool common) {
    AppendRadio(menu, 5100, Tr(L"&Normal Text"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    HMENU letters = menu;
    if (common) {
        // Common languages keep the sorted order and appear a second time in their letter submenu
        // below.
        for (const Language* language : Languages::sorted)
            if (language->index != 0 && IsCommonLanguage(language->id))
                AppendRadio(menu, static_cast<UINT>(5100 + language->index), Unaccel(language->displayName));
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        letters = CreatePopupMenu();
        AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(letters), Tr(L"&More Languages"));
    }
    wchar_t previous = 0;
    HMENU current = nullptr;
    // A new submenu opens whenever the initial differs from the one before, so this relies on
    // names with the same initial being neighbours in the sorted list. C, C++ and Java give a C
    // submenu with two items and a J submenu with one.
    for (const Language* language : Languages::sorted) {
        // The range ends at 5499, just below the encoding ids, so an index above 399 gets no item.
        if (language->index == 0 || 5100 + language->index > 5499) continue;
        wchar_t letter = language->displayName.empty() ? L'?' : static_cast<wchar_t>(towupper(language->displayName[0]));
        if (!iswalpha(letter)) letter = L'#';
        if (!current || letter != previous) {
            current = CreatePopupMenu();
            const std::wstring title = std::wstring(L"&") + letter;
            AppendMenuW(letters, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(current), title.c_str());
            previous = letter;
        }
        AppendRadio(current, static_cast<UINT>(5100 + language->index), Unaccel(language->displayName));
    }
}

namespace {

// Appends items in order; 0 stands for a separator.
void AddAll(MenuBuilder& b, std::initializer_list<int> ids, bool radio = false) {
    for (int id : ids) {
        // The list works only because no command has the id 0.
        if (id == 0) {
            b.Separator();
        } else {
            b.Add(id, radio);
        }
    }
}

// The item has id 0, which OnInitMenuPopup skips, so its greying is not overwritten there.
void AppendGreyed(HMENU menu, const wchar_t* text) { AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, Tr(text)); }

// Separators only between items: a list is filled with separators around groups whose items the window's
// mode may leave out (View > Theme's closing command), so those left at an end or beside another go.
void TidySeparators(HMENU menu) {
    auto separatorAt = [menu](int i) {
        MENUITEMINFOW info{sizeof(info)};
        info.fMask = MIIM_FTYPE;
        return GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) && (info.fType & MFT_SEPARATOR);
    };
    // Going backwards keeps the positions still to be visited valid after a deletion. The count is
    // read again in each round because a deletion makes another item the last. Separator, A,
    // separator, separator loses position 3, then 2, then 0, and leaves only A.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const int count = GetMenuItemCount(menu);
        if (separatorAt(i) && (i == 0 || i == count - 1 || separatorAt(i - 1)))
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
}

// "&1  text" for the first nine entries, "10    text" after.
std::wstring Numbered(size_t number, const std::wstring& text) {
    // Only single digits get a mnemonic, since a menu selects by one key.
    if (number <= 9) return L"&" + std::to_wstring(number) + L"  " + text;
    return std::to_wstring(number) + L"    " + text;
}

}  // namespace

// Builds the whole bar for one mode and records the dynamic popups in kinds. The caller owns the
// returned menu. The lists below name more commands than a mode may allow; MenuBuilder::Add drops
// the rest. RemoteEnabled and AiEnabled are read now, so a change to them shows only in a bar
// built afterwards.
HMENU BuildMenuBar(UiMode mode, std::unordered_map<HMENU, int>& kinds) {
    using namespace cmd;
    const bool simple = mode == UiMode::Simple;
    const bool advancedUp = !simple;
    const bool expert = mode == UiMode::Expert;
    MenuBuilder b(mode, kinds);

    // File
    b.Push(Tr(L"&File"));
    AddAll(b, {FileNew, FileNewWindow});
    if (expert) b.AddDynamic(Tr(L"New from &Template"), idrange::kTemplateFirst);
    b.Separator();
    AddAll(b, {FileOpen, FileOpenFolder});
    if (advancedUp && TheSettings.RemoteEnabled) b.Add(RemoteOpenFromServer);
    b.AddDynamic(Tr(L"Recent &Files"), DynamicMenu::RecentFiles);
    AddAll(b, {FileReopenClosed, FileReload, FileEditWholeFile});
    // Simple mode gets no Encoding menu on the bar, so the same choices are placed under File.
    if (simple) {
        b.Separator();
        FillEncodingMenu(b.AddSubmenu(Tr(L"&Encoding")), false);
        FillEncodingMenu(b.AddSubmenu(Tr(L"Reopen &with Encoding")), true);
        b.Push(Tr(L"&Line Endings"));
        AddAll(b, {EolCrLf, EolLf, EolCr}, true);
        b.Pop();
    }
    AddAll(b, {0, FileSave, FileSaveAs, FileSaveCopy, FileSaveAll, FileRename, 0, FileClose, FileCloseAll,
               FileCloseOthers, FileCloseUnchanged, 0, FileExplorer, FileTerminal, FileProperties, FileRecycle, 0,
               FileLoadSession, FileSaveSession, 0, FilePageSetup, FilePrint, FileExportHtml, 0, FileExit});
    b.Pop();

    // Edit
    b.Push(Tr(L"&Edit"));
    AddAll(b, {EditUndo, EditRedo, 0, EditCut, EditCopy, EditPaste, EditDelete, EditSelectAll});
    if (advancedUp) {
        b.Separator();
        b.Push(Tr(L"Cop&y to Clipboard"));
        AddAll(b, {EditCopyPath, EditCopyName, EditCopyDir});
        b.Pop();
        AddAll(b, {EditAppendToClipboard, EditPasteFromHistory});
        b.Separator();
        b.Push(Tr(L"I&nsert"));
        AddAll(b, {EditDateTime, EditDateTimeLong, EditInsertFileName, EditInsertFilePath, EditInsertGuid,
                   EditInsertChar});
        b.Pop();
    } else {
        // The Search menu is left out in Simple mode, so its basic commands stand here.
        AddAll(b, {0, SearchFind, SearchFindNext, SearchFindPrevious, SearchReplace, SearchGoTo, SearchGoToTime, 0,
                   EditDateTime});
    }
    b.Push(Tr(L"&Line Operations"));
    AddAll(b, {LineDuplicate, LineDelete, LineMoveUp, LineMoveDown, LineJoin, LineSplit, LineTranspose,
               LineInsertAbove, LineInsertBelow, 0, LineSortAsc, LineSortDesc, LineSortAscCI, LineSortDescCI,
               LineSortNumAsc, LineSortNumDesc, LineSortLength, LineReverse, LineShuffle, 0, LineRemoveDuplicates,
               LineRemoveConsecutiveDuplicates, LineRemoveEmpty, LineRemoveBlank});
    b.Pop();
    b.Push(Tr(L"C&olumns"));
    // The closing 0 stays pending until the Delimiter popup is attached, and is not drawn if that
    // popup turns out empty.
    AddAll(b, {ColumnsAlign, ColumnsUnalign, ColumnsSort, 0});
    b.Push(Tr(L"&Delimiter"));
    AddAll(b, {ColumnsDelimiterAuto, ColumnsDelimiterComma, ColumnsDelimiterSemicolon, ColumnsDelimiterTab,
               ColumnsDelimiterPipe},
           true);
    b.Pop();
    b.Pop();
    b.Push(Tr(L"&Markdown"));
    AddAll(b, {MarkdownBold, MarkdownItalic, 0, MarkdownIndentItem, MarkdownOutdentItem, 0, MarkdownFormatTable});
    b.Pop();
    if (advancedUp) {
        b.Push(Tr(L"C&ode"));
        AddAll(b, {CodeGoToDefinition, CodeFindReferences, CodeShowInformation, 0, CodeRenameSymbol, CodeFormat,
                   CodeQuickFix, 0, CodeNextProblem, CodePreviousProblem});
        b.Pop();
    }
    if (TheSettings.AiEnabled) {
        b.Push(Tr(L"AI Comman&ds"));
        AddAll(b, {AIExplain, AIRewrite, AIFix, AITranslate, 0, AIStop, AIAccept, AIReject, 0, AICopyAnswer,
                   AIReplaceWithAnswer, AICloseAnswer, AIReportAnswer, 0, AIKey});
        b.Pop();
    }
    b.Push(Tr(L"Convert &Case"));
    AddAll(b, {CaseUpper, CaseLower, CaseTitle, CaseSentence, CaseInvert, CaseRandom});
    b.Pop();
    if (advancedUp) {
        b.Push(Tr(L"Co&mment"));
        AddAll(b, {EditToggleComment, EditBlockComment});
        b.Pop();
        b.Push(Tr(L"&Blank Operations"));
        AddAll(b, {BlankTrimTrailing, BlankTrimLeading, BlankTrimBoth, BlankEolToSpace, 0, BlankTabToSpace,
                   BlankSpaceToTabLeading, BlankSpaceToTabAll, BlankSqueeze});
        b.Pop();
        b.Push(Tr(L"&Indent"));
        AddAll(b, {EditIndent, EditOutdent});
        b.Pop();
        b.Push(Tr(L"Multi-&Select"));
        AddAll(b, {SelectAddNext, SelectAllOccurrences, SelectSplitIntoLines, 0, SelectWord, SelectLine,
                   SelectParagraph});
        b.Pop();
        AddAll(b, {EditColumnEditor, EditComplete, EditExpandSnippet, 0, EditReadOnly});
    } else {
        // In Simple mode one blank operation stands without its submenu, and the bookmarks move
        // here from Search.
        b.Add(BlankTrimTrailing);
        b.Separator();
        b.Push(Tr(L"&Bookmarks"));
        AddAll(b, {BookmarkToggle, BookmarkNext, BookmarkPrevious, BookmarkClear});
        b.Pop();
    }
    b.Pop();

    // Search
    if (advancedUp) {
        b.Push(Tr(L"&Search"));
        AddAll(b, {SearchFind, SearchFindNext, SearchFindPrevious, SearchFindSelectedNext, SearchFindSelectedPrevious,
                   SearchReplace, SearchFindInFiles, SearchMark, 0, SearchNextResult, SearchPreviousResult, 0,
                   SearchGoTo, SearchGoToOffset, SearchGoToTime, SearchGoToSymbol, SearchMatchingBrace,
                   SearchSelectToBrace, 0});
        b.Push(Tr(L"Style &Token"));
        AddAll(b, {MarkStyle1, MarkStyle2, MarkStyle3, MarkStyle4, MarkStyle5, 0, MarkClear1, MarkClear2, MarkClear3,
                   MarkClear4, MarkClear5, MarkClearAll});
        b.Pop();
        b.Push(Tr(L"&Bookmarks"));
        AddAll(b, {BookmarkToggle, BookmarkNext, BookmarkPrevious, BookmarkClear, 0, BookmarkCutLines,
                   BookmarkCopyLines, BookmarkDeleteLines, BookmarkDeleteUnmarked, BookmarkInvert});
        b.Pop();
        b.Pop();
    }

    // View
    b.Push(Tr(L"&View"));
    b.Push(Tr(L"&Mode"));
    AddAll(b, {ModeSimple, ModeAdvanced, ModeExpert}, true);
    AddAll(b, {0, ModeSettings, HelpModes});
    b.Pop();
    // The leading 0 parts this list from the Mode popup, and has no effect if that popup was
    // dropped as empty.
    AddAll(b, {0, ViewToolbar, ViewStatusBar, 0, ViewWordWrap, ViewLineNumbers, ViewWhitespace, ViewEndOfLine,
               ViewIndentGuides, ViewWrapSymbol, ViewCurrentLine, ViewLongLineMarker, ViewFoldMargin,
               ViewBookmarkMargin, ViewChangeHistory, ViewSmartHighlight, 0});
    b.Push(Tr(L"&Zoom"));
    AddAll(b, {ViewZoomIn, ViewZoomOut, ViewZoomReset});
    b.Pop();
    if (advancedUp) {
        b.Push(Tr(L"F&olding"));
        AddAll(b, {FoldAll, FoldUnfoldAll, FoldCurrent, FoldUnfoldCurrent});
        b.Push(Tr(L"Fold &Level"));
        // Relies on the eight fold level ids being consecutive; the unfold loop below does the
        // same.
        for (int id = FoldLevel1; id <= FoldLevel8; ++id) b.Add(id);
        b.Pop();
        b.Push(Tr(L"Unfold L&evel"));
        for (int id = UnfoldLevel1; id <= UnfoldLevel8; ++id) b.Add(id);
        b.Pop();
        b.Pop();
        b.Push(Tr(L"S&plit View"));
        AddAll(b, {ViewSplit, ViewSplitHorizontal, ViewMoveToOther, ViewCloneToOther, ViewFocusOther, 0,
                   ViewSyncVertical, ViewSyncHorizontal});
        b.Pop();
        b.Push(Tr(L"P&anels"));
        AddAll(b, {PanelFileBrowser, PanelProject, PanelFunctionList, PanelClips, PanelClipboardHistory,
                   PanelCharacterMap, PanelDocumentMap, 0, PanelFindResults, PanelOutput, PanelLuaConsole,
                   PanelTerminal});
        if (TheSettings.RemoteEnabled) b.Add(PanelServerFiles);
        AddAll(b, {0, PanelHideAll});
        b.Pop();
    } else {
        // Stands in for the Language menu, which Simple mode does not get, and uses the short list
        // of common languages.
        FillLanguageMenu(b.AddSubmenu(Tr(L"&Syntax Highlighting")), true);
    }
    b.Separator();
    b.AddDynamic(Tr(L"T&heme"), DynamicMenu::Themes);
    AddAll(b, {ViewFont, 0, ViewFullScreen, ViewDistractionFree, ViewAlwaysOnTop, ViewTransparent, 0,
               ViewMarkdownPreview, ViewMarkdownReadingView, ViewMarkdownOpenWithPreview, 0, ViewFilterLines,
               ViewMonitor, ViewLogHighlights, 0, ViewHex, ViewSummary});
    if (simple) AddAll(b, {0, ToolsPreferences});
    b.Pop();

    // Encoding and Language
    if (advancedUp) {
        b.Push(Tr(L"E&ncoding"));
        // Writes to the handle directly and so bypasses the pending separator. This works because
        // a popup just pushed has none pending. Separator counts the real menu items, so it sees
        // the ones added this way.
        FillEncodingMenu(b.Top(), false);
        b.Separator();
        FillEncodingMenu(b.AddSubmenu(Tr(L"&Reopen with Encoding")), true);
        b.Separator();
        AddAll(b, {EolCrLf, EolLf, EolCr}, true);
        b.Pop();
        b.Push(Tr(L"&Language"));
        FillLanguageMenu(b.Top(), false);
        if (expert) AddAll(b, {0, LanguageDefine, LanguageUserFolder});
        b.Pop();
    }

    // Text
    if (expert) {
        // Expert only. Some commands here, such as the case conversions, also stand in other menus
        // under the same ids, so their state and action are shared.
        b.Push(Tr(L"&Text"));
        AddAll(b, {TextSort, TextFilter, TextNumberLines, TextPrefixSuffix, TextQuote, TextUnquote, TextWrap,
                   TextUnwrap, TextAlign, TextRepeat, BlankSqueeze, 0});
        b.Push(Tr(L"&Convert Case"));
        AddAll(b, {CaseUpper, CaseLower, CaseTitle, CaseSentence, CaseInvert, CaseRandom});
        b.Pop();
        b.Push(Tr(L"&Encode / Decode"));
        AddAll(b, {CodeBase64Encode, CodeBase64Decode, CodeUrlEncode, CodeUrlDecode, CodeHtmlEncode, CodeHtmlDecode,
                   CodeHexEncode, CodeHexDecode, 0, CodeRot13, 0, CodeCEscape, CodeCUnescape, CodeJsonEscape,
                   CodeJsonUnescape, CodeUnicodeEscape, CodeUnicodeUnescape, 0, CodeQPEncode, CodeQPDecode});
        b.Pop();
        b.Push(Tr(L"Con&vert"));
        AddAll(b, {ConvertFullWidth, ConvertHalfWidth, ConvertHiragana, ConvertKatakana, ConvertSimplified,
                   ConvertTraditional, 0, ConvertNumberBase});
        b.Pop();
        b.Push(Tr(L"&Format"));
        AddAll(b, {FormatJsonPretty, FormatJsonMinify, 0, FormatXmlPretty, FormatXmlMinify});
        b.Pop();
        b.Push(Tr(L"&Hash"));
        AddAll(b, {HashMD5, HashSHA1, HashSHA256, HashSHA512, HashCRC32, 0, HashFiles});
        b.Pop();
        AddAll(b, {0, TextPasteQuoted, TextEvaluate, TextStatistics});
        b.Pop();

        b.Push(Tr(L"&Project"));
        AddAll(b, {ProjectNew, ProjectOpen});
        b.AddDynamic(Tr(L"&Recent Projects"), idrange::kProjectFirst);
        AddAll(b, {ProjectSave, ProjectClose, 0, ProjectAddCurrent, ProjectAddFiles, ProjectAddFolder,
                   ProjectAddMagicFolder, 0, ProjectFindInFiles, ProjectOpenAll});
        b.Pop();
    }

    // Tools
    if (advancedUp) {
        b.Push(Tr(L"T&ools"));
        b.Add(ToolsRun);
        // Expert mode shows the list of external tools in the place where Advanced mode shows the
        // stop command.
        if (expert) {
            b.AddDynamic(Tr(L"External &Tools"), idrange::kToolFirst);
        } else {
            b.Add(ToolsStop);
        }
        b.Separator();
        b.Push(Tr(L"&Macro"));
        AddAll(b, {MacroRecord, MacroPlay, MacroSave, MacroRunMultiple, MacroManage, 0});
        b.AddDynamic(Tr(L"Saved &Macros"), idrange::kMacroFirst);
        b.Pop();
        if (expert) {
            b.AddDynamic(Tr(L"&Scripts (Lua)"), idrange::kScriptFirst);
            b.AddDynamic(Tr(L"Pl&ugins"), idrange::kPluginFirst);
        }
        b.Push(Tr(L"&Hash"));
        AddAll(b, {HashMD5, HashSHA1, HashSHA256, HashSHA512, HashCRC32, HashFiles});
        b.Pop();
        if (expert) {
            b.Push(Tr(L"&Compare"));
            AddAll(b, {CompareWithOpenFile, CompareWithSaved, 0, CompareNext, ComparePrevious, CompareClear});
            b.Pop();
        }
        b.Push(Tr(L"&Git"));
        // The compare commands are repeated here because the Compare submenu above exists only in
        // Expert mode.
        AddAll(b, {GitDiffAgainstGit, GitNextChange, GitPreviousChange, GitWhoChangedThisLine, 0, CompareNext,
                   ComparePrevious, CompareClear, 0, GitShowChangedLines, GitShowLastChange});
        b.Pop();
        b.Push(Tr(L"&Language Server"));
        AddAll(b, {CodeStartServerHere, CodeRestartServer, CodeShowServerLog, 0, CodeConfigureServers});
        b.Pop();
        AddAll(b, {0, ToolsSpellCheck, TextStatistics, ToolsCommandPalette, 0, ToolsPreferences, ToolsShortcuts,
                   ToolsStyles, ToolsEditSettings});
        b.Pop();
        // Added while no popup is open, so it becomes a top-level entry of the bar.
        b.AddDynamic(Tr(L"&Window"), DynamicMenu::Windows);
    }

    // Help
    b.Push(Tr(L"&Help"));
    AddAll(b, {HelpShortcuts, HelpCommandLine, HelpModes, HelpSettingsFolder, 0, HelpCheckForUpdates, HelpAbout});
    b.Pop();
    // The builder is finished first because it has no way to add a right-justified item; what
    // follows goes straight into the bar.
    HMENU bar = b.Finish();

    // The mode item at the right end of the bar.
    HMENU modes = CreatePopupMenu();
    AppendCommandItem(modes, ModeSimple, mode, true);
    AppendCommandItem(modes, ModeAdvanced, mode, true);
    AppendCommandItem(modes, ModeExpert, mode, true);
    AppendMenuW(modes, MF_SEPARATOR, 0, nullptr);
    AppendCommandItem(modes, ModeSettings, mode, false);
    AppendCommandItem(modes, HelpModes, mode, false);
    const std::wstring name = ModeName(mode);
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
    // Right justification also moves the items after this one, so the mode item has to be the last
    // on the bar.
    info.fType = MFT_STRING | MFT_RIGHTJUSTIFY;
    info.wID = 1303;
    info.hSubMenu = modes;
    info.dwTypeData = const_cast<wchar_t*>(name.c_str());
    InsertMenuItemW(bar, GetMenuItemCount(bar), TRUE, &info);
    return bar;
}

// ---- Dynamic submenus ----

void AppendMenuList(HMENU menu, const std::vector<std::wstring>& items, int first, int last, bool escape,
                    const wchar_t* none) {
    // Item i gets the id first + i, and items beyond last are dropped: a range from 10 to 12 shows
    // three of five items. Pass escape for plain names, and leave it off when the text carries its
    // own mnemonics.
    for (size_t i = 0; i < items.size() && first + static_cast<int>(i) <= last; ++i) {
        const std::wstring text = escape ? Unaccel(items[i]) : items[i];
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(first + static_cast<int>(i)), text.c_str());
    }
    // The placeholder has to be given untranslated, as AppendGreyed translates it.
    if (items.empty()) AppendGreyed(menu, none);
}

// Empties the popup and builds it afresh, so it shows the state at the moment of the call.
// DeleteMenu also destroys any submenu of the removed items. A contributed range whose first id
// equals kind and which has a fill function takes precedence over the built-in cases.
void FillDynamicMenu(Frame* frame, HMENU menu, int kind) {
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    const UiMode mode = frame->mode;
    // The lists of generated ids that the features fill.
    for (const IdRange& range : Features().Contributed().ranges)
        if (range.first == kind && range.fill) {
            range.fill(*frame, menu);
            // A fill function may put separators freely around commands the mode refuses, since
            // they are tidied here before the return.
            TidySeparators(menu);
            return;
        }
    switch (static_cast<DynamicMenu>(kind)) {
        case DynamicMenu::RecentFiles: {
            const auto& recent = TheSettings.RecentFiles;
            // The ids are 5000 plus the position in RecentFiles, so they hold only as long as that
            // list is unchanged. At most 30 files are shown, up to id 5029.
            for (size_t i = 0; i < recent.size() && i < 30; ++i)
                AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(5000 + i), Numbered(i + 1, Unaccel(recent[i])).c_str());
            if (recent.empty()) AppendGreyed(menu, L"(empty)");
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            // If the mode refuses both commands, the separator above is left last and
            // TidySeparators removes it.
            AppendCommandItem(menu, cmd::FileOpenAllRecent, mode, false);
            AppendCommandItem(menu, cmd::FileClearRecent, mode, false);
            break;
        }
        case DynamicMenu::Themes: {
            const std::vector<std::wstring> names = ThemeNames();
            // Ids are 5700 plus the position in ThemeNames, up to 5749.
            for (size_t i = 0; i < names.size() && i < 50; ++i) {
                std::wstring text = Tr(names[i].c_str());
                // The first entry shows which look the system prefers at present and is set apart
                // from the others by a separator.
                if (i == 0) text += SystemPrefersDark() ? Tr(L" (Dark)") : Tr(L" (Light)");
                AppendRadio(menu, static_cast<UINT>(5700 + i), text);
                if (i == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            }
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendCommandItem(menu, cmd::ToolsStyles, mode, false);
            break;
        }
        case DynamicMenu::Windows: {
            for (int id : {cmd::WindowNextTab, cmd::WindowPreviousTab, cmd::WindowList}) AppendCommandItem(menu, id, mode, false);
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            for (int id : {cmd::WindowSortByName, cmd::WindowSortByPath, cmd::WindowMoveToNewWindow, cmd::WindowMergeAll})
                AppendCommandItem(menu, id, mode, false);
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            // Counts tabs across both panes, so numbers and ids run on from the left view to the
            // right. With three tabs on the left, the second on the right is number 5 and has the
            // id 6154.
            size_t k = 0;
            for (int p = 0; p < 2; ++p) {
                const Frame::Pane& pane = frame->panes[p];
                // The limit of 200 keeps the ids within 6150 to 6349, the range OnInitMenuPopup
                // leaves alone.
                for (size_t i = 0; i < pane.tabs.size() && k < 200; ++i) {
                    ++k;
                    const Document* doc = pane.tabs[i].doc;
                    std::wstring text = Numbered(k, Unaccel(doc->DisplayName()));
                    if (doc->modified) text += L" *";
                    if (p == 1) text += Tr(L"  (right view)");
                    // Both panes have an active tab, but only the one in the active pane is
                    // marked.
                    const bool active = p == frame->activePane && static_cast<int>(i) == pane.activeTab;
                    AppendMenuW(menu, MF_STRING | (active ? MF_CHECKED : 0), static_cast<UINT_PTR>(6149 + k),
                                text.c_str());
                }
            }
            break;
        }
        default: break;  // the lists filled by the features' id ranges
    }
    TidySeparators(menu);
}

// ---- The window's popups ----

void Frame::OnInitMenuPopup(HMENU popup) {
    // Filling comes first, because it replaces the items that are then counted and updated below.
    if (auto kind = menuKinds.find(popup); kind != menuKinds.end()) FillDynamicMenu(this, popup, kind->second);
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{sizeof(info)};
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU;
        // Skips submenus, separators and items with id 0, such as the greyed placeholders; they
        // have no command state to ask for.
        if (!GetMenuItemInfoW(popup, i, TRUE, &info) || info.hSubMenu || (info.fType & MFT_SEPARATOR) || !info.wID)
            continue;
        const int id = static_cast<int>(info.wID);
        // IsChecked is not asked about these ids, so the mark set in FillDynamicMenu would be lost
        // without this line.
        if (id >= 6150 && id <= 6349) continue;  // the tab list carries its own mark
        // Both calls go by position, so they affect exactly this item and do not search submenus
        // for the id.
        CheckMenuItem(popup, i, MF_BYPOSITION | (IsChecked(id) ? MF_CHECKED : MF_UNCHECKED));
        EnableMenuItem(popup, i, MF_BYPOSITION | (IsEnabled(id) ? MF_ENABLED : MF_GRAYED));
    }
}

// Builds the mode popup, with each mode's tooltip put after its name. The caller owns the returned
// menu and has to destroy it.
HMENU BuildModeMenu(Frame* frame) {
    HMENU popup = CreatePopupMenu();
    for (int id : {cmd::ModeSimple, cmd::ModeAdvanced, cmd::ModeExpert}) {
        const Command* row = FindCommand(id);
        std::wstring text = PlainMenuLabel(row->label) + L" - " + (row->tooltip ? Tr(row->tooltip) : L"") + L"\t" +
                            CommandShortcutText(id);
        AppendRadio(popup, static_cast<UINT>(id), text);
    }
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendCommandItem(popup, cmd::ModeSettings, frame->mode, false);
    AppendCommandItem(popup, cmd::HelpModes, frame->mode, false);
    // Called directly so that the marks and greying are already in place when the popup is
    // returned.
    frame->OnInitMenuPopup(popup);
    return popup;
}

HMENU BuildEncodingPopup(Frame* frame) {
    HMENU popup = CreatePopupMenu();
    FillEncodingMenu(popup, false);
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    HMENU reopen = CreatePopupMenu();
    FillEncodingMenu(reopen, true);
    AppendMenuW(popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(reopen), Tr(L"&Reopen with Encoding"));
    // Updates the popup's own items only. The reopen submenu is skipped as a whole, and its items
    // need a call with its own handle.
    frame->OnInitMenuPopup(popup);
    return popup;
}

void Frame::ShowModeMenu(POINT screen) {
    HMENU popup = BuildModeMenu(this);
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead
    // of sending a command message. The popup opens above the point, with its right edge 84 scaled
    // pixels to the right of it: 126 at 144 DPI.
    const int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTALIGN,
                                      screen.x + MulDiv(84, dpi, 96), screen.y, 0, hwnd, nullptr);
    DestroyMenu(popup);
    // Runs after the popup is destroyed, so the command does not find this menu still around.
    if (chosen) RunCommand(chosen);
}

void Frame::ShowEncodingMenu(POINT screen) {
    HMENU popup = BuildEncodingPopup(this);
    const int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_BOTTOMALIGN, screen.x, screen.y, 0, hwnd, nullptr);
    // Destroys the attached reopen submenu as well, so that handle needs no cleanup of its own.
    DestroyMenu(popup);
    if (chosen) RunCommand(chosen);
}
