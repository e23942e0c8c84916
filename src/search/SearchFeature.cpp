#include "search/SearchFeature.h"

#include "shell/Features.h"

namespace {

class FilterFeature final : public Feature {
public:
    const char* Name() const override { return "filter"; }
};

class FindFeature final : public Feature {
public:
    const char* Name() const override { return "find"; }
};

}  // namespace

std::unique_ptr<Feature> MakeFilterFeature() { return std::make_unique<FilterFeature>(); }
std::unique_ptr<Feature> MakeFindFeature() { return std::make_unique<FindFeature>(); }
