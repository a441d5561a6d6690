// SPDX-License-Identifier: Apache-2.0
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

namespace kestrane {
namespace {

constexpr const char* kName = "KESTRANE_SCOPED_ENV_TEST";

std::optional<std::string> Current() {
    const char* value = ::getenv(kName);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const std::optional<std::string>& value) {
    if (value) {
        ::setenv(kName, value->c_str(), 1);
    } else {
        ::unsetenv(kName);
    }
}

// Inside the scope the variable holds the new value; after it, whatever it
// held before, an empty value and no value told apart.
TEST(ScopedEnvTest, GivesBackWhatWasThereBefore) {
    const std::optional<std::string> befores[] = {std::nullopt, "", "old value"};
    for (const auto& before : befores) {
        SCOPED_TRACE(before.value_or("(unset)"));
        Put(before);
        {
            const test::ScopedEnv scoped(kName, "scoped");
            EXPECT_EQ(Current(), "scoped");
        }
        EXPECT_EQ(Current(), before);
    }
    ::unsetenv(kName);
}

TEST(ScopedEnvTest, NestedScopesUnwindInTurn) {
    Put("outermost");
    {
        const test::ScopedEnv outer(kName, "outer");
        {
            const test::ScopedEnv inner(kName, "inner");
            EXPECT_EQ(Current(), "inner");
        }
        EXPECT_EQ(Current(), "outer");
    }
    EXPECT_EQ(Current(), "outermost");
    ::unsetenv(kName);
}

}  // namespace
}  // namespace kestrane
