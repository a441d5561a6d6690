// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "loopback/loopback_server.h"

namespace kestrane::test {

// A server that never answers: it takes the request and holds the
// connection open without a byte, so only a time limit or a cancel ends the
// exchange.
inline loopback::Reply Silent() {
    loopback::Reply r;
    r.hang = true;
    return r;
}

}  // namespace kestrane::test
