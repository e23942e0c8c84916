#include "lsp/LspFeature.h"

#include "shell/Features.h"

namespace {

class LspFeature final : public Feature {
public:
    const char* Name() const override { return "lsp"; }
};

}  // namespace

std::unique_ptr<Feature> MakeLspFeature() { return std::make_unique<LspFeature>(); }
