#include "remote/RemoteFeature.h"

#include "document/DocumentSource.h"
#include "remote/Remote.h"
#include "shell/Features.h"

namespace {

class RemoteFeature final : public Feature {
public:
    const char* Name() const override { return "remote"; }
    // A restored tab of a server file binds to it again.
    void Start() override { docsource::SetSessionRestorer(&ext::RemoteSessionRestore); }
};

}  // namespace

std::unique_ptr<Feature> MakeRemoteFeature() { return std::make_unique<RemoteFeature>(); }
