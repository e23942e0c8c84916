#include "markdown/MarkdownFeature.h"

#include "shell/Features.h"

namespace {

class PreviewFeature final : public Feature {
public:
    const char* Name() const override { return "preview"; }
};

class MarkdownFeature final : public Feature {
public:
    const char* Name() const override { return "markdown"; }
};

}  // namespace

std::unique_ptr<Feature> MakePreviewFeature() { return std::make_unique<PreviewFeature>(); }
std::unique_ptr<Feature> MakeMarkdownFeature() { return std::make_unique<MarkdownFeature>(); }
