/*
 * Pins the order in which features are offered commands and hooks, first in the registry the
 * editor runs with and then in a small one built by hand. Both tests reduce features to their
 * names and compare whole lists, so a missing or extra feature fails just as a swapped pair does.
 * In the hand-built registry the order of calls matters: a feature's side of the boundary depends
 * on whether it is added before or after the boundary call, and ordering a hook needs the ids that
 * adding returned. The second test ends with the hot hooks that a window part counts as taking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/Features.h"

namespace {

std::vector<std::string> Names(std::span<Feature* const> features) {
    std::vector<std::string> names;
    for (const Feature* feature : features) names.emplace_back(feature->Name());
    return names;
}

// The editor's registration: the order commands are offered in, the macro-step boundary, and the
// orders of the hooks whose order is not the registration order.
TEST(FeatureOrder, EveryOrderedHookRunsInItsWrittenOrder) {
    const FeatureRegistry& registry = Features();
    const std::vector<std::string> all = {"terminal", "remote",    "hex",      "preview", "large",     "filter",
                                          "logs",     "csv",       "markdown", "ai",      "git",       "lsp",
                                          "scripting", "text",     "find",     "clips",   "clipboard", "projects",
                                          "updates",  "plugins",   "dialogs",  "spelling"};
    EXPECT_EQ(Names(registry.All()), all);

    std::vector<std::string> below;
    for (const Feature* feature : registry.All())
        if (registry.BelowBoundary(feature->id)) below.emplace_back(feature->Name());
    // Index 12 is "scripting", the first name after "lsp", so the ten features from there to
    // "spelling" lie below the boundary. A feature registered above the boundary shifts this 12 as
    // well as the list.
    EXPECT_EQ(below, std::vector<std::string>(all.begin() + 12, all.end())) << "the macro-step boundary after lsp";

    struct Case {
        const char* name;
        Hook hook;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"keys",
         Hook::kKeys,
         {"terminal", "preview", "filter", "large", "ai", "updates", "markdown", "lsp", "clips", "find"}},
        {"focus", Hook::kFocus, {"terminal", "filter", "ai", "hex", "preview"}},
        {"above the panes", Hook::kAbovePanes, {"ai", "preview"}},
        {"editor menu", Hook::kEditorMenu, {"spelling", "lsp", "ai"}},
        {"closing", Hook::kClosing, {"dialogs", "preview", "large", "filter", "ai", "updates", "git", "lsp", "find"}},
        {"shutdown", Hook::kShutdown, {"updates", "plugins", "scripting", "remote"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(registry.In(c.hook)), c.order) << c.name;
}

class RecordingFeature final : public Feature {
public:
    explicit RecordingFeature(const char* name) : name_(name) {}
    const char* Name() const override { return name_; }

private:
    const char* name_;
};

class QuietPart final : public WindowPart {};
// Both overrides do nothing and Message even returns false, yet Takes must report both hooks: what
// counts is that a method is overridden, not what it does.
class LoudPart final : public WindowPart {
public:
    void ViewUpdated(int, int) override {}
    bool Message(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};

TEST(FeatureRegistryTest, OrdersBoundaryAndTheHotHooksAPartTakes) {
    FeatureRegistry registry;
    const FeatureId a = registry.Add(std::make_unique<RecordingFeature>("a"));
    const FeatureId b = registry.Add(std::make_unique<RecordingFeature>("b"));
    registry.MacroStepBoundary();
    const FeatureId c = registry.Add(std::make_unique<RecordingFeature>("c"));
    EXPECT_EQ(Names(registry.All()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(registry.BelowBoundary(a));
    EXPECT_FALSE(registry.BelowBoundary(b));
    EXPECT_TRUE(registry.BelowBoundary(c));
    // An unordered hook runs in registration order; an ordered one in its order, leaving out who is not
    // named, each feature once.
    EXPECT_EQ(Names(registry.In(Hook::kFocus)), (std::vector<std::string>{"a", "b", "c"}));
    // The second c is dropped because c already has its place, and b is left out, which gives "c",
    // "a".
    registry.Order(Hook::kFocus, {c, a, c});
    EXPECT_EQ(Names(registry.In(Hook::kFocus)), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(registry.Find("b"), registry.At(b));
    EXPECT_EQ(registry.Find("z"), nullptr);

    const auto quiet = MakePart<QuietPart>();
    const auto loud = MakePart<LoudPart>();
    // Running up to kCount brings a newly added hot hook into the check, where both parts are
    // expected not to take it.
    for (int hook = 0; hook < static_cast<int>(HotHook::kCount); ++hook) {
        const auto h = static_cast<HotHook>(hook);
        EXPECT_FALSE(quiet->Takes(h)) << hook;
        EXPECT_EQ(loud->Takes(h), h == HotHook::kViewUpdated || h == HotHook::kMessage) << hook;
    }
}

}  // namespace
