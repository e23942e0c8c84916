// The custom-drawn status bar of a window: a row of text parts, some clickable, one drawn as a pill.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "shell/BarDrawing.h"

class StatusBar : public BarItems {
public:
    struct Part {
        int kind = 0;  // chosen by the owner; compared by SetText and reported by Clicked
        std::wstring text;
        int minWidth = 0;  // at 96 dpi
        bool clickable = false;
        bool badge = false;  // a pill in the accent colour; reacts to clicks too
        std::wstring tooltip;
        std::wstring spoken;  // the accessible name when not empty
    };

    class Listener {
    public:
        // A part was clicked; the point is its top-left corner in screen coordinates.
        virtual void Clicked(int kind, POINT screen) = 0;

    protected:
        ~Listener() = default;
    };

    StatusBar() = default;
    ~StatusBar() override;
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    // Registers "OrvaneStatusBar" once and creates the bar as a child of the parent with its tooltip.
    bool Create(HWND parent);
    // Height the owner gives the bar: 24 at 96 dpi.
    int Height() const;
    void UpdateDpi();
    void ApplyDpi(int newDpi);
    // Replaces the parts, lays out, repaints and tells screen readers.
    void SetParts(std::vector<Part> newParts);
    void SetText(int kind, const std::wstring& text, const std::wstring& spokenText = {});
    void Layout();
    void ClickPart(int index);
    void Paint(HDC dc, const RECT& client);
    // The index of the part that reacts to clicks under a client point, -1 for none.
    int HitTest(POINT point) const;

    static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    // access::Items
    int Role() override;
    std::wstring Name() override;
    int Count() override;
    void DoDefault(int index) override;

    HWND hwnd = nullptr;
    std::vector<Part> parts;
    std::vector<RECT> partRects;
    Listener* listener = nullptr;
    HFONT font = nullptr;
    HWND tooltip = nullptr;
    int dpi = 96;
    int hot = -1;
    bool tracking = false;
    // The first part's text is wider than its part even with the others given way: it ends in an ellipsis
    // and its tooltip gives it whole.
    bool messageCut = false;

protected:
    access::Item AccessibleItem(int index) override;

private:
    void Repaint();
};
