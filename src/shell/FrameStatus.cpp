// The title, the status bar's parts and texts, notices, the tool bar's states, the menu bar,
// full screen and distraction-free mode, and clicks on the status bar.
#include "shell/FrameStatus.h"

#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "document/ControlDocument.h"
#include "document/Document.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "document/LongLines.h"
#include "panels/PanelHost.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "shell/FrameLayout.h"
#include "shell/FrameMenu.h"

// ---- Texts ----

std::wstring FrameTitle(bool modified, std::wstring_view name, bool readOnly, std::wstring_view suffix) {
    // With modified and readOnly both true, "a.txt" and an empty suffix give "*a.txt [Read-Only] -
    // Orvane" when nothing is translated.
    std::wstring title;
    if (modified) title += L"*";
    title += name;
    if (readOnly) title += Tr(L" [Read-Only]");
    title += suffix;
    title += L" - Orvane";
    return title;
}

std::vector<StatusBar::Part> StatusPartsFor(UiMode mode) {
    struct Row {
        int kind;
        int order;  // the features' parts come between by theirs
        bool allModes;
        int minWidth;
        bool clickable;
        bool badge;
        const wchar_t* tooltip;
    };
    // Orders step by ten so that a contributed part can fall between two of these: one with order
    // 50 lands after the length (40) and before the language (70). Tooltips stay untranslated here
    // because the table is initialised once; Tr runs on each build below.
    static const Row kRows[] = {
        {kStatusMessage, 10, true, 0, false, false, nullptr},
        {kStatusPosition, 20, true, 110, true, false, L"Go to line (Ctrl+G)"},
        {kStatusSelection, 30, true, 0, false, false, nullptr},
        {kStatusLength, 40, false, 0, false, false, L"Document length and line count"},
        {kStatusLanguage, 70, true, 70, true, false, L"Language"},
        {kStatusEncoding, 80, true, 70, true, false, L"Encoding"},
        {kStatusLineEnding, 90, true, 44, true, false, L"Line endings"},
        {kStatusOvertype, 100, false, 36, false, false, L"Insert / overtype (Insert key)"},
        {kStatusZoom, 110, true, 46, true, false, L"Zoom (click to reset)"},
        {kStatusMode, 120, true, 84, false, true, L"Switch mode (Ctrl+Shift+1/2/3)"},
    };
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    for (const StatusPartRow& part : Features().Contributed().statusParts)
        rows.push_back(Row{part.kind, part.order, part.allModes, part.minWidth, part.clickable, false, part.tooltip});
    // The sort has to be stable: on an equal order the built-in part stays before a contributed
    // one, and contributed parts keep the order they were listed in.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
    std::vector<StatusBar::Part> parts;
    for (const Row& row : rows) {
        // UpdateStatus leaves out the same parts in Simple mode, so a change to this condition has
        // to be made there too.
        if (!row.allModes && mode == UiMode::Simple) continue;
        StatusBar::Part part;
        part.kind = row.kind;
        part.minWidth = row.minWidth;
        part.clickable = row.clickable;
        part.badge = row.badge;
        if (row.tooltip) part.tooltip = Tr(row.tooltip);
        parts.push_back(std::move(part));
    }
    return parts;
}

std::wstring PositionText(int64_t line, int64_t column) {
    return Sprintf(Tr(L"Ln %lld, Col %lld"), static_cast<long long>(line + 1), static_cast<long long>(column + 1));
}

std::wstring SelectionText(int64_t selections, bool empty, int64_t characters, int64_t lines) {
    // Several selections show only their number, so the caller may leave characters and lines at
    // zero for them. One selection of 12 characters over 3 lines reads "Sel 12 | 3 lines"; the
    // line count is dropped when it is 1.
    if (selections > 1) return Sprintf(Tr(L"%lld selections"), static_cast<long long>(selections));
    if (empty) return {};
    std::wstring text = Sprintf(Tr(L"Sel %s"), FormatNumber(characters).c_str());
    if (lines > 1) text += Sprintf(Tr(L" | %s lines"), FormatNumber(lines).c_str());
    return text;
}

std::wstring LengthText(int64_t length, int64_t lines) {
    return Sprintf(Tr(L"Length %s  Lines %s"), FormatNumber(length).c_str(), FormatNumber(lines).c_str());
}

int ZoomPercent(int fontSize, int zoom) {
    // The size is divided by ten before the zoom steps are added: fontSize 110 and zoom 2 give (11
    // + 2) * 100 / 11 = 118, rounded down. The floor of 1 keeps sizes below 10 from dividing by
    // zero.
    const int base = std::max(1, fontSize / 10);
    return (base + zoom) * 100 / base;
}

std::wstring ZoomText(int fontSize, int zoom) { return Sprintf(L"%d%%", ZoomPercent(fontSize, zoom)); }

void LineEndingTexts(int eolMode, bool mixed, std::wstring& text, std::wstring& spoken) {
    // The numbers are Scintilla's end-of-line modes; 0, and anything else that is not 1 or 2,
    // reads as CRLF.
    const wchar_t* name = eolMode == 1 ? L"CR" : eolMode == 2 ? L"LF" : L"CRLF";
    if (mixed) {
        text = std::wstring(name) + L"*";
        spoken = Format(L"{0}, mixed", name);
    } else {
        text = name;
        // Cleared because the caller's string may still hold an earlier text; only the mixed case
        // needs words of its own, as its star says little when read out.
        spoken.clear();
    }
}

void ModeTexts(UiMode mode, std::wstring& text, std::wstring& spoken) {
    const wchar_t* name = mode == UiMode::Simple ? L"Simple" : mode == UiMode::Advanced ? L"Advanced" : L"Expert";
    spoken = Tr(name);
    // The spoken form is taken before the arrow is added, so the arrow is only seen, never part of
    // the spoken text.
    text = spoken + L" \x25BE";
}

// ---- The window's side ----

void Frame::UpdateTitle() {
    if (!hwnd) return;
    std::wstring title = L"Orvane";
    if (Document* d = ActiveDoc()) {
        std::wstring name;
        // A document's source names it first, if it has a non-empty full name; then comes the
        // path, if the setting asks for it and there is one; the display name is what remains.
        if (const DocumentSource* source = d->Source(); source && !source->FullName().empty()) {
            name = source->FullName();
        } else if (TheSettings.FullPathInTitle && !d->path.empty()) {
            name = d->path;
        } else {
            name = d->DisplayName();
        }
        std::wstring suffix;
        for (Feature* feature : Features().All()) suffix += feature->TitleSuffix();
        title = FrameTitle(d->modified, name, d->readOnly, suffix);
    }
    // The window's text is read back so that an unchanged title is not set again. The buffer holds
    // 1023 characters, so a longer title never compares equal and is set each time.
    wchar_t current[1024] = {};
    GetWindowTextW(hwnd, current, 1024);
    if (title != current) SetWindowTextW(hwnd, title.c_str());
}

void Frame::BuildStatusParts() {
    // The parts go in before UpdateStatus fills their texts, and both read mode, so mode must
    // already hold its new value when this is called.
    statusBar.SetParts(StatusPartsFor(mode));
    UpdateStatus();
}

void Frame::UpdateStatus() {
    // Returning here or just below also puts off the expiry of a notice, which is checked at the
    // end of this method.
    if (!statusBar.hwnd || dialogs::PiecesGoingInNow()) return;
    EditorView& v = panes[activePane].view;
    Document* d = v.doc;
    if (!d || !v.hwnd) return;

    const sptr_t pos = v.Call(SCI_GETCURRENTPOS);
    std::wstring position = PositionText(v.Call(SCI_LINEFROMPOSITION, pos), longline::Column(v, pos));
    std::wstring length;
    // The window's parts may change the position text and supply a length text; length starts
    // empty, and if it is still empty below, the plain length and line count are used.
    EachPart([&](WindowPart& part) { part.StatusTexts(position, length); });
    statusBar.SetText(kStatusPosition, position);

    const sptr_t selections = v.Call(SCI_GETSELECTIONS);
    const bool empty = v.SelectionEmpty();
    int64_t characters = 0, lines = 0;
    // Counting is done only for a single, non-empty selection, the one case in which SelectionText
    // uses the numbers.
    if (selections <= 1 && !empty) {
        const sptr_t start = v.Call(SCI_GETSELECTIONSTART), end = v.Call(SCI_GETSELECTIONEND);
        // Counted on the control's text itself: its own count steps a character at a time, which over
        // a selection of the whole of a large document holds the window at every caret move.
        characters = control::CountCharacters(v, start, end);
        lines = v.Call(SCI_LINEFROMPOSITION, end) - v.Call(SCI_LINEFROMPOSITION, start) + 1;
    }
    statusBar.SetText(kStatusSelection, SelectionText(selections, empty, characters, lines));

    if (mode != UiMode::Simple) {
        statusBar.SetText(kStatusLength,
                          !length.empty() ? length : LengthText(v.Call(SCI_GETLENGTH), v.Call(SCI_GETLINECOUNT)));
    }
    for (const StatusPartRow& row : Features().Contributed().statusParts) {
        if (!row.allModes && mode == UiMode::Simple) continue;
        std::wstring text;
        // The first window part that returns a non-empty text for this kind wins and the later
        // ones are not asked. If none does, the empty text wipes what was shown before.
        EachPart([&](WindowPart& part) {
            if (text.empty()) text = part.StatusText(row.kind);
        });
        statusBar.SetText(row.kind, text);
    }
    statusBar.SetText(kStatusLanguage, d->language ? d->language->displayName : std::wstring(Tr(L"Normal Text")));
    statusBar.SetText(kStatusEncoding, d->binary ? std::wstring(Tr(L"Binary")) : EncodingShortName(d->encoding));

    std::wstring text, spoken;
    LineEndingTexts(d->eolMode, d->mixedEols, text, spoken);
    statusBar.SetText(kStatusLineEnding, text, spoken);
    if (mode != UiMode::Simple) statusBar.SetText(kStatusOvertype, Tr(v.Call(SCI_GETOVERTYPE) ? L"OVR" : L"INS"));
    statusBar.SetText(kStatusZoom, ZoomText(TheSettings.FontSize, static_cast<int>(v.Call(SCI_GETZOOM))));
    ModeTexts(mode, text, spoken);
    statusBar.SetText(kStatusMode, text, spoken);

    // Zero means that no notice is running out. The comparison is strict, so a notice is still
    // shown at the very tick it expires.
    if (noticeExpiry != 0 && GetTickCount64() > noticeExpiry) {
        noticeExpiry = 0;
        noticeText.clear();
    }
    statusBar.SetText(kStatusMessage, noticeText);
}

void Frame::Notify(const std::wstring& text, int milliseconds) {
    // The text is stored as well as shown, because each UpdateStatus writes noticeText into the
    // message part again.
    noticeText = text;
    noticeExpiry = GetTickCount64() + static_cast<ULONGLONG>(std::max(0, milliseconds));
    statusBar.SetText(kStatusMessage, text, std::wstring());
    // The timer fires 50 ms after the expiry, 5050 for a notice of 5000, so that an UpdateStatus
    // run at that moment finds the time passed despite the coarse tick count. Setting the same
    // timer id again replaces the earlier timer, so a new notice gets its full time.
    if (hwnd) SetTimer(hwnd, kTimerNotice, static_cast<UINT>(std::max(0, milliseconds)) + 50, nullptr);
}

void Frame::UpdateToolBar() {
    EditorView& v = panes[activePane].view;
    Document* d = v.doc;
    // The control is called below only behind this test, which fails when the active pane has no
    // document or no window.
    const bool hasView = d && v.hwnd;
    toolBar.SetEnabled(cmd::EditUndo, hasView && v.Call(SCI_CANUNDO));
    toolBar.SetEnabled(cmd::EditRedo, hasView && v.Call(SCI_CANREDO));
    // A document without a path can be saved even when unmodified, since saving it asks for a
    // name.
    toolBar.SetEnabled(cmd::FileSave, d && (d->modified || d->path.empty()));
    toolBar.SetState(cmd::ViewWordWrap, true, TheSettings.Layouts[mode].WordWrap);
    toolBar.SetState(cmd::ViewSplit, true, split);
    const std::pair<int, PanelKind> panels[] = {{cmd::PanelFileBrowser, kPanelFileBrowser},
                                                {cmd::PanelProject, kPanelProject},
                                                {cmd::PanelFunctionList, kPanelFunctionList},
                                                {cmd::PanelDocumentMap, kPanelDocumentMap}};
    // Before the panel host exists, the panel buttons show as not pressed.
    for (const auto& [id, kind] : panels) toolBar.SetState(id, true, panelHost && panelHost->IsShown(kind));
    toolBar.SetState(cmd::MacroRecord, true, IsChecked(cmd::MacroRecord));
    // Play shows whether there is a macro to play; large-file mode refuses it only when it is clicked.
    toolBar.SetEnabled(cmd::MacroPlay, PartsEnabled(cmd::MacroPlay).value_or(false));
    toolBar.SetState(cmd::ViewHex, true, IsChecked(cmd::ViewHex));
    toolBar.SetState(cmd::ViewMarkdownPreview, IsEnabled(cmd::ViewMarkdownPreview),
                     IsChecked(cmd::ViewMarkdownPreview));
}

void Frame::RebuildMenu() {
    // The old menu is destroyed only after the new one has taken its place, as a window must not
    // be left with a destroyed menu. In full screen the new menu is only kept in the field, and
    // SetFullScreen attaches it on the way out.
    HMENU old = menu;
    menuKinds.clear();
    menu = BuildMenuBar(mode, menuKinds);
    if (!fullScreen && hwnd) SetMenu(hwnd, menu);
    if (old) DestroyMenu(old);
    if (hwnd) DrawMenuBar(hwnd);
}

void Frame::SetFullScreen(bool on) {
    // Entering twice would save the stripped style and the full-screen placement over the normal
    // ones, and leaving could no longer bring the window back.
    if (on == fullScreen) return;
    fullScreen = on;
    if (on) {
        // GetWindowPlacement needs the length set beforehand. Placement and style are both read
        // before anything below changes them.
        normalPlacement.length = sizeof(normalPlacement);
        GetWindowPlacement(hwnd, &normalPlacement);
        savedStyle = GetWindowLongPtrW(hwnd, GWL_STYLE);
        MONITORINFO info{sizeof(info)};
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
        SetMenu(hwnd, nullptr);
        SetWindowLongPtrW(hwnd, GWL_STYLE, savedStyle & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
        // rcMonitor is the whole monitor, taskbar area included, unlike rcWork. SWP_FRAMECHANGED
        // makes Windows apply the style changed just above.
        const RECT& r = info.rcMonitor;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        Notify(Tr(L"Full screen - press F11 to exit."), 5000);
    } else {
        SetWindowLongPtrW(hwnd, GWL_STYLE, savedStyle);
        // This is the current menu, which RebuildMenu may have replaced during full screen.
        SetMenu(hwnd, menu);
        SetWindowPlacement(hwnd, &normalPlacement);
        // Moves and resizes nothing; it only has the frame worked out again for the restored
        // style.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
    Layout();
}

void Frame::SetDistractionFree(bool on) {
    if (on == distractionFree) return;
    distractionFree = on;
    // Has to come before the client area is measured below, so that the margins are worked out for
    // the full-screen width.
    SetFullScreen(on);
    const ModeLayout& layout = TheSettings.Layouts[mode];
    RECT client{};
    GetClientRect(hwnd, &client);
    for (Pane& pane : panes) {
        EditorView& v = pane.view;
        if (!v.hwnd) continue;
        if (on) {
            const int digit = static_cast<int>(v.Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("0")));
            const int margin = CentredTextMargin(client.right, digit);
            v.Call(SCI_SETMARGINLEFT, 0, margin);
            v.Call(SCI_SETMARGINRIGHT, 0, margin);
            // The margins are switched off in a copy, so the settings keep the user's choices and
            // the other branch can apply them again on leaving.
            ModeLayout bare = layout;
            bare.LineNumbers = bare.FoldMargin = bare.BookmarkMargin = bare.ChangeHistory = false;
            v.ApplyMarginSettings(bare);
        } else {
            v.Call(SCI_SETMARGINLEFT, 0, 0);
            v.Call(SCI_SETMARGINRIGHT, 0, 0);
            v.ApplyMarginSettings(layout);
        }
    }
    UpdateTabBars();
    Layout();
    EachPart([](WindowPart& part) { part.ContextChanged(); });
}

void Frame::OnStatusClick(int kind, POINT screen) {
    // Runs a popup above the part and the command chosen in it.
    auto track = [&](HMENU popup, UINT extra) {
        OnInitMenuPopup(popup);
        // TPM_RETURNCMD hands back the chosen id instead of sending a command message, and 0 when
        // the menu is dismissed, so the command is run here. TPM_BOTTOMALIGN puts the menu's lower
        // edge at the given point, so it opens upwards from the status bar.
        const int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_BOTTOMALIGN | extra, screen.x, screen.y, 0, hwnd,
                                          nullptr);
        // The popup belongs to this lambda once passed in: callers create and fill it but don't
        // destroy it. It is gone before the command runs.
        DestroyMenu(popup);
        if (chosen) RunCommand(chosen);
    };
    switch (kind) {
        case kStatusPosition: RunCommand(cmd::SearchGoTo); break;
        case kStatusLanguage: {
            HMENU popup = CreatePopupMenu();
            FillLanguageMenu(popup, mode == UiMode::Simple);
            track(popup, 0);
            break;
        }
        case kStatusEncoding: ShowEncodingMenu(screen); break;
        case kStatusLineEnding: {
            HMENU popup = CreatePopupMenu();
            for (int id : {cmd::EolCrLf, cmd::EolLf, cmd::EolCr}) AppendCommandItem(popup, id, mode, true);
            track(popup, 0);
            break;
        }
        case kStatusZoom: RunCommand(cmd::ViewZoomReset); break;
        case kStatusMode: ShowModeMenu(screen); break;
        default:
            // Kinds not handled above are offered to the window's parts in turn until one returns
            // true; empty slots are skipped.
            for (size_t i = 0; i < parts_.size(); ++i)
                if (parts_[i] && parts_[i]->StatusClicked(kind, screen)) break;
            break;
    }
}
