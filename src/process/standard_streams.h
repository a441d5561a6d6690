// SPDX-License-Identifier: Apache-2.0
#pragma once

// The three standard descriptors, as a program finds them at start.

namespace kestrane {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, read-only.
// Left closed, the next file or socket opened would take its number, and
// results printed to "standard output" would go into that socket. Read-only,
// a write to a standard output the caller had closed still fails, as it
// should, instead of vanishing. Call first thing in main, before any thread.
void OpenClosedStandardStreams();

}  // namespace kestrane
