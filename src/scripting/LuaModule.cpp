// The functions of the orvane module. Lua raises its errors with a long jump: every argument is checked,
// and every error raised, while no object with a destructor lives in the function; the work that needs
// such objects happens in between, in a scope of its own.
#include "scripting/LuaModule.h"

#include <windows.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/Product.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "scripting/LuaConsole.h"
#include "shell/App.h"
#include "shell/Commands.h"
#include "shell/Host.h"

// The numbers mean something only in the registry of the state that made them: kept past its
// close, they would name nothing, or some other value, in the next state.
std::map<std::string, std::vector<int>> EventHandlers;
std::vector<ScriptCommand> ScriptCommands;

std::string ScriptVersionText() { return ToUtf8(product::VersionText()); }

namespace {

// Null when there is no window. The functions ask again on each call and keep no pointer from one
// call to the next, since a window may close in between.
WindowHost* Window() { return host::Latest(); }

Document* ActiveDocument() {
    WindowHost* frame = Window();
    return frame ? frame->ActiveDoc() : nullptr;
}

// The length is passed along, so a NUL inside the text does not cut it. Lua copies the bytes, so
// the local string may go once the push is done.
void PushText(lua_State* L, const std::wstring& text) {
    const std::string utf8 = ToUtf8(text);
    lua_pushlstring(L, utf8.data(), utf8.size());
}

// A text argument: a string or a number, up to its first NUL byte; anything else raises Lua's error.
const char* TextArg(lua_State* L, int index) { return luaL_checkstring(L, index); }

int Message(lua_State* L) {
    // Without a window the call ends before its arguments are checked, so even a wrong argument
    // raises nothing then; Alert, which can do without a window, checks first.
    if (!Window()) return 0;
    const char* text = TextArg(L, 1);
    const lua_Integer milliseconds = luaL_optinteger(L, 2, 5000);
    Window()->Notify(ToWide(text), static_cast<int>(milliseconds));
    return 0;
}

int Alert(lua_State* L) {
    const char* text = TextArg(L, 1);
    const char* detail = luaL_optstring(L, 2, "");
    {
        WindowHost* frame = Window();
        dialogs::ShowInfo(frame ? frame->Window() : nullptr, ToWide(text), ToWide(detail));
    }
    return 0;
}

// Gives the entered text, or no value at all when the box is cancelled. A script thus sees nil for
// a cancel and an empty string for an empty entry that was confirmed.
int Prompt(lua_State* L) {
    const char* text = lua_isnoneornil(L, 1) ? nullptr : TextArg(L, 1);
    const char* initial = luaL_optstring(L, 2, "");
    // Declared outside the scope so that the count of results can be returned after the wide
    // strings are gone.
    bool entered = false;
    {
        WindowHost* frame = Window();
        const std::wstring line = text ? ToWide(text) : std::wstring(Tr(L"Input"));
        std::wstring value = ToWide(initial);
        entered = dialogs::Prompt(frame ? frame->Window() : nullptr, line, line, value);
        if (entered) PushText(L, value);
    }
    return entered ? 1 : 0;
}

// Returns true when nothing failed and false otherwise; without a window it returns no value,
// which a script reads as nil.
int Open(lua_State* L) {
    if (!Window()) return 0;
    const char* path = TextArg(L, 1);
    bool opened = false;
    {
        WindowHost* frame = Window();
        const std::wstring full = FullPath(ToWide(path));
        // Filled by OpenPaths, one entry for each path that failed. Each box shown for them may
        // outlast the window, so the window is checked again before it serves as the owner.
        std::vector<OpenFailure> failures;
        frame->OpenPaths({full}, true, &failures);
        // The error box stays; the script learns of the failure too.
        for (const OpenFailure& failure : failures)
            dialogs::ShowError(host::Alive(frame) ? frame->Window() : nullptr,
                               Format(L"Could not open {0}", FileName(failure.path)), failure.reason);
        opened = failures.empty();
    }
    lua_pushboolean(L, opened);
    return 1;
}

// A string or number becomes the first text of the document; a missing argument or one of another
// type gives an empty document and raises no error.
int New(lua_State* L) {
    WindowHost* frame = Window();
    if (!frame) return 0;
    const int type = lua_type(L, 1);
    size_t length = 0;
    // Read with its length, so NUL bytes stay in the text, unlike with TextArg.
    const char* bytes = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tolstring(L, 1, &length) : nullptr;
    {
        Document* doc = TheApp.NewUntitled();
        if (bytes && length > 0) {
            doc->SetTextNoUndo(std::string_view(bytes, length));
            TheApp.NoteEdit(doc);
        }
        frame->ShowDoc(doc, true, frame->ActivePane(), true);
    }
    return 0;
}

// False covers three cases alike: no window, no active document, and a save that did not succeed.
int Save(lua_State* L) {
    bool saved = false;
    if (WindowHost* frame = Window())
        if (Document* doc = frame->ActiveDoc()) saved = frame->SaveDoc(doc);
    lua_pushboolean(L, saved);
    return 1;
}

int CommandCall(lua_State* L) {
    if (!Window()) return 0;
    int id = 0;
    // True only for a number of integer type: 3 is taken as an id, while 3.0 and "3" go on to the
    // search by name.
    if (lua_isinteger(L, 1)) {
        // Keeps the low 32 bits, so that an id with the top bit set may be given signed or
        // unsigned: 4294967295 and -1 both become -1.
        id = static_cast<int>(static_cast<uint32_t>(lua_tointeger(L, 1)));
    } else {
        const char* name = TextArg(L, 1);
        if (const Command* command = FindCommandByName(name)) id = command->id;
    }
    // Zero stands for no command: a name that was not found leaves it, and the integer 0 given by
    // a script ends here as well.
    if (id == 0)
        return luaL_error(L, "unknown command '%s' (use names like \"File.Save\" or \"Line.SortAsc\")",
                          luaL_tolstring(L, 1, nullptr));
    Window()->RunCommand(id);
    return 0;
}

int Mode(lua_State* L) {
    static const char* const kNames[] = {"simple", "advanced", "expert"};
    WindowHost* frame = Window();
    const int mode = frame ? static_cast<int>(frame->Mode()) : 0;
    // Without a window the answer is "simple", from mode 0; a value outside 0 to 2 reads as
    // "expert", so the index never leaves the array.
    lua_pushstring(L, kNames[mode >= 0 && mode < 3 ? mode : 2]);
    return 1;
}

int SetMode(lua_State* L) {
    const char* name = TextArg(L, 1);
    {
        // An unknown name gives no mode and changes nothing, without an error to the script.
        const std::optional<UiMode> mode = ParseMode(ToWide(name));
        if (WindowHost* frame = Window(); frame && mode) frame->SetMode(*mode);
    }
    return 0;
}

int ActiveFilePath(lua_State* L) {
    Document* doc = ActiveDocument();
    PushText(L, doc ? doc->path : std::wstring());
    return 1;
}

int ActiveFileName(lua_State* L) {
    Document* doc = ActiveDocument();
    PushText(L, doc ? doc->DisplayName() : std::wstring());
    return 1;
}

int CurrentLanguage(lua_State* L) {
    Document* doc = ActiveDocument();
    // "text" also answers for no document and for a document without a language, so a script
    // always gets a string.
    lua_pushstring(L, doc && doc->language ? doc->language->id.c_str() : "text");
    return 1;
}

int SetLanguage(lua_State* L) {
    const char* id = TextArg(L, 1);
    {
        const Language* language = Languages::Find(id);
        if (WindowHost* frame = Window(); frame && language) frame->SetLanguage(frame->ActiveDoc(), language);
    }
    return 0;
}

int EncodingOf(lua_State* L) {
    Document* doc = ActiveDocument();
    if (doc) PushText(L, EncodingId(doc->encoding));
    else lua_pushstring(L, "utf-8");
    return 1;
}

int Clipboard(lua_State* L) {
    PushText(L, GetClipboardText(nullptr));
    return 1;
}

int SetClipboard(lua_State* L) {
    const char* text = TextArg(L, 1);
    SetClipboardText(nullptr, ToWide(text));
    return 0;
}

int Documents(lua_State* L) {
    const auto& docs = OpenDocuments();
    lua_createtable(L, static_cast<int>(docs.size()), 0);
    lua_Integer index = 1;
    for (const auto& doc : docs) {
        // Each lua_setfield below pops the value just pushed, so -2 is this inner table every
        // time.
        lua_createtable(L, 0, 3);
        PushText(L, doc->path);
        lua_setfield(L, -2, "path");
        PushText(L, doc->DisplayName());
        lua_setfield(L, -2, "title");
        lua_pushboolean(L, doc->modified);
        lua_setfield(L, -2, "modified");
        // Pops the inner table into the outer one and leaves the outer on top for the next round.
        // Indexes start at 1, as Lua arrays do.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// The arguments (text, function) of on and register: the text, and the function kept in the registry.
const char* TakeFunction(lua_State* L, int* ref) {
    const char* text = TextArg(L, 1);
    // Checked before the reference is taken, so a wrong argument leaves nothing behind in the
    // registry.
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // luaL_ref pops what it stores, so it gets a copy and the arguments stay in place. The text
    // returned points into the string at index 1 and holds while that stays on the stack.
    lua_pushvalue(L, 2);
    *ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return text;
}

int On(lua_State* L) {
    int ref = LUA_NOREF;
    const char* name = TakeFunction(L, &ref);
    // Duplicates are kept: the same function given twice for one event makes two entries with two
    // references.
    EventHandlers[name].push_back(ref);
    return 0;
}

int Register(lua_State* L) {
    int ref = LUA_NOREF;
    const char* label = TakeFunction(L, &ref);
    {
        const std::wstring wide = ToWide(label);
        for (ScriptCommand& command : ScriptCommands) {
            if (command.label != wide) continue;
            // Releases the function replaced, which the registry would otherwise keep alive until
            // the state closes. The command keeps its place in the list.
            if (command.ref >= 0) luaL_unref(L, LUA_REGISTRYINDEX, command.ref);
            command.ref = ref;
            return 0;
        }
        ScriptCommands.push_back(ScriptCommand{wide, ref});
    }
    return 0;
}

int DataDir(lua_State* L) {
    PushText(L, DataFolder());
    return 1;
}

// The null pair at the end is where luaL_setfuncs stops, so new entries go above it.
constexpr luaL_Reg kFunctions[] = {
    {"message", Message},
    {"alert", Alert},
    {"prompt", Prompt},
    {"output", LuaOutput},
    {"open", Open},
    {"new", New},
    {"save", Save},
    {"command", CommandCall},
    {"mode", Mode},
    {"setMode", SetMode},
    {"filePath", ActiveFilePath},
    {"fileName", ActiveFileName},
    {"language", CurrentLanguage},
    {"setLanguage", SetLanguage},
    {"encoding", EncodingOf},
    {"clipboard", Clipboard},
    {"setClipboard", SetClipboard},
    {"documents", Documents},
    {"on", On},
    {"register", Register},
    {"dataDir", DataDir},
    {nullptr, nullptr},
};

}  // namespace

int LuaOutput(lua_State* L) {
    // Counted before the buffer starts, because a buffer may keep values of its own on the stack.
    const int count = lua_gettop(L);
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) luaL_addchar(&line, '\t');
        // Pushes the text, after any __tostring of the value, and luaL_addvalue pops it again; a
        // buffer in use needs the stack balanced like this. The arguments 1 and "a" give 1, a TAB,
        // a and the line end.
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&line);
    }
    luaL_addstring(&line, "\r\n");
    luaL_pushresult(&line);
    size_t length = 0;
    // The string stays on the stack during the write, which keeps its bytes from being collected.
    const char* text = lua_tolstring(L, -1, &length);
    LuaConsoleWrite(std::string_view(text, length));
    return 0;
}

void PushOrvaneModule(lua_State* L) {
    // A size hint: the table has 22 entries, 21 functions and the closing null pair, and the slot
    // of that pair serves for "version".
    lua_createtable(L, 0, static_cast<int>(std::size(kFunctions)));
    luaL_setfuncs(L, kFunctions, 0);
    const std::string version = ScriptVersionText();
    lua_pushlstring(L, version.data(), version.size());
    lua_setfield(L, -2, "version");
}
