#include <gtest/gtest.h>

#include <string>

#include "base/ByteSearch.h"

namespace {

// A table where every byte ranks the same but for the few named: the anchors then follow the rule.
struct Flat {
    bytesearch::RankTable rank;
    explicit Flat(std::string_view rarer) {
        for (int c = 0; c < 256; ++c) rank[c] = 200;
        for (size_t i = 0; i < rarer.size(); ++i) rank[static_cast<unsigned char>(rarer[i])] = static_cast<uint8_t>(10 + i);
    }
};

TEST(ByteSearch, TheThirdAnchorIsTheRarestOfTheRestTheLatestOfEqualRanks) {
    const struct {
        const char* needle;
        const char* rarer;  // bytes rarer than the rest, rarest first
        size_t first, second, third;
    } cases[] = {
        {"worker-07]", "-]07", 6, 9, 7},  // 0 ranks before 7
        {"worker-07]", "-]", 6, 9, 8},    // the rest rank alike: the latest
        {"ab", "", 0, 1, bytesearch::Anchors::kNoPlace},
        {"q", "", 0, 0, bytesearch::Anchors::kNoPlace},
        {"abc", "c", 2, 0, 1},
    };
    for (const auto& c : cases) {
        const bytesearch::Anchors a = bytesearch::ChooseAnchors(c.needle, Flat(c.rarer).rank);
        EXPECT_EQ(a.first, c.first) << c.needle << " " << c.rarer;
        EXPECT_EQ(a.second, c.second) << c.needle << " " << c.rarer;
        EXPECT_EQ(a.third, c.third) << c.needle << " " << c.rarer;
    }
}

// Every start position is tried, whichever step (32 bytes, 16 bytes, one at a time) reaches it, and the
// first that verifies is answered: against a plain search, over text where the three anchors agree far
// more often than the whole needle does, near the end of the buffer and with folded case.
TEST(ByteSearch, FindsTheFirstMatchAtEveryPlaceAndLength) {
    const std::string needles[] = {"q", "k-7", "worker-07]", "Worker-07] done", "[worker-07] and a longer tail past 16"};
    for (const std::string& needle : needles) {
        for (bool fold : {false, true}) {
            std::string wanted = needle;
            if (fold)
                for (char& ch : wanted)
                    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
            const bytesearch::Anchors anchors = bytesearch::ChooseAnchors(wanted, Flat("-]7q").rank);
            for (size_t size : {needle.size(), needle.size() + 15, needle.size() + 40, size_t{200}}) {
                for (size_t at = 0; at + needle.size() <= size; at += at < 40 ? 1 : 13) {
                    // Near misses everywhere: the needle with its last byte changed, every few bytes.
                    std::string text;
                    while (text.size() < size) text += needle.substr(0, needle.size() - 1) + "#";
                    text.resize(size);
                    std::string put = needle;
                    if (fold)
                        for (char& ch : put)
                            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
                    text.replace(at, put.size(), put);
                    size_t expected = std::string::npos;
                    for (size_t p = 0; p + wanted.size() <= text.size() && expected == std::string::npos; ++p) {
                        bool same = true;
                        for (size_t i = 0; i < wanted.size() && same; ++i) {
                            char ch = text[p + i];
                            if (fold && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
                            same = ch == wanted[i];
                        }
                        if (same) expected = p;
                    }
                    const char* begin = text.data();
                    const char* hit = bytesearch::Find(begin, nullptr, begin + text.size(), wanted, fold, anchors);
                    ASSERT_EQ(hit ? static_cast<size_t>(hit - begin) : std::string::npos, expected)
                        << needle << " fold " << fold << " size " << size << " at " << at;
                }
            }
        }
    }
}

}  // namespace
