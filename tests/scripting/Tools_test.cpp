#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/KeptFile.h"
#include "base/RunCommand.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "panels/ProjectPanel.h"
#include "scripting/ToolRun.h"
#include "scripting/Tools.h"
#include "scripting/ToolsMenu.h"
#include "shell/FrameCommands.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::TempDir;

std::string Names(const std::vector<Tool>& tools) {
    std::string names;
    for (size_t i = 0; i < tools.size(); ++i) names += (i ? "|" : "") + ToUtf8(tools[i].name);
    return names;
}

// The tools file is read by number, keys in any case, numbers as C reads them.
TEST(ToolTable, ReadsNumberedSectionsUpToTheFirstGap) {
    struct Case {
        const char* name;
        const char* file;
        const char* names;  // the tools read, "|" between them
    };
    const Case cases[] = {
        {"a gap at Tool2 ends the list", "[Tool0]\nName=a\n[Tool1]\nName=b\n[Tool3]\nName=d\n", "a|b"},
        {"Tool1 without Name ends it even before a complete Tool2",
         "[Tool0]\nName=a\n[Tool1]\nCommand=x.exe\n[Tool2]\nName=c\n", "a"},
        {"an empty Name is a name", "[Tool0]\nName=\n[Tool1]\nName=b\n", "|b"},
        {"key names in any case", "[tool0]\nNAME=caps\n[TOOL1]\nname=lower\n", "caps|lower"},
        {"other sections are not tools", "[Settings]\nName=x\n[Tool0]\nName=a\n[Tool 1]\nName=b\n", "a"},
        {"an empty file holds no tools", "", ""},
    };
    TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(temp / L"tools.ini", c.file);
        std::vector<Tool> tools{Tool{L"left over"}};
        ASSERT_TRUE(ReadToolsFile(temp / L"tools.ini", tools));
        EXPECT_EQ(Names(tools), c.names);
    }
    std::vector<Tool> untouched{Tool{L"kept"}};
    EXPECT_FALSE(ReadToolsFile(temp / L"missing.ini", untouched));
    EXPECT_EQ(Names(untouched), "kept");
}

// Numbers read as every INI file's are: "0x2" is hexadecimal, "010" is ten (never octal), text after a
// number is ignored and a value without one is 0.
TEST(ToolTable, ReadsEveryFieldAndNumbersAsIniFilesHoldThem) {
    TempDir temp;
    WriteWholeFile(temp / L"tools.ini",
                   "[Tool0]\r\nName= Build \r\nCommand=make.exe\r\nArguments=  -j4  \r\nFolder=$(CURRENT_DIRECTORY)\r\n"
                   "Languages=cpp;c\r\nInput=abc\r\nOutput=0x2\r\nSave=010\r\n"
                   "[Tool1]\r\nName=Bare\r\nOutput=7 items\r\nSave=-3\r\n");
    std::vector<Tool> tools;
    ASSERT_TRUE(ReadToolsFile(temp / L"tools.ini", tools));
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0], (Tool{L"Build", L"make.exe", L"-j4", L"$(CURRENT_DIRECTORY)", L"cpp;c", 0, 2, 10}));
    // Missing keys are empty and 0; numbers the dialog has no choice for are kept as they are.
    EXPECT_EQ(tools[1], (Tool{L"Bare", L"", L"", L"", L"", 0, 7, -3}));
}

// Written in list order with the eight keys, read back the same; spaces at the ends of values do not
// survive, as values are trimmed when read.
TEST(ToolTable, SavedToolsReadBackAndAFailedWriteIsReported) {
    TempDir temp;
    const std::vector<Tool> tools{
        {L"Grep ü", L"C:\\Tools\\grep.exe", L"-n \"$(CURRENT_WORD)\" *.c", L"C:\\src", L"c;cpp", 0, 0, 1},
        {L"Spaces", L"x.exe", L"  padded  ", L"", L"", 1, 1, 2},
    };
    ASSERT_TRUE(WriteToolsFile(temp / L"tools.ini", tools));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(temp / L"tools.ini", bytes));
    EXPECT_EQ(bytes.substr(0, bytes.find("[Tool1]")),
              "[Tool0]\r\nName=Grep \xC3\xBC\r\nCommand=C:\\Tools\\grep.exe\r\nArguments=-n \"$(CURRENT_WORD)\" *.c\r\n"
              "Folder=C:\\src\r\nLanguages=c;cpp\r\nInput=0\r\nOutput=0\r\nSave=1\r\n\r\n");
    std::vector<Tool> back;
    ASSERT_TRUE(ReadToolsFile(temp / L"tools.ini", back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], tools[0]);
    EXPECT_EQ(back[1].arguments, L"padded");

    // An empty list writes a file without tools, which reads as no tools rather than the built-in ones.
    ASSERT_TRUE(WriteToolsFile(temp / L"tools.ini", {}));
    ASSERT_TRUE(ReadToolsFile(temp / L"tools.ini", back));
    EXPECT_TRUE(back.empty());

    EXPECT_FALSE(WriteToolsFile(temp / L"no such folder\\tools.ini", tools));
}

// Without a file the built-in list is taken, once per process; a file that exists is taken as it is.
TEST(ToolTable, LoadsOnceAndFallsBackToTheBuiltInTools) {
    const std::wstring path = ToolsFilePath();
    std::string saved;
    const bool had = ReadWholeFile(path, saved);
    DeleteFileW(path.c_str());
    ToolsLoaded = false;
    ToolList.clear();
    LoadTools();
    EXPECT_EQ(Names(ToolList),
              "Run current file|Python: run current file|Node.js: run current file|PowerShell: run current script|"
              "Lua: run current file (Orvane)|Sort selection with sort.exe|Command Prompt here|PowerShell here");
    EXPECT_EQ(ToolList[0], (Tool{L"Run current file", L"cmd.exe", L"/c \"$(FULL_CURRENT_PATH)\"",
                                 L"$(CURRENT_DIRECTORY)", L"batch", 0, 0, 1}));
    EXPECT_EQ(ToolList[5], (Tool{L"Sort selection with sort.exe", L"sort.exe", L"", L"", L"", 1, 1, 0}));
    EXPECT_EQ(ToolList[7].output, kToolOutputOwnWindow);

    WriteWholeFile(path, "[Tool0]\nName=Mine\n");
    LoadTools();  // already loaded: the file is not read again
    EXPECT_EQ(ToolList.size(), 8u);
    ToolsLoaded = false;
    LoadTools();
    EXPECT_EQ(Names(ToolList), "Mine");

    ToolList = {Tool{L"Saved"}};
    EXPECT_TRUE(SaveTools());
    ToolsLoaded = false;
    LoadTools();
    EXPECT_EQ(Names(ToolList), "Saved");

    if (had) WriteWholeFile(path, saved);
    else DeleteFileW(path.c_str());
    ToolsLoaded = false;
    ToolList.clear();
}

// A tools.ini that was not read whole when the tools were first wanted is never written over. Held by
// another program sharing it with nobody, the built-in tools show meanwhile; a tool added then is not
// refused and not lost: once the program lets go, the file is read again, its tools take the place of
// the built-in ones, and the added tool is written with them. In UTF-16 without a byte-order mark it
// stays as it is for the run, the added tool kept in memory.
TEST(ToolTable, AFileNotReadWholeIsNeverWrittenOver) {
    const std::wstring path = ToolsFilePath();
    std::string saved;
    const bool had = ReadWholeFile(path, saved);
    const std::string file = "[Tool0]\r\nName=Mine\r\n\r\n[Tool1]\r\nName=Yours\r\n\r\n";
    const std::string builtIn =
        "Run current file|Python: run current file|Node.js: run current file|PowerShell: run current script|"
        "Lua: run current file (Orvane)|Sort selection with sort.exe|Command Prompt here|PowerShell here";
    struct Case {
        const char* name;
        std::string bytes;
        bool held;
        std::string tools;  // the tools once the file was let go
    };
    const Case cases[] = {
        {"held, then let go", file, true, "Mine|Yours|Added"},
        {"UTF-16 without a byte-order mark", testsupport::Utf16File(file, false).substr(2), false, builtIn + "|Added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetKeptFilesForTests();
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        ToolsLoaded = false;
        ToolList.clear();
        if (c.held) {
            ASSERT_TRUE(testsupport::HeldFile::Hold(path));
        }
        LoadTools();
        EXPECT_EQ(Names(ToolList), builtIn) << "the built-in tools meanwhile";
        ToolList.push_back(Tool{L"Added"});
        EXPECT_EQ(SaveTools(), c.held) << "kept to be written, or refused";
        EXPECT_EQ(ToolsWaitForFile(), c.held);
        testsupport::HeldFile::LetGo();
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(TakeUntoldKeptNotices().size(), 1u) << "told once";

        RetryHeldKeptFiles();
        EXPECT_EQ(Names(ToolList), c.tools);
        EXPECT_FALSE(ToolsWaitForFile());
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        if (c.held) {
            std::vector<Tool> back;
            ASSERT_TRUE(ReadToolsFile(path, back));
            EXPECT_EQ(Names(back), c.tools) << "the added tool written with the file's";
        } else {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    ForgetKeptFilesForTests();
    if (had) WriteWholeFile(path, saved);
    else DeleteFileW(path.c_str());
    ToolsLoaded = false;
    ToolList.clear();
}

// A tool added to tools.ini by hand while the program runs stays when the program saves its list, and
// joins it; a tool both changed their own ways is asked about.
TEST(ToolTable, AToolAddedToTheFileMeanwhileIsMergedNotWrittenOver) {
    const std::wstring path = ToolsFilePath();
    std::string saved;
    const bool had = ReadWholeFile(path, saved);
    ForgetKeptFilesForTests();
    ASSERT_TRUE(WriteWholeFile(path, "[Tool0]\r\nName=Mine\r\nCommand=mine.exe\r\n"));
    ToolsLoaded = false;
    ToolList.clear();
    LoadTools();
    ASSERT_EQ(Names(ToolList), "Mine");
    // By hand, meanwhile: a tool added, and Mine's command changed.
    ASSERT_TRUE(WriteWholeFile(path, "[Tool0]\r\nName=Mine\r\nCommand=edited.exe\r\n\r\n"
                                     "[Tool1]\r\nName=By hand\r\nCommand=hand.exe\r\n"));
    static std::vector<std::wstring> asked;
    asked.clear();
    SetKeptAsker([](const std::wstring& file, const std::vector<std::wstring>& labels) {
        asked = labels;
        EXPECT_EQ(file, ToolsFilePath());
        return true;
    });
    // The dialog: a tool added, and Mine's command changed too.
    ToolList[0].command = L"dialog.exe";
    ToolList.push_back(Tool{L"Added", L"added.exe"});
    EXPECT_TRUE(SaveTools());
    SetKeptAsker(nullptr);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"Mine"});
    EXPECT_EQ(Names(ToolList), "Mine|Added|By hand");
    std::vector<Tool> back;
    ASSERT_TRUE(ReadToolsFile(path, back));
    EXPECT_EQ(Names(back), "Mine|Added|By hand");
    EXPECT_EQ(back[0].command, L"dialog.exe") << "the user chose this run's";
    EXPECT_EQ(back[2].command, L"hand.exe");
    ForgetKeptFilesForTests();
    if (had) WriteWholeFile(path, saved);
    else DeleteFileW(path.c_str());
    ToolsLoaded = false;
    ToolList.clear();
}

ToolFacts FactsFor(const wchar_t* path) {
    ToolFacts facts = PathFacts(path);
    facts.word = L"word";
    facts.line = L"12";
    facts.column = L"5";
    facts.selection = L"picked";
    facts.programFolder = L"C:\\Orvane";
    return facts;
}

TEST(ToolVariables, ExpandInOnePassFromLeftToRight) {
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* selection;  // null: "picked"
        const wchar_t* text;
        std::wstring expected;
    };
    const std::wstring here = CurrentFolder();
    const Case cases[] = {
        {"two characters", L"C:\\src\\Main.CPP", nullptr, L"$(", L"$("},
        {"file name, name part and extension in lower case", L"C:\\src\\Main.CPP", nullptr,
         L"$(FILE_NAME)|$(NAME_PART)|$(EXT_PART)|$(CURRENT_DIRECTORY)", L"Main.CPP|Main|.cpp|C:\\src"},
        {"no extension", L"C:\\src\\Makefile", nullptr, L"[$(NAME_PART)][$(EXT_PART)]", L"[Makefile][]"},
        {"an untitled document", L"", nullptr,
         L"[$(FULL_CURRENT_PATH)][$(FILE_NAME)][$(NAME_PART)][$(EXT_PART)][$(CURRENT_DIRECTORY)][$(PROJECT_DIR)]",
         L"[][][][][" + here + L"][" + here + L"]"},
        {"every other variable", L"C:\\a\\b.txt", nullptr,
         L"$(CURRENT_WORD) $(CURRENT_LINE):$(CURRENT_COLUMN) $(SELECTION) $(ORVANE_DIRECTORY) $(PROJECT_DIR)",
         L"word 12:5 picked C:\\Orvane C:\\a"},
        {"a value holding a later variable's name stays as it is", L"C:\\a\\b.txt", L"$(PROJECT_DIR) $(FILE_NAME)",
         L"echo $(SELECTION)", L"echo $(PROJECT_DIR) $(FILE_NAME)"},
        {"other names and other cases stay", L"C:\\a\\b.txt", nullptr, L"$(HOME) $(file_name) $(FILE_NAME",
         L"$(HOME) $(file_name) $(FILE_NAME"},
        {"a dollar before a variable", L"C:\\a\\b.txt", nullptr, L"$($(FILE_NAME))$$(EXT_PART)", L"$(b.txt)$.txt"},
        {"neighbours", L"C:\\a\\b.txt", nullptr, L"$(NAME_PART)$(EXT_PART)", L"b.txt"},
        {"a multi-line selection goes in unchanged", L"C:\\a\\b.txt", L"one\r\ntwo\n", L"<$(SELECTION)>",
         L"<one\r\ntwo\n>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFacts facts = FactsFor(c.path);
        if (c.selection) facts.selection = c.selection;
        EXPECT_EQ(ExpandToolVariables(facts, c.text), c.expected);
    }
}

// A value that could change what the command line does is refused, naming the variable.
TEST(ToolVariables, ValuesThatWouldChangeTheCommandLineAreRefused) {
    struct Case {
        const char* name;
        const wchar_t* command;
        const wchar_t* arguments;
        const wchar_t* selection;
        const wchar_t* path;
        const wchar_t* refused;  // empty: the run goes ahead
    };
    const Case cases[] = {
        {"a double quote, for any program", L"grep.exe", L"\"$(SELECTION)\" *.c", L"a\" & calc \"", L"C:\\a\\b.c",
         L"$(SELECTION)"},
        {"a double quote in a word of the program", L"$(FULL_CURRENT_PATH)", L"", L"x", L"C:\\a\\b\".exe",
         L"$(FULL_CURRENT_PATH)"},
        {"the interpreter's operators outside quotes", L"cmd.exe", L"/c echo $(SELECTION)", L"a & calc", L"C:\\a\\b.c",
         L"$(SELECTION)"},
        {"the same between quotes", L"cmd.exe", L"/c echo \"$(SELECTION)\"", L"a & b | c < d > e ^ f", L"C:\\a\\b.c",
         L""},
        {"a percent sign, even between quotes", L"CMD.EXE", L"/c echo \"$(SELECTION)\"", L"%PATH%", L"C:\\a\\b.c",
         L"$(SELECTION)"},
        {"a line break, even between quotes", L"cmd", L"/c echo \"$(SELECTION)\"", L"one\r\ntwo", L"C:\\a\\b.c",
         L"$(SELECTION)"},
        {"a batch file reads as the interpreter does", L"C:\\build\\make.bat", L"$(SELECTION)", L"x|y", L"C:\\a\\b.c",
         L"$(SELECTION)"},
        {"a batch file named by a variable", L"$(FULL_CURRENT_PATH)", L"--name=$(CURRENT_WORD)", L"x",
         L"C:\\a b\\run.cmd", L"$(CURRENT_WORD)"},
        {"a batch file's own name is always quoted", L"$(FULL_CURRENT_PATH)", L"", L"x", L"C:\\a&b\\run.bat", L""},
        {"the program's own path quoted for its space", L"$(FULL_CURRENT_PATH)", L"", L"x", L"C:\\a&b c\\run.bat",
         L""},
        {"a lone percent sign", L"cmd.exe", L"/c echo \"$(SELECTION)\"", L"50%", L"C:\\a\\b.c", L""},
        {"a percent sign with another one in the command", L"cmd.exe", L"/c echo %TEMP% \"$(SELECTION)\"", L"50%",
         L"C:\\a\\b.c", L"$(SELECTION)"},
        {"an exclamation mark with delayed expansion off, as it is started", L"cmd.exe", L"/c echo \"$(SELECTION)\"",
         L"a!PATH!b", L"C:\\a\\b.c", L""},
        {"an exclamation mark with delayed expansion asked for", L"cmd.exe", L"/V:ON /c echo \"$(SELECTION)\"",
         L"a!PATH!b", L"C:\\a\\b.c", L"$(SELECTION)"},
        {"parentheses outside quotes", L"cmd.exe", L"/c if 1==1 (echo $(SELECTION))", L"x) else (calc",
         L"C:\\a\\b.c", L"$(SELECTION)"},
        {"a value among the interpreter's switches", L"cmd.exe", L"$(SELECTION) /c echo x", L"/k", L"C:\\a\\b.c",
         L"$(SELECTION)"},
        {"quotes around a whole command go as the interpreter drops them", L"cmd.exe", L"/c \"echo $(SELECTION)\"",
         L"a & calc", L"C:\\a\\b.c", L"$(SELECTION)"},
        {"an interpreter line without a command to run", L"cmd.exe", L"echo \"$(SELECTION)\"", L"a&b", L"C:\\a\\b.c",
         L"$(SELECTION)"},
        {"other programs take operators, percent signs and line breaks", L"echoargs.exe", L"$(SELECTION)",
         L"a & b %PATH% one\ntwo", L"C:\\a\\b.c", L""},
        {"an earlier value does not hide a later one", L"cmd.exe", L"/c type \"$(FULL_CURRENT_PATH)\" $(SELECTION)",
         L"> out", L"C:\\a^b\\c.txt", L"$(SELECTION)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFacts facts = FactsFor(c.path);
        facts.selection = c.selection;
        facts.word = L"a>b";
        const ExpandedTool texts = ExpandToolTexts(facts, c.command, c.arguments, L"$(CURRENT_DIRECTORY)");
        EXPECT_EQ(texts.refused, c.refused);
    }
    // The folder is no part of the command line.
    ToolFacts facts = FactsFor(L"C:\\a&b\\c.txt");
    const ExpandedTool texts = ExpandToolTexts(facts, L"cmd.exe", L"/c dir", L"$(CURRENT_DIRECTORY)");
    EXPECT_EQ(texts.refused, L"");
    EXPECT_EQ(texts.folder, L"C:\\a&b");
    EXPECT_EQ(texts.command, L"cmd.exe");
}

// The line each program is started with: the command interpreter's command between one pair of quotes
// that it drops, as "/s" has it, whatever the command holds.
TEST(ToolCommandLines, TheInterpreterGetsItsCommandInOnePairOfQuotes) {
    TempDir temp;
    const std::wstring script = temp / L"run me.bat";
    WriteWholeFile(script, "@echo hi\r\n");
    struct Case {
        const char* name;
        std::wstring command;
        std::wstring arguments;
        std::wstring folder;
        std::wstring line;
    };
    const Case cases[] = {
        {"another program as it was", L"C:\\Tools\\x y.exe", L"-a \"b c\" & d", L"", L"\"C:\\Tools\\x y.exe\" -a \"b c\" & d"},
        {"a command without quotes", L"cmd.exe", L"/c echo hi & dir", L"", L"cmd.exe /d /v:off /s /c \"echo hi & dir\""},
        {"a quoted file keeps its quotes, the arguments theirs", L"cmd.exe", L"/c \"" + script + L"\" \"a b\"", L"",
         L"cmd.exe /d /v:off /s /c \"\"" + script + L"\" \"a b\"\""},
        {"a relative name is looked for in the folder", L"cmd", L"/c \"run me.bat\"", temp.Path(),
         L"cmd /d /v:off /s /c \"\"run me.bat\"\""},
        {"the same name elsewhere is no file: its quotes go", L"cmd", L"/c \"run me.bat\"", temp / L"none",
         L"cmd /d /v:off /s /c \"run me.bat\""},
        {"a quoted command loses its first and last quote", L"cmd", L"/c \"dir & echo \"hi\" there\"", L"",
         L"cmd /d /v:off /s /c \"dir & echo \"hi\" there\""},
        {"the doubled form", L"cmd.exe", L"/c \"\"C:\\a b\\x.exe\" y\"", L"", L"cmd.exe /d /v:off /s /c \"\"C:\\a b\\x.exe\" y\""},
        {"the doubled form with /s", L"cmd.exe", L"/S /c \"\"C:\\a b\\x.exe\" y\"", L"",
         L"cmd.exe /d /v:off /s /c \"\"C:\\a b\\x.exe\" y\""},
        {"an unclosed quote", L"cmd", L"/c \"dir", L"", L"cmd /d /v:off /s /c \"dir\""},
        {"switches kept, delayed expansion as asked", L"C:\\Windows\\System32\\CMD.EXE", L"/q /V:ON /k echo !x!", L"",
         L"C:\\Windows\\System32\\CMD.EXE /d /q /V:ON /s /k \"echo !x!\""},
        {"no second /d", L"cmd.exe", L"/D/c x", L"", L"cmd.exe /v:off /D /s /c \"x\""},
        {"nothing to run: as it was", L"cmd.exe", L"", L"", L"cmd.exe"},
        {"a batch file through the interpreter, its name quoted", L"C:\\b\\safe&evil.bat", L"x \"y z\"", L"",
         L"cmd.exe /d /v:off /s /c \"\"C:\\b\\safe&evil.bat\" x \"y z\"\""},
        {"a batch file quoted already", L"\"C:\\b\\a b.CMD\"", L"", L"", L"cmd.exe /d /v:off /s /c \"\"C:\\b\\a b.CMD\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolCommandLine(c.command, c.arguments, c.folder), c.line) << c.name;
}

// Batch files whose names the interpreter would otherwise split, run through the real interpreter by the
// built-in "Run current file" tool and by Run Command lines: each runs itself, never a file named by a
// piece of its name beside it; a name that cannot be passed safely runs nothing.
TEST(ToolCommandLines, TheRealInterpreterRunsExactlyTheNamedFile) {
    TempDir temp;
    const wchar_t* const names[] = {L"safe&evil", L"x^evil", L"setup (1)", L"@at", L"(1)", L"50%",
                                    L"a!b!c",    L"sp ace", L"a,b;c=d",   L"p%PATH%q"};
    const wchar_t* const decoys[] = {L"safe", L"evil", L"xevil", L"x", L"setup", L"at", L"a", L"ac", L"sp", L"p", L"pq"};
    for (size_t i = 0; i < std::size(names); ++i)
        WriteWholeFile(temp / (std::wstring(names[i]) + L".bat"), "@>>ran.log echo ran " + std::to_string(i) + " %*\r\n");
    for (const wchar_t* decoy : decoys)
        WriteWholeFile(temp / (std::wstring(decoy) + L".bat"), "@>>ran.log echo decoy " + ToUtf8(decoy) + "\r\n");

    const Tool runFile = BuiltInTools()[0];
    struct Form {
        const char* name;
        std::function<ExpandedTool(const ToolFacts&)> expand;
        const char* after;  // what the log holds after the file's own line
        const char* arguments;
    };
    const auto runCommand = [&](const wchar_t* typed) {
        return [&, typed](const ToolFacts& facts) {
            const auto [program, arguments] = SplitCommandLine(typed);
            return ExpandToolTexts(facts, program, arguments, temp.Path(), false);
        };
    };
    const Form forms[] = {
        {"the built-in tool",
         [&](const ToolFacts& facts) { return ExpandToolTexts(facts, runFile.command, runFile.arguments, runFile.folder); },
         "", ""},
        {"Run Command with the file as the program", runCommand(L"\"$(FULL_CURRENT_PATH)\" \"two words\""), "",
         "\"two words\""},
        {"Run Command through cmd with an operator after it",
         runCommand(L"cmd /c \"$(FULL_CURRENT_PATH)\" && echo after>>ran.log"), "after\r\n", ""},
    };
    const std::wstring log = temp / L"ran.log";
    for (const Form& form : forms) {
        for (size_t i = 0; i < std::size(names); ++i) {
            SCOPED_TRACE(testing::Message() << form.name << ": " << ToUtf8(names[i]));
            DeleteFileW(log.c_str());
            const ExpandedTool texts = form.expand(PathFacts(temp / (std::wstring(names[i]) + L".bat")));
            std::string ran;
            if (texts.refused.empty()) {
                proc::Spec spec;
                spec.commandLine = texts.line;
                spec.folder = temp.Path();
                const proc::Result r = proc::Run(spec, {}, 0, nullptr);
                ASSERT_TRUE(r.started) << r.error;
                EXPECT_EQ(r.exitCode, 0u) << ToUtf8(texts.line);
                ReadWholeFile(log, ran);
            }
            if (std::wstring_view(names[i]).find(L"%PATH%") != std::wstring_view::npos) {
                EXPECT_EQ(texts.refused, L"$(FULL_CURRENT_PATH)");
                EXPECT_EQ(ran, "");
            } else {
                EXPECT_EQ(texts.refused, L"");
                EXPECT_EQ(ran, "ran " + std::to_string(i) + " " + form.arguments + "\r\n" + form.after)
                    << ToUtf8(texts.line);
            }
        }
    }
}

// The arguments a run of echoargs.exe received, split by the runtime library.
std::vector<std::string> ArgumentsOf(const std::string& output) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t i = 0; i < output.size(); ++i)
        if (output[i] == '\0') {
            items.push_back(output.substr(start, i - start));
            start = i + 1;
        }
    return items;
}

// Runs a Run Command line as the dialog does, with the document's path facts and the selection, in
// the folder; what it printed, or nothing when a value was refused (then `refused` names it).
std::string RunTyped(const std::wstring& typed, const ToolFacts& facts, const std::wstring& folder,
                     std::wstring& refused, std::wstring* line = nullptr) {
    const auto [program, arguments] = SplitCommandLine(typed);
    const ExpandedTool texts = ExpandToolTexts(facts, program, arguments, folder, false);
    refused = texts.refused;
    if (line) *line = texts.line;
    if (!refused.empty()) return {};
    proc::Spec spec;
    spec.commandLine = texts.line;
    spec.folder = folder;
    const proc::Result r = proc::Run(spec, {}, 0, nullptr);
    EXPECT_TRUE(r.started) << r.error << " " << ToUtf8(texts.line);
    return r.output;
}

// However the interpreter or a batch file is spelled (trailing dots and spaces, case, a full path), the
// line gets the interpreter's wrapping and checks: a file named "x&evil" is refused where it would stand
// outside quotes, and reaches the program whole between them; the "evil" beside it never runs.
TEST(ToolCommandLines, EverySpellingOfTheInterpreterIsChecked) {
    TempDir temp;
    const std::wstring echoArgs = L"\"" + testsupport::TestBinFolder() + L"\\echoargs.exe\"";
    const std::wstring evilLog = temp / L"evil.log";
    WriteWholeFile(temp / L"evil.bat", "@echo evil>>\"" + ToUtf8(evilLog) + "\"\r\n");
    for (const wchar_t* name : {L"X.BAT", L"x.cmd"})
        WriteWholeFile(temp / name, "@" + ToUtf8(echoArgs) + " %*\r\n");
    wchar_t system[MAX_PATH]{};
    GetSystemDirectoryW(system, MAX_PATH);

    // The bare batch names are found on the PATH, as a program's name is.
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring oldPath(size, L'\0');
    oldPath.resize(GetEnvironmentVariableW(L"PATH", oldPath.data(), size));
    SetEnvironmentVariableW(L"PATH", (oldPath + L";" + temp.Path()).c_str());

    const std::wstring interpreters[] = {L"cmd.exe.", L"\"cmd.exe. \"", L"\"CMD.exe . .\"",
                                         std::wstring(system) + L"\\cmd.exe.", L"\"" + std::wstring(system) + L"\\CMD.EXE. \""};
    const std::wstring batches[] = {L"X.BAT.", L"x.cmd.", L"\"" + temp.Path() + L"\\X.BAT. \"", temp.Path() + L"\\x.cmd."};
    struct Form {
        std::wstring typed;
        bool quoted;
    };
    std::vector<Form> forms;
    for (const std::wstring& cmd : interpreters) {
        forms.push_back({cmd + L" /c " + echoArgs + L" $(FILE_NAME)", false});
        forms.push_back({cmd + L" /c " + echoArgs + L" \"$(FILE_NAME)\"", true});
    }
    for (const std::wstring& batch : batches) {
        forms.push_back({batch + L" $(FILE_NAME)", false});
        forms.push_back({batch + L" \"$(FILE_NAME)\"", true});
    }
    const ToolFacts facts = PathFacts(temp / L"x&evil");
    for (const Form& form : forms) {
        SCOPED_TRACE(ToUtf8(form.typed));
        DeleteFileW(evilLog.c_str());
        std::wstring refused, line;
        const std::string output = RunTyped(form.typed, facts, temp.Path(), refused, &line);
        EXPECT_FALSE(FileExists(evilLog)) << "evil ran from " << ToUtf8(line);
        if (form.quoted) {
            EXPECT_EQ(refused, L"");
            EXPECT_EQ(ArgumentsOf(output), std::vector<std::string>{"x&evil"}) << ToUtf8(line);
        } else {
            EXPECT_EQ(refused, L"$(FILE_NAME)") << ToUtf8(line);
        }
    }
    SetEnvironmentVariableW(L"PATH", oldPath.c_str());
}

// A value that ends in one, two or three backslashes, put between quotes, reaches the program as it is
// and leaves the arguments after it alone: for a program, for a program the interpreter starts, and as
// it is for the interpreter's own commands and batch files, which take backslashes as they stand.
TEST(ToolCommandLines, ValuesEndingInBackslashesKeepTheArgumentsAfterThem) {
    TempDir temp;
    const std::wstring echoArgs = L"\"" + testsupport::TestBinFolder() + L"\\echoargs.exe\"";
    WriteWholeFile(temp / L"show.bat", "@echo [%1] [%2] [%3]\r\n");
    const std::wstring values[] = {L"abc\\", L"abc\\\\", L"abc\\\\\\", L"C:\\", L"a\\b c\\"};
    struct Form {
        const char* name;
        std::wstring typed;
        // What is printed for the value v: the program's arguments joined by "|", or the batch's line.
        std::function<std::string(const std::string&)> printed;
        bool arguments;  // printed by echoargs.exe
    };
    const Form forms[] = {
        {"a program", echoArgs + L" \"$(SELECTION)\" after --flag",
         [](const std::string& v) { return v + "|after|--flag"; }, true},
        {"a program, the value last", echoArgs + L" --flag \"$(SELECTION)\"",
         [](const std::string& v) { return "--flag|" + v; }, true},
        {"a program, the value without quotes", echoArgs + L" $(CURRENT_WORD) after",
         [](const std::string&) { return std::string("tail\\|after"); }, true},
        {"a program the interpreter starts", L"cmd /c " + echoArgs + L" \"$(SELECTION)\" after --flag",
         [](const std::string& v) { return v + "|after|--flag"; }, true},
        {"a program after the interpreter's own command", L"cmd.exe /c cd \"$(CURRENT_DIRECTORY)\" && " + echoArgs +
             L" \"$(SELECTION)\" after",
         [](const std::string& v) { return v + "|after"; }, true},
        {"the interpreter's own command", L"cmd /c echo \"$(SELECTION)\" after",
         [](const std::string& v) { return "\"" + v + "\" after\r\n"; }, false},
        {"a batch file", L"\"" + temp.Path() + L"\\show.bat\" \"$(SELECTION)\" after",
         [](const std::string& v) { return "[\"" + v + "\"] [after] []\r\n"; }, false},
    };
    for (const std::wstring& value : values) {
        for (const Form& form : forms) {
            SCOPED_TRACE(testing::Message() << form.name << ": " << ToUtf8(value));
            ToolFacts facts = PathFacts(L"C:\\x.txt");
            facts.selection = value;
            facts.word = L"tail\\";
            std::wstring refused, line;
            const std::string output = RunTyped(form.typed, facts, temp.Path(), refused, &line);
            EXPECT_EQ(refused, L"");
            std::string printed = output;
            if (form.arguments) {
                printed.clear();
                for (const std::string& argument : ArgumentsOf(output)) printed += (printed.empty() ? "" : "|") + argument;
            }
            EXPECT_EQ(printed, form.printed(ToUtf8(value))) << ToUtf8(line);
        }
    }
    // The root of a drive as the folder of a tool's arguments.
    const ExpandedTool texts = ExpandToolTexts(PathFacts(L"C:\\x.txt"), L"grep.exe", L"-r x \"$(CURRENT_DIRECTORY)\" next",
                                               L"");
    EXPECT_EQ(texts.line, L"grep.exe -r x \"C:\\\\\" next");
    EXPECT_EQ(texts.arguments, L"-r x \"C:\\\\\" next");
}

TEST(ToolVariables, QuoteIfNeeded) {
    struct Case {
        const wchar_t* command;
        const wchar_t* quoted;
    };
    const Case cases[] = {
        {L"cmd.exe", L"cmd.exe"},
        {L"C:\\Program Files\\x.exe", L"\"C:\\Program Files\\x.exe\""},
        {L"\"C:\\Program Files\\x.exe\"", L"\"C:\\Program Files\\x.exe\""},
        {L"C:\\tab\there.exe", L"\"C:\\tab\there.exe\""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteIfNeeded(c.command), c.quoted) << ToUtf8(c.command);
}

// A program in a folder with spaces, quoted or not by the user, starts and gets exactly its arguments
// (both the runtime library's and the shell's split).
TEST(ToolVariables, QuotedProgramsRoundTripThroughTheirCommandLine) {
    TempDir temp;
    const std::wstring folder = temp / L"with space";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring program = folder + L"\\echo args.exe";
    ASSERT_TRUE(CopyFileW((testsupport::TestBinFolder() + L"\\echoargs.exe").c_str(), program.c_str(), FALSE));
    for (const std::wstring& command : {program, L"\"" + program + L"\"", testsupport::TestBinFolder() + L"\\echoargs.exe"}) {
        SCOPED_TRACE(ToUtf8(command));
        proc::Spec spec;
        spec.commandLine = QuoteIfNeeded(command) + L" one \"two three\"";
        spec.separateErrors = true;
        const proc::Result r = proc::Run(spec, {}, 0, nullptr);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.output, std::string("one\0two three\0", 14));
        EXPECT_EQ(r.errors, std::string("one\0two three\0", 14));
    }
}

class ToolFactsTest : public testsupport::WindowTest {
protected:
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
    }
};

// The caret's word, line and column and the selection come from the active view.
TEST_F(ToolFactsTest, TheActiveViewGivesTheCaretsFacts) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const int tab = static_cast<int>(ActiveView(frame).Call(SCI_GETTABWIDTH));
    struct Case {
        const char* marked;
        const wchar_t* word;
        int line, column;
    };
    const Case cases[] = {
        {"|alpha beta", L"alpha", 1, 1},
        {"alpha be|ta", L"beta", 1, 9},
        {"alpha beta|", L"beta", 1, 11},
        {"one  |  two", L"", 1, 6},
        {"x\n\tfoo|", L"foo", 2, tab + 4},  // a tab reaches the next tab stop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        ShowMarked(frame, "cpp", c.marked);
        const ToolFacts facts = GatherToolFacts(frame);
        EXPECT_EQ(facts.word, c.word);
        EXPECT_EQ(facts.line, std::to_wstring(c.line));
        EXPECT_EQ(facts.column, std::to_wstring(c.column));
        EXPECT_EQ(facts.path, L"");
        EXPECT_EQ(facts.directory, CurrentFolder());
        EXPECT_EQ(facts.projectFolder, facts.directory);  // no project outside Expert mode
    }
    ShowMarked(frame, "cpp", "first\nsecond\n|");
    ActiveView(frame).SetSel(2, 9);
    EXPECT_EQ(GatherToolFacts(frame).selection, L"rst\nsec");
    EXPECT_EQ(ExpandToolVariables(frame, L"[$(SELECTION)]"), L"[rst\nsec]");
    EXPECT_EQ(ExpandToolVariables(frame, L"$("), L"$(");

    TempDir temp;
    Document* doc = WriteAndShow(frame, temp / L"Notes.TXT", "some words");
    ASSERT_NE(doc, nullptr);
    const ToolFacts facts = GatherToolFacts(frame);
    EXPECT_EQ(facts.path, doc->path);
    EXPECT_EQ(facts.directory, ParentFolder(doc->path));
    EXPECT_EQ(facts.extPart, L".txt");
    EXPECT_EQ(facts.programFolder, ExeFolder());

    // With a project open (Expert mode) the project folder is the project file's folder.
    const std::wstring folder = temp / L"project";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring project = folder + L"\\tools.ovproj";
    WriteWholeFile(project, "");
    TheSettings.RecentProjects = {project};
    frame->SetMode(UiMode::Expert);
    frame->RunCommand(idrange::kProjectFirst);
    ASSERT_EQ(ProjectPath(frame), project) << ToUtf8(frame->noticeText);
    EXPECT_EQ(ExpandToolVariables(frame, L"$(PROJECT_DIR)|$(CURRENT_DIRECTORY)"),
              folder + L"|" + ParentFolder(doc->path));
}

}  // namespace
