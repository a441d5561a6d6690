// SPDX-License-Identifier: Apache-2.0
#include "http/text_between.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

// The arguments as the case names use them: text, start marker, end marker, searchFrom, length
// out, maxLength, start out, rejectLonger.
TEST(TextBetweenTest, Table) {
    int length = -1, start = -1;
    // In "k=v;" the value begins after "k=", at byte 3 counting from 1, and runs one byte to ";".
    EXPECT_EQ(TextBetween(Text("k=v;"), Text("k="), Text(";"), std::nullopt, &length, std::nullopt, &start), Text("v"));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 1);

    // Each call runs while the array is built; `what` names the case in a failure.
    struct Case {
        const char* what;
        Text got;
        Text want;
    } cases[] = {
        {"maxLength 0 and rejectLonger", TextBetween(Text("k=v;"), Text("k="), Text(";"), {}, nullptr, 0, nullptr, true), Text()},
        {"maxLength 0 alone", TextBetween(Text("k=v;"), Text("k="), Text(";"), {}, nullptr, 0), Text()},
        {"maxLength cuts", TextBetween(Text("k=value;"), Text("k="), Text(";"), {}, nullptr, 3), Text("val")},
        {"rejectLonger keeps a short value", TextBetween(Text("k=v;"), Text("k="), Text(";"), {}, nullptr, 5, nullptr, true), Text("v")},
        {"rejectLonger without maxLength", TextBetween(Text("k=v;"), Text("k="), Text(";"), {}, nullptr, {}, nullptr, true), Text()},
        {"searchFrom skips", TextBetween(Text("k=1;k=2;"), Text("k="), Text(";"), 2), Text("2")},
        {"searchFrom below 1", TextBetween(Text("k=1;"), Text("k="), Text(";"), -4), Text("1")},
        {"no end marker", TextBetween(Text("k=1"), Text("k="), Text(";")), Text()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // Reset to -1 so an out-argument left untouched can be told from one that was written.
    length = start = -1;
    // With no start marker in the text, nothing is found and neither out-argument is written.
    EXPECT_EQ(TextBetween(Text("x;"), Text("k="), Text(";"), {}, &length, {}, &start), Text());
    EXPECT_EQ(length, -1);  // neither out-argument written
    EXPECT_EQ(start, -1);
    // An empty value between the markers still writes length 0: found-but-empty differs from
    // not-found.
    EXPECT_EQ(TextBetween(Text("k=;"), Text("k="), Text(";"), {}, &length), Text());
    EXPECT_EQ(length, 0);
}

}  // namespace
}  // namespace kestrane
