#include "remote/RemoteFeature.h"

#include "shell/Features.h"

namespace {

class RemoteFeature final : public Feature {
public:
    const char* Name() const override { return "remote"; }
};

}  // namespace

std::unique_ptr<Feature> MakeRemoteFeature() { return std::make_unique<RemoteFeature>(); }
