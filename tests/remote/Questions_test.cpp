// The connection's questions as the user meets them (the trust dialog found and pressed under Wine,
// the password, passphrase and prompt forms through the form hook, one dialog at a time) and the
// Connect to a Server dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/KeptFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "dialogs/DialogTestSupport.h"
#include "remote/ConnectDialog.h"
#include "remote/KnownHosts.h"
#include "remote/Links.h"
#include "remote/Questions.h"
#include "remote/Saved.h"
#include "support/TestSupport.h"

using namespace remote;

namespace {

// What the form hook does in place of the user: each step types into the bound variables and presses
// OK; a step the form's check refuses is undone (as the real form does) and the next step runs; after
// the last refused step the user cancels.
struct FormScript {
    std::vector<std::function<void(dialogs::Form&)>> steps;
    std::vector<std::wstring> titles;
    std::vector<std::vector<std::wstring>> labels;
    int checksRefused = 0;
};
FormScript* script = nullptr;

dialogs::Form::Field* FieldOf(dialogs::Form& form, const std::wstring& label) {
    for (dialogs::Form::Field& field : form.fields)
        if (field.label == label) return &field;
    return nullptr;
}

bool RunForm(HWND, dialogs::Form& form) {
    script->titles.push_back(form.title);
    std::vector<std::wstring> labels;
    for (const dialogs::Form::Field& field : form.fields) labels.push_back(field.label);
    script->labels.push_back(labels);
    if (script->steps.empty()) return false;
    for (auto& step : script->steps) {
        // What the bound variables held before this step, to put back on a refusal.
        std::vector<std::wstring> texts;
        std::vector<int> numbers;
        std::vector<bool> flags;
        for (auto& f : form.fields) {
            texts.push_back(f.text ? *f.text : L"");
            numbers.push_back(f.number ? *f.number : 0);
            flags.push_back(f.flag ? *f.flag : false);
        }
        step(form);
        if (!form.check || form.check(nullptr)) return true;
        ++script->checksRefused;
        for (size_t i = 0; i < form.fields.size(); ++i) {
            auto& f = form.fields[i];
            if (f.text) *f.text = texts[i];
            if (f.number) *f.number = numbers[i];
            if (f.flag) *f.flag = flags[i];
        }
    }
    return false;
}

std::vector<std::wstring> errors;
void Message(dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
    errors.push_back(instruction + L" / " + content);
}

struct HookScope {
    FormScript formScript;
    dialogs::Hooks hooks;
    HookScope() {
        script = &formScript;
        errors.clear();
        hooks.form = RunForm;
        hooks.message = Message;
        dialogs::SetHooksForTests(&hooks);
    }
    ~HookScope() {
        dialogs::SetHooksForTests(nullptr);
        script = nullptr;
    }
};

std::function<void(dialogs::Form&)> Type(std::wstring label, std::wstring text) {
    return [label, text](dialogs::Form& form) {
        if (auto* f = FieldOf(form, label)) *f->text = text;
    };
}
std::function<void(dialogs::Form&)> Steps(std::vector<std::function<void(dialogs::Form&)>> all) {
    return [all](dialogs::Form& form) {
        for (auto& step : all) step(form);
    };
}
std::function<void(dialogs::Form&)> SetNumber(std::wstring label, int value) {
    return [label, value](dialogs::Form& form) {
        if (auto* f = FieldOf(form, label)) *f->number = value;
    };
}
std::function<void(dialogs::Form&)> Tick(std::wstring label, bool value) {
    return [label, value](dialogs::Form& form) {
        if (auto* f = FieldOf(form, label)) *f->flag = value;
    };
}

struct SavedFileScope {
    testsupport::TempDir dir;
    std::wstring path = dir / L"remote.ini";
    SavedFileScope() { SetSavedFileForTests(path); }
    ~SavedFileScope() { SetSavedFileForTests(std::wstring()); }
};

Saved Conn(std::string user, std::string host, int port = 22) {
    Saved s;
    s.user = std::move(user);
    s.host = std::move(host);
    s.port = port;
    return s;
}

std::vector<std::string> SavedHosts() {
    std::vector<std::string> hosts;
    for (const Saved& s : LoadSaved()) hosts.push_back(s.user + "@" + s.host + ":" + std::to_string(s.port));
    return hosts;
}

PendingQuestion Entry(int kind, std::string host = "example.org", int port = 22) {
    PendingQuestion entry;
    entry.user = "ann";
    entry.host = std::move(host);
    entry.port = port;
    entry.question.kind = kind;
    entry.question.keyTypeName = "ssh-ed25519";
    entry.question.key = std::string("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19) + std::string(32, 'k');
    return entry;
}

// Another program holding a file open with no sharing (tests/helpers/filelock.cpp).
class HeldFile {
public:
    HeldFile(const std::wstring& path, const std::wstring& signal) : signal_(signal) {
        const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"filelock.exe");
        started_ = child_.Start(helper, L"\"" + path + L"\" \"" + signal + L"\"", testsupport::TestBinFolder());
        for (int i = 0; started_ && i < 300 && GetFileAttributesW(signal.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            if (WaitForSingleObject(child_.pi.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    ~HeldFile() {
        DeleteFileW(signal_.c_str());
        if (child_.pi.hProcess) WaitForSingleObject(child_.pi.hProcess, 10000);
    }
    bool Holding() const { return started_ && GetFileAttributesW(signal_.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::wstring signal_;
    bool started_ = false;
    testsupport::Child child_;
};

}  // namespace

TEST(ConnectDialog, ChecksTheTextsAsTyped) {
    struct Case {
        const wchar_t* server;
        const wchar_t* user;
        bool accepted;
    } cases[] = {
        {L"example.org", L"ann", true},
        {L"host:22", L"ann", true},          // kept whole; the port comes from its own field
        {L"example.org", L"a n@n\t#", true},  // a user name may hold anything
        {L" example.org", L"ann", false},
        {L"example.org ", L"ann", false},
        {L"ann@example.org", L"ann", false},
        {L"exa\tmple", L"ann", false},
        {L"", L"ann", false},
        {L"example.org", L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ConnectTextsAcceptable(c.server, c.user), c.accepted) << c.server;
    for (wchar_t refused : std::wstring(L" ,#|[]*?!@\\\t\r\n"))
        EXPECT_FALSE(ConnectTextsAcceptable(std::wstring(L"ho") + refused + L"st", L"ann")) << int(refused);
}

TEST(ConnectDialog, ReadsBackSavesAndKeepsWhatTheUserDidNotChange) {
    SavedFileScope file;
    const std::wstring server = L"&Server", port = L"P&ort", user = L"&User name", folder = L"Start &folder",
                       save = L"Sa&ve this connection";
    struct Case {
        const char* name;
        Saved in;
        std::vector<std::function<void(dialogs::Form&)>> steps;
        bool result;
        std::string host, user, folder;
        int port;
        int errors;
    } cases[] = {
        {"trimmed user, host kept with its colon", Conn("ann", "old"),
         {Steps({Type(server, L"host:22"), Type(user, L"  bob  ")})}, true, "host:22", "bob", "", 22, 0},
        {"port 0 clamped", Conn("ann", "h"), {SetNumber(port, 0)}, true, "h", "ann", "", 1, 0},
        {"port 70000 clamped", Conn("ann", "h"), {SetNumber(port, 70000)}, true, "h", "ann", "", 65535, 0},
        {"refused, then fixed", Conn("ann", "h"),
         {Type(server, L"ann@h"), Type(server, L"h2")}, true, "h2", "ann", "", 22, 1},
        {"refused, then cancelled: untouched", Conn("ann", "h", 2222),
         {Steps({Type(server, L" h"), Type(user, L"zed")})}, false, "h", "ann", "", 2222, 1},
        {"empty user refused", Conn("ann", "h"), {Type(user, L"")}, false, "h", "ann", "", 22, 1},
    };
    for (Case& c : cases) {
        HookScope hooks;
        hooks.formScript.steps = c.steps;
        Saved conn = c.in;
        EXPECT_EQ(ConnectDialog(nullptr, conn), c.result) << c.name;
        EXPECT_EQ(conn.host, c.host) << c.name;
        EXPECT_EQ(conn.user, c.user) << c.name;
        EXPECT_EQ(conn.port, c.port) << c.name;
        EXPECT_EQ(conn.folder, c.folder) << c.name;
        EXPECT_EQ(static_cast<int>(errors.size()), c.errors) << c.name;
        for (const std::wstring& e : errors)
            EXPECT_EQ(e, L"Connect to a Server / A server name and a user name are needed.") << c.name;
        ASSERT_EQ(hooks.formScript.titles.size(), 1u);
        EXPECT_EQ(hooks.formScript.titles[0], L"Connect to a Server");
    }

    // A stored start folder that the display form would clean or cut stays whole unless edited.
    const std::string odd = std::string(300, 'd') + "/\x1b[31mx";
    {
        HookScope hooks;
        hooks.formScript.steps = {Type(user, L"ann")};
        Saved conn = Conn("ann", "h");
        conn.folder = odd;
        ASSERT_TRUE(ConnectDialog(nullptr, conn));
        EXPECT_EQ(conn.folder, odd);
    }
    {
        HookScope hooks;
        hooks.formScript.steps = {Type(folder, L"  /srv/www  ")};
        Saved conn = Conn("ann", "h");
        conn.folder = odd;
        ASSERT_TRUE(ConnectDialog(nullptr, conn));
        EXPECT_EQ(conn.folder, "/srv/www");
    }

    // Saving: an unchanged saved connection moves to the end; unticked writes nothing.
    Saved a = Conn("ann", "a"), b = Conn("bob", "b"), c = Conn("cy", "c", 2200);
    ASSERT_TRUE(StoreSaved({a, b, c}));
    {
        HookScope hooks;
        hooks.formScript.steps = {Tick(save, true)};
        Saved conn = a;
        conn.saved = true;
        ASSERT_TRUE(ConnectDialog(nullptr, conn));
        EXPECT_TRUE(conn.saved);
        EXPECT_EQ(SavedHosts(), (std::vector<std::string>{"bob@b:22", "cy@c:2200", "ann@a:22"}));
    }
    {
        HookScope hooks;
        hooks.formScript.steps = {Steps({Type(server, L"b2"), Tick(save, false)})};
        Saved conn = b;
        conn.saved = true;
        ASSERT_TRUE(ConnectDialog(nullptr, conn));
        EXPECT_TRUE(conn.saved);  // as it was
        EXPECT_EQ(SavedHosts(), (std::vector<std::string>{"bob@b:22", "cy@c:2200", "ann@a:22"}));
    }

    // "remote.ini" held by another program: still connects, and the connection is saved beside the
    // others as soon as that program lets go.
    {
        const std::wstring signal = file.dir / L"held.signal";
        HeldFile held(file.path, signal);
        ASSERT_TRUE(held.Holding());
        HookScope hooks;
        hooks.formScript.steps = {Steps({Type(server, L"new.example"), Tick(save, true)})};
        Saved conn = Conn("ann", "h");
        EXPECT_TRUE(ConnectDialog(nullptr, conn));
        EXPECT_EQ(conn.host, "new.example");
        EXPECT_TRUE(conn.saved);
        EXPECT_TRUE(errors.empty());
    }
    RetryHeldKeptFiles();
    EXPECT_EQ(SavedHosts(), (std::vector<std::string>{"bob@b:22", "cy@c:2200", "ann@a:22", "ann@new.example:22"}));

    // One that cannot be read for good (another program rewrote it in UTF-16 without a byte-order mark):
    // still connects, and says the connection was not kept, and why.
    const std::string wide = testsupport::Utf16File("[Connection0]\r\nHost=a\r\n", false).substr(2);
    ASSERT_TRUE(WriteWholeFile(file.path, wide));
    HookScope hooks;
    hooks.formScript.steps = {Steps({Type(server, L"other.example"), Tick(save, true)})};
    Saved conn = Conn("ann", "h");
    EXPECT_TRUE(ConnectDialog(nullptr, conn));
    EXPECT_FALSE(conn.saved);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(L"The connection could not be saved."), std::wstring::npos) << errors[0];
    EXPECT_GT(errors[0].size(), std::wstring(L"Connect to a Server / The connection could not be saved.").size())
        << "the reason is missing: " << errors[0];
    std::string after;
    ASSERT_TRUE(ReadWholeFile(file.path, after));
    EXPECT_EQ(after, wide);
}

TEST(Questions, HostKeyTexts) {
    const PendingQuestion on22 = Entry(0), on2222 = Entry(0, "example.org", 2222);
    const std::wstring fingerprint = ToWide(sftp::Fingerprint(on22.question.key));
    EXPECT_EQ(NewHostKeyTexts(on22).instruction, L"Do you trust example.org?");
    EXPECT_EQ(NewHostKeyTexts(on2222).instruction, L"Do you trust example.org:2222?");
    EXPECT_EQ(NewHostKeyTexts(on22).content,
              L"Orvane hasn't connected to this server before. Check that this is the server's key before you go "
              L"on.\n\nssh-ed25519\n" + fingerprint);

    const std::wstring own = JoinPath(DataFolder(), L"known_hosts");
    const std::wstring lead = L"Someone may be between you and the server, so Orvane won't connect.";
    struct Case {
        const char* name;
        int status;
        int port;
        std::wstring file;
        std::wstring instruction, content;
    } cases[] = {
        {"changed, own file", 2, 22, own, L"The key of example.org has changed",
         lead + L"\n\nExpected: SHA256:old\nThis server: " + fingerprint +
             L"\n\nIf the server's key really changed, forget the old one in Preferences > Remote Files > Known Hosts."},
        {"changed, user's file on 22", 2, 22, L"C:\\users\\ann\\.ssh\\known_hosts", L"The key of example.org has changed",
         lead + L"\n\nExpected: SHA256:old\nThis server: " + fingerprint +
             L"\n\nIf the server's key really changed, remove the old one with: ssh-keygen -R example.org"},
        {"changed, user's file on 2222", 2, 2222, L"C:\\users\\ann\\.ssh\\known_hosts",
         L"The key of example.org has changed",
         lead + L"\n\nExpected: SHA256:old\nThis server: " + fingerprint +
             L"\n\nIf the server's key really changed, remove the old one with: ssh-keygen -R \"[example.org]:2222\""},
        {"revoked", 3, 2222, L"C:\\users\\ann\\.ssh\\known_hosts", L"The key of example.org has been revoked",
         lead + L"\nThis server: " + fingerprint},
    };
    for (const Case& c : cases) {
        PendingQuestion entry = Entry(1, "example.org", c.port);
        entry.question.status = c.status;
        entry.question.knownFingerprint = "SHA256:old";
        entry.question.knownFile = c.file;
        const HostKeyTexts texts = ChangedHostKeyTexts(entry);
        EXPECT_EQ(texts.instruction, c.instruction) << c.name;
        EXPECT_EQ(texts.content, c.content) << c.name;
    }
}

TEST(Questions, TheTrustDialogUnderWine) {
    // Enter presses the default button, Cancel; the trust button is found by its id.
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        bool accepted;
    } cases[] = {
        {"Enter", [](HWND dialog) {
             HWND focus = GetDlgItem(dialog, IDCANCEL);
             PostMessageW(focus ? focus : dialog, WM_KEYDOWN, VK_RETURN, 0);
             PostMessageW(focus ? focus : dialog, WM_KEYUP, VK_RETURN, 0);
         }, false},
        {"Trust and Connect", [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTrustButton, BN_CLICKED), 0); },
         true},
        {"Esc", [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }, false},
    };
    for (const Case& c : cases) {
        sftp::Answer answer;
        std::vector<std::wstring> texts;
        int defaultId = 0;
        const bool seen = dialogtest::RunActed([&] { answer = AskNewHostKey(Entry(0, "example.org", 2222)); },
                                               [&](HWND dialog) {
                                                   texts = dialogtest::ChildTexts(dialog);
                                                   texts.push_back(dialogtest::WindowText(dialog));
                                                   defaultId = LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0));
                                                   c.act(dialog);
                                               });
        ASSERT_TRUE(seen) << c.name;
        EXPECT_EQ(answer.accepted, c.accepted) << c.name;
        EXPECT_TRUE(answer.responses.empty()) << c.name;
        EXPECT_EQ(defaultId, IDCANCEL) << c.name;
        std::wstring all;
        for (const std::wstring& t : texts) all += t + L"|";
        EXPECT_NE(all.find(L"Do you trust example.org:2222?"), std::wstring::npos) << c.name << ": " << ToUtf8(all);
        EXPECT_NE(all.find(L"Orvane"), std::wstring::npos) << c.name;
    }
}

TEST(Questions, SecretsPromptsAndOneDialogAtATime) {
    HookScope hooks;
    auto& fs = hooks.formScript;

    // "Remember" sets the live link's flag; Cancel leaves it.
    Link* link = new Link;
    link->conn = Conn("ann", "example.org");
    Links().push_back(link);
    struct Case {
        const char* name;
        std::vector<std::function<void(dialogs::Form&)>> steps;
        bool before, after, accepted;
        std::vector<std::string> responses;
    } cases[] = {
        {"OK with Remember", {Steps({Type(L"&Password", L"s3cret"), Tick(L"&Remember this password", true)})}, false,
         true, true, {"s3cret"}},
        {"OK without", {Type(L"&Password", L"")}, true, false, true, {""}},
        {"Cancel", {}, true, true, false, {}},
    };
    for (const Case& c : cases) {
        fs.steps = c.steps;
        link->rememberPassword = c.before;
        PendingQuestion entry = Entry(2);
        sftp::Answer answer = AskSecret(entry, false);
        EXPECT_EQ(answer.accepted, c.accepted) << c.name;
        std::vector<std::string> responses;
        for (const sftp::Secret& s : answer.responses) responses.push_back(s.str());
        EXPECT_EQ(responses, c.responses) << c.name;
        EXPECT_EQ(link->rememberPassword, c.after) << c.name;
        EXPECT_EQ(fs.titles.back(), L"Password") << c.name;
    }
    Links().erase(std::find(Links().begin(), Links().end(), link));
    delete link;

    // A passphrase retry, and prompts: none at all still asks; hidden unless echoed.
    fs.titles.clear();
    fs.labels.clear();
    fs.steps = {[](dialogs::Form&) {}};
    PendingQuestion passphrase = Entry(3);
    passphrase.question.keyFile = "C:\\keys\\id_ed25519";
    passphrase.question.retry = true;
    EXPECT_TRUE(AskSecret(passphrase, true).accepted);
    EXPECT_EQ(fs.labels.back(), (std::vector<std::wstring>{L"The passphrase didn't unlock this key.",
                                                            L"The key C:\\keys\\id_ed25519", L"&Passphrase"}));
    PendingQuestion none = Entry(4);
    sftp::Answer noPrompts = AskKeyboardInteractive(none);
    EXPECT_TRUE(noPrompts.accepted);
    EXPECT_TRUE(noPrompts.responses.empty());
    EXPECT_EQ(fs.titles.back(), L"The server asks");
    EXPECT_EQ(fs.labels.back(), (std::vector<std::wstring>{L"The server says:"}));

    PendingQuestion two = Entry(4);
    two.question.title = "Login";
    two.question.instruction = "Two things";
    two.question.prompts = {{"Code: ", true}, {"PIN", false}};
    fs.steps = {Steps({Type(L"Code", L"123"), Type(L"PIN", L"9")})};
    sftp::Answer answered = AskKeyboardInteractive(two);
    ASSERT_EQ(answered.responses.size(), 2u);
    EXPECT_EQ(answered.responses[0].str(), "123");
    EXPECT_EQ(answered.responses[1].str(), "9");
    EXPECT_EQ(fs.labels.back(),
              (std::vector<std::wstring>{L"The server says:", L"Login", L"Two things", L"Code", L"PIN"}));

    // Two connections asking at once: a question arriving while a dialog is open waits for it to close,
    // then both are answered in arrival order.
    fs.titles.clear();
    std::vector<std::string> shown;
    auto first = std::make_shared<std::promise<sftp::Answer>>();
    auto second = std::make_shared<std::promise<sftp::Answer>>();
    auto firstAnswer = first->get_future();
    auto secondAnswer = second->get_future();
    static std::vector<std::string>* shownHosts;
    static std::shared_ptr<std::promise<sftp::Answer>>* secondReply;
    shownHosts = &shown;
    secondReply = &second;
    fs.steps = {[](dialogs::Form& form) {
        const std::wstring label = form.fields.size() > 0 ? form.fields[0].label : L"";
        shownHosts->push_back(ToUtf8(label));
        if (shownHosts->size() == 1) {
            PendingQuestion later = Entry(2, "b.example");
            later.reply = *secondReply;
            PendingQuestions().push_back(later);
            ShowNextQuestion();  // what the sink does meanwhile: returns at once
            shownHosts->push_back(PendingQuestions().size() == 1 ? "waiting" : "shown at once");
        }
        *FieldOf(form, L"&Password")->text = L"pw";
    }};
    PendingQuestion early = Entry(2, "a.example");
    early.reply = first;
    PendingQuestions().push_back(early);
    ShowNextQuestion();
    EXPECT_EQ(shown, (std::vector<std::string>{"ann@a.example", "waiting", "ann@b.example"}));
    EXPECT_TRUE(PendingQuestions().empty());
    ASSERT_EQ(firstAnswer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_EQ(secondAnswer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(firstAnswer.get().accepted);
    EXPECT_TRUE(secondAnswer.get().accepted);
}
