// A spell checker for tests: the words it is given are misspelt wherever they stand as whole words,
// with the suggestions it is given; what it was told to add or ignore is recorded.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "languages/Spelling.h"

namespace testsupport {

struct SpellRecord {
    std::vector<std::wstring> added, ignored;
};

class FakeSpellChecker final : public spelling::Checker {
public:
    FakeSpellChecker(std::vector<std::wstring> misspelt, std::vector<std::wstring> suggestions,
                     std::shared_ptr<SpellRecord> record)
        : misspelt_(std::move(misspelt)), suggestions_(std::move(suggestions)), record_(std::move(record)) {}

    bool Check(std::wstring_view text, std::vector<spelling::WordRange>& errors) override {
        auto letter = [&](size_t i) { return i < text.size() && IsCharAlphaW(text[i]); };
        for (const std::wstring& word : misspelt_) {
            if (Known(word)) continue;
            for (size_t at = text.find(word); at != std::wstring_view::npos; at = text.find(word, at + 1))
                if ((at == 0 || !letter(at - 1)) && !letter(at + word.size())) errors.push_back({at, word.size()});
        }
        return true;
    }
    std::vector<std::wstring> Suggest(const std::wstring&) override { return suggestions_; }
    std::wstring Add(const std::wstring& word) override {
        record_->added.push_back(word);
        return {};
    }
    void Ignore(const std::wstring& word) override { record_->ignored.push_back(word); }

private:
    bool Known(const std::wstring& word) const {
        for (const auto* list : {&record_->added, &record_->ignored})
            for (const std::wstring& w : *list)
                if (w == word) return true;
        return false;
    }
    std::vector<std::wstring> misspelt_, suggestions_;
    std::shared_ptr<SpellRecord> record_;
};

// Puts a fake checker in place for the words; returns what it records.
inline std::shared_ptr<SpellRecord> UseFakeSpellChecker(std::vector<std::wstring> misspelt,
                                                        std::vector<std::wstring> suggestions = {}) {
    auto record = std::make_shared<SpellRecord>();
    spelling::SetSpellCheckerForTests(
        std::make_unique<FakeSpellChecker>(std::move(misspelt), std::move(suggestions), record));
    return record;
}

}  // namespace testsupport
