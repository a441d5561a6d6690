// SPDX-License-Identifier: Apache-2.0
#pragma once

// Work on a list of items by several threads, with the results handed on in
// the list's order, and the results that wait for their turn bounded in bytes.

#include <cstddef>
#include <functional>

namespace kestrane {

// Does item `index` of the batch; called on the thread that made it. Returns
// the bytes of the result it leaves for `emit`: they count against the batch's
// `maxHeldBytes` until the item is emitted.
using BatchWork = std::function<std::size_t(std::size_t index)>;

// Runs the batch of `count` items on min(`jobs`, `count`) worker threads, or
// on the calling thread when that comes to one.
// Each worker calls `makeWorker` once, on its own thread, and does the items
// it takes with the function it got (so each can hold state of its own). On
// the calling thread `emit(index)` is called in index order, for each item as
// soon as it and all before it are done. Returns when every item is emitted.
// Work that throws counts as done, with a result of no bytes; `emit` sees
// whatever the work left.
// While the results done and not yet emitted come to `maxHeldBytes` or more,
// no worker starts another item: an item that does not end holds back at
// most `maxHeldBytes` plus the results of the items already under way.
void RunOrderedBatch(std::size_t count, std::size_t jobs, std::size_t maxHeldBytes,
                     const std::function<BatchWork()>& makeWorker, const std::function<void(std::size_t index)>& emit);

// Prepares item `index` of a batch whose length is not known at the start (a
// stream being read); false when there are no more items. Called with
// index 0, 1, 2, … in turn, one call at a time, on any of the threads.
using BatchSource = std::function<bool(std::size_t index)>;

// As RunOrderedBatch, with the items taken from `next` as workers come free,
// so work starts before the source ends. At most `ahead` items are taken
// beyond the last one emitted, and none while the results waiting come to
// `maxHeldBytes`: whatever the batch's length, it holds no more than that
// many items' state at once.
void RunOrderedStream(const BatchSource& next, std::size_t jobs, std::size_t ahead, std::size_t maxHeldBytes,
                      const std::function<BatchWork()>& makeWorker, const std::function<void(std::size_t index)>& emit);

}  // namespace kestrane
