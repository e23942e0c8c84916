#include "scripting/ScriptingFeature.h"

#include "shell/Features.h"

namespace {

class ScriptingFeature final : public Feature {
public:
    const char* Name() const override { return "scripting"; }
};

}  // namespace

std::unique_ptr<Feature> MakeScriptingFeature() { return std::make_unique<ScriptingFeature>(); }
