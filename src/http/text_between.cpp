// SPDX-License-Identifier: Apache-2.0
#include "http/text_between.h"

#include <algorithm>

namespace kestrane {

Text TextBetween(const Text& haystack, const Text& startMarker, const Text& endMarker, std::optional<int> searchFrom,
                 int* foundLength, std::optional<int> maxLength, int* valueStart, std::optional<bool> rejectLonger) {
    // Positions count from 1, as Mid does. Find gives -1 when a marker is absent.
    const int at = haystack.Find(startMarker, std::max(1, searchFrom.value_or(1)));
    if (at == -1) return {};
    const int p = at + startMarker.Length();
    if (valueStart) *valueStart = p;
    const int end = haystack.Find(endMarker, p);
    if (end == -1) return {};
    // Example: in "a[xy]b" with "[" and "]", at is 2, p is 3, end is 5 and n is 2, so the value is
    // "xy".
    const int n = end - p;
    if (foundLength) *foundLength = n;
    // rejectLonger without maxLength compares against 0, so any non-empty value gives the empty
    // text.
    if (rejectLonger.value_or(false) && n > maxLength.value_or(0)) return {};
    Text value = haystack.Mid(p, n);
    if (maxLength) value = value.Left(*maxLength);
    return value;
}

}  // namespace kestrane
