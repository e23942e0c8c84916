// The Style Configurator: a modal dialog that edits the colours and font attributes of the current
// colour theme (its 53 style slots and 23 of its editor colours) in place, so every window shows an
// edit at once; it also switches the theme, sets the editor font, and saves the edited theme as a
// theme file. Tools > Style Configurator runs it through ShowStyleConfigurator.
#pragma once
#include <windows.h>

#include <string>

#include "base/Theme.h"

class WindowHost;

// Runs the dialog modally over the window (centred on the work area without one).
void ShowStyleConfigurator(WindowHost* frame);

namespace styles {

// Control ids of the dialog (2 is Close).
constexpr int kThemeCombo = 4200, kStyleList = 4201, kTextColour = 4202, kTextDefault = 4203, kBackColour = 4204,
              kBackDefault = 4205, kBold = 4206, kItalic = 4207, kUnderline = 4208, kPreview = 4209, kFont = 4210,
              kSaveAs = 4211, kHint = 4212;

// The list's entries: the style roles 0 to 52, then the editor colours 53 to 75.
constexpr int kStyleEntries = kStyleRoleCount;
constexpr int kEntryCount = 76;

// The text of an entry in the list: the translated role name, or "Editor · " and the colour's label.
std::wstring EntryText(int entry);
// The editor colour an entry edits; null for a style entry or a number out of range.
COLORREF Theme::*EntryColour(int entry);
// "  #RRGGBB": what a colour button shows after its caption.
std::wstring SwatchText(COLORREF colour);
// The name Save as Theme suggests: the theme's own name when it holds edits and is not built in, else
// the translated name followed by " (custom)".
std::wstring SuggestedThemeName(const std::wstring& themeName, bool unsaved);
// A font size in tenths of a point, clamped to 6..72 points.
int ClampFontSize(int tenths);

// Replaces the system colour dialog, for tests: true with the colour chosen; null restores it.
void SetColourChooserForTests(bool (*choose)(HWND owner, COLORREF& colour));

}  // namespace styles

// The dialog's state, owned by ShowStyleConfigurator for the life of the dialog and reached from the
// dialog procedure through the dialog's user data.
struct StyleConfigurator {
    WindowHost* owner = nullptr;
    HFONT font = nullptr;  // of the dialog's controls, owned
    HWND styleList = nullptr;
    HWND themeCombo = nullptr;
    HWND themeLabel = nullptr;
    HWND hint = nullptr;
    int dpi = 96;
    bool unsaved = false;  // the current theme holds edits not yet saved

    // Shows the selected entry's settings.
    void Refresh(HWND dialog);
    // Marks the theme as edited and pushes it to every window.
    void ApplyTheme(HWND dialog);
    // Fills the theme list and selects the current theme's entry.
    void FillThemes(HWND dialog);
    // The selected list entry, or -1.
    int Selected() const;
    // Asks about unsaved edits before closing or switching themes; true when the caller may go on.
    bool MayProceed(HWND dialog, bool closing);
    // Asks for a name and writes the current theme under it; true when it was saved.
    bool SaveAsTheme(HWND dialog);
    // Places the controls for `dpi` and returns the client size.
    SIZE Layout(HWND dialog);

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Create(HWND dialog);
    void Command(HWND dialog, int id, int code);
    void ChooseColour(HWND dialog, bool text);
    void ChooseEditorFont(HWND dialog);
    void DrawColourButton(const DRAWITEMSTRUCT& item);
    void DrawPreview(const DRAWITEMSTRUCT& item);
};
