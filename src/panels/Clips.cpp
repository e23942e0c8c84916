/*
 * Turns clip and template files into text placed in the editor. LoadClipLibraries creates the
 * default folders if needed, parses the clip files of the user's folder and then of the plugin
 * folders into one shared set, and refills the open panels. InsertClip and NewFromTemplate both go
 * through ExpandClipText, which gathers the date, clipboard, line ends and indentation of the
 * moment and has ExpandClipBody fill in the placeholders and find the caret. Templates are chosen
 * by index into the path list that the last ListTemplates call left behind, so that call must come
 * first.
 */
#include "panels/Clips.h"

#include <shlwapi.h>

#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/KeptFile.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "plugins/Plugins.h"
#include "shell/App.h"
#include "shell/Host.h"

// ---- Folders and default files ----

namespace {

// Empty means that the folders lie under DataFolder().
std::wstring& ClipDataFolderOverride() {
    static std::wstring folder;
    return folder;
}

std::wstring ClipDataFolder() {
    return ClipDataFolderOverride().empty() ? DataFolder() : ClipDataFolderOverride();
}

// The clip file format by example: "#" header lines come first, "== name | description" opens a
// clip, and the lines up to the next "== " are its body. "$|" marks where the caret lands and
// "${...}" names a value to fill in. The empty "#language:" makes the library apply to documents
// of any language.
constexpr std::string_view kGeneralClips =
    "#name: General\r\n"
    "#language:\r\n"
    "== date | Today's date\r\n"
    "${DATE}\r\n"
    "== time | Current time\r\n"
    "${TIME}\r\n"
    "== lorem | Lorem ipsum paragraph\r\n"
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore "
    "magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo "
    "consequat.\r\n"
    "== sig | Signature\r\n"
    "--\r\n"
    "Best regards,\r\n"
    "$|\r\n"
    "== todo | TODO note\r\n"
    "TODO(${DATE}): $|\r\n";

// The languages are ids compared with that of the document, in lower case and separated by commas.
// In "for" the selected text becomes the loop body while the caret goes to the missing limit.
constexpr std::string_view kCppClips =
    "#name: C / C++\r\n"
    "#language: c,cpp,cuda,arduino,objc,objcpp\r\n"
    "== for | for loop\r\n"
    "for (int i = 0; i < $|; ++i) {\r\n"
    "\t${SEL}\r\n"
    "}\r\n"
    "== if | if block\r\n"
    "if ($|) {\r\n"
    "\t${SEL}\r\n"
    "}\r\n"
    "== main | main function\r\n"
    "int main(int argc, char *argv[]) {\r\n"
    "\t$|\r\n"
    "\treturn 0;\r\n"
    "}\r\n"
    "== class | class\r\n"
    "class $| {\r\n"
    "public:\r\n"
    "\r\n"
    "private:\r\n"
    "};\r\n"
    "== inc | #include\r\n"
    "#include <$|>\r\n"
    "== guard | include guard\r\n"
    "#pragma once\r\n"
    "$|\r\n"
    "== cout | print a line\r\n"
    "std::cout << $| << '\\n';\r\n";

constexpr std::string_view kPythonClips =
    "#name: Python\r\n"
    "#language: python\r\n"
    "== def | function\r\n"
    "def $|():\r\n"
    "    pass\r\n"
    "== class | class\r\n"
    "class $|:\r\n"
    "    def __init__(self):\r\n"
    "        pass\r\n"
    "== main | main guard\r\n"
    "if __name__ == \"__main__\":\r\n"
    "    $|\r\n"
    "== for | for loop\r\n"
    "for item in $|:\r\n"
    "    pass\r\n"
    "== with | open a file\r\n"
    "with open($|) as f:\r\n"
    "    data = f.read()\r\n";

// In "a" the selected text becomes the link text and the caret goes between the quotes: with
// "home" selected the result is <a href="">home</a> with the caret at offset 9.
constexpr std::string_view kWebClips =
    "#name: HTML / Web\r\n"
    "#language: html,php,asp,aspnet,jsp,vue,svelte,xml,javascript,typescript,css\r\n"
    "== html | HTML5 page\r\n"
    "<!DOCTYPE html>\r\n"
    "<html lang=\"en\">\r\n"
    "<head>\r\n"
    "\t<meta charset=\"utf-8\">\r\n"
    "\t<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "\t<title>$|</title>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "\r\n"
    "</body>\r\n"
    "</html>\r\n"
    "== a | link\r\n"
    "<a href=\"$|\">${SEL}</a>\r\n"
    "== div | div with class\r\n"
    "<div class=\"$|\">\r\n"
    "\t${SEL}\r\n"
    "</div>\r\n"
    "== img | image\r\n"
    "<img src=\"$|\" alt=\"\">\r\n"
    "== fn | JavaScript function\r\n"
    "function $|() {\r\n"
    "\t\r\n"
    "}\r\n"
    "== log | console.log\r\n"
    "console.log($|);\r\n";

// The bars in the table body are plain text, since a bar separates name and description on "== "
// lines alone.
constexpr std::string_view kMarkdownClips =
    "#name: Markdown\r\n"
    "#language: markdown\r\n"
    "== link | link\r\n"
    "[${SEL}]($|)\r\n"
    "== img | image\r\n"
    "![$|](url)\r\n"
    "== code | code block\r\n"
    "```$|\r\n"
    "${SEL}\r\n"
    "```\r\n"
    "== table | table\r\n"
    "| Column | Column |\r\n"
    "| ------ | ------ |\r\n"
    "| $|     |        |\r\n"
    "== task | task list item\r\n"
    "- [ ] $|\r\n";

constexpr std::string_view kHtmlTemplate =
    "<!DOCTYPE html>\r\n"
    "<html lang=\"en\">\r\n"
    "<head>\r\n"
    "\t<meta charset=\"utf-8\">\r\n"
    "\t<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "\t<title>Untitled</title>\r\n"
    "\t<style>\r\n"
    "\t\tbody { font-family: system-ui, sans-serif; margin: 2rem; }\r\n"
    "\t</style>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "\t<h1>Hello</h1>\r\n"
    "\t$|\r\n"
    "</body>\r\n"
    "</html>\r\n";

constexpr std::string_view kCppTemplate =
    "// ${FILE} - created ${DATE}\r\n"
    "#include <iostream>\r\n"
    "\r\n"
    "int main() {\r\n"
    "\tstd::cout << \"Hello, world!\\n\";\r\n"
    "\t$|\r\n"
    "\treturn 0;\r\n"
    "}\r\n";

constexpr std::string_view kPythonTemplate =
    "#!/usr/bin/env python3\r\n"
    "\"\"\"Created ${DATE}.\"\"\"\r\n"
    "\r\n"
    "\r\n"
    "def main():\r\n"
    "    $|\r\n"
    "\r\n"
    "\r\n"
    "if __name__ == \"__main__\":\r\n"
    "    main()\r\n";

// "$ErrorActionPreference" comes through unchanged: a "$" is special only as the start of one of
// the exact placeholders or of "$|".
constexpr std::string_view kPowerShellTemplate =
    "<#\r\n"
    ".SYNOPSIS\r\n"
    "    Created ${DATE}.\r\n"
    "#>\r\n"
    "param()\r\n"
    "\r\n"
    "Set-StrictMode -Version Latest\r\n"
    "$ErrorActionPreference = 'Stop'\r\n"
    "\r\n"
    "$|\r\n";

constexpr std::string_view kReadmeTemplate =
    "# Project name\r\n"
    "\r\n"
    "Short description.\r\n"
    "\r\n"
    "## Usage\r\n"
    "\r\n"
    "$|\r\n"
    "\r\n"
    "## License\r\n";

constexpr std::string_view kBatchTemplate =
    "@echo off\r\n"
    "setlocal\r\n"
    "rem Created ${DATE}\r\n"
    "\r\n"
    "$|\r\n"
    "\r\n"
    "endlocal\r\n";

void EnsureFolderWithDefaults(const std::wstring& folder, const std::vector<DefaultFile>& files) {
    // An existing folder is left as it is, so a default file the user deleted or edited is not put
    // back. Removing the whole folder brings the full set back at the next call.
    if (FolderExists(folder)) return;
    if (!EnsureFolder(folder)) return;
    // Each file whole or not at all: a full disk leaves no cut default.
    for (const DefaultFile& file : files) WriteWholeFileSafely(JoinPath(folder, file.name), file.bytes);
}

// The entries of the folder that match the pattern, in the order the file system gives them.
std::vector<WIN32_FIND_DATAW> FolderEntries(const std::wstring& folder, const wchar_t* pattern) {
    // A missing folder simply gives an empty list. Directories are included, and with the pattern
    // "*" that means "." and ".." too, so callers filter them out by attribute.
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(JoinPath(folder, pattern).c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        entries.push_back(fd);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return entries;
}

// Clip and template files without their UTF-8 byte-order mark. Only the whole mark goes: a first
// character whose UTF-8 form merely starts with 0xEF (such as U+FF21) is text.
std::string_view WithoutBom(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return bytes;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::wstring ClipsFolder() { return JoinPath(ClipDataFolder(), L"clips"); }
std::wstring TemplatesFolder() { return JoinPath(ClipDataFolder(), L"templates"); }
// Returns the folder that was set before, so a caller can restore it by passing that value back
// in. An empty string returns to DataFolder().
std::wstring SetClipDataFolderForTests(std::wstring folder) {
    std::swap(ClipDataFolderOverride(), folder);
    return folder;
}

const std::vector<DefaultFile>& DefaultClipFiles() {
    static const std::vector<DefaultFile> files = {
        {L"General.clips", kGeneralClips}, {L"C-Cpp.clips", kCppClips},         {L"Python.clips", kPythonClips},
        {L"Web.clips", kWebClips},         {L"Markdown.clips", kMarkdownClips},
    };
    return files;
}

const std::vector<DefaultFile>& DefaultTemplateFiles() {
    static const std::vector<DefaultFile> files = {
        {L"HTML5 page.html", kHtmlTemplate},
        {L"C++ program.cpp", kCppTemplate},
        {L"Python script.py", kPythonTemplate},
        {L"PowerShell script.ps1", kPowerShellTemplate},
        {L"README.md", kReadmeTemplate},
        {L"Batch file.cmd", kBatchTemplate},
    };
    return files;
}

void EnsureClipFolders() {
    EnsureFolderWithDefaults(ClipsFolder(), DefaultClipFiles());
    EnsureFolderWithDefaults(TemplatesFolder(), DefaultTemplateFiles());
}

// ---- Libraries ----

ClipLibrarySet& ClipLibraries() {
    static ClipLibrarySet set;
    return set;
}

// Reads line by line in two states: until the first "== " line the header lines count, and from
// then on a line belongs to the current clip's body, even one that starts with "#name:". The name
// passed in is the fallback for a file without a "#name:" line. Unknown header lines are skipped
// without an error.
ClipLibrary ParseClipLibrary(std::string_view bytes, std::wstring name, std::wstring path) {
    ClipLibrary library;
    library.name = std::move(name);
    library.path = std::move(path);
    const std::string_view text = WithoutBom(bytes);
    Clip* current = nullptr;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The split is at LF, so the CR of a CR LF file is taken off here; bodies hold bare LFs
        // between their lines, and the document's line ends are put in at expansion.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (StartsWith(line, "== ")) {
            const std::string_view rest = line.substr(3);
            const size_t bar = rest.find('|');
            Clip clip;
            // "== sig | Signature" gives the name "sig" and the description "Signature". Without a
            // bar, substr takes the whole rest as the name, and the description repeats it.
            clip.name = ToWide(Trim(rest.substr(0, bar)));
            clip.description = bar == std::string_view::npos ? clip.name : ToWide(Trim(rest.substr(bar + 1)));
            library.clips.push_back(std::move(clip));
            // push_back may move the clips in memory, so the pointer is taken anew after each one.
            current = &library.clips.back();
        } else if (current) {
            // The LF goes before a line, not after it, so a body does not start with one. As a
            // result blank lines at the start of a body vanish, while those between text lines
            // stay.
            if (!current->body.empty()) current->body += '\n';
            current->body += line;
        } else if (StartsWith(line, "#name:")) {
            library.name = ToWide(Trim(line.substr(6)));
        } else if (StartsWith(line, "#language:")) {
            std::string value = Trim(line.substr(10));
            // Lower case so that "CPP" in a file matches the id "cpp". ASCII letters alone are
            // changed.
            for (char& c : value)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            // A later "#language:" line replaces an earlier one rather than adding to it.
            library.languages.clear();
            for (const std::string& piece : Split(value, ',', true)) {
                std::string language = Trim(piece);
                if (!language.empty()) library.languages.push_back(std::move(language));
            }
        }
        // The test stands after the handling of the line, so a last line without a line end still
        // counts.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Takes off the blank lines that separate a clip from the next, and the empty piece after the
    // file's last LF.
    for (Clip& clip : library.clips)
        while (!clip.body.empty() && clip.body.back() == '\n') clip.body.pop_back();
    return library;
}

bool ClipLibrary::AppliesTo(const Document* doc) const {
    if (languages.empty()) return true;
    // A missing document or one without a language counts as "text", so a library can name that id
    // to serve plain files.
    const std::string key = doc && doc->language ? doc->language->id : std::string("text");
    return std::find(languages.begin(), languages.end(), key) != languages.end();
}

// Rebuilds the whole set from disk, so pointers and references into the old libraries are invalid
// after this call. It also serves as the callback for a file that was held, and can therefore run
// again later without the user asking.
void LoadClipLibraries() {
    EnsureClipFolders();
    ClipLibrarySet& set = ClipLibraries();
    set.libraries.clear();
    set.loaded = true;
    // The user's folder comes first. ExpandClipAtCaret takes the first match, so a user's clip
    // wins over a plugin's clip of the same name.
    std::vector<std::wstring> folders{ClipsFolder()};
    for (std::wstring& folder : plugins::PluginFolders(L"clips")) folders.push_back(std::move(folder));
    for (const std::wstring& folder : folders) {
        for (const WIN32_FIND_DATAW& entry : FolderEntries(folder, L"*.clips")) {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::wstring path = JoinPath(folder, entry.cFileName);
            std::string bytes;
            // A library that cannot be read is left out, and the user told why; the program never
            // writes one.
            const KeptRead read = ReadKeptBytes(path, bytes, KeptOptions(KeptKind::ClipLibrary));
            TellKeptRead(path, read);
            // One another program holds joins the list once it lets go.
            if (read.status == KeptRead::Held) ReadKeptFileWhenLetGo(path, LoadClipLibraries);
            if (read.status != KeptRead::Whole) continue;
            set.libraries.push_back(ParseClipLibrary(bytes, FileStem(entry.cFileName), path));
        }
    }
    // The panels held records of the old list: none of them may be used before it is refilled.
    for (ClipsPanel* panel : OpenClipsPanels()) panel->Refill();
}

// ---- Expansion ----

namespace {

struct Piece {
    std::string text;
    bool user = false;      // selection or clipboard text: goes in as it is
    bool lineEnds = false;  // user text whose line ends take the context's (the clipboard's)
};

// Line ends of the context for every LF, CRs dropped, and the indentation after every line end.
std::string ShapeBodyText(std::string_view text, const ClipContext& context) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            out += context.eol;
            out += context.indent;
        } else {
            out += c;
        }
    }
    return out;
}

// Every line end of the text (CR LF, LF or a lone CR) as the context's; nothing else changes.
std::string WithContextLineEnds(std::string_view text, const ClipContext& context) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        // Steps over the LF of a CR LF so that the pair counts once: "a\r\nb\rc" with LF as the
        // context becomes "a\nb\nc".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += context.eol;
    }
    return out;
}

}  // namespace

// Works in two passes. The first cuts the body at the user's texts, and the second shapes the
// program's pieces and joins them all. A filled-in value is not scanned for placeholders, so
// "${DATE}" or "$|" inside the selection or the clipboard stays literal. Example: "[${SEL}]($|)"
// with "docs" gives the pieces "[", "docs" and "]($|)", the text "[docs]()" and the caret 7. The
// caret is a byte offset into the resulting text.
ExpandedClip ExpandClipBody(std::string_view body, const ClipContext& context, std::string_view selection) {
    struct Token {
        std::string_view name;
        const std::string* value;  // null: the selection
        bool user;
        bool lineEnds;  // the clipboard's text comes from anywhere: its line ends become the document's
    };
    const Token tokens[] = {
        {"${SEL}", nullptr, true, false},           {"${CLIP}", &context.clipboard, true, true},
        {"${DATE}", &context.date, false, false}, {"${TIME}", &context.time, false, false},
        {"${FILE}", &context.file, false, false},
    };
    // The body cut into its own text (placeholders of the program filled in) and the user's texts.
    std::vector<Piece> pieces(1);
    for (size_t i = 0; i < body.size();) {
        const Token* hit = nullptr;
        if (body[i] == '$')
            for (const Token& token : tokens)
                if (body.substr(i, token.name.size()) == token.name) hit = &token;
        if (!hit) {
            pieces.back().text += body[i++];
            continue;
        }
        const std::string_view value = hit->value ? std::string_view(*hit->value) : selection;
        if (hit->user) {
            pieces.push_back({std::string(value), true, hit->lineEnds});
            // A fresh empty piece follows each user text, so the last piece is always program text
            // and the appends through back() do not touch the user's.
            pieces.push_back({});
        } else {
            pieces.back().text += value;
        }
        i += hit->name.size();
    }
    ExpandedClip result;
    bool caretFound = false;
    for (Piece& piece : pieces) {
        if (piece.user) {
            result.text += piece.lineEnds ? WithContextLineEnds(piece.text, context) : piece.text;
            continue;
        }
        std::string shaped = ShapeBodyText(piece.text, context);
        // The search runs after shaping, so the offset already counts the added line ends and
        // indentation. The first mark places the caret; later ones stay in the text as they are.
        const size_t mark = caretFound ? std::string::npos : shaped.find("$|");
        if (mark != std::string::npos) {
            shaped.erase(mark, 2);
            result.caret = result.text.size() + mark;
            caretFound = true;
        }
        result.text += shaped;
    }
    // A body without a mark leaves the caret behind its last character.
    if (!caretFound) result.caret = result.text.size();
    return result;
}

namespace {
EditorView* ActiveView(WindowHost* frame) {
    if (!frame) return nullptr;
    EditorView& view = frame->ActiveView();
    return view.hwnd ? &view : nullptr;
}
}  // namespace

// Works without a frame too: date, time and clipboard are still filled in, while the file name,
// line ends and indentation keep the values a new ClipContext has.
ClipContext ClipContextOf(WindowHost* frame) {
    ClipContext context;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
    context.date = buffer;
    snprintf(buffer, sizeof(buffer), "%02d:%02d", now.wHour, now.wMinute);
    context.time = buffer;
    if (Document* doc = frame ? frame->ActiveDoc() : nullptr) context.file = ToUtf8(doc->DisplayName());
    context.clipboard = ToUtf8(GetClipboardText(frame ? frame->Window() : nullptr));
    if (EditorView* view = ActiveView(frame)) {
        const sptr_t mode = view->Call(SCI_GETEOLMODE);
        context.eol = std::string_view(mode == SC_EOL_CR ? "\r" : mode == SC_EOL_LF ? "\n" : "\r\n");
        // The indentation is the text from the start of the line to its first character that is
        // not a space or tab, taken where the selection starts, since the clip goes in there.
        const sptr_t line = view->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view->Call(SCI_GETSELECTIONSTART)));
        context.indent = view->TextRange(view->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)),
                                         view->Call(SCI_GETLINEINDENTPOSITION, static_cast<uptr_t>(line)));
    }
    return context;
}

ExpandedClip ExpandClipText(WindowHost* frame, std::string_view body, std::string_view selection) {
    return ExpandClipBody(body, ClipContextOf(frame), selection);
}

void InsertClip(WindowHost* frame, const Clip& clip, std::string_view selection) {
    EditorView* view = ActiveView(frame);
    if (!view || view->ReadOnly()) return;
    const ExpandedClip expanded = ExpandClipText(frame, clip.body, selection);
    // Read before the replacement, which moves the selection. With a start of 100 and an expanded
    // caret of 20 the caret ends at 120.
    const int64_t start = view->Call(SCI_GETSELECTIONSTART);
    // Groups what ReplaceSel does to the document into one step, so a single undo takes the whole
    // clip out again.
    view->Call(SCI_BEGINUNDOACTION);
    view->ReplaceSel(expanded.text);
    view->Call(SCI_ENDUNDOACTION);
    const int64_t caret = start + static_cast<int64_t>(expanded.caret);
    view->SetSel(caret, caret);
    SetFocus(view->hwnd);
}

bool ExpandClipAtCaret(WindowHost* frame, EditorView& view) {
    ClipLibrarySet& set = ClipLibraries();
    if (!set.loaded) LoadClipLibraries();
    if (!view.SelectionEmpty() || view.ReadOnly()) return false;
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    // The 1 restricts the search to word characters, so the name is the run of them just before
    // the caret; text behind the caret plays no part. If there is none, start equals caret and
    // false tells the caller that nothing was expanded.
    const int64_t start = view.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(caret), 1);
    if (start == caret) return false;
    const std::wstring word = ToWide(view.TextRange(start, caret));
    for (const ClipLibrary& library : set.libraries) {
        if (!library.AppliesTo(view.doc)) continue;
        for (const Clip& clip : library.clips) {
            // The comparison is exact, so case counts: "For" does not expand the clip "for".
            if (clip.name != word) continue;
            // The frame inserts into its active view: make sure that is this one.
            if (frame && &frame->ActiveView() != &view) return false;
            // A copy, because the set can be cleared and refilled by LoadClipLibraries, and the
            // clip must outlive that while it is being inserted.
            const Clip chosen = clip;
            // Selects the typed name so that the insertion replaces it. The selection passed on is
            // empty, so "${SEL}" vanishes instead of repeating the name.
            view.SetSel(start, caret);
            InsertClip(frame, chosen, {});
            return true;
        }
    }
    return false;
}

// ---- Templates ----

std::vector<std::wstring>& TemplatePaths() {
    static std::vector<std::wstring> paths;
    return paths;
}

// Refills the shared path list on each call. Name i in the result belongs to path i there, and
// that is the index NewFromTemplate expects.
std::vector<std::wstring> ListTemplates() {
    EnsureClipFolders();
    std::vector<std::wstring>& paths = TemplatePaths();
    paths.clear();
    std::vector<std::wstring> folders{TemplatesFolder()};
    for (std::wstring& folder : plugins::PluginFolders(L"templates")) folders.push_back(std::move(folder));
    for (const std::wstring& folder : folders) {
        std::vector<std::wstring> names;
        for (const WIN32_FIND_DATAW& entry : FolderEntries(folder, L"*"))
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
        // Logical order puts "Page 2" before "Page 10". The sorting is done per folder, so the
        // user's templates stay ahead of those from plugins.
        std::sort(names.begin(), names.end(),
                  [](const std::wstring& a, const std::wstring& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; });
        for (const std::wstring& name : names) paths.push_back(JoinPath(folder, name));
    }
    std::vector<std::wstring> names;
    names.reserve(paths.size());
    for (const std::wstring& path : paths) names.push_back(FileName(path));
    return names;
}

void NewFromTemplate(WindowHost* frame, int index) {
    // The path the menu showed: templates added or removed since then must not shift the choice.
    const std::vector<std::wstring>& paths = TemplatePaths();
    if (!frame || index < 0 || static_cast<size_t>(index) >= paths.size()) return;
    const std::wstring path = paths[static_cast<size_t>(index)];
    EnsureClipFolders();
    std::string bytes;
    // Reading comes before the document is created, so a template that has gone or cannot be read
    // leaves no empty tab behind.
    if (!ReadWholeFile(path, bytes)) return;
    const std::string_view body = WithoutBom(bytes);
    Document* doc = TheApp.NewUntitled();
    // The document must be shown before the expansion, because ClipContextOf takes the "${FILE}"
    // name and the line ends from the frame's active document and view.
    frame->ShowDoc(doc, true, frame->ActivePane(), true);
    frame->SetLanguage(doc, Languages::ForFile(FileName(path), {}));
    const ExpandedClip expanded = ExpandClipText(frame, body, {});
    doc->SetTextNoUndo(expanded.text);
    if (EditorView* view = ActiveView(frame)) {
        // The offset applies to the expanded text, so the caret is set after that text is in the
        // document.
        const int64_t caret = static_cast<int64_t>(expanded.caret);
        view->SetSel(caret, caret);
    }
}
