#include "ai/AiFeature.h"

#include "shell/Features.h"

namespace {

class AiFeature final : public Feature {
public:
    const char* Name() const override { return "ai"; }
};

}  // namespace

std::unique_ptr<Feature> MakeAiFeature() { return std::make_unique<AiFeature>(); }
