# SPDX-License-Identifier: Apache-2.0
# Sourced by the scripts that run the AddressSanitizer/UBSan suite: leaks are
# errors, and the first report stops the test with its stack.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/lsan.supp"
