// SPDX-License-Identifier: Apache-2.0
#include "site/json_object_span.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrane {
namespace {

// Limits give the length first and the depth second. This one allows 1 MiB and 64 levels, far more
// than any table case needs.
constexpr JsonSpanLimits kRoomy{1 << 20, 64};

// Each case starts matching at open, which must be a '{', and wants the text up to its matching
// close. A double-quoted string hides brackets, and a backslash inside it skips the next byte. A
// mismatched closer or a missing end gives nothing. Depth counts every open brace or bracket, so
// {"a":[]} is two deep and passes a limit of 2, while {"a":[{}]} is three deep and fails. Length
// counts bytes from open through the close, so {"a":1} is 7 bytes and passes 7 but fails 6.
TEST(JsonObjectSpanTest, Table) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t open;
        JsonSpanLimits limits;
        std::optional<std::string> want;
    } cases[] = {
        {"empty object", "{}", 0, kRoomy, "{}"},
        {"inside other text", R"(f({"a":1});)", 2, kRoomy, R"({"a":1})"},
        {"the first of two", "{}{}", 0, kRoomy, "{}"},
        {"an inner object", R"({"a":{"b":2}})", 5, kRoomy, R"({"b":2})"},
        {"no brace at open", R"(x{"a":1})", 0, kRoomy, std::nullopt},
        {"open past the end", "{}", 2, kRoomy, std::nullopt},
        {"empty text", "", 0, kRoomy, std::nullopt},
        {"braces inside a string", R"({"a":"}{]["})", 0, kRoomy, R"({"a":"}{]["})"},
        {"an escaped quote stays inside", R"({"a":"\"}"} tail)", 0, kRoomy, R"({"a":"\"}"})"},
        {"an escaped backslash ends before the quote", R"({"a":"\\"} tail)", 0, kRoomy, R"({"a":"\\"})"},
        {"single quotes are no string", R"({'a':'}'})", 0, kRoomy, R"({'a':'})"},
        {"arrays and objects nested", R"({"a":[1,{"b":[]}]} x)", 0, kRoomy, R"({"a":[1,{"b":[]}]})"},
        {"a bracket closing a brace", R"({"a":[1}])", 0, kRoomy, std::nullopt},
        {"a brace closing a bracket", "{]", 0, kRoomy, std::nullopt},
        {"never closes", R"({"a":{})", 0, kRoomy, std::nullopt},
        {"an unterminated string", R"({"a":"})", 0, kRoomy, std::nullopt},
        {"a backslash at the very end", R"({"a":"\)", 0, kRoomy, std::nullopt},
        {"depth at the limit", R"({"a":[]})", 0, {100, 2}, R"({"a":[]})"},
        {"depth past the limit", R"({"a":[{}]})", 0, {100, 2}, std::nullopt},
        {"no depth allowed", "{}", 0, {100, 0}, std::nullopt},
        {"length at the limit", R"({"a":1})", 0, {7, 64}, R"({"a":1})"},
        {"length past the limit", R"({"a":1})", 0, {6, 64}, std::nullopt},
        {"the limit counts from open", R"(xxxx{"a":1})", 4, {7, 64}, R"({"a":1})"},
        {"no length allowed", "{}", 0, {0, 64}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = MatchJsonObject(c.text, c.open, c.limits);
        // A match is turned into a string so it compares with want, and no match stays nullopt.
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, c.want) << c.what;
    }
}

// A span is a view into the text itself, not a copy.
TEST(JsonObjectSpanTest, TheSpanViewsTheText) {
    const std::string text = R"(x = {"k":"v"};)";
    // Offset 4 is the '{' after "x = ".
    const auto span = MatchJsonObject(text, 4, kRoomy);
    ASSERT_TRUE(span);
    // Equal pointers show the span starts inside text's own buffer.
    EXPECT_EQ(span->data(), text.data() + 4);
}

// 32 MiB behind an opening: the matcher gives up within its 4 MiB.
TEST(JsonObjectSpanTest, HostileTextGivesNothing) {
    struct Case {
        const char* what;
        std::string opening;
        char fill;
    } cases[] = {
        {"a run of openings", "{", '{'},
        {"a run of list openings", "{", '['},
        {"an unterminated string", R"({"a":")", 'x'},
        {"a run of escapes", R"({"a":")", '\\'},
        {"closings that never come", "{", ' '},
    };
    for (const Case& c : cases) {
        // The 32 MiB fill is eight times the 4 MiB length limit given below. A '{' fill also
        // passes the depth limit of 64 long before that.
        const std::string text = c.opening + std::string(32u << 20, c.fill);
        EXPECT_FALSE(MatchJsonObject(text, 0, {4u << 20, 64})) << c.what;
    }
}

}  // namespace
}  // namespace kestrane
