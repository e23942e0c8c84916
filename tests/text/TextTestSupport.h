// What the text tests share: a hidden editing control with a document of its own, and a window
// showing an untitled document, each with helpers to set and read text and selections.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"
#include "text/Transform.h"

namespace texttest {

// Replaces the view's text (every byte kept, NUL included) with an empty undo history and an
// unmodified document, sets the line-end mode and puts the caret at the start.
inline void SetText(EditorView& view, std::string_view text, int eolMode = SC_EOL_LF) {
    view.Call(SCI_SETREADONLY, 0);
    view.Call(SCI_CLEARALL);
    view.Call(SCI_ADDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
    view.Call(SCI_EMPTYUNDOBUFFER);
    view.Call(SCI_SETSAVEPOINT);
    view.Call(SCI_SETEOLMODE, static_cast<uptr_t>(eolMode));
    view.SetSel(0, 0);
}

inline std::string TextOf(const EditorView& view) { return view.TextRange(0, view.Call(SCI_GETLENGTH)); }

inline int64_t LineStart(const EditorView& view, int64_t line) {
    return view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
}
inline int64_t LineEnd(const EditorView& view, int64_t line) {
    return view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
}

// (anchor, caret) of the main selection.
using Sel = std::pair<int64_t, int64_t>;
inline Sel Selection(const EditorView& view) {
    return {view.Call(SCI_GETANCHOR), view.Call(SCI_GETCURRENTPOS)};
}

// An editing control that is never shown, in a plain host window, with a document of its own.
class HiddenViewTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        parent_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(parent_);
        ASSERT_TRUE(view.Create(parent_, 1, false));
        doc_ = Document::FromBytes("", nullptr);
        // Numbered as the program numbers the documents it opens: a test's document is often made where
        // the one before was, and what is kept per document (the word list) tells them apart by number.
        static int number = 1 << 20;
        doc_->id = ++number;
        view.Attach(doc_.get());
    }
    void TearDown() override {
        view.Attach(nullptr);
        DestroyWindow(parent_);
    }

    EditorView view;

private:
    HWND parent_ = nullptr;
    std::unique_ptr<Document> doc_;
};

// A window of Expert mode showing an untitled document; its active view is the one commands get.
class TextWindowTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        frame = NewFrameWithUntitled(UiMode::Expert);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
    }
    EditorView& View() { return frame->panes[frame->activePane].view; }

    Frame* frame = nullptr;
};

// The field of the form with the label (or caption); a failure of the test when there is none.
inline dialogs::Form::Field& FieldOf(dialogs::Form& form, const std::wstring& label) {
    for (dialogs::Form::Field& field : form.fields)
        if (field.label == label) return field;
    ADD_FAILURE() << "no field " << ToUtf8(label);
    static dialogs::Form::Field none;
    return none;
}

// What the stand-in for the user does and saw: `answer` fills in the next form as the user and OK
// would and says whether it ended with OK (empty: Cancel); the titles of the forms, what the text
// viewer was given and the beeps of the text tools' notices are kept.
struct StandIn {
    std::function<bool(dialogs::Form&)> answer;
    std::vector<std::wstring> formTitles;
    int textShown = 0;
    std::wstring textTitle;
    std::wstring text;
    int beeps = 0;
};

inline StandIn*& CurrentStandIn() {
    static StandIn* current = nullptr;
    return current;
}

inline const dialogs::Hooks& StandInHooks() {
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.form = [](HWND, dialogs::Form& form) {
            StandIn& user = *CurrentStandIn();
            user.formTitles.push_back(form.title);
            return user.answer ? user.answer(form) : false;
        };
        h.showText = [](HWND, const std::wstring& title, const std::wstring& text) {
            StandIn& user = *CurrentStandIn();
            ++user.textShown;
            user.textTitle = title;
            user.text = text;
        };
        return h;
    }();
    return hooks;
}

// A window as in TextWindowTest, its dialogs answered by a stand-in for the user.
class StandInTest : public TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        CurrentStandIn() = &user;
        dialogs::SetHooksForTests(&StandInHooks());
        ted::SetNotifyBeepForTests([](unsigned) { ++CurrentStandIn()->beeps; });
    }
    void TearDown() override {
        ted::SetNotifyBeepForTests(nullptr);
        dialogs::SetHooksForTests(nullptr);
        CurrentStandIn() = nullptr;
        TextWindowTest::TearDown();
    }

    StandIn user;
};

// Presses Esc (posted to the view, as the keyboard posts it) once the view's document differs from its
// saved state, that is once a result began to go in: a thread asks the view again and again, answered
// between the pieces of the result.
class EscOnceChanged {
public:
    explicit EscOnceChanged(HWND view)
        : view_(view), asker_(view, SCI_GETMODIFY, [this](LRESULT modified) {
              if (modified && !pressed_.exchange(true)) PostMessageW(view_, WM_KEYDOWN, VK_ESCAPE, 0);
          }) {
        asker_.Begin();
    }
    bool Started() const { return asker_.Started(); }
    // Stops asking; whether Esc was pressed.
    bool Stop() {
        asker_.Stop();
        return pressed_;
    }

private:
    HWND view_;
    std::atomic<bool> pressed_{false};
    testsupport::AskAgainAndAgain asker_;
};

}  // namespace texttest
