// SPDX-License-Identifier: Apache-2.0
#include "cli/aria2_rpc.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kestrane {
namespace {

// The aria2.addUri call as aria2 documents it: the secret first as
// "token:…", then the mirrors of one download, then its options.
TEST(Aria2RpcTest, AddUriRequestShape) {
    const Aria2Download download{{"http://a/f", "http://b/f"}, "中文.txt", "md5=0123456789abcdef0123456789abcdef"};
    const auto full = nlohmann::json::parse(
        Aria2AddUriRequest({"http://127.0.0.1:6800/jsonrpc", "s3cret", {"Referer: http://x/", "Cookie: a=b"}}, download, "kestrane-1"));
    EXPECT_EQ(full.at("jsonrpc"), "2.0");
    EXPECT_EQ(full.at("id"), "kestrane-1");
    EXPECT_EQ(full.at("method"), "aria2.addUri");
    EXPECT_EQ(full.at("params"), nlohmann::json::parse(R"(["token:s3cret", ["http://a/f", "http://b/f"],
        {"out": "中文.txt", "checksum": "md5=0123456789abcdef0123456789abcdef",
         "header": ["Referer: http://x/", "Cookie: a=b"]}])"));
    // No secret, no name, no checksum, no header: only what there is.
    const auto bare = nlohmann::json::parse(Aria2AddUriRequest({"http://h/jsonrpc", "", {}}, {{"http://a/f"}, "", ""}, "2"));
    EXPECT_EQ(bare.at("params"), nlohmann::json::parse(R"([["http://a/f"], {}])"));
}

}  // namespace
}  // namespace kestrane
