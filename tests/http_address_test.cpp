// SPDX-License-Identifier: Apache-2.0
#include "resolve/http_address.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(IsCompleteHttpAddressTest, Table) {
    struct Case {
        std::string_view address;
        bool want;
    } cases[] = {
        {"http://d.example/file?fid=1", true},
        {"https://d.example/", true},
        {"HTTP://D.EXAMPLE", true},
        {"hTtPs://x", true},
        {"http://x", true},
        // The scheme alone: what the mirror stage writes where it found no link.
        {"http://", false},
        {"https://", false},
        {"HTTPS://", false},
        // Texts HttpRequest::Open takes as having their scheme are no address here.
        {"http", false},
        {"httpbin.example/x", false},
        {"http:/d.example/", false},
        {"https:d.example", false},
        {"ftp://d.example/", false},
        {" http://d.example/", false},
        {"d.example/file", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsCompleteHttpAddress(c.address), c.want) << c.address;
}

}  // namespace
}  // namespace kestrane
