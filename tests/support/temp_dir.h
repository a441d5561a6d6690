// SPDX-License-Identifier: Apache-2.0
#pragma once

// A private temporary directory, or file, for one test: made by mkdtemp under
// $TMPDIR (or /tmp), so its name is random and nobody else can have made it
// first, and removed with everything in it when the object goes.

#include <filesystem>
#include <string>

namespace kestrane::test {

class TempDir {
public:
    // Makes the directory (mode 0700); `Path()` is empty when that failed.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // `name` inside the directory, as a string (nothing is created).
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// A file holding `content`, alone in a TempDir of its own, removed with it.
class TempFile {
public:
    explicit TempFile(const std::string& content);
    // The file's path; empty when it could not be made.
    const std::string& Path() const { return m_path; }

private:
    TempDir m_dir;
    std::string m_path;
};

}  // namespace kestrane::test
