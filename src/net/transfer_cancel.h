// SPDX-License-Identifier: Apache-2.0
#pragma once

// Stopping every network exchange of the process at once, for a program that
// is closing while a parse still waits on a server that may never answer.

#include <curl/curl.h>

namespace kestrane {

// From now on every transfer run through PerformTransfer ends within about
// a tenth of a second, and new ones end at once. Safe from any thread.
void CancelTransfers();

// Lets transfers run again (for tests that cancel and go on).
void AllowTransfers();

// True between CancelTransfers and AllowTransfers.
bool TransfersCancelled();

// curl_easy_perform for `handle`, which also ends with
// CURLE_ABORTED_BY_CALLBACK soon after CancelTransfers. The handle keeps
// every option and piece of information that curl_easy_perform would leave.
CURLcode PerformTransfer(CURL* handle);

}  // namespace kestrane
