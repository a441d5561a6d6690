// SPDX-License-Identifier: Apache-2.0
#pragma once

// An environment variable set for one scope; child programs started meanwhile
// inherit it.

#include <stdlib.h>

#include <string>

namespace kestrane::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
};

}  // namespace kestrane::test
