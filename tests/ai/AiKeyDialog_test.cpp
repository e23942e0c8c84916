#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ai/Ai.h"
#include "base/Credentials.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "dialogs/Preferences.h"
#include "support/TestSupport.h"

namespace {

constexpr wchar_t kKey[] = L"claude-api-key";

enum class Press { Ok, Cancel, Remove };

// What the user does in the form, and what the form looked like.
struct User {
    std::wstring typed;
    Press press = Press::Ok;
    std::wstring title, okCaption;
    int width = 0;
    std::vector<std::wstring> texts, notes, buttons, checks;
    bool tick = false;  // ticks every check box
    bool passwordField = false;
    std::vector<std::wstring> errors;
};
User* g_user = nullptr;

bool PlayForm(HWND, dialogs::Form& form) {
    User& u = *g_user;
    u.title = form.title;
    u.okCaption = form.okCaption;
    u.width = form.width;
    for (dialogs::Form::Field& f : form.fields) {
        if (f.kind == dialogs::Form::Kind::Text) u.texts.push_back(f.label);
        if (f.kind == dialogs::Form::Kind::Note) u.notes.push_back(f.label);
        if (f.kind == dialogs::Form::Kind::Button) u.buttons.push_back(f.label);
        if (f.kind == dialogs::Form::Kind::Check) {
            u.checks.push_back(f.label);
            if (f.flag) *f.flag = u.tick;
        }
        if (f.kind == dialogs::Form::Kind::Edit) {
            u.passwordField = f.password;
            if (f.text) *f.text = u.typed;
        }
    }
    if (u.press == Press::Remove) {
        for (dialogs::Form::Field& f : form.fields)
            if (f.kind == dialogs::Form::Kind::Button) f.action(nullptr);
        return false;
    }
    return u.press == Press::Ok;
}

void Message(dialogs::MessageKind kind, HWND, const std::wstring& instruction, const std::wstring& content) {
    if (kind == dialogs::MessageKind::Error) g_user->errors.push_back(instruction + L" | " + content);
}

// Runs the dialog with the user typing, pressing and ticking; what it looked like.
User Play(const std::wstring& typed, Press press, bool tick = false) {
    User user;
    user.typed = typed;
    user.press = press;
    user.tick = tick;
    g_user = &user;
    ext::AiKeyDialog(nullptr);
    g_user = nullptr;
    return user;
}

}  // namespace

// The dialog through the form hook: what it shows with and without a stored key, and what each way of
// leaving it does to the store.
TEST(AiKeyDialog, SavesReplacesAndRemovesTheKey) {
    const std::string tooLong(2561, 'k');
    const std::string longest(2560, 'k');
    const std::wstring saveError = L"Could not save the key. | " + ErrorText(ERROR_INVALID_PARAMETER);
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::wstring typed;
        Press press;
        std::optional<std::string> after;
        std::vector<std::wstring> errors;
    } cases[] = {
        {"a pasted key with a line break is stored trimmed", {}, L"  sk-ant-abc\r\n", Press::Ok, "sk-ant-abc", {}},
        {"a new key replaces the stored one", "sk-old", L"sk-new\t", Press::Ok, "sk-new", {}},
        {"OK with an empty field keeps the key", "sk-old", L"", Press::Ok, "sk-old", {}},
        {"OK with only spaces keeps the key", "sk-old", L" \r\n ", Press::Ok, "sk-old", {}},
        {"Cancel keeps the key", "sk-old", L"sk-typed", Press::Cancel, "sk-old", {}},
        {"Remove the Key with text in the field", "sk-old", L"sk-typed", Press::Remove, {}, {}},
        {"a key over 2560 bytes is not saved", {}, ToWide(tooLong), Press::Ok, {}, {saveError}},
        {"a key over 2560 bytes leaves the old one", "sk-old", ToWide(tooLong), Press::Ok, "sk-old", {saveError}},
        {"a key of 2560 bytes is saved", {}, ToWide(longest), Press::Ok, longest, {}},
        {"non-ASCII keys are stored as UTF-8", {}, L"cl\u00e9", Press::Ok, "cl\xC3\xA9", {}},
    };
    dialogs::Hooks hooks;
    hooks.form = PlayForm;
    hooks.message = Message;
    dialogs::SetHooksForTests(&hooks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteAiKey());
        if (c.stored) {
            ASSERT_TRUE(SaveCredential(kKey, *c.stored));
        }
        const User user = Play(c.typed, c.press);

        EXPECT_EQ(user.title, L"Claude API Key");
        EXPECT_EQ(user.okCaption, L"Save");
        EXPECT_EQ(user.width, 480);
        EXPECT_TRUE(user.passwordField);
        const bool had = c.stored.has_value();
        EXPECT_EQ(user.texts, had ? std::vector<std::wstring>{L"A key is saved. Enter another to replace it."}
                                  : std::vector<std::wstring>{});
        EXPECT_EQ(user.buttons, had ? std::vector<std::wstring>{L"Remove the Key"} : std::vector<std::wstring>{});
        ASSERT_EQ(user.notes.size(), 2u);
        EXPECT_EQ(user.notes[1], L"You can get a key at console.anthropic.com. Requests are charged to that account.");
        EXPECT_EQ(user.errors, c.errors);

        std::optional<std::string> now = LoadCredential(kKey);
        EXPECT_EQ(now, c.after);
        EXPECT_EQ(HasCredential(kKey), c.after.has_value());
        if (now) WipeSecret(*now);
    }
    dialogs::SetHooksForTests(nullptr);
    DeleteAiKey();
}

// A key is entered for the origin the requests go to, which the dialog names when it is not Anthropic's;
// sending the saved key to another origin takes the dialog's check box.
TEST(AiKeyDialog, BindsTheKeyToWhereTheRequestsGo) {
    dialogs::Hooks hooks;
    hooks.form = PlayForm;
    hooks.message = Message;
    dialogs::SetHooksForTests(&hooks);
    ASSERT_TRUE(DeleteAiKey());
    const std::wstring another = L"https://another.host:443";
    struct Case {
        const char* name;
        const wchar_t* baseUrl;
        std::wstring typed;
        bool tick;
        std::vector<std::wstring> texts, checks;
        std::wstring boundAfter;
        bool fits;
    } cases[] = {
        {"a key entered while the requests go elsewhere", L"https://Another.Host/", L"sk-one", false,
         {L"The key is sent to another.host, where the requests go ([AI] BaseUrl in Orvane.ini)."}, {}, another, true},
        {"back to Anthropic's address: Save without the tick", L"", L"", false,
         {L"The saved key was entered for another.host, but the requests now go to api.anthropic.com ([AI] BaseUrl "
          L"in Orvane.ini).",
          L"Or enter another key for it."},
         {L"Send the saved key to api.anthropic.com"}, another, false},
        {"and with it", L"", L"", true,
         {L"The saved key was entered for another.host, but the requests now go to api.anthropic.com ([AI] BaseUrl "
          L"in Orvane.ini).",
          L"Or enter another key for it."},
         {L"Send the saved key to api.anthropic.com"}, AiBuiltInOrigin(), true},
        {"a key entered for a plain address on this computer", L"http://127.0.0.1:8080/v", L"sk-two", false,
         {L"The saved key was entered for api.anthropic.com, but the requests now go to http://127.0.0.1:8080 "
          L"([AI] BaseUrl in Orvane.ini).",
          L"Or enter another key for it."},
         {L"Send the saved key to http://127.0.0.1:8080"}, L"http://127.0.0.1:8080", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSettings.BaseUrl = c.baseUrl;
        const User user = Play(c.typed, Press::Ok, c.tick);
        EXPECT_EQ(user.texts, c.texts);
        EXPECT_EQ(user.checks, c.checks);
        EXPECT_TRUE(user.errors.empty());
        EXPECT_EQ(AiKeyOrigin(), c.boundAfter);
        EXPECT_EQ(AiKeyFitsRequests(), c.fits);
    }
    TheSettings.BaseUrl.clear();
    dialogs::SetHooksForTests(nullptr);
    DeleteAiKey();
}

// The "Claude API key..." button of the AI page of Preferences opens this dialog over Preferences.
TEST(AiKeyDialog, OpensFromPreferences) {
    static std::vector<std::wstring> titles;
    titles.clear();
    dialogs::Hooks hooks;
    hooks.form = [](HWND, dialogs::Form& form) {
        titles.push_back(form.title);
        for (dialogs::Form::Field& f : form.fields)
            if (f.kind == dialogs::Form::Kind::Button && f.label == L"Claude API key...") f.action(nullptr);
        return false;
    };
    dialogs::SetHooksForTests(&hooks);
    dialogs::RunPreferences(nullptr, dialogs::SystemPreferencesEnv(nullptr), dialogs::PreferencesServices{});
    dialogs::SetHooksForTests(nullptr);
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Preferences", L"Claude API Key"}));
}
