// What is done on the editing control's own document: the count of a range's characters is the
// control's own count, wherever the range and the control's gap lie.
#include "document/ControlDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "document/Document.h"
#include "document/EditorView.h"
#include "support/TestSupport.h"

namespace {

class ControlDocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::RegisterEditingControl()); }
    void SetUp() override {
        parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(parent);
        ASSERT_TRUE(view.Create(parent, 1, false));
    }
    void TearDown() override {
        view.Attach(nullptr);
        DestroyWindow(parent);
    }

    HWND parent = nullptr;
    EditorView view;
};

// Every range of texts of every kind of character, and of bytes that are none, counts as the control
// counts it, the gap before, inside and after the range.
TEST_F(ControlDocumentTest, CountCharactersCountsAsTheControlDoes) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"ASCII in runs longer than a word", "0123456789abcdefghij klmnopqrstuvwxyz\r\nABC"},
        {"two, three and four bytes", "a\xC3\xA9z \xE2\x82\xAC\xE2\x82\xAC \xF0\x9F\x98\x80!\xE4\xB8\xAD\xE6\x96\x87"},
        {"bytes that are no character", "a\x80\xBF b\xC3 c\xE2\x82 d\xF0\x9F\x98 e\xFF\xFE f\xC0\xAF"},
        {"overlong, surrogate and non-characters", "\xE0\x80\xAF x \xED\xA0\x80 y \xEF\xBF\xBE z \xEF\xBF\xBF \xEF\xB7\x90 ."},
        {"a character cut at the end", "abc\xE2\x82"},
    };
    for (const Case& c : cases) {
        const auto length = static_cast<int64_t>(c.text.size());
        for (int64_t gap = 0; gap <= length; ++gap) {
            std::unique_ptr<Document> doc = Document::FromBytes(c.text, nullptr);
            view.Attach(doc.get());
            view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(""));
            view.Call(SCI_ADDTEXT, static_cast<uptr_t>(length), reinterpret_cast<sptr_t>(c.text.data()));
            // The gap goes where an insertion and its deletion leave it.
            view.Call(SCI_INSERTTEXT, static_cast<uptr_t>(gap), reinterpret_cast<sptr_t>("#"));
            view.Call(SCI_DELETERANGE, static_cast<uptr_t>(gap), 1);
            ASSERT_EQ(view.Call(SCI_GETGAPPOSITION), gap);
            for (int64_t start = 0; start <= length; ++start)
                for (int64_t end = start; end <= length; ++end)
                    ASSERT_EQ(control::CountCharacters(view, start, end),
                              view.Call(SCI_COUNTCHARACTERS, static_cast<uptr_t>(start), end))
                        << c.name << ": gap " << gap << ", " << start << " to " << end;
            EXPECT_EQ(view.Call(SCI_GETGAPPOSITION), gap) << "the count moved the gap";
            view.Attach(nullptr);
        }
    }
}

}  // namespace
