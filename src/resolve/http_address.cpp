// SPDX-License-Identifier: Apache-2.0
#include "resolve/http_address.h"

#include "text/ascii.h"

namespace kestrane {

bool IsCompleteHttpAddress(std::string_view address) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (StartsWithIgnoringAsciiCase(address, scheme)) return address.size() > scheme.size();
    }
    return false;
}

}  // namespace kestrane
