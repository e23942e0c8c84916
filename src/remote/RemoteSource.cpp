// A file on a server as its document's source: names, tab, save, reload, checks and the session text.
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "remote/Remote.h"
#include "remote/RemoteFile.h"
#include "shell/Host.h"

// Binds a document to its file on a server: the tab text is built here, while saving, reloading,
// checking and the session text are handed on to functions in ext and remote. The tab shows the
// document's title, or the file's name when the title is empty, with the host text in brackets.
void RemoteFile::DescribeTab(const Document& doc, std::wstring& text, std::wstring& tooltip) const {
    text = Format(L"{0} ({1})", doc.title.empty() ? name : doc.title, hostText);
    tooltip = fullText;
    if (!connected) tooltip += Tr(L"\n(not connected)");
}

bool RemoteFile::Save(WindowHost& window, Document* doc, bool background) {
    return ext::RemoteSave(&window, doc, background);
}

std::optional<bool> RemoteFile::Reload(WindowHost& window, Document* doc, std::optional<Encoding> forced) {
    return ext::RemoteReload(&window, doc, forced);
}

void RemoteFile::Check(WindowHost& window, Document* doc) { remote::CheckDocument(&window, doc); }

void RemoteFile::Released() { remote::UpdateLinkUse(); }

std::optional<std::wstring> RemoteFile::SessionText(Document* doc) const { return ext::RemoteSessionText(doc); }
