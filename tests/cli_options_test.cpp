// SPDX-License-Identifier: Apache-2.0
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace kestrane {
namespace {

// The option forms getopt_long gives: values joined or apart, bundles, "--",
// operands before options.
TEST(CliOptionsTest, AcceptsTheUsualForms) {
    struct Case {
        std::vector<std::string> args;
        std::size_t jobs;
        std::vector<std::string> addresses;
    } cases[] = {
        {{"http://a/"}, 4, {"http://a/"}},
        {{"-j4", "http://a/"}, 4, {"http://a/"}},
        {{"-j", "16", "http://a/"}, 16, {"http://a/"}},
        {{"--jobs=64", "http://a/"}, 64, {"http://a/"}},
        {{"--jobs", "1", "http://a/"}, 1, {"http://a/"}},
        {{"http://a/", "-j2", "http://b/"}, 2, {"http://a/", "http://b/"}},
        {{"-j3", "--", "-j5", "--json"}, 3, {"-j5", "--json"}},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseCliOptions(c.args);
        const auto* options = std::get_if<CliOptions>(&parsed);
        ASSERT_NE(options, nullptr) << c.args.front() << ": " << std::get<UsageError>(parsed).message;
        EXPECT_EQ(options->jobs, c.jobs) << c.args.front();
        EXPECT_EQ(options->addresses, c.addresses) << c.args.front();
        EXPECT_EQ(options->format, OutputFormat::kPlain) << c.args.front();
    }
    const auto parsed = ParseCliOptions({"--aria2-rpc=http://127.0.0.1:6800/jsonrpc", "--aria2-secret", "t", "-H",
                                         "Referer: http://x/", "--header=Cookie: a=b", "--json", "-"});
    const auto* rpc = std::get_if<CliOptions>(&parsed);
    ASSERT_NE(rpc, nullptr) << std::get<UsageError>(parsed).message;
    EXPECT_EQ(rpc->aria2RpcUrl, "http://127.0.0.1:6800/jsonrpc");
    EXPECT_EQ(rpc->aria2Secret, "t");
    EXPECT_EQ(rpc->headers, (std::vector<std::string>{"Referer: http://x/", "Cookie: a=b"}));
    EXPECT_EQ(rpc->format, OutputFormat::kJson);
    EXPECT_TRUE(rpc->readStdin);
}

}  // namespace
}  // namespace kestrane
