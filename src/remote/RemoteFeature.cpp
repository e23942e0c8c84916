#include <winsock2.h>

#include "remote/RemoteFeature.h"

#include "document/DocumentSource.h"
#include "remote/Remote.h"
#include "remote/RemotePanel.h"
#include "shell/Features.h"

namespace {

// The status bar's part that names the active document's server.
constexpr int kServerStatusPart = 12;

// Remote files in one window: the waits for their saves before a tab or the window closes, the remote
// commands, and the server's part of the status bar.
class RemotePart final : public WindowPart {
public:
    explicit RemotePart(WindowHost& window) : window_(window) {}

    // Merging moves the documents into another window, where their saves go on.
    bool MayClose(bool merging) override { return merging || ext::RemoteMayClose(&window_, nullptr); }
    bool MayCloseDocument(Document* doc) override { return ext::RemoteMayClose(&window_, doc); }

    bool Run(int id) override { return ext::RemoteCommand(&window_, id); }
    std::optional<bool> Enabled(int id) override { return ext::RemoteCommandState(&window_, id); }

    std::wstring StatusText(int kind) override {
        return kind == kServerStatusPart ? ext::RemoteStatus(&window_) : std::wstring();
    }
    bool StatusClicked(int kind, POINT screen) override {
        if (kind != kServerStatusPart) return false;
        ext::RemoteStatusMenu(&window_, screen);
        return true;
    }

private:
    WindowHost& window_;
};

class RemoteFeature final : public Feature {
public:
    const char* Name() const override { return "remote"; }

    void Contribute(Contributions& contributions) override {
        // Between the language server's part and the language.
        contributions.statusParts.push_back({kServerStatusPart, 60, 0, false, true, L"Server"});
    }

    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<RemotePart>(window); }

    void Shutdown() override {
        // The connections' workers get a moment to end their sessions with the servers.
        if (remote::StopConnections()) Sleep(200);
    }
    // A restored tab of a server file binds to it again.
    void Start() override {
        docsource::SetSessionRestorer(&ext::RemoteSessionRestore);
        SetPanelMaker(kPanelServerFiles, &NewPanel<RemotePanel>);
    }
};

}  // namespace

std::unique_ptr<Feature> MakeRemoteFeature() { return std::make_unique<RemoteFeature>(); }
