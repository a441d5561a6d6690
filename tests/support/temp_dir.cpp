// SPDX-License-Identifier: Apache-2.0
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>
#include <vector>

namespace kestrane::test {

// An empty TMPDIR counts as unset, so the directory goes under /tmp; the name must end in the six
// X characters that mkdtemp replaces in place.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestrane-test-XXXXXX";
    // mkdtemp writes the chosen name back into its argument, so the pattern is copied into a
    // writable buffer with its own terminating NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure m_path stays empty; the destructor and TempFile both test for that.
    if (::mkdtemp(buffer.data()) != nullptr) m_path = buffer.data();
}

TempDir::~TempDir() {
    if (m_path.empty()) return;
    std::error_code ignored;
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::filesystem::remove_all(m_path, ignored);
}

TempFile::TempFile(const std::string& content) {
    if (m_dir.Path().empty()) return;
    const std::string path = m_dir.File("file");
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (out.flush()) m_path = path;
}

}  // namespace kestrane::test
