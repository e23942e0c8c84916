// Shared helpers of the language-server tests.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "base/Json.h"

namespace lsptest {

// The JSON value of a text that must parse; a failure of the calling test and null otherwise.
inline json::Value Parsed(std::string_view text) {
    std::optional<json::Value> value = json::Parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(json::Value());
}

}  // namespace lsptest
