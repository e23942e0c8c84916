// Sits between a view and its editing control while it lives and writes down every message the view
// sends the control (EditorView::Call): what a test asks of the program, counted by what the control is
// asked to do for it.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include <scintilla/Scintilla.h>

#include "document/EditorView.h"

namespace testsupport {

class CallRecorder {
public:
    struct Sent {
        unsigned msg;
        uptr_t w;
        sptr_t l;
    };

    explicit CallRecorder(EditorView& view) : view_(view), real_(view.directFunction), realPointer_(view.directPointer) {
        view.directFunction = Call;
        view.directPointer = reinterpret_cast<sptr_t>(this);
    }
    ~CallRecorder() {
        view_.directFunction = real_;
        view_.directPointer = realPointer_;
    }
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    // The messages of one kind, in order.
    std::vector<Sent> Of(unsigned msg) const {
        std::vector<Sent> out;
        for (const Sent& s : sent_)
            if (s.msg == msg) out.push_back(s);
        return out;
    }
    void Clear() { sent_.clear(); }
    // Called after each message the view sends, once the control has handled it.
    void AfterEach(std::function<void()> after) { after_ = std::move(after); }
    // A message to the control itself, not written down.
    sptr_t Real(unsigned msg, uptr_t w = 0, sptr_t l = 0) const { return real_(realPointer_, msg, w, l); }

private:
    static sptr_t Call(sptr_t self, unsigned int msg, uptr_t w, sptr_t l) {
        auto& r = *reinterpret_cast<CallRecorder*>(self);
        r.sent_.push_back({msg, w, l});
        const sptr_t answer = r.real_(r.realPointer_, msg, w, l);
        if (r.after_) r.after_();
        return answer;
    }

    EditorView& view_;
    SciFnDirect real_;
    sptr_t realPointer_;
    std::vector<Sent> sent_;
    std::function<void()> after_;
};

}  // namespace testsupport
