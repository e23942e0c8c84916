// Lua scripts, macros and external tools as the registry knows them.
#include "scripting/ScriptingFeature.h"

#include <scintilla/Scintilla.h>

#include "base/Translate.h"
#include "panels/Output.h"
#include "scripting/LuaConsole.h"
#include "scripting/Scripting.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Features.h"

namespace {

// The generated ids of the Tools > External Tools, Macro > Saved Macros and Tools > Scripts lists.
using idrange::kMacroFirst, idrange::kMacroLast, idrange::kScriptFirst, idrange::kScriptLast, idrange::kToolFirst,
    idrange::kToolLast;

class ScriptingPart final : public WindowPart {
public:
    explicit ScriptingPart(WindowHost& window) : window_(window) {}

    bool Run(int id) override {
        WindowHost* w = &window_;
        switch (id) {
            case cmd::ToolsRun: RunCommandDialog(w); return true;
            case cmd::ToolsConfigure: ExternalToolsDialog(w); return true;
            case cmd::ToolsStop: StopTool(); return true;
            case cmd::MacroSave: SaveMacroDialog(w); return true;
            case cmd::MacroRunMultiple: RunMacroMultipleDialog(w); return true;
            case cmd::MacroManage: DeleteMacroDialog(w); return true;
            case cmd::ScriptRunCurrent: RunCurrentScript(w); return true;
            case cmd::ScriptOpenFolder: OpenScriptsFolder(); return true;
            case cmd::ScriptReload: ReloadScripts(); return true;
            case cmd::ScriptNew: NewScript(w); return true;
            case cmd::MacroRecord: ToggleMacroRecording(w); return true;
            case cmd::MacroPlay:
                if (!MacroRecording) PlayMacro(w, RecordedMacro, 1, false);
                return true;
            default: return false;
        }
    }
    std::optional<bool> Enabled(int id) override {
        switch (id) {
            case cmd::MacroPlay:
            case cmd::MacroSave:
            case cmd::MacroRunMultiple: return !RecordedMacro.empty() && !MacroRecording;
            case cmd::ToolsStop: return CurrentToolRun != nullptr;
            default: return std::nullopt;
        }
    }
    std::optional<bool> Checked(int id) override {
        if (id == cmd::MacroRecord) return MacroRecording;
        return std::nullopt;
    }

    // Scripts hear of a document opened or saved in the window, and of the window's switch to another.
    void DocumentEvent(DocEvent event, Document* doc) override {
        if (event == DocEvent::kOpened) LuaFire("open", doc);
        if (event == DocEvent::kSaved) LuaFire("save", doc);
    }
    void ActiveDocumentChanged(Document* doc) override { LuaFire("switch", doc); }

    // The editing control's steps while a macro records.
    bool EditorNotified(int pane, const SCNotification& n) override {
        if (n.nmhdr.code == SCN_MACRORECORD) RecordMacroMessage(n.message, n.wParam, n.lParam);
        return false;
    }

private:
    WindowHost& window_;
};

void FillTools(WindowHost& window, HMENU menu) {
    AppendMenuList(menu, ToolMenuItems(window.ActiveDoc()), kToolFirst, kToolLast, false, L"(no tools configured)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendCommandItem(menu, cmd::ToolsConfigure, window.Mode(), false);
    AppendCommandItem(menu, cmd::ToolsStop, window.Mode(), false);
}

void FillMacros(WindowHost&, HMENU menu) {
    AppendMenuList(menu, MacroNames(), kMacroFirst, kMacroLast, true, L"(no saved macros)");
}

void FillScripts(WindowHost& window, HMENU menu) {
    AppendMenuList(menu, ScriptMenuItems(), kScriptFirst, kScriptLast, true, L"(no scripts yet)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (int id : {cmd::ScriptRunCurrent, cmd::ScriptNew, cmd::ScriptOpenFolder, cmd::ScriptReload, cmd::PanelLuaConsole})
        AppendCommandItem(menu, id, window.Mode(), false);
}

class ScriptingFeature final : public Feature {
public:
    const char* Name() const override { return "scripting"; }
    // The Lua console, and the output panel that tools and scripts write to; the saved macros are read
    // on a worker thread from start-up on, before the first window.
    void Start() override {
        SetPanelMaker(kPanelOutput, &NewPanel<OutputPanel>);
        SetPanelMaker(kPanelLuaConsole, &NewPanel<LuaConsolePanel>);
        StartLoadingMacros();
    }

    void Contribute(Contributions& contributions) override {
        contributions.ranges.push_back({kToolFirst, kToolLast, UiMode::Expert,
                                        [](WindowHost& window, int index) { RunTool(&window, index); }, FillTools});
        contributions.ranges.push_back({kMacroFirst, kMacroLast, UiMode::Advanced,
                                        [](WindowHost& window, int index) {
                                            PlaySavedMacro(&window, static_cast<size_t>(index));
                                        },
                                        FillMacros});
        contributions.ranges.push_back({kScriptFirst, kScriptLast, UiMode::Expert,
                                        [](WindowHost& window, int index) { RunScript(&window, index); }, FillScripts});
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<ScriptingPart>(window); }

    // The first Expert window starts scripting: the scripts folder, the plug-ins and "startup.lua".
    void ExpertStarted() override {
        if (ScriptsStarted) return;
        ScriptsStarted = true;
        ScriptsFolder();
        LuaStartup();
    }
    // A tool still running when the program ends goes with it.
    void Shutdown() override { EndToolRun(); }

    // While a macro records, a command of a recorded row is one step: the control's own recording of what
    // the command does pauses until it has run.
    bool CommandStep(WindowHost& window, int id, EditorView& view) override {
        if (!MacroRecording) return false;
        const Command* row = FindCommand(id);
        if (!row || !(row->flags & kCommandRecorded)) return false;
        view.Call(SCI_STOPRECORD);
        paused_.push_back({&window, &view});
        RecordMacroCommand(id);
        return true;
    }
    void CommandStepEnded() override {
        if (paused_.empty()) return;
        const PausedView paused = paused_.back();
        paused_.pop_back();
        // The command may have closed the window.
        if (host::Alive(paused.window) && paused.view->hwnd) paused.view->Call(SCI_STARTRECORD);
    }
    std::wstring TitleSuffix() override { return MacroRecording ? Tr(L" [Recording]") : L""; }
    // What the editing help adds to a typed character is no step: the character played sets it off again.
    void TypingHelp(bool starts) override { PauseMacroRecording(starts); }

private:
    struct PausedView {
        WindowHost* window;
        EditorView* view;
    };
    std::vector<PausedView> paused_;
};

}  // namespace

std::unique_ptr<Feature> MakeScriptingFeature() { return std::make_unique<ScriptingFeature>(); }
