// The preview's browser engines as the pane sees them, the pane as the engines see it, and the JSON
// messages that the WebView2 engine exchanges with its page script.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace preview {

// The page's style sheet and the colour painted behind the page.
struct Style {
    std::string css;
    COLORREF background = 0;
};

// One rendered document for the page.
struct Content {
    std::string html;     // the rendered body, block elements carrying "data-l" source lines
    std::string title;
    bool newDoc = false;  // another document than at the previous SetContent
    bool follow = false;  // scroll to `line` as soon as the content shows
    double line = 0;      // the editor's first visible line, in "data-l" numbering
    double end = 0;       // the document's line count, in the same numbering
};

class Browser;

// Turns a local file's path into the address by which an engine's page loads it ("" when it can't).
// It holds nothing of the engine, so a render on another thread may use it while the engine goes.
using FileAddress = std::function<std::string(const std::wstring& path)>;

// What an engine reports to the pane. Called on the user-interface thread from inside the engine's own
// event handlers: an implementation must not destroy the engine before it returns.
class Events {
public:
    virtual void BrowserReady(Browser& browser, bool contentShown) = 0;
    virtual void BrowserRendered(Browser& browser) = 0;
    virtual void BrowserScrolled(Browser& browser, double line) = 0;
    virtual void BrowserLink(const std::wstring& address) = 0;
    virtual void BrowserContextMenu(POINT screen) = 0;
    virtual void BrowserActivate() = 0;
    virtual bool BrowserFocusOut(bool backward) = 0;
    virtual bool BrowserKey(unsigned virtualKey, int64_t lParam, bool systemKey) = 0;
    virtual void BrowserFailed(Browser& browser, bool browserGone) = 0;
    virtual bool BrowserRecentInput() = 0;
    virtual bool BrowserIsShownPath(const std::wstring& path) = 0;

protected:
    ~Events() = default;
};

// One browser engine behind the preview pane.
class Browser {
public:
    virtual ~Browser() = default;
    virtual bool Start(const Style& style, const std::wstring& folder) = 0;
    virtual bool Modern() = 0;
    virtual bool Ready() = 0;
    virtual void SetBounds(const RECT& bounds) = 0;
    virtual void Show(bool visible) = 0;
    virtual void Focus() = 0;
    virtual bool Focused() = 0;
    virtual void SetStyle(const Style& style) = 0;
    virtual void SetBase(const std::wstring& folder) = 0;
    virtual void SetContent(const Content& content) = 0;
    virtual std::string FileUrl(const std::wstring& path) = 0;
    // FileUrl as a function of its own.
    virtual FileAddress FileAddresses() = 0;
    virtual void SetZoom(int percent) = 0;
    virtual void ScrollTo(double line, double end) = 0;
    virtual void GoToAnchor(const std::wstring& id) = 0;
    virtual void Poll(double end) = 0;
    virtual void ParentMoved() = 0;
    virtual bool Restart() = 0;
    virtual bool CanCopy() = 0;
    virtual void Copy() = 0;
    virtual void SelectAll() = 0;
    virtual void Print() = 0;
    virtual bool Find() = 0;
    virtual void StopFind() = 0;
    virtual int TranslateKey(const MSG& msg) = 0;
    virtual bool Export(const std::string& html, std::function<void(std::string)> done) = 0;
};

// ---- The page protocol ----
// Appends a JSON string: TAB, LF, CR, '"' and '\' as two-character escapes, other bytes below 0x20 as
// \u00xx, every other byte (UTF-8 included) as it is.
void AppendJsonString(std::string& out, std::string_view text);

// The messages to the page, as UTF-8 JSON text with no white space.
std::string CssMessage(std::string_view css);
std::string ContentMessage(uint64_t seq, const Content& content, std::string_view base);
std::string ScrollMessage(double line, double end);
std::string AnchorMessage(std::string_view id);
std::string CopyMessage();
std::string SelectAllMessage();
std::string ExportMessage(int32_t id, std::string_view html);

// One member of a flat JSON object (no nested objects or arrays): a string value unescaped, any other
// value as its raw text; empty when the member is missing or the text can't be read.
std::wstring JsonField(std::wstring_view json, std::wstring_view key);

// The numbers of a message member: 0 for a missing or unreadable member.
uint64_t JsonUnsigned(std::wstring_view value);
int32_t JsonInt(std::wstring_view value);
double JsonNumber(std::wstring_view value);

// The numbering of "content" messages and of exports: each engine object counts from 0 and raises the
// count before each use, so its first number is 1.
struct Sequence {
    uint64_t last = 0;
    uint64_t Next() { return ++last; }
    bool IsNewest(uint64_t echoed) const { return last != 0 && echoed == last; }
};

}  // namespace preview
