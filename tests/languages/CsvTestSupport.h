// Shared by the CSV tests: the reference fixtures that tests/languages/make_csv_fixtures.sh makes
// at build time into the folder "fixtures\csv" beside the test programs.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace csvtest {

inline std::wstring FixtureFile(const std::wstring& name) {
    return testsupport::TestBinFolder() + L"\\fixtures\\csv\\" + name;
}

// The bytes of a fixture file; a missing file fails the test.
inline std::string ReadFixture(const std::wstring& name) {
    std::string bytes;
    DWORD error = 0;
    EXPECT_TRUE(ReadWholeFile(FixtureFile(name), bytes, &error))
        << ToUtf8(name) << " is missing (error " << error << "): build the fixtures_csv target";
    return bytes;
}

inline json::Value ReadJsonFixture(const std::wstring& name) {
    auto value = json::Parse(ReadFixture(name));
    EXPECT_TRUE(value.has_value()) << ToUtf8(name) << " is no JSON";
    return value ? *value : json::Value();
}

// A JSON array of arrays of strings as rows of values.
inline std::vector<std::vector<std::string>> Rows(const json::Value& value) {
    std::vector<std::vector<std::string>> rows;
    for (const json::Value& row : value.items) {
        rows.emplace_back();
        for (const json::Value& field : row.items) rows.back().push_back(field.text);
    }
    return rows;
}

}  // namespace csvtest
