#include "dialogs/DialogsFeature.h"

#include "shell/Features.h"

namespace {

class DialogsFeature final : public Feature {
public:
    const char* Name() const override { return "dialogs"; }
};

}  // namespace

std::unique_ptr<Feature> MakeDialogsFeature() { return std::make_unique<DialogsFeature>(); }
