#include <winsock2.h>

#include "remote/RemoteFeature.h"

#include "remote/Remote.h"
#include "shell/Features.h"

namespace {

class RemoteFeature final : public Feature {
public:
    const char* Name() const override { return "remote"; }

    void Shutdown() override {
        // The connections' workers get a moment to end their sessions with the servers.
        if (remote::StopConnections()) Sleep(200);
    }
};

}  // namespace

std::unique_ptr<Feature> MakeRemoteFeature() { return std::make_unique<RemoteFeature>(); }
