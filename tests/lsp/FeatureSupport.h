// Windows whose documents are served by rows of "lsp.ini" running the scripted fakels.exe, for the
// tests of the features built on the servers' answers; on the test's clock, with notices collected
// and the dialogs answered by the test.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/Settings.h"
#include "dialogs/Dialogs.h"
#include "large/HexView.h"
#include "lsp/Attach.h"
#include "lsp/Lsp.h"
#include "lsp/Uri.h"
#include "lsp/WorkerSupport.h"
#include "support/WindowTest.h"

namespace lsptest {

class FeatureTest : public testsupport::WindowTest {
protected:
    struct Row {
        std::wstring name = L"Fake";
        std::wstring languages = L"python";
        std::string script;
    };

    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.LspEnabled = true;
        lsp::SetServersPathForTests(dir_ / L"lsp.ini");
        lsp::Servers = lsp::ServerTable();
        lsp::ShownNotices.clear();
        lsp::SetPauseForTests([](unsigned ms) { FakeTime::Pass(ms); });
    }
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        DestroyWindows();
        if (lsp::WorkerWindow()) ext::LspShutdown();
        ForgetDocuments();
        HexView::ForgetFlagsForTests();
        lsp::SetPauseForTests(nullptr);
        lsp::SetServersPathForTests(L"");
        lsp::Servers = lsp::ServerTable();
        lsp::ShownNotices.clear();
        fakes_.clear();
    }

    // Writes "lsp.ini" with the rows, each allowed in the folder "p" of the temporary tree.
    void WriteTable(const std::vector<Row>& rows) {
        IniFile ini;
        for (size_t i = 0; i < rows.size(); ++i) {
            fakes_.push_back(std::make_unique<FakeServer>(rows[i].script));
            const std::wstring section = L"Server" + std::to_wstring(i);
            ini.SetString(section, L"Name", rows[i].name);
            ini.SetString(section, L"Program", testsupport::TestBinFolder() + L"\\fakels.exe");
            ini.SetString(section, L"Arguments",
                          proc::QuoteArg(fakes_.back()->ScriptPath()) + L" " + proc::QuoteArg(fakes_.back()->LogPath()));
            ini.SetString(section, L"Languages", rows[i].languages);
            ini.SetList(section, L"Folder", {Path(L"p")});
        }
        ASSERT_TRUE(ini.Save(dir_ / L"lsp.ini"));
        lsp::Servers = lsp::ServerTable();
    }

    std::wstring Path(const std::wstring& relative) const { return dir_ / relative; }
    std::string Uri(const std::wstring& relative) const { return lsp::PathToUri(Path(relative)); }
    void File(const std::wstring& relative, const std::string& bytes) const {
        EnsureFolder(ParentFolder(Path(relative)));
        ASSERT_TRUE(WriteWholeFile(Path(relative), bytes));
    }
    std::string Disk(const std::wstring& relative) const {
        std::string bytes;
        ReadWholeFile(Path(relative), bytes);
        return bytes;
    }

    // Shows the file (written with the text) and waits until its server serves it.
    Document* Serve(Frame* frame, const std::wstring& relative, const std::string& text) {
        File(relative, "");
        Document* doc = WriteAndShow(frame, Path(relative), text);
        time_.Advance(lsp::kSyncDelayMs);
        EXPECT_TRUE(time_.Until([&] { return Serving(doc); }));
        return doc;
    }
    static bool Serving(Document* doc) {
        return doc && doc->lsp && doc->lsp->server && doc->lsp->server->state == lsp::State::Running &&
               doc->lsp->opened;
    }
    // The messages of the method fake i received.
    std::vector<json::Value> ReceivedOf(std::string_view method, size_t fake = 0) {
        std::vector<json::Value> found;
        for (json::Value& m : fakes_[fake]->Received())
            if (m.Get("method").text == method) found.push_back(std::move(m));
        return found;
    }
    // Waits until fake i received a message of the method.
    bool Received(std::string_view method, size_t fake = 0) {
        return time_.Until([&] { return !ReceivedOf(method, fake).empty(); });
    }
    static std::vector<std::wstring> NoticeTexts() {
        std::vector<std::wstring> texts;
        for (const Notices::Notice& n : Notices::Shown()) texts.push_back(n.text);
        return texts;
    }
    // Waits for the next notice after those already shown; its text.
    std::wstring NextNotice(size_t before) {
        if (!time_.Until([&] { return Notices::Shown().size() > before; })) return L"(none)";
        return Notices::Shown()[before].text;
    }
    // Waits for the next notice after those already shown that is not the progress of a workspace
    // edit; the notice.
    Notices::Notice NextOutcome(size_t before) {
        auto progress = [](const std::wstring& text) {
            return text.starts_with(L"Opening the files of the language server's change: ") ||
                   text.starts_with(L"Showing the changed files: ");
        };
        Notices::Notice found{L"(none)", 0};
        time_.Until([&] {
            for (; before < Notices::Shown().size(); ++before)
                if (!progress(Notices::Shown()[before].text)) {
                    found = Notices::Shown()[before];
                    return true;
                }
            return false;
        });
        return found;
    }

    FakeTime time_;
    Notices notices_;
    testsupport::TempDir dir_;
    std::vector<std::unique_ptr<FakeServer>> fakes_;
};

}  // namespace lsptest
