#include <winsock2.h>

#include "remote/RemoteFeature.h"

#include "remote/Remote.h"
#include "shell/Features.h"

namespace {

// Remote files in one window: the waits for their saves before a tab or the window closes, and the remote
// commands.
class RemotePart final : public WindowPart {
public:
    explicit RemotePart(WindowHost& window) : window_(window) {}

    // Merging moves the documents into another window, where their saves go on.
    bool MayClose(bool merging) override { return merging || ext::RemoteMayClose(&window_, nullptr); }
    bool MayCloseDocument(Document* doc) override { return ext::RemoteMayClose(&window_, doc); }

    bool Run(int id) override { return ext::RemoteCommand(&window_, id); }
    std::optional<bool> Enabled(int id) override { return ext::RemoteCommandState(&window_, id); }

private:
    WindowHost& window_;
};

class RemoteFeature final : public Feature {
public:
    const char* Name() const override { return "remote"; }

    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<RemotePart>(window); }

    void Shutdown() override {
        // The connections' workers get a moment to end their sessions with the servers.
        if (remote::StopConnections()) Sleep(200);
    }
};

}  // namespace

std::unique_ptr<Feature> MakeRemoteFeature() { return std::make_unique<RemoteFeature>(); }
