// The Known Hosts and Saved Passwords dialogs of Preferences, through the form hook: what they list,
// what forgetting writes, and what a failed rewrite leaves behind and tells the user.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Credentials.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "remote/ForgetDialogs.h"
#include "remote/KnownHosts.h"
#include "remote/Links.h"
#include "remote/Remote.h"
#include "remote/Saved.h"
#include "support/TestSupport.h"

using namespace remote;

namespace {

// The user in front of the form: what it offered, and the choice it makes before pressing OK (-1: Cancel).
struct FormUser {
    // Index into the options of the form's choice field, where 0 is the "(choose ...)" line, so
    // the first real entry is 1. A negative value makes RunForm answer false, as Cancel does.
    int choose = -1;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> choices;
    std::wstring okCaption;
    std::vector<std::wstring> errors;
    // Runs inside RunForm, after the dialog has built its list and before the choice is handed
    // back, so a test can change the file between the listing and the forgetting.
    std::function<void()> whileShown;
};
// RunForm and Message reach their state through this pointer, which HookScope sets and clears.
// Both use it without a check, so the two functions may run only while a HookScope is alive, and
// scopes must not overlap.
FormUser* user = nullptr;

// Plays the form without showing it: notes what the dialog passed in, writes the choice where the
// form would put it, and returns true for OK.
bool RunForm(HWND, dialogs::Form& form) {
    user->titles.push_back(form.title);
    user->okCaption = form.okCaption;
    if (user->whileShown) user->whileShown();
    for (dialogs::Form::Field& field : form.fields)
        if (field.kind == dialogs::Form::Kind::Choice) {
            // Copied as offered, "(choose ...)" line included, so the expected lists in the tests
            // start with that line.
            user->choices = field.options;
            // On Cancel the dialog's number stays as the dialog set it, so a dialog that ignored
            // the false result would act on its own default.
            if (user->choose >= 0) *field.number = user->choose;
        }
    return user->choose >= 0;
}

// Joins both texts with " / " so that one comparison covers the instruction and the content.
void Message(dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
    user->errors.push_back(instruction + L" / " + content);
}

// Installs both dialog hooks for its life. It hands out the addresses of its own members, so it
// must stay where it was built and not be copied.
struct HookScope {
    FormUser formUser;
    dialogs::Hooks hooks;
    explicit HookScope(int choose) {
        formUser.choose = choose;
        user = &formUser;
        hooks.form = RunForm;
        hooks.message = Message;
        dialogs::SetHooksForTests(&hooks);
    }
    // Takes away the forget-key hook too, although the constructor does not set it: a test may
    // have set one that refers to its own locals. Those locals have to be declared before the
    // scope, so that they outlive the hook.
    ~HookScope() {
        dialogs::SetHooksForTests(nullptr);
        SetForgetKeyHookForTests(nullptr);
        user = nullptr;
    }
};

// Does not report a failed read, so a test that must tell a missing file from an empty one asks
// FileExists. The single argument keeps calls apart from the Windows function of the same name.
std::string ReadFile(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Another program holding a file open with no sharing (tests/helpers/filelock.cpp).
class HeldFile {
public:
    // Returns once the signal file shows that the helper has the file, once the helper ended, or
    // after about 15 seconds (300 waits of 50 ms). It reports no failure itself: callers check
    // Holding().
    HeldFile(const std::wstring& path, const std::wstring& signal) : signal_(signal) {
        const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"filelock.exe");
        started_ = child_.Start(helper, L"\"" + path + L"\" \"" + signal + L"\"", testsupport::TestBinFolder());
        // Waiting on the process doubles as the pause between two looks at the signal file, and
        // ends the loop early if the helper gave up.
        for (int i = 0; started_ && i < 300 && GetFileAttributesW(signal.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            if (WaitForSingleObject(child_.pi.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    ~HeldFile() { Release(); }
    // Deleting the signal file tells the helper to let go, and the wait makes sure it has ended
    // before the caller opens the file. A second call, as from the destructor after an explicit
    // one, finds nothing to delete and an ended process, so it returns at once.
    void Release() {
        DeleteFileW(signal_.c_str());
        if (child_.pi.hProcess) WaitForSingleObject(child_.pi.hProcess, 10000);
    }
    bool Holding() const { return started_ && GetFileAttributesW(signal_.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::wstring signal_;
    bool started_ = false;
    testsupport::Child child_;
};

// Another Orvane process changing the same known_hosts file (tests/helpers/known_hosts_tool.cpp), with
// named events of this test process's own.
class OtherProcess {
public:
    // The arguments go to the helper as one command line, so callers quote the paths themselves.
    explicit OtherProcess(const std::wstring& args) {
        started_ = child_.Start(JoinPath(testsupport::TestBinFolder(), L"known_hosts_tool.exe"), args,
                                testsupport::TestBinFolder());
    }
    // Tells that the process was launched, not how far it got; tests wait for a NamedEvent to
    // learn that.
    bool Started() const { return started_; }
    HANDLE Process() const { return child_.pi.hProcess; }
    // Its exit code once it ended by itself, or -1.
    long Finish() {
        // A process still running after 60 seconds also gives -1, so a helper stuck on the lock
        // fails the test instead of hanging it.
        if (!started_ || WaitForSingleObject(child_.pi.hProcess, 60000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(child_.pi.hProcess, &code);
        return static_cast<long>(code);
    }
    void Kill() { child_.Kill(); }

private:
    testsupport::Child child_;
    bool started_ = false;
};

// An event the helper opens by name. The process id keeps test runs side by side apart:
// "lock-held" in process 1234 ends in ".lock-held.1234". The name must stay declared before the
// handle, because members are initialized in that order and CreateEventW reads the name. Manual
// reset keeps the event set, so a Wait that starts after the signal still succeeds.
struct NamedEvent {
    std::wstring name;
    HANDLE handle;
    explicit NamedEvent(const wchar_t* what)
        : name(L"OrvaneTest." + std::wstring(what) + L"." + std::to_wstring(GetCurrentProcessId())),
          handle(CreateEventW(nullptr, TRUE, FALSE, name.c_str())) {}
    ~NamedEvent() { CloseHandle(handle); }
    // False after 60 seconds, and also when the event could not be created, since waiting on a
    // null handle fails.
    bool Wait() const { return WaitForSingleObject(handle, 60000) == WAIT_OBJECT_0; }
};

// Does no escaping, which is enough for Windows paths, as they cannot contain a quote.
std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

Saved Conn(std::string user, std::string host, int port = 22) {
    Saved s;
    s.user = std::move(user);
    s.host = std::move(host);
    s.port = port;
    return s;
}

}  // namespace

// Compares the file byte for byte after the dialog, so a rewrite that should not have happened
// shows as well: the Cancel and choice line cases start with CR LF and a blank line, which a
// rewrite would normalize.
TEST(KnownHostsDialog, ListsAndForgetsOneEntry) {
    // The list shows the first two words of a line and leaves the key out, so lines that differ
    // later on look the same to the user.
    const std::string a = "alpha.example ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA";
    const std::string b = "[beta.example]:2222 ecdsa-sha2-nistp256 AAAAE2VjZHNh";
    // Forgetting goes by the text of the line, not its position. With the lines a, "a tail", a and
    // choice 3, the chosen text equals the first line, so that one goes and "a tail" and the last
    // a stay. Control characters are dropped from the label alone: the escape before "[31mred" is
    // missing in the list but stays in the file.
    struct Case {
        const char* name;
        std::optional<std::string> before;  // no value: no file
        int choose;                          // -1 Cancel, 0 the "(choose ...)" line
        std::vector<std::wstring> choices;   // after "(choose a key to forget)"
        std::optional<std::string> after;    // no value: still no file
    } cases[] = {
        {"no file", std::nullopt, 0, {}, std::nullopt},
        {"empty file: Forget writes nothing", std::string(), 0, {}, std::string()},
        {"two identical lines lose only the first", a + "\n" + b + "\n" + a + "\n", 1,
         {L"alpha.example ssh-ed25519", L"[beta.example]:2222 ecdsa-sha2-nistp256", L"alpha.example ssh-ed25519"},
         b + "\n" + a + "\n"},
        {"the second of two identical lines still drops the first", a + "\n" + a + " tail\n" + a + "\n", 3,
         {L"alpha.example ssh-ed25519", L"alpha.example ssh-ed25519", L"alpha.example ssh-ed25519"},
         a + " tail\n" + a + "\n"},
        {"CR LF and blank lines come back as LF lines", "# mine\r\n\r\n" + a + "\r\r\n\n" + b, 2,
         {L"# mine", L"alpha.example ssh-ed25519", L"[beta.example]:2222 ecdsa-sha2-nistp256"},
         "# mine\n" + b + "\n"},
        {"a port other than 22 listed under its bracketed name", b + "\n", 1,
         {L"[beta.example]:2222 ecdsa-sha2-nistp256"}, std::string()},
        {"Cancel writes nothing", "x\r\n\r\n", -1, {L"x"}, std::string("x\r\n\r\n")},
        {"the choice line writes nothing", "x\r\n\r\n", 0, {L"x"}, std::string("x\r\n\r\n")},
        {"a line with one space, and one with control characters", "lonely key\n\x1b[31mred\x1b[0m rsa x\n", 0,
         {L"lonely key", L"[31mred[0m rsa"}, std::string("lonely key\n\x1b[31mred\x1b[0m rsa x\n")},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::wstring file = dir / L"known_hosts";
        if (c.before) {
            ASSERT_TRUE(WriteWholeFile(file, *c.before));
        }
        HookScope hooks(c.choose);
        KnownHostsDialogFor(nullptr, file);
        // Comparing the whole vector also proves that the form came up exactly once.
        ASSERT_EQ(hooks.formUser.titles, std::vector<std::wstring>{L"Known Hosts"}) << c.name;
        EXPECT_EQ(hooks.formUser.okCaption, L"Forget") << c.name;
        std::vector<std::wstring> choices = {L"(choose a key to forget)"};
        choices.insert(choices.end(), c.choices.begin(), c.choices.end());
        EXPECT_EQ(hooks.formUser.choices, choices) << c.name;
        if (c.after) {
            EXPECT_EQ(ReadFile(file), *c.after) << c.name;
        } else {
            EXPECT_FALSE(FileExists(file)) << c.name;
        }
        EXPECT_TRUE(hooks.formUser.errors.empty()) << c.name;
        // Counts the folder's files, so a temporary or lock file left beside known_hosts fails the
        // case.
        EXPECT_EQ(testsupport::FolderNames(dir.Path()).size(), c.before ? 1u : 0u) << c.name;
    }
}

TEST(KnownHostsDialog, AChangedFileIsStillWrittenBackWhole) {
    // The chosen line went away between the listing and the rewrite: nothing more is dropped.
    testsupport::TempDir dir;
    const std::wstring file = dir / L"known_hosts";
    ASSERT_TRUE(WriteWholeFile(file, "a k1\r\nb k2\n"));
    const ForgetKeyResult result = ForgetKnownHost(file, "c k3");
    // No line equals "c k3", yet this counts as a rewrite and not as an error; the CR LF after "a
    // k1" turning into LF shows that the file was written.
    EXPECT_EQ(result.outcome, ForgetKeyResult::Rewritten);
    EXPECT_EQ(ReadFile(file), "a k1\nb k2\n");
}

// The file is taken at two different moments: while the form is open, so that the read made for
// forgetting fails, or from the forget-key hook, when that read is done and the replacement is
// still to come. The CR LF and the blank line in the text would reveal even a partly successful
// rewrite.
TEST(KnownHostsDialog, AFailedReadOrRewriteLeavesTheFileAndSaysSo) {
    const std::string before = "alpha.example ssh-ed25519 AAAA\r\n\r\nbeta.example ssh-rsa BBBB\n";
    struct Case {
        const char* name;
        bool heldWhileShown;  // another program takes the file while the form is open, else just before the rewrite
        std::wstring error;   // the content shown, after the file's path
    } cases[] = {
        {"second read blocked", true, L" could not be read, so it was left as it is."},
        {"rewrite blocked", false, L" could not be written."},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::wstring file = dir / L"known_hosts";
        ASSERT_TRUE(WriteWholeFile(file, before));
        std::unique_ptr<HeldFile> held;
        // Starts the helper only when the hook runs. The holder lives outside the lambda, so the
        // file stays locked after the hook returns and until the checks are done.
        auto hold = [&] { held = std::make_unique<HeldFile>(file, dir / L"signal"); };
        // Choice 2 is the beta line, since the blank line between the two entries is not listed.
        HookScope hooks(2);
        if (c.heldWhileShown) hooks.formUser.whileShown = hold;
        else SetForgetKeyHookForTests(hold);
        KnownHostsDialogFor(nullptr, file);
        // Without this check a helper that never got the file would make the case fail for a
        // misleading reason further down.
        ASSERT_TRUE(held && held->Holding()) << c.name;
        ASSERT_EQ(hooks.formUser.errors.size(), 1u) << c.name;
        const std::wstring expected = L"The key was not forgotten. / " + file + c.error;
        EXPECT_EQ(hooks.formUser.errors[0].substr(0, expected.size()), expected) << c.name;
        EXPECT_GT(hooks.formUser.errors[0].size(), expected.size()) << c.name << ": the system's reason follows";
        // Has to come before the next two checks: the file cannot be read while it is held without
        // sharing, and the signal file lies in the same folder, whose listing must show
        // known_hosts alone.
        held->Release();
        EXPECT_EQ(ReadFile(file), before) << c.name;
        EXPECT_EQ(testsupport::FolderNames(dir.Path()), std::vector<std::wstring>{L"known_hosts"}) << c.name;
    }
}

TEST(KnownHostsDialog, AKeyTrustedDuringTheRewriteStays) {
    testsupport::TempDir dir;
    const std::wstring file = dir / L"known_hosts";
    ASSERT_TRUE(WriteWholeFile(file, "old.example ssh-rsa AAAA\nkeep.example ssh-rsa BBBB\n"));
    std::thread worker;
    std::future<bool> appended;
    // Runs on this thread in the middle of ForgetKnownHost, so the append needs a thread of its
    // own: waiting here for it to finish without a limit would deadlock once it waits for the
    // lock.
    SetForgetKeyHookForTests([&] {
        // A connection's worker trusts a key while the new text is about to replace the file.
        std::promise<bool> done;
        appended = done.get_future();
        // The promise moves into the thread because the append usually outlasts the hook, whose
        // locals are gone by then. The future was taken beforehand.
        worker = std::thread([&file, done = std::move(done)]() mutable {
            done.set_value(sftp::AppendKnownHost(file, "new.example", 22, "ssh-ed25519", "key"));
        });
        // Room for an unguarded append to land before the replace, where it would be lost.
        appended.wait_for(std::chrono::milliseconds(200));
    });
    const ForgetKeyResult result = ForgetKnownHost(file, "old.example ssh-rsa AAAA");
    SetForgetKeyHookForTests(nullptr);
    // The append can finish only after the forgetting lets go of the file, so the thread is joined
    // before the file is read.
    worker.join();
    EXPECT_EQ(result.outcome, ForgetKeyResult::Rewritten);
    EXPECT_TRUE(appended.get());
    // The new line after the kept one shows that the append worked on the replaced file; one that
    // landed earlier would be missing.
    EXPECT_EQ(ReadFile(file), "keep.example ssh-rsa BBBB\nnew.example ssh-ed25519 " + sftp::EncodeBase64("key", true) + "\n");
}

TEST(KnownHostsDialog, AKeyTrustedByAnotherProcessDuringTheRewriteStays) {
    // Two Orvane processes on one data folder: this one forgets a key while the other trusts one.
    testsupport::TempDir dir;
    const std::wstring file = dir / L"known_hosts";
    ASSERT_TRUE(WriteWholeFile(file, "old.example ssh-rsa AAAA\nkeep.example ssh-rsa BBBB\n"));
    NamedEvent ready(L"append-ready");
    std::unique_ptr<OtherProcess> other;
    // A failing ASSERT in this lambda leaves just the lambda, not the test, so the test checks the
    // process again after ForgetKnownHost returns.
    SetForgetKeyHookForTests([&] {
        other = std::make_unique<OtherProcess>(L"append " + Quoted(file) + L" new.example " + ready.name);
        ASSERT_TRUE(other->Started());
        ASSERT_TRUE(ready.Wait());
        // Room for an append that does not wait for the lock to land before the replace, where it
        // would be lost.
        WaitForSingleObject(other->Process(), 200);
    });
    const ForgetKeyResult result = ForgetKnownHost(file, "old.example ssh-rsa AAAA");
    SetForgetKeyHookForTests(nullptr);
    ASSERT_TRUE(other);
    // Waits for the other process to end, so its append is complete before the file is compared.
    EXPECT_EQ(other->Finish(), 0);
    EXPECT_EQ(result.outcome, ForgetKeyResult::Rewritten);
    EXPECT_EQ(ReadFile(file),
              "keep.example ssh-rsa BBBB\nnew.example ssh-ed25519 " + sftp::EncodeBase64("key of new.example", true) + "\n");
}

TEST(KnownHostsDialog, ALockHeldElsewhereChangesNothingAndOneLeftBehindIsTaken) {
    testsupport::TempDir dir;
    const std::wstring file = dir / L"known_hosts";
    const std::string before = "keep.example ssh-rsa BBBB\n";
    ASSERT_TRUE(WriteWholeFile(file, before));
    // The release event is handed to the helper but never set here, so the lock stays held until
    // the process is killed.
    NamedEvent held(L"lock-held"), release(L"lock-release");
    OtherProcess other(L"hold " + Quoted(file) + L" " + held.name + L" " + release.name);
    ASSERT_TRUE(other.Started());
    // Without this wait the append below could run before the helper has the lock, and succeed.
    ASSERT_TRUE(held.Wait());
    // A short wait, so that the two calls that must fail do so quickly. It still applies to the
    // append after the kill, which therefore has to get the lock soon.
    sftp::SetKnownHostsLockWaitForTests(100);
    EXPECT_FALSE(sftp::AppendKnownHost(file, "new.example", 22, "ssh-ed25519", "key"));
    const ForgetKeyResult result = ForgetKnownHost(file, "keep.example ssh-rsa BBBB");
    EXPECT_EQ(result.outcome, ForgetKeyResult::NotWritten);
    // The error tells a lock that was not obtained in time from a failed write, which gives the
    // same outcome.
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(ReadFile(file), before);
    // The other process ends without letting go: the next change takes the lock.
    other.Kill();
    EXPECT_TRUE(sftp::AppendKnownHost(file, "new.example", 22, "ssh-ed25519", "key"));
    sftp::SetKnownHostsLockWaitForTests(0);
    EXPECT_EQ(ReadFile(file), before + "new.example ssh-ed25519 " + sftp::EncodeBase64("key", true) + "\n");
}

TEST(KnownHostsDialog, AFileBeyondTheReadLimitIsNeverWrittenBackCut) {
    testsupport::TempDir dir;
    const std::wstring file = dir / L"known_hosts";
    {
        // A sparse file just over the limit: its first line is the chosen entry.
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, "a k\n", 4, &written, nullptr);
        LARGE_INTEGER end{};
        // One byte past the limit is the smallest size that must be refused. Moving the pointer
        // there and setting the end of file gives that size without writing the data.
        end.QuadPart = static_cast<LONGLONG>(sftp::kKnownHostsFileLimit) + 1;
        SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        // Opened with no sharing, so ForgetKnownHost could not read the file for the wrong reason
        // if the handle were still open.
        CloseHandle(h);
    }
    const ForgetKeyResult result = ForgetKnownHost(file, "a k");
    EXPECT_EQ(result.outcome, ForgetKeyResult::Unreadable);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
    // The size alone settles it: a file written back from a cut read, or without its first line,
    // would be smaller.
    EXPECT_EQ(data.nFileSizeLow, static_cast<DWORD>(sftp::kKnownHostsFileLimit + 1));
}

// The connection without a password sits in the middle, so list and saved positions differ: choice
// 2 is the second listed, cy, which is saved[2]. A dialog that used the list position directly
// would go for saved[1]. The cases share the stored passwords and run in order, so the one that
// forgets comes last.
TEST(SavedPasswordsDialog, ListsOnlyStoredPasswordsAndKeepsTheConnection) {
    testsupport::TempDir dir;
    // Points the list of connections at the temporary folder, so the test does not overwrite the
    // real one.
    SetSavedFileForTests(dir / L"remote.ini");
    const std::vector<Saved> saved = {Conn("ann", "pw.example"), Conn("bob", "none.example"),
                                      Conn("cy", "pw.example", 2222)};
    ASSERT_TRUE(StoreSaved(saved));
    // Passwords left by a run that stopped early would make bob appear in the list.
    for (const Saved& s : saved) DeleteCredential(PasswordKey(s));
    ASSERT_TRUE(SaveCredential(PasswordKey(saved[0]), "one"));
    ASSERT_TRUE(SaveCredential(PasswordKey(saved[2]), "three"));
    struct Case {
        const char* name;
        int choose;
        std::vector<bool> left;  // a password stays for saved[0], [1], [2]
    } cases[] = {
        {"Cancel", -1, {true, false, true}},
        {"the choice line", 0, {true, false, true}},
        {"the second listed is the third saved", 2, {true, false, false}},
    };
    for (const Case& c : cases) {
        HookScope hooks(c.choose);
        SavedPasswordsDialog(nullptr);
        EXPECT_EQ(hooks.formUser.titles, std::vector<std::wstring>{L"Saved Passwords"}) << c.name;
        EXPECT_EQ(hooks.formUser.okCaption, L"Forget") << c.name;
        if (c.choose < 2) {
            EXPECT_EQ(hooks.formUser.choices,
                      (std::vector<std::wstring>{L"(choose a password to forget)", L"ann@pw.example", L"cy@pw.example:2222"}))
                << c.name;
        }
        // Looks at all three, so forgetting the wrong password is noticed as well as forgetting
        // none.
        for (size_t i = 0; i < saved.size(); ++i)
            EXPECT_EQ(HasCredential(PasswordKey(saved[i])), c.left[i]) << c.name << " " << i;
        EXPECT_EQ(LoadSaved().size(), 3u) << c.name;
    }
    for (const Saved& s : saved) DeleteCredential(PasswordKey(s));
    // Put back before the temporary folder goes away, so later tests do not use a path inside it.
    SetSavedFileForTests(std::wstring());
}
