// Go to Definition and Find References: a single definition opens at once; several, and every list
// of references, fill the Find Results panel, with the lines of files that are not open read on a
// background thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lsp/Positions.h"
#include "lsp/ServerCaps.h"

class Document;
class WindowHost;

namespace lsp {

// One hit line: the line (from 0), the part of its text that the Find Results panel shows for the hit
// (the whole line when it is short) and where that part starts, the line's length without its line
// end, and the hit's byte columns in the line.
struct Hit {
    int64_t line = 0;
    std::string text;
    int64_t textStart = 0;
    int64_t lineLength = 0;
    int64_t start = 0;
    int64_t end = 0;
};

// The locations of one file in a list.
struct FileHits {
    std::wstring path;
    int docId = 0;                             // the open document of that path, else 0
    std::shared_ptr<const std::string> text;  // the open document's text, null when not open
    std::vector<Range> ranges;                 // in document order
    std::vector<Hit> hits;

    // Turns the ranges into hits, reading the file when no text was taken (at most kMaxReadBytes), and
    // lets the text go. Runs on a background thread.
    void Read(Units units);
};

// Files bigger than this give no hits.
constexpr uint64_t kMaxReadBytes = 0x10000000;

// Opens the location's document in the window (only as a file) with the caret at the range's start.
// The server's workspace folder says which share, if any, its files may lie on; a location that names
// no plain file (lsp::ServerFilePath) opens nothing and says so.
void OpenLocation(WindowHost* frame, const Location& location, Units units, const std::wstring& workspaceFolder);
// Fills the window's Find Results panel with the locations, grouped by file; locations that name no
// plain file are left out.
void ListLocations(WindowHost* frame, const std::wstring& title, const std::vector<Location>& locations, Units units,
                   const std::wstring& workspaceFolder);
// The step on the user-interface thread that fills the panel.
void ShowHits(WindowHost* frame, const std::wstring& title, const std::vector<FileHits>& files);

// The summary of a block and the notice for that many hits in that many files.
std::wstring HitSummary(int hits, int files);
std::wstring HitNotice(int hits, int files);

}  // namespace lsp
