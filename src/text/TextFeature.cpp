#include "text/TextFeature.h"

#include "shell/Features.h"

namespace {

class TextFeature final : public Feature {
public:
    const char* Name() const override { return "text"; }
};

}  // namespace

std::unique_ptr<Feature> MakeTextFeature() { return std::make_unique<TextFeature>(); }
