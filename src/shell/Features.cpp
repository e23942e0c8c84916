/*
 * Keeps the registered features in one list and runs their program-wide calls over it. Add appends
 * a feature and gathers its contributions, Order sets a separate sequence for a hook, and In
 * returns that sequence or else the registration order. The start, loop and shutdown functions
 * walk the registry that Features() returns, each at most once per process.
 */
#include "shell/Features.h"

#include <algorithm>

#include "shell/LeftSaves.h"

namespace {

FeatureRegistry* g_swapped = nullptr;

}  // namespace

FeatureRegistry::FeatureRegistry() = default;
FeatureRegistry::~FeatureRegistry() = default;

FeatureId FeatureRegistry::Add(std::unique_ptr<Feature> feature) {
    if (!feature) return -1;
    // The id is the feature's index in features_, which At relies on; entries are never removed.
    feature->id = static_cast<FeatureId>(features_.size());
    Feature* added = feature.get();
    owned_.push_back(std::move(feature));
    features_.push_back(added);
    added->Contribute(contributions_);
    auto& menus = contributions_.menus;
    // Stable, so equal order numbers stay in registration order: with 10 and 20 present, a new 10
    // lands between them.
    std::stable_sort(menus.begin(), menus.end(), [](const MenuPlace& a, const MenuPlace& b) { return a.order < b.order; });
    auto& parts = contributions_.statusParts;
    std::stable_sort(parts.begin(), parts.end(),
                     [](const StatusPartRow& a, const StatusPartRow& b) { return a.order < b.order; });
    return added->id;
}

// With three features added so far the boundary is 3: ids 0 to 2 come before it, id 3 and later
// after it.
void FeatureRegistry::MacroStepBoundary() { boundary_ = static_cast<FeatureId>(features_.size()); }

bool FeatureRegistry::BelowBoundary(FeatureId feature) const { return boundary_ >= 0 && feature >= boundary_; }

void FeatureRegistry::Order(Hook hook, std::initializer_list<FeatureId> order) {
    const int index = static_cast<int>(hook);
    std::vector<Feature*>& list = orders_[index];
    list.clear();
    // Unknown ids and repeats are dropped, so the features have to be added before this runs.
    for (FeatureId id : order)
        if (Feature* feature = At(id); feature && std::find(list.begin(), list.end(), feature) == list.end())
            list.push_back(feature);
    // Set even for an empty list, so In then returns nothing instead of falling back to every
    // feature.
    ordered_[index] = true;
}

std::span<Feature* const> FeatureRegistry::In(Hook hook) const {
    const int index = static_cast<int>(hook);
    if (index < 0 || index >= static_cast<int>(Hook::kCount) || !ordered_[index]) return features_;
    return orders_[index];
}

Feature* FeatureRegistry::At(FeatureId feature) const {
    return feature >= 0 && feature < static_cast<FeatureId>(features_.size()) ? features_[feature] : nullptr;
}

Feature* FeatureRegistry::Find(std::string_view name) const {
    for (Feature* feature : features_)
        if (name == feature->Name()) return feature;
    return nullptr;
}

void StartFeatures() {
    static bool started = false;
    if (started) return;
    started = true;
    for (Feature* feature : Features().All()) feature->Start();
}

void BeforeMessageLoop() {
    static bool started = false;
    if (started) return;
    started = true;
    for (Feature* feature : Features().All()) feature->LoopStarting();
    // Saves are noted from now on; those an ended run left are offered back in the first window.
    StartSaveJournal();
    if (WindowHost* window = host::Latest()) OfferLeftSaves(*window);
}

void ShutDownFeatures() {
    static bool ended = false;
    if (ended) return;
    ended = true;
    for (Feature* feature : Features().In(Hook::kShutdown)) feature->Shutdown();
}

const PathOpenerRow* PathOpenerFor(const std::wstring& path) {
    for (const PathOpenerRow& opener : Features().Contributed().openers)
        if (opener.takes(path)) return &opener;
    return nullptr;
}

FeatureRegistry& Features() {
    static FeatureRegistry program;
    return g_swapped ? *g_swapped : program;
}

FeatureRegistry* SwapFeaturesForTests(FeatureRegistry* registry) {
    // Never null: with nothing swapped in, Features() gives the program's own registry.
    FeatureRegistry* old = g_swapped ? g_swapped : &Features();
    g_swapped = registry;
    return old;
}
