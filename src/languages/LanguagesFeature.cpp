#include "languages/LanguagesFeature.h"

#include "shell/Features.h"

namespace {

class LogsFeature final : public Feature {
public:
    const char* Name() const override { return "logs"; }
};

class CsvFeature final : public Feature {
public:
    const char* Name() const override { return "csv"; }
};

class SpellingFeature final : public Feature {
public:
    const char* Name() const override { return "spelling"; }
};

}  // namespace

std::unique_ptr<Feature> MakeLogsFeature() { return std::make_unique<LogsFeature>(); }
std::unique_ptr<Feature> MakeCsvFeature() { return std::make_unique<CsvFeature>(); }
std::unique_ptr<Feature> MakeSpellingFeature() { return std::make_unique<SpellingFeature>(); }
