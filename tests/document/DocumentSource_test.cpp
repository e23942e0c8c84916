#include "document/DocumentSource.h"

#include <gtest/gtest.h>

#include "base/Translate.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "large/LargeFile.h"
#include "remote/RemoteFile.h"
#include "support/TestSupport.h"

namespace {

// A source that counts what happens to it.
struct Counts {
    int made = 0;
    int deleted = 0;
    int closed = 0;
};

struct CountedSource : DocumentSource {
    explicit CountedSource(Counts& c) : counts(c) { ++counts.made; }
    ~CountedSource() override { ++counts.deleted; }
    void Close() override { ++counts.closed; }
    Counts& counts;
    int value = 7;
};

TEST(SourceSlot, AnOwnedSourceIsDeletedOnceAndAReleasedOneNever) {
    Counts counts;
    {
        SourceSlot<CountedSource, false> slot;
        EXPECT_FALSE(slot);
        EXPECT_EQ(slot.source(), nullptr);
        slot = std::make_unique<CountedSource>(counts);
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot.source(), static_cast<DocumentSource*>(slot.get()));
        EXPECT_EQ(slot->value, 7);
        EXPECT_EQ(slot.sharedSource(), nullptr);  // owned alone: no one else keeps it

        slot = std::make_unique<CountedSource>(counts);  // the first one goes
        EXPECT_EQ(counts.deleted, 1);

        CountedSource outside(counts);  // lent for a while, as a test lends a model it owns
        slot.reset(&outside);
        EXPECT_EQ(counts.deleted, 2);
        EXPECT_EQ(slot.release(), &outside);
        EXPECT_FALSE(slot);
        EXPECT_EQ(slot.source(), nullptr);
        EXPECT_EQ(counts.deleted, 2);  // not deleted by the slot
    }
    EXPECT_EQ(counts.made, 3);
    EXPECT_EQ(counts.deleted, 3);  // `outside` at the end of its scope, never twice
    EXPECT_EQ(counts.closed, 0);   // closing is the document's call
}

TEST(SourceSlot, ASharedSourceLivesWhileAnyoneKeepsIt) {
    Counts counts;
    std::shared_ptr<DocumentSource> kept;
    {
        SourceSlot<CountedSource, true> slot;
        auto made = std::make_shared<CountedSource>(counts);
        slot = made;
        EXPECT_EQ(slot.get(), made.get());
        EXPECT_EQ(slot.source(), static_cast<DocumentSource*>(made.get()));
        std::shared_ptr<CountedSource> back = slot;  // the feature's own typed handle
        EXPECT_EQ(back, made);
        kept = slot.sharedSource();
        EXPECT_EQ(kept.get(), slot.source());
        made.reset();
        back.reset();
        slot = nullptr;
        EXPECT_EQ(counts.deleted, 0);
    }
    EXPECT_EQ(counts.deleted, 0);
    kept.reset();
    EXPECT_EQ(counts.deleted, 1);
}

class DocumentSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::RegisterEditingControl());
        LoadTranslations(L"en");
        Languages::Load();
    }
};

// The document names and treats a document by what its source says, whichever feature made it.
TEST_F(DocumentSourceTest, TheDocumentAsksItsSource) {
    auto doc = Document::FromBytes("text\n", nullptr);
    EXPECT_EQ(doc->Source(), nullptr);
    EXPECT_FALSE(doc->Paged());
    EXPECT_TRUE(doc->IsPristine());

    auto file = std::make_shared<RemoteFile>();
    file->name = L"notes.txt";
    file->hostText = L"example.org";
    file->fullText = L"ann@example.org:/srv/notes.txt";
    doc->remote = file;
    ASSERT_NE(doc->Source(), nullptr);
    EXPECT_FALSE(doc->Paged());
    EXPECT_FALSE(doc->IsPristine());  // a server file's document is never an empty untitled one
    EXPECT_EQ(doc->DisplayName(), L"notes.txt");
    EXPECT_EQ(doc->Source()->FullName(), L"ann@example.org:/srv/notes.txt");
    EXPECT_TRUE(doc->Source()->SavesItself());
    std::wstring text = L"notes.txt", tooltip;
    doc->Source()->DescribeTab(*doc, text, tooltip);
    EXPECT_EQ(text, L"notes.txt (example.org)");
    EXPECT_EQ(tooltip, L"ann@example.org:/srv/notes.txt\n(not connected)");
    EXPECT_EQ(doc->SharedSource().get(), doc->Source());  // the binding is kept by others too
    doc->remote = nullptr;
    EXPECT_EQ(doc->Source(), nullptr);
    EXPECT_EQ(file.use_count(), 1);

    doc->path = L"C:\\big\\log.txt";
    doc->largeFile = std::make_unique<LargeFile>();
    EXPECT_TRUE(doc->Paged());
    EXPECT_EQ(doc->DisplayName(), L"log.txt");  // no name of its own: the path's
    EXPECT_FALSE(doc->Source()->SaveRefused().empty());
    EXPECT_FALSE(doc->Source()->SavesItself());
    EXPECT_FALSE(doc->Source()->SessionText(doc.get()).has_value());  // a large file's tab keeps no extra field
    EXPECT_EQ(doc->SharedSource(), nullptr);
    doc->largeFile.reset();
    EXPECT_FALSE(doc->Paged());
}

}  // namespace
