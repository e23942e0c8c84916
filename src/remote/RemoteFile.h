// A document's binding to a file on an SFTP server.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/DocumentSource.h"
#include "remote/Sftp.h"

struct RemoteFile : DocumentSource {
    // ---- As the document's source (RemoteSource.cpp) ----
    std::wstring Name() const override { return name; }
    std::wstring FullName() const override { return fullText; }
    void DescribeTab(const Document& doc, std::wstring& text, std::wstring& tooltip) const override;
    bool SavesItself() const override { return true; }
    bool Save(WindowHost& window, Document* doc, bool background) override;
    std::optional<bool> Reload(WindowHost& window, Document* doc, std::optional<Encoding> forced) override;
    void Check(WindowHost& window, Document* doc) override;
    void Released() override;
    std::optional<std::wstring> SessionText(Document* doc) const override;

    std::string user;  // UTF-8, as the connection signs in
    std::string host;  // UTF-8
    int port = 22;
    std::string path;  // on the server, UTF-8, as given
    sftp::Attrs attrs;           // of the file when it was last read or saved
    bool statKnown = false;      // attrs hold the server's values
    bool unverified = false;     // restored without attrs: the first save expects what no file has
    bool connected = false;      // the server's link is connected
    bool changedOnServer = false;  // a save found the file changed by someone else
    // What failed saves of ours may have left on the server, which is no one else's change: the file's
    // attributes after them (besides attrs), that no file may be at the path (moved aside by a save cut
    // off between its renames), that a write in place was cut off where nothing could be read back.
    // Cleared by a successful save and by a reload.
    std::vector<sftp::Attrs> ownAttrs;
    bool ownGone = false;
    bool ownUnknown = false;
    // What the latest write in place of ours that was cut off wrote (not kept in the session): the file
    // is taken for its doing only where its content is what that write may have left.
    std::shared_ptr<const sftp::CutWrite> cutWrite;
    // The temporary files that failed saves of ours left beside the file (full paths on the server),
    // and the one of them that holds the old file moved aside. The next successful save removes them.
    std::vector<std::string> leftovers;
    std::string keptOld;
    bool saveAgain = false;        // a background save was asked for while another one ran
    int savingCount = 0;           // saves of this file still running on the worker
    uint64_t lastCheck = 0;        // GetTickCount64 of the last check against the server
    std::wstring name;      // the file's name on the server, made safe for display
    std::wstring hostText;  // the server's name, made safe for display
    std::wstring fullText;  // "user@host[:port]:" and the path, made safe for display
};

// The traces of failed saves that a binding keeps (RemoteFile::ownAttrs), the latest ones.
constexpr size_t kOwnAttrsKept = 8;
// The temporary files of failed saves that a binding remembers (RemoteFile::leftovers), the latest ones.
constexpr size_t kLeftoversKept = 16;

// Remembers the attributes that a failed save of ours may have left (the latest kOwnAttrsKept).
inline void AddOwnAttrs(RemoteFile& file, const sftp::Attrs& attrs) {
    if (file.ownAttrs.size() >= kOwnAttrsKept) file.ownAttrs.erase(file.ownAttrs.begin());
    file.ownAttrs.push_back(attrs);
}

// Remembers a temporary file that a failed save of ours left beside the file (each one once).
inline void AddLeftover(RemoteFile& file, const std::string& path) {
    for (const std::string& known : file.leftovers)
        if (known == path) return;
    if (file.leftovers.size() >= kLeftoversKept) file.leftovers.erase(file.leftovers.begin());
    file.leftovers.push_back(path);
}

// A successful save or a reload: the server holds what the binding knows again.
inline void ForgetOwnTraces(RemoteFile& file) {
    file.ownAttrs.clear();
    file.ownGone = false;
    file.ownUnknown = false;
    file.cutWrite.reset();
}
