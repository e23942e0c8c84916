#include "search/SearchFeature.h"

#include "search/Filter.h"
#include "shell/Features.h"

namespace {

class FilterFeature final : public Feature {
public:
    const char* Name() const override { return filter::kFeatureName; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return filter::MakeWindowPart(window); }
};

class FindFeature final : public Feature {
public:
    const char* Name() const override { return "find"; }
};

}  // namespace

std::unique_ptr<Feature> MakeFilterFeature() { return std::make_unique<FilterFeature>(); }
std::unique_ptr<Feature> MakeFindFeature() { return std::make_unique<FindFeature>(); }
