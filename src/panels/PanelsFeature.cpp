#include "panels/PanelsFeature.h"

#include "shell/Features.h"

namespace {

class ClipsFeature final : public Feature {
public:
    const char* Name() const override { return "clips"; }
};

class ClipboardHistoryFeature final : public Feature {
public:
    const char* Name() const override { return "clipboard"; }
};

class ProjectsFeature final : public Feature {
public:
    const char* Name() const override { return "projects"; }
};

}  // namespace

std::unique_ptr<Feature> MakeClipsFeature() { return std::make_unique<ClipsFeature>(); }
std::unique_ptr<Feature> MakeClipboardHistoryFeature() { return std::make_unique<ClipboardHistoryFeature>(); }
std::unique_ptr<Feature> MakeProjectsFeature() { return std::make_unique<ProjectsFeature>(); }
