// SPDX-License-Identifier: Apache-2.0
#pragma once

// An environment variable set for one scope; child programs started meanwhile
// inherit it.

#include <stdlib.h>

#include <optional>
#include <string>

namespace kestrane::test {

// Sets `name` to `value` for the object's life, then gives it back the value
// it had before, or unsets it when it had none. Scopes of one name must end
// in the reverse order of their start.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* before = ::getenv(name)) m_before = before;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_before) {
            ::setenv(m_name.c_str(), m_before->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

}  // namespace kestrane::test
