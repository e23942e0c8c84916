#include "plugins/PluginsFeature.h"

#include "shell/Features.h"

namespace {

class UpdatesFeature final : public Feature {
public:
    const char* Name() const override { return "updates"; }
};

class PluginsFeature final : public Feature {
public:
    const char* Name() const override { return "plugins"; }
};

}  // namespace

std::unique_ptr<Feature> MakeUpdatesFeature() { return std::make_unique<UpdatesFeature>(); }
std::unique_ptr<Feature> MakePluginsFeature() { return std::make_unique<PluginsFeature>(); }
