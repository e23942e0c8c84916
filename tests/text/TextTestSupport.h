// What the text tests share: a hidden editing control with a document of its own, and a window
// showing an untitled document, each with helpers to set and read text and selections.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/Settings.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "support/WindowTest.h"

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

}  // namespace texttest
