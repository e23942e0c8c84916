/*
 * Runs the modal plug-in dialog: one list of installed and catalogue plug-ins, a text about the
 * selected one and the buttons that act on it. ManagePlugins holds the state on its stack and
 * PluginsDialogProc routes the messages to it. Refresh brings the disk and the catalogue to the
 * screen: it scans, merges both into rows, fills the list and ends in UpdateButtons. The catalogue
 * is fetched on a worker thread, which stores its result in the state and posts a message; the
 * window thread joins the worker before it reads the result. The row, text and layout decisions
 * touch no window.
 */
#include "plugins/ManagePlugins.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <ctime>

#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "panels/Access.h"
#include "plugins/Catalogue.h"
#include "plugins/Plugins.h"
#include "plugins/Signed.h"
#include "shell/Host.h"

namespace plugins {

namespace {

// The untranslated text; ButtonsFor passes it through Tr when the list is empty.
const wchar_t kNoPlugins[] =
    L"No plugins are installed. Those in Orvane's catalogue appear here once it has been fetched.";

void SystemWinEvent(DWORD event, HWND window, LONG object, LONG child) {
    NotifyWinEvent(event, window, object, child);
}
// Null means that SetStatus raises the real event through SystemWinEvent.
WinEventSink g_winEvent = nullptr;
bool g_failWorkerStarts = false;

// Null until WM_INITDIALOG stores the pointer. A dialog gets messages before that one, WM_SETFONT
// for example, hence the null checks in PluginsDialogProc.
PluginsDialog* StateOf(HWND dialog) { return reinterpret_cast<PluginsDialog*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// For the list's texts, where an & is an ordinary character with a width of its own.
int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// DrawTextW reads an & as the mark of the underlined letter and gives it no width, as a button
// does: &Install measures like Install. DT_CALCRECT measures without drawing.
int ButtonTextWidth(HDC dc, const std::wstring& text) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
}

std::wstring WindowText(HWND window) {
    // The extra character is room for the null that GetWindowTextW writes. The resize cuts the
    // text to the count returned, which leaves the null out and can be below the length asked for.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void PlaceRect(HWND window, const RECT& r) {
    // The z-order stays as it is because it gives the dialog its tab order, which follows the
    // order of creation in Build.
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void SetWinEventSinkForTests(WinEventSink sink) { g_winEvent = sink; }
void FailWorkerStartsForTests(bool fail) { g_failWorkerStarts = fail; }

// Turns the exception of a thread that can't be started into false, with worker left as it was. On
// entry worker must not be joinable, because assigning to a joinable std::thread ends the program.
bool StartPluginsWorker(std::thread& worker, std::function<void()> work) {
    if (g_failWorkerStarts) return false;
    try {
        worker = std::thread(std::move(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// ---- Decisions ----

std::vector<PluginsDialog::Row> PluginsDialog::MakeRows(const std::vector<Installed>& installed,
                                                        const std::optional<std::vector<Entry>>& catalogue) {
    // Installed plug-ins come first, then the catalogue entries whose id has no row yet. With a
    // and b installed from the catalogue and b and c listed in it, the rows are a with index 0, b
    // with index 1 and its entry, and c with -1 and its entry. The index points into the vector
    // given here, so rows and vector must be replaced together, as Refresh does.
    std::vector<Row> rows;
    for (size_t i = 0; i < installed.size(); ++i) {
        const Installed& plugin = installed[i];
        Row row;
        row.id = plugin.manifest.id;
        // With an error the manifest's name is just the folder name, so the row shows the id
        // instead.
        row.name = plugin.error.empty() ? plugin.manifest.name : Utf8ToWide(plugin.manifest.id);
        row.installed = static_cast<int>(i);
        // A plug-in installed from a folder never takes the catalogue's entry, even for the same id.
        if (catalogue && FromCatalogue(row.id))
            if (const Entry* entry = FindEntry(*catalogue, row.id)) row.entry = *entry;
        rows.push_back(std::move(row));
    }
    if (catalogue) {
        for (const Entry& entry : *catalogue) {
            // The search covers the rows added in this loop too. An id installed from a folder
            // gets no second row for the catalogue's entry, and neither does an id that the
            // catalogue repeats.
            const bool listed =
                std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return row.id == entry.manifest.id; });
            if (listed) continue;
            rows.push_back(Row{entry.manifest.id, entry.manifest.name, -1, entry});
        }
    }
    // StrCmpLogicalW compares digits as numbers, so Tool 2 comes before Tool 10. Rows with equal
    // names keep the order in which they were added, installed ones first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return StrCmpLogicalW(a.name.c_str(), b.name.c_str()) < 0; });
    return rows;
}

// An installed plug-in shows its own version even when a newer one is on offer. One with an error
// has no version from its manifest, so the entry's is shown, or nothing without an entry.
std::wstring PluginsDialog::VersionText(const Row& row, const std::vector<Installed>& installed) {
    const Installed* plugin = row.installed >= 0 ? &installed[static_cast<size_t>(row.installed)] : nullptr;
    if (!plugin || !plugin->error.empty()) return row.entry ? row.entry->manifest.versionText : std::wstring();
    return plugin->manifest.versionText;
}

// The first thing that keeps a plug-in from running decides: an unusable folder, the wrong program
// version, the user's switch, then plug-ins disabled for this run. An update appears here only for
// a plug-in that passes them all; AboutText asks UpdateFor without these conditions.
std::wstring PluginsDialog::StatusText(const Row& row, const std::vector<Installed>& installed) {
    const VersionNumbers program = ProgramVersion();
    if (row.installed < 0) {
        if (row.entry && !Incompatibility(row.entry->manifest, program).empty()) return Tr(L"Not for this Orvane");
        return Tr(L"Not installed");
    }
    const Installed& plugin = installed[static_cast<size_t>(row.installed)];
    if (!plugin.error.empty()) return Tr(L"Can't be used");
    if (!Incompatibility(plugin.manifest, program).empty()) return Tr(L"Not for this Orvane");
    if (!IsOn(row.id)) return Tr(L"Off");
    if (PluginsDisabled) return Tr(L"Off until Orvane restarts");
    if (const std::optional<Entry> update = UpdateFor(plugin))
        return Format(L"On, update to {0}", update->manifest.versionText);
    return Tr(L"On");
}

// A row that isn't installed was made from a catalogue entry, so FromCatalogue is asked just about
// installed ones.
std::wstring PluginsDialog::FromText(const Row& row) {
    return row.installed < 0 || FromCatalogue(row.id) ? Tr(L"Catalogue") : Tr(L"Folder, not reviewed");
}

std::wstring PluginsDialog::AboutText(const Row& row, const std::vector<Installed>& installed) {
    const Installed* plugin = row.installed >= 0 ? &installed[static_cast<size_t>(row.installed)] : nullptr;
    // A folder with an error knows little more than its name, so the entry describes it when there
    // is one. A row without an installed plug-in must have an entry, as MakeRows ensures;
    // otherwise the next line would follow a null pointer.
    const bool fromEntry = (!plugin || !plugin->error.empty()) && row.entry;
    const Manifest& described = fromEntry ? row.entry->manifest : plugin->manifest;
    std::vector<std::wstring> lines;
    std::wstring first = DisplayName(described);
    if (!described.author.empty()) first += L"  \u2014  " + Format(L"by {0}", described.author);
    lines.push_back(first);
    if (!described.description.empty()) lines.push_back(described.description);
    Contents contents;
    // The contents are those found on disk whenever a folder exists, even if the name and
    // description above came from the entry.
    if (plugin)
        contents = Contents{plugin->code, plugin->themes, plugin->clips, plugin->templates};
    else
        contents = Contents{row.entry->code, row.entry->themes, row.entry->clips, row.entry->templates};
    lines.push_back(DescribeContents(contents));
    if (plugin && !plugin->error.empty()) {
        lines.push_back(plugin->error);
    } else {
        // Compatibility is judged on the manifest being described, and left out after an error,
        // which is the nearer reason.
        std::wstring reason = Incompatibility(described, ProgramVersion());
        if (!reason.empty()) lines.push_back(reason);
    }
    if (plugin) {
        if (const std::optional<Entry> update = UpdateFor(*plugin))
            lines.push_back(Format(L"Version {0} is in Orvane's catalogue.", update->manifest.versionText));
        // A row also lacks an entry before a catalogue has been fetched, so LastCatalogue must
        // hold one before its absence means anything.
        if (FromCatalogue(row.id) && LastCatalogue() && !row.entry)
            lines.push_back(Tr(L"It isn't in Orvane's catalogue any more."));
        lines.push_back(Format(L"Folder: {0}", plugin->folder));
    }
    std::wstring text;
    for (const std::wstring& line : lines) {
        // A multiline edit control breaks lines at a carriage return and line feed, not at a line
        // feed alone.
        if (!text.empty()) text += L"\r\n";
        text += line;
    }
    return text;
}

// An installed folder rules this out even when it has an error; ButtonsFor handles updates
// separately.
bool PluginsDialog::CanInstall(const Row& row) {
    return row.installed < 0 && row.entry && Incompatibility(row.entry->manifest, ProgramVersion()).empty();
}

PluginsDialog::Buttons PluginsDialog::ButtonsFor(const Row* selected, bool listEmpty,
                                                 const std::vector<Installed>& installed, bool downloading) {
    // Works from its arguments and the plug-in settings, so UpdateButtons just copies the answer
    // to the controls. Without a selection the text is empty, unless the list is empty too. During
    // a download every action button is disabled.
    Buttons b;
    const Installed* plugin =
        selected && selected->installed >= 0 ? &installed[static_cast<size_t>(selected->installed)] : nullptr;
    if (selected)
        b.about = AboutText(*selected, installed);
    else if (listEmpty)
        b.about = Tr(kNoPlugins);
    const bool update = plugin && UpdateFor(*plugin).has_value();
    b.installText = Tr(update ? L"&Update" : L"&Install");
    // One button serves both cases: a first installation from the entry, or an update of the copy
    // that is there.
    b.installEnabled = !downloading && selected && (update || CanInstall(*selected));
    // Without an installed plug-in the button reads Turn Off, and the next line disables it.
    b.toggleText = Tr(!plugin || IsOn(plugin->manifest.id) ? L"Turn O&ff" : L"Turn O&n");
    // A plug-in with an error can't be switched, but it can still be removed.
    b.toggleEnabled = !downloading && plugin && plugin->error.empty();
    b.removeEnabled = !downloading && plugin;
    b.folderEnabled = !downloading;
    return b;
}

std::wstring PluginsDialog::ColumnTitle(int column) {
    static const wchar_t* const titles[4] = {L"Plugin", L"Version", L"Status", L"From"};
    return column >= 0 && column < 4 ? Tr(titles[column]) : std::wstring();
}

// ---- Layout ----

PluginsLayout PluginsDialogLayout(UINT dpi, const PluginsLayoutTexts& t) {
    // Lengths are written for 96 dpi and scaled: 220 becomes 330 at 144 dpi. The text widths
    // passed in are already in real pixels and must not be scaled again.
    const auto px = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    const auto rect = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    PluginsLayout l;
    const int m = px(12), h = px(28), g = px(6);
    // A column takes its design width or what its title needs, whichever is larger. The last two
    // also make room for the cell texts that Layout measured.
    l.columns[0] = std::max(px(220), t.titles[0] + px(16));
    l.columns[1] = std::max(px(80), t.titles[1] + px(16));
    l.columns[2] = std::max({px(190), t.titles[2] + px(16), t.statusTexts + px(20)});
    l.columns[3] = std::max({px(170), t.titles[3] + px(16), t.fromTexts + px(20)});
    const int installW = std::max(px(90), t.install + px(16));
    const int toggleW = std::max(px(90), t.toggle + px(16));
    const int removeW = std::max(px(90), t.remove + px(16));
    const int folderW = std::max(px(150), t.fromFolder + px(16));
    const int closeW = std::max(px(90), t.close + px(16));
    // The width fits the columns plus a vertical scroll bar, or the button row if that is wider.
    // With the smallest columns and a 17 pixel scroll bar at 96 dpi that is 4 + 17 + 660 = 681,
    // against 462 for the smallest buttons.
    const int w = std::max(px(4) + t.scrollBar + l.columns[0] + l.columns[1] + l.columns[2] + l.columns[3],
                           installW + toggleW + removeW + folderW + 3 * g + px(24));
    l.list = rect(m, m, w, px(220));
    l.about = rect(m, m + px(220) + px(8), w, px(104));
    // At 96 dpi the button row starts at 12 + 220 + 8 + 104 + 10 = 354.
    const int by = m + px(220) + px(8) + px(104) + px(10);
    l.install = rect(m, by, installW, h);
    l.toggle = rect(l.install.right + g, by, toggleW, h);
    l.remove = rect(l.toggle.right + g, by, removeW, h);
    // Aligned to the right edge, apart from the other three. The 24 added to the minimum width
    // leaves at least 30 pixels before it at 96 dpi.
    l.fromFolder = rect(m + w - folderW, by, folderW, h);
    // Room for two lines of status text. With lines of 15 pixels at 96 dpi this is 32, and the 28
    // pixel Close button is centred on it, 2 pixels lower.
    const int statusH = std::max(h, px(2) + 2 * t.lineHeight);
    l.status = rect(m, by + h + px(12), w - closeW - px(12), statusH);
    l.close = rect(m + w - closeW, l.status.top + (statusH - h) / 2, closeW, h);
    l.client = SIZE{w + 2 * m, l.status.bottom + m};
    return l;
}

SIZE PluginsDialog::Layout() {
    // Measures the translated texts in the dialog's font, places the controls and returns the
    // client size they need. The controls, the columns and the font must exist, so Build calls
    // this after creating them. It doesn't resize the dialog itself; the callers do that with the
    // result.
    HDC dc = GetDC(dialog);
    // A fresh device context has the system font, which would give wrong widths. The old font is
    // selected again before the release.
    HGDIOBJ old = SelectObject(dc, font);
    PluginsLayoutTexts t;
    for (int i = 0; i < 4; ++i) t.titles[i] = TextWidth(dc, ColumnTitle(i));
    for (const wchar_t* text : {L"Off until Orvane restarts", L"Not for this Orvane", L"Not installed"})
        t.statusTexts = std::max(t.statusTexts, TextWidth(dc, Tr(text)));
    for (const wchar_t* text : {L"Folder, not reviewed", L"Catalogue"})
        t.fromTexts = std::max(t.fromTexts, TextWidth(dc, Tr(text)));
    const auto button = [&](int id) { return ButtonTextWidth(dc, WindowText(GetDlgItem(dialog, id))); };
    // Both captions are measured along with the present one, so the button needn't move when
    // UpdateButtons changes its text.
    t.install = std::max({button(kPluginsInstall), ButtonTextWidth(dc, Tr(L"&Update")),
                          ButtonTextWidth(dc, Tr(L"&Install"))});
    t.toggle = std::max({button(kPluginsToggle), ButtonTextWidth(dc, Tr(L"Turn O&n")),
                         ButtonTextWidth(dc, Tr(L"Turn O&ff"))});
    t.remove = button(kPluginsRemove);
    t.fromFolder = button(kPluginsFromFolder);
    t.close = button(IDCANCEL);
    t.scrollBar = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi);
    // DT_CALCRECT sets the bottom of the rectangle to the height of the one line; the width just
    // has to hold the X.
    RECT line{0, 0, MulDiv(100, static_cast<int>(dpi), 96), 0};
    DrawTextW(dc, L"X", 1, &line, DT_CALCRECT | DT_WORDBREAK);
    t.lineHeight = line.bottom - line.top;
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    const PluginsLayout l = PluginsDialogLayout(dpi, t);
    PlaceRect(list, l.list);
    PlaceRect(aboutBox, l.about);
    PlaceRect(GetDlgItem(dialog, kPluginsInstall), l.install);
    PlaceRect(GetDlgItem(dialog, kPluginsToggle), l.toggle);
    PlaceRect(GetDlgItem(dialog, kPluginsRemove), l.remove);
    PlaceRect(GetDlgItem(dialog, kPluginsFromFolder), l.fromFolder);
    PlaceRect(statusLine, l.status);
    PlaceRect(GetDlgItem(dialog, IDCANCEL), l.close);
    for (int i = 0; i < 4; ++i) SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), l.columns[i]);
    return l.client;
}

// ---- The window ----

void PluginsDialog::Build() {
    // The order matters: the font is made before the controls that use it, the columns before
    // Layout sets their widths, and the list is filled from disk before the fetch starts, so
    // installed plug-ins show without waiting for the network.
    SetWindowTextW(dialog, Tr(L"Plugins"));
    // Switches off the dialog manager's own scaling, so that WM_DPICHANGED alone fits the font and
    // the controls.
    dialogs::SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    dpi = GetDpiForWindow(dialog);
    // A dpi of 0 would make every scaled length 0, hence the two fallbacks.
    if (!dpi) dpi = GetDpiForSystem();
    if (!dpi) dpi = 96;
    font = CreateUiFont(dpi, 0, false);

    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    list = CreateControl(dialog, WC_LISTVIEWW, L"",
                         WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, kPluginsList, font);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    aboutBox = CreateControl(dialog, L"Edit", L"", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                             kPluginsAbout, font, WS_EX_CLIENTEDGE);
    CreateControl(dialog, L"Button", Tr(L"&Install"), WS_TABSTOP, kPluginsInstall, font);
    CreateControl(dialog, L"Button", Tr(L"Turn O&ff"), WS_TABSTOP, kPluginsToggle, font);
    CreateControl(dialog, L"Button", Tr(L"&Remove"), WS_TABSTOP, kPluginsRemove, font);
    CreateControl(dialog, L"Button", Tr(L"Install from &Folder..."), WS_TABSTOP, kPluginsFromFolder, font);
    statusLine = CreateControl(dialog, L"Static", L"", SS_NOPREFIX, kPluginsStatus, font);
    CreateControl(dialog, L"Button", Tr(L"Close"), WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, font);
    access::SetAccessibleName(list, Tr(L"Plugins"));
    access::SetAccessibleName(aboutBox, Tr(L"About the plugin"));
    for (int i = 0; i < 4; ++i) {
        const std::wstring title = ColumnTitle(i);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_SUBITEM;
        // The list view copies the text, so the title may go out of scope; the cast is needed
        // because the field isn't const.
        column.pszText = const_cast<wchar_t*>(title.c_str());
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    const SIZE client = Layout();
    // Sized for the layout, centred across the owner a third down, in the theme's look.
    PlaceDialog(dialog, owner ? owner->Window() : nullptr, client.cx, client.cy, dpi);
    Refresh({});
    SetFocus(list);
    StartFetch();
}

// The item number is used as an index into rows, which holds because Refresh inserts in that
// order. The pointer is good until the next Refresh replaces the rows. Null when the list doesn't
// exist yet, nothing is selected or the number is past the end.
const PluginsDialog::Row* PluginsDialog::Selected() const {
    if (!list) return nullptr;
    const int item = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return item >= 0 && item < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(item)] : nullptr;
}

// Null for a catalogue row, whose index is -1, and for an index outside the last scan.
const Installed* PluginsDialog::InstalledOf(const Row& row) const {
    return row.installed >= 0 && row.installed < static_cast<int>(installed.size())
               ? &installed[static_cast<size_t>(row.installed)]
               : nullptr;
}

// Scan puts folder names in lower case, so an id can occur twice where the file system tells case
// apart; the later record in scan order is then returned.
const Installed* PluginsDialog::LastInstalledWithId(const std::string& id) const {
    const Installed* found = nullptr;
    for (const Installed& plugin : installed)
        if (plugin.manifest.id == id) found = &plugin;
    return found;
}

// An empty selectId keeps the present selection, which is found again by id because its position
// may change.
void PluginsDialog::Refresh(const std::string& selectId) {
    if (selectId.empty())
        if (const Row* row = Selected()) {
            // A copy is needed: the inner call replaces rows, and a reference to row->id would
            // then dangle.
            const std::string id = row->id;
            Refresh(id);
            return;
        }
    installed = Scan(PluginsFolder());
    // The rows hold indexes into the scan just made, so this must follow it directly.
    rows = MakeRows(installed, LastCatalogue());
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    // The list has no sort style and the items go in one after another, so item i shows rows[i];
    // Selected depends on that.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const std::wstring cells[4] = {row.name, VersionText(row, installed), StatusText(row, installed),
                                       FromText(row)};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(cells[0].c_str());
        const int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        for (int column = 1; column < 4; ++column) {
            LVITEMW sub{};
            sub.iSubItem = column;
            sub.pszText = const_cast<wchar_t*>(cells[column].c_str());
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    if (!rows.empty()) {
        // The first row is chosen when the id has gone, for example after the removal of a plug-in
        // that the catalogue doesn't list.
        int chosen = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == selectId) chosen = static_cast<int>(i);
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(&state));
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(chosen), FALSE);
    }
    // Selecting a row already leads here through LVN_ITEMCHANGED, but an empty list sends no such
    // message and still needs its text and disabled buttons.
    UpdateButtons();
}

// Call this after a change to the selection, the rows or the downloading flag, as the buttons
// don't follow by themselves.
void PluginsDialog::UpdateButtons() {
    const Buttons b = ButtonsFor(Selected(), rows.empty(), installed, downloading);
    SetWindowTextW(aboutBox, b.about.c_str());
    SetDlgItemTextW(dialog, kPluginsInstall, b.installText.c_str());
    EnableWindow(GetDlgItem(dialog, kPluginsInstall), b.installEnabled);
    SetDlgItemTextW(dialog, kPluginsToggle, b.toggleText.c_str());
    EnableWindow(GetDlgItem(dialog, kPluginsToggle), b.toggleEnabled);
    EnableWindow(GetDlgItem(dialog, kPluginsRemove), b.removeEnabled);
    EnableWindow(GetDlgItem(dialog, kPluginsFromFolder), b.folderEnabled);
    // A button that was pressed and is now disabled would leave the keyboard nowhere.
    HWND focus = GetFocus();
    if (focus && GetParent(focus) == dialog && !IsWindowEnabled(focus)) SetFocus(list);
}

// The alert event lets a screen reader announce the line, which doesn't take the focus. Clearing
// the text raises no event.
void PluginsDialog::SetStatus(const std::wstring& text) {
    SetWindowTextW(statusLine, text.c_str());
    if (text.empty()) return;
    (g_winEvent ? g_winEvent : SystemWinEvent)(EVENT_SYSTEM_ALERT, statusLine, OBJID_CLIENT, CHILDID_SELF);
}

void PluginsDialog::StartFetch() {
    // A worker that hasn't been joined is left alone, since a second start would assign over it.
    if (worker.joinable()) return;
    SetStatus(Tr(L"Getting Orvane's plugin catalogue..."));
    const std::wstring address = CatalogueUrl();
    update::KeyList keys = update::TrustedKeys(address);
    // The address, the keys and the window handle go into the thread as its own copies, so of the
    // dialog it touches just cancel and fetched.
    const HWND target = dialog;
    const bool started = StartPluginsWorker(worker, [this, address, keys = std::move(keys), target] {
        Check result = Fetch(address, keys, &cancel);
        // Stored before the post and read in OnFetched after the join, so no lock is needed.
        fetched = std::move(result);
        // If the dialog has been destroyed in the meantime the post fails, and ManagePlugins still
        // joins the thread.
        PostMessageW(target, kFetchEnded, 0, 0);
    });
    // Without the thread the list keeps what is known; every button stays usable.
    if (!started)
        SetStatus(Format(L"Orvane's plugin catalogue couldn't be fetched: {0}",
                         Tr(L"Windows couldn't start a new thread for it.")));
}

void PluginsDialog::OnFetched() {
    // The thread may still be returning from its post. Joining makes its result readable here and
    // frees worker for the next task.
    if (worker.joinable()) worker.join();
    // A cancelled fetch leaves the status, the stored catalogue and the list as they are.
    if (fetched.cancelled) return;
    if (fetched.ok) {
        // Must come before Refresh, which makes its rows from LastCatalogue.
        KeepCatalogue(std::move(fetched.entries));
        // The time in seconds since 1970. A failed fetch doesn't reach this line, so the time of
        // the last good one stays.
        SettingsFile.SetString(L"Plugins", L"LastCheck", std::to_wstring(static_cast<long long>(std::time(nullptr))));
        SetStatus(PluginsDisabled ? Tr(L"Orvane was started with -noplugins, so no plugin runs until it starts again.")
                                  : std::wstring());
    } else {
        SetStatus(Format(L"Orvane's plugin catalogue couldn't be fetched: {0}", fetched.error));
    }
    Refresh({});
}

// A fetch doesn't hold the dialog open: WM_DESTROY cancels it. A download does, so the first call
// just asks it to stop.
void PluginsDialog::Close() {
    if (downloading) {
        // The dialog ends when the download has reported.
        closing = true;
        cancel.Abort();
        return;
    }
    EndDialog(dialog, IDCANCEL);
}

INT_PTR CALLBACK PluginsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The colour messages expect a brush as the direct return value, so they are answered before
    // the switch.
    if (INT_PTR result = 0; DialogCtlColor(message, wParam, &result)) return result;
    PluginsDialog* s = StateOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        s = reinterpret_cast<PluginsDialog*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
        s->dialog = dialog;
        s->Build();
        // FALSE keeps the focus that Build gave the list; TRUE would let the dialog manager move
        // it.
        return FALSE;
    case WM_COMMAND:
        // A question or the folder picker is open over the dialog.
        if (!s || !IsWindowEnabled(dialog)) return TRUE;
        switch (LOWORD(wParam)) {
        // Enter arrives as IDOK when the dialog has no default button; Esc and the title bar's
        // close button arrive as IDCANCEL.
        case IDOK:
        case IDCANCEL: s->Close(); break;
        case kPluginsInstall: s->StartDownload(); break;
        case kPluginsToggle: s->ToggleOn(); break;
        case kPluginsRemove: s->RemoveSelected(); break;
        case kPluginsFromFolder: s->InstallFromFolder(); break;
        default: break;
        }
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (s && header->idFrom == kPluginsList && header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED)) s->UpdateButtons();
        }
        return FALSE;
    }
    case WM_DPICHANGED:
        if (!s) return FALSE;
        // The new dpi and font must be in place before Layout measures with them, and the client
        // size it returns is needed for the resize.
        s->dpi = HIWORD(wParam);
        dialogs::RefreshFont(dialog, s->font, s->dpi);
        return dialogs::ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), s->Layout());
    case kFetchEnded:
        if (s) s->OnFetched();
        return TRUE;
    case kDownloadEnded:
        if (s) s->OnDownloaded();
        return TRUE;
    case WM_DESTROY:
        if (s) {
            // Stops a fetch still running, so that the join in ManagePlugins doesn't have to wait
            // for the whole reply.
            s->cancel.Abort();
            if (s->font) DeleteObject(s->font);
            s->font = nullptr;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace plugins

namespace ext {

// The dialog is modal, so its state can live on this stack: DialogBoxIndirectParamW returns after
// the window has gone.
void ManagePlugins(WindowHost* window) {
    plugins::PluginsDialog state;
    state.owner = window;
    const std::vector<WORD> dialogTemplate =
        dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                            window ? window->Window() : nullptr, plugins::PluginsDialogProc,
                            reinterpret_cast<LPARAM>(&state));
    // Writes out what changed while the dialog was open, such as the LastCheck time.
    SaveSettings();
    state.cancel.Abort();
    // The worker holds a pointer to state, and destroying a joinable std::thread ends the program,
    // so this join has to come before the return. The Abort before it keeps the wait short.
    if (state.worker.joinable()) state.worker.join();
}

}  // namespace ext
