// SPDX-License-Identifier: Apache-2.0
#include "cli/aria2_secret.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "support/temp_dir.h"

namespace kestrane {
namespace {

// What Aria2SecretFor gave: the secret, or "error: " and the usage error.
std::string Outcome(const CliOptions& options, const char* environment) {
    // Aria2SecretFor gives either the secret string or a UsageError. Outcome prefixes the error's
    // message so that one expected string per check covers both results.
    const auto secret = Aria2SecretFor(options, environment);
    if (const auto* wrong = std::get_if<UsageError>(&secret)) return "error: " + wrong->message;
    return std::get<std::string>(secret);
}

// Every case starts from these options with an RPC URL set, because without one the secret comes
// out empty whatever the environment holds, as the last check of the next test shows.
CliOptions ForRpc() {
    CliOptions options;
    options.aria2RpcUrl = "http://127.0.0.1:6800/jsonrpc";
    return options;
}

TEST(Aria2SecretTest, TheOptionOrElseTheEnvironment) {
    CliOptions options = ForRpc();
    // With no option and no environment value the secret is the empty string, not a usage error.
    EXPECT_EQ(Outcome(options, nullptr), "");
    EXPECT_EQ(Outcome(options, "from-env"), "from-env");
    options.aria2Secret = "on-line";
    // The option given on the command line wins over the environment value.
    EXPECT_EQ(Outcome(options, "from-env"), "on-line");
    EXPECT_EQ(Outcome(CliOptions(), "from-env"), "");  // no RPC, no secret
}

// The file's first line, without its line end; anything that is no secret
// is a usage error that names the file.
TEST(Aria2SecretTest, TheFirstLineOfTheFile) {
    const struct {
        const char* what;
        std::string content;
        std::string want;  // the secret, or the end of the error after the path
    } cases[] = {
        {"one line", "s3cret\n", "s3cret"},
        {"CRLF", "s3cret\r\nsecond\r\n", "s3cret"},
        {"no line end", "s3cret", "s3cret"},
        {"an empty first line", "\nsecond\n", ": the first line holds no secret"},
        {"an empty file", "", ": the first line holds no secret"},
        {"a NUL", std::string("s3\0cret\n", 8), ": the first line holds no secret"},
        {"a CR inside", "s3\rcret\n", ": the first line holds no secret"},
        {"at the bound", std::string(kMaxAria2SecretFileBytes, 's'), std::string(kMaxAria2SecretFileBytes, 's')},
        {"over the bound", std::string(kMaxAria2SecretFileBytes + 1, 's'), ": longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        const test::TempFile file(c.content);
        ASSERT_FALSE(file.Path().empty());
        CliOptions options = ForRpc();
        options.aria2SecretFile = file.Path();
        const std::string want = c.want.starts_with(": ") ? "error: --aria2-secret-file " + file.Path() + c.want : c.want;
        // The environment holds "from-env" in every case, yet no case expects it, so a secret file
        // always takes over from the environment, whether it yields a secret or an error.
        EXPECT_EQ(Outcome(options, "from-env"), want) << c.what;
    }
}

// A directory, a device such as /dev/zero and a missing path all fail. The missing one carries the
// system's own error text rather than "not a regular file".
TEST(Aria2SecretTest, OnlyARegularFileIsRead) {
    const test::TempDir dir;
    for (const auto& [path, why] : {std::pair<std::string, std::string>{dir.Path().string(), "not a regular file"},
                                    {"/dev/zero", "not a regular file"},
                                    {dir.File("missing"), "No such file or directory"}}) {
        CliOptions options = ForRpc();
        options.aria2SecretFile = path;
        EXPECT_EQ(Outcome(options, nullptr), "error: --aria2-secret-file " + path + ": " + why);
    }
}

}  // namespace
}  // namespace kestrane
