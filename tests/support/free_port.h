// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace kestrane::test {

// A TCP port on 127.0.0.1 that nothing listens on: the kernel's pick for a
// socket bound to port 0, closed again before returning, so connections to
// it are refused until someone binds it. 0 when no socket could be bound.
std::uint16_t FreeLoopbackPort();

}  // namespace kestrane::test
