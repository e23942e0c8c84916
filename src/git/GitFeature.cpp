#include "git/GitFeature.h"

#include "shell/Features.h"

namespace {

class GitFeature final : public Feature {
public:
    const char* Name() const override { return "git"; }
};

}  // namespace

std::unique_ptr<Feature> MakeGitFeature() { return std::make_unique<GitFeature>(); }
