// What every language-server feature does around a request: converting between editor positions and
// the server's line and character, picking the document's server (or saying why there is none),
// checking that an answer still belongs to the window and text it was asked for, and shaping the
// texts servers send for showing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "lsp/Positions.h"
#include "lsp/ServerCaps.h"

class Document;
class EditorView;
class WindowHost;

namespace lsp {

class Server;

// The server's place of an editor position of the document the view shows.
Position ToPosition(const EditorView& view, int64_t pos, Units units);
// The editor position of a server's place, always inside the document: a line past the end gives the
// document's end, a character past the line's text gives the end of that text.
int64_t ToOffset(const EditorView& view, const Position& position, Units units);

// A server's message made fit for showing: each line made safe and cut at 160 characters, and at most
// 30 lines, then "...".
std::wstring MessageText(std::string_view utf8);
// The text up to its first line feed.
std::wstring FirstLine(const std::wstring& text);

// Where a request was made from; an answer counts only while the origin still holds.
struct Origin {
    WindowHost* frame = nullptr;
    int docId = 0;
    int64_t changeCount = 0;

    static Origin Of(WindowHost* frame, const Document* doc);
    // True when the window still exists, the document is still open, unedited, and the window's
    // active document; gives both.
    bool Current(WindowHost*& frame, Document*& doc) const;
};

// The document's server when it can answer a request of the capability now (the document's
// unsent text goes first); otherwise the reason is shown in the window for 15 s and the result is null.
Server* ServerFor(WindowHost* frame, Document* doc, bool ServerCaps::*capability);
// Why the document's features can't use a server, as one sentence.
std::wstring WhyUnavailable(WindowHost* frame, Document* doc);

}  // namespace lsp
