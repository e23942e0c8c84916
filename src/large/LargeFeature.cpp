#include "large/LargeFeature.h"

#include "document/DocumentSource.h"
#include "large/LargeFile.h"
#include "shell/Features.h"

namespace {

class HexFeature final : public Feature {
public:
    const char* Name() const override { return "hex"; }
};

class LargeFeature final : public Feature {
public:
    const char* Name() const override { return "large"; }
    // Files over "LargeModeMB" open in large-file mode.
    void Start() override { docsource::SetPagedOpener(&LargeFile::Open); }
};

}  // namespace

std::unique_ptr<Feature> MakeHexFeature() { return std::make_unique<HexFeature>(); }
std::unique_ptr<Feature> MakeLargeFeature() { return std::make_unique<LargeFeature>(); }
