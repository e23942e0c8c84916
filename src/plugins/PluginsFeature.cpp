/*
 * Connects updates and plug-ins to the shell as two features, each with its own window part and
 * its own worker to stop at shutdown. Commands that plug-ins register come in through a
 * contributed range of ids, while PluginsPart handles the one fixed command that opens the dialog.
 * Theme folders are handed over as a function, so they are worked out when the theme list asks for
 * them.
 */
#include "plugins/PluginsFeature.h"

#include <windows.h>

#include "base/Process.h"
#include "base/Theme.h"
#include "plugins/Plugins.h"
#include "plugins/UpdateBar.h"
#include "plugins/Workers.h"
#include "scripting/Scripting.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"

namespace {

// The ids of the plug-ins' own commands, as Tools > Plugins lists them.
using idrange::kPluginFirst, idrange::kPluginLast;

std::vector<std::wstring> PluginThemeFolders() { return plugins::PluginFolders(L"themes"); }

void RunCommandAt(WindowHost& window, int index) { RunPluginCommand(&window, index); }

void FillCommands(WindowHost& window, HMENU menu) {
    // The text for an empty list tells a start with -noplugins from having no commands. The manage
    // command is added in both cases, so the dialog can still be reached when plug-ins are off.
    AppendMenuList(menu, RegisteredScriptCommands(), kPluginFirst, kPluginLast, true,
                   plugins::PluginsDisabled ? L"(plugins are off: Orvane was started with -noplugins)"
                                            : L"(no plugin commands)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendCommandItem(menu, cmd::PluginsManage, window.Mode(), false);
}

class UpdatesFeature final : public Feature {
public:
    const char* Name() const override { return "updates"; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return update::MakeUpdatesPart(window); }
    bool PreTranslate(MSG& message) override { return update::UpdateBarKeys(message); }
    // The schedule starts with the editor's message loop, never in a program that only tests windows.
    void LoopStarting() override { CreateUpdateWorkerWindow(); }
    void Shutdown() override { ext::StopUpdateWorker(UpdateWorkerWindow); }
};

// Holds only a reference, so the window must outlive its part.
class PluginsPart final : public WindowPart {
public:
    explicit PluginsPart(WindowHost& window) : window_(window) {}
    bool Run(int id) override {
        // False tells the caller that the id belongs to something else. For its own id, Run
        // returns only after the dialog is closed.
        if (id != cmd::PluginsManage) return false;
        ext::ManagePlugins(&window_);
        return true;
    }

private:
    WindowHost& window_;
};

class PluginsFeature final : public Feature {
public:
    const char* Name() const override { return "plugins"; }
    void Contribute(Contributions& contributions) override {
        contributions.ranges.push_back(
            {kPluginFirst, kPluginLast, UiMode::Expert, RunCommandAt, FillCommands});
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<PluginsPart>(window); }
    // The program's "-noplugins" is read first; then the themes of the plug-ins join the theme list (none
    // with it).
    void Start() override {
        // This must come before the theme folders are handed over, since PluginFolders reads the
        // flag when it is called.
        if (plugins::NoPluginsSwitch(proc::ProgramArguments())) plugins::PluginsDisabled = true;
        SetPluginThemeFolders(PluginThemeFolders);
    }
    void Shutdown() override { ext::StopPluginsWorker(); }
};

}  // namespace

std::unique_ptr<Feature> MakeUpdatesFeature() { return std::make_unique<UpdatesFeature>(); }
std::unique_ptr<Feature> MakePluginsFeature() { return std::make_unique<PluginsFeature>(); }
