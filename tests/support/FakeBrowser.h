// A browser engine for tests of the preview pane: it records every call in order as one line of text,
// answers as it is configured, and lets the test fire any report of preview::Events, at once or posted
// (queued until the test delivers the posted reports, as a message loop would after the call returns).
// An engine destroyed while one of its own reports is running fails the test: the pane must defer
// that work.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "markdown/PreviewBrowser.h"

namespace preview {

class Fake final : public Browser {
public:
    enum class ExportAnswer { AtOnce, Later, AtTeardown, Refuse };

    // What the fake answers.
    bool modern = true;
    bool startResult = true;
    bool ready = false;
    bool restartOnce = true;  // Restart answers true once, then false
    bool canCopy = false;
    bool findResult = true;
    int translateKey = 2;
    ExportAnswer exportAnswer = ExportAnswer::AtOnce;
    std::string exportReply = "<p>exported</p>";  // what a finished export hands back; empty: its input
    std::string fileUrlPrefix = "https://orvane.preview/file/";  // FileUrl answers this plus the path
    std::string name;  // how the destruction is recorded: "destroyed" followed by the name, if any

    // What the fake was told.
    std::vector<std::string> calls;
    Style style;
    Content content;
    std::wstring base;
    RECT bounds{};
    bool visible = false;

    Fake(Events& events, std::vector<std::string>* destroyed = nullptr) : events_(events), destroyed_(destroyed) {}
    ~Fake() override {
        if (firing_ > 0) ADD_FAILURE() << "engine " << name << " destroyed inside its own report";
        for (auto& [html, done] : pendingExports_) done(html);
        if (destroyed_) destroyed_->push_back(name.empty() ? "destroyed" : "destroyed " + name);
    }

    bool Start(const Style& s, const std::wstring& folder) override {
        style = s;
        base = folder;
        Record("Start " + ToUtf8(folder));
        return startResult;
    }
    bool Modern() override { return modern; }
    bool Ready() override { return ready; }
    void SetBounds(const RECT& r) override {
        bounds = r;
        Record("SetBounds " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
               "," + std::to_string(r.bottom));
    }
    void Show(bool v) override {
        visible = v;
        Record(v ? "Show 1" : "Show 0");
    }
    void Focus() override { Record("Focus"); }
    bool Focused() override { return false; }
    void SetStyle(const Style& s) override {
        style = s;
        Record("SetStyle");
    }
    void SetBase(const std::wstring& folder) override {
        base = folder;
        Record("SetBase " + ToUtf8(folder));
    }
    void SetContent(const Content& c) override {
        content = c;
        Record("SetContent " + Number(c.line) + " " + Number(c.end) + (c.newDoc ? " new" : "") +
               (c.follow ? " follow" : ""));
    }
    std::string FileUrl(const std::wstring& path) override {
        Record("FileUrl " + ToUtf8(path));
        return FileAddresses()(path);
    }
    FileAddress FileAddresses() override {
        return [prefix = fileUrlPrefix](const std::wstring& path) {
            std::string url = prefix.empty() ? std::string() : prefix + ToUtf8(path);
            for (char& ch : url)
                if (ch == '\\') ch = '/';
            return url;
        };
    }
    void SetZoom(int percent) override { Record("SetZoom " + std::to_string(percent)); }
    void ScrollTo(double line, double end) override { Record("ScrollTo " + Number(line) + " " + Number(end)); }
    void GoToAnchor(const std::wstring& id) override { Record("GoToAnchor " + ToUtf8(id)); }
    void Poll(double end) override { Record("Poll " + Number(end)); }
    void ParentMoved() override { Record("ParentMoved"); }
    bool Restart() override {
        Record("Restart");
        const bool result = restartOnce;
        restartOnce = false;
        return result;
    }
    bool CanCopy() override { return canCopy; }
    void Copy() override { Record("Copy"); }
    void SelectAll() override { Record("SelectAll"); }
    void Print() override { Record("Print"); }
    bool Find() override {
        Record("Find");
        return findResult;
    }
    void StopFind() override { Record("StopFind"); }
    int TranslateKey(const MSG& msg) override {
        Record("TranslateKey " + std::to_string(msg.message) + " " + std::to_string(msg.wParam));
        return translateKey;
    }
    bool Export(const std::string& html, std::function<void(std::string)> done) override {
        Record("Export");
        switch (exportAnswer) {
        case ExportAnswer::Refuse: return false;
        case ExportAnswer::AtOnce: done(exportReply.empty() ? html : exportReply); return true;
        case ExportAnswer::Later: laterExports_.emplace_back(html, std::move(done)); return true;
        case ExportAnswer::AtTeardown: pendingExports_.emplace_back(html, std::move(done)); return true;
        }
        return false;
    }

    // Finishes the exports held back with ExportAnswer::Later, oldest first.
    void FinishExports() {
        auto exports = std::move(laterExports_);
        laterExports_.clear();
        for (auto& [html, done] : exports) done(exportReply.empty() ? html : exportReply);
    }

    // ---- Firing the reports ----
    void FireReady(bool contentShown) {
        ready = true;
        Firing scope(*this);
        events_.BrowserReady(*this, contentShown);
    }
    void FireRendered() {
        Firing scope(*this);
        events_.BrowserRendered(*this);
    }
    void FireScrolled(double line) {
        Firing scope(*this);
        events_.BrowserScrolled(*this, line);
    }
    void FireLink(const std::wstring& address) {
        Firing scope(*this);
        events_.BrowserLink(address);
    }
    void FireContextMenu(POINT screen) {
        Firing scope(*this);
        events_.BrowserContextMenu(screen);
    }
    void FireActivate() {
        Firing scope(*this);
        events_.BrowserActivate();
    }
    bool FireFocusOut(bool backward) {
        Firing scope(*this);
        return events_.BrowserFocusOut(backward);
    }
    bool FireKey(unsigned key, int64_t lParam, bool systemKey) {
        Firing scope(*this);
        return events_.BrowserKey(key, lParam, systemKey);
    }
    void FireFailed(bool browserGone) {
        ready = false;
        Firing scope(*this);
        events_.BrowserFailed(*this, browserGone);
    }
    bool FireRecentInput() {
        Firing scope(*this);
        return events_.BrowserRecentInput();
    }
    bool FireIsShownPath(const std::wstring& path) {
        Firing scope(*this);
        return events_.BrowserIsShownPath(path);
    }

    // Queues a report (for example [&] { fake.FireRendered(); }) until DeliverPosted.
    void Post(std::function<void()> report) { posted_.push_back(std::move(report)); }
    // Delivers the queued reports in order, those queued meanwhile included; how many ran.
    int DeliverPosted() {
        int count = 0;
        while (!posted_.empty()) {
            auto report = std::move(posted_.front());
            posted_.pop_front();
            report();
            ++count;
        }
        return count;
    }

    // The calls so far, one a line, and forgets them.
    std::string TakeCalls() {
        std::string out;
        for (const std::string& call : calls) out += call + "\n";
        calls.clear();
        return out;
    }

private:
    // Marks the fake as inside one of its reports. The pane may destroy the engine during the report
    // (a fault the destructor catches), so the mark is cleared only while the engine is known alive.
    struct Firing {
        explicit Firing(Fake& fake) : fake(fake) { ++fake.firing_; }
        ~Firing() { --fake.firing_; }
        Fake& fake;
    };

    static std::string Number(double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    void Record(std::string call) { calls.push_back(std::move(call)); }

    Events& events_;
    std::vector<std::string>* destroyed_;
    std::vector<std::pair<std::string, std::function<void(std::string)>>> laterExports_, pendingExports_;
    std::deque<std::function<void()>> posted_;
    int firing_ = 0;
};

// The pane's side for tests of an engine alone: records every report and answers as configured.
class RecordingEvents final : public Events {
public:
    std::vector<std::string> reports;
    bool focusOut = false, key = false, recentInput = false, shownPath = false;

    void BrowserReady(Browser&, bool contentShown) override { reports.push_back(contentShown ? "Ready 1" : "Ready 0"); }
    void BrowserRendered(Browser&) override { reports.push_back("Rendered"); }
    void BrowserScrolled(Browser&, double line) override { reports.push_back("Scrolled " + std::to_string(line)); }
    void BrowserLink(const std::wstring& address) override { reports.push_back("Link " + ToUtf8(address)); }
    void BrowserContextMenu(POINT p) override {
        reports.push_back("ContextMenu " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void BrowserActivate() override { reports.push_back("Activate"); }
    bool BrowserFocusOut(bool backward) override {
        reports.push_back(backward ? "FocusOut 1" : "FocusOut 0");
        return focusOut;
    }
    bool BrowserKey(unsigned virtualKey, int64_t, bool systemKey) override {
        reports.push_back("Key " + std::to_string(virtualKey) + (systemKey ? " system" : ""));
        return key;
    }
    void BrowserFailed(Browser&, bool browserGone) override { reports.push_back(browserGone ? "Failed 1" : "Failed 0"); }
    bool BrowserRecentInput() override {
        reports.push_back("RecentInput");
        return recentInput;
    }
    bool BrowserIsShownPath(const std::wstring& path) override {
        reports.push_back("IsShownPath " + ToUtf8(path));
        return shownPath;
    }
};

}  // namespace preview
