#include "terminal/TerminalFeature.h"

#include "shell/Features.h"

namespace {

class TerminalFeature final : public Feature {
public:
    const char* Name() const override { return "terminal"; }
};

}  // namespace

std::unique_ptr<Feature> MakeTerminalFeature() { return std::make_unique<TerminalFeature>(); }
