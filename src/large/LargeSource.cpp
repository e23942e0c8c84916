// A large file as its document's source: what the window asks of a document shown a stretch at a time.
#include "document/Document.h"
#include "large/LargeFile.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

std::wstring LargeFile::SaveRefused() const { return BlockedText(cmd::FileSave); }

std::optional<bool> LargeFile::Reload(WindowHost& window, Document* doc, std::optional<Encoding> forced) {
    return Reload(&window, doc, forced);
}

bool LargeFile::GoToLine(WindowHost& window, long long line, unsigned long long column) {
    return GoToLine(&window, line, column);
}
