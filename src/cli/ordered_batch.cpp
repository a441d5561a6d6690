// SPDX-License-Identifier: Apache-2.0
#include "cli/ordered_batch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrane {

namespace {

BatchWork MakeWorkOrNothing(const std::function<BatchWork()>& makeWorker) {
    try {
        return makeWorker();
    } catch (...) {
        return [](std::size_t) -> std::size_t { return 0; };  // the items this worker takes are left as they are
    }
}

// Each item is emitted as soon as it is done: nothing waits, so nothing is weighed.
void RunOnThisThread(std::size_t count, const std::function<BatchWork()>& makeWorker,
                     const std::function<void(std::size_t index)>& emit) {
    const BatchWork work = MakeWorkOrNothing(makeWorker);
    for (std::size_t index = 0; index < count; ++index) {
        try {
            work(index);
        } catch (...) {
        }
        emit(index);
    }
}

void RunStreamOnThisThread(const BatchSource& next, const std::function<BatchWork()>& makeWorker,
                           const std::function<void(std::size_t index)>& emit) {
    const BatchWork work = MakeWorkOrNothing(makeWorker);
    for (std::size_t index = 0; next(index); ++index) {
        try {
            work(index);
        } catch (...) {
        }
        emit(index);
    }
}

// The bytes of an item's result, or none when its work threw.
std::size_t WorkOn(const BatchWork& work, std::size_t index) {
    try {
        return work(index);
    } catch (...) {
        return 0;
    }
}

// An item taken and not yet emitted.
struct Pending {
    bool done = false;
    std::size_t bytes = 0;  // its result's, once done
};

// Up to `count` threads running `loop`: fewer when the process may start no
// more, so the batch goes on with those it has (or on the caller's thread
// when it has none).
template <typename Loop>
std::vector<std::jthread> StartWorkers(std::size_t count, const Loop& loop) {
    std::vector<std::jthread> workers;
    workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            workers.emplace_back(loop);
        } catch (const std::system_error&) {
            break;  // out of threads (a process limit)
        }
    }
    return workers;
}

}  // namespace

void RunOrderedStream(const BatchSource& next, std::size_t jobs, std::size_t ahead, std::size_t maxHeldBytes,
                      const std::function<BatchWork()>& makeWorker, const std::function<void(std::size_t index)>& emit) {
    if (jobs <= 1) return RunStreamOnThisThread(next, makeWorker, emit);
    ahead = std::max(ahead, jobs);
    std::mutex sourceMutex;  // one call of `next` at a time, in index order
    std::mutex mutex;        // guards what follows
    std::condition_variable changed;
    std::size_t taken = 0;    // items the source has given
    std::size_t emitted = 0;  // items emitted; `pending` starts with this one
    std::size_t held = 0;     // bytes of the results done and not yet emitted
    std::deque<Pending> pending;
    bool ended = false;

    const auto workerLoop = [&] {
        const BatchWork work = MakeWorkOrNothing(makeWorker);
        for (;;) {
            std::size_t index;
            bool got = false;
            {
                std::lock_guard sourceLock(sourceMutex);
                {
                    std::unique_lock lock(mutex);
                    // The item to be emitted next is always taken: whatever is
                    // held waits for it, and only it can let the rest go.
                    changed.wait(lock, [&] {
                        return ended || (taken < emitted + ahead && (held < maxHeldBytes || taken == emitted));
                    });
                    if (ended) return;
                    index = taken;
                }
                // The source may wait for input: not under `mutex`, so that
                // other workers can report and the caller emit meanwhile.
                try {
                    got = next(index);
                } catch (...) {
                }
                std::lock_guard lock(mutex);
                if (!got) {
                    ended = true;  // the source is not asked again
                } else {
                    ++taken;
                    pending.emplace_back();
                }
            }
            changed.notify_all();
            if (!got) return;
            const std::size_t bytes = WorkOn(work, index);
            {
                std::lock_guard lock(mutex);
                pending[index - emitted] = Pending{true, bytes};
                held += bytes;
            }
            changed.notify_all();
        }
    };

    const std::vector<std::jthread> workers = StartWorkers(jobs, workerLoop);
    if (workers.empty()) return RunStreamOnThisThread(next, makeWorker, emit);
    for (std::size_t index = 0;; ++index) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return (index < taken && pending.front().done) || (ended && index >= taken); });
            if (index >= taken) break;
        }
        emit(index);
        {
            std::lock_guard lock(mutex);
            held -= pending.front().bytes;
            pending.pop_front();
            ++emitted;
        }
        changed.notify_all();
    }
}

void RunOrderedBatch(std::size_t count, std::size_t jobs, std::size_t maxHeldBytes,
                     const std::function<BatchWork()>& makeWorker, const std::function<void(std::size_t index)>& emit) {
    if (count == 0) return;
    // One worker: the items are done on this thread. A single parse then pays
    // for no thread of its own (its start-up, stack and malloc arena show in
    // every one-address call).
    if (jobs <= 1 || count == 1) return RunOnThisThread(count, makeWorker, emit);
    std::mutex mutex;  // guards what follows
    std::condition_variable changed;
    std::vector<Pending> items(count);
    std::size_t next = 0;     // the next item a worker takes
    std::size_t emitted = 0;  // items emitted
    std::size_t held = 0;     // bytes of the results done and not yet emitted

    const auto workerLoop = [&] {
        const BatchWork work = MakeWorkOrNothing(makeWorker);
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex);
                // As in the stream: the item to be emitted next is always taken.
                changed.wait(lock, [&] { return next == count || held < maxHeldBytes || next == emitted; });
                if (next == count) return;
                index = next++;
            }
            const std::size_t bytes = WorkOn(work, index);
            {
                std::lock_guard lock(mutex);
                items[index] = Pending{true, bytes};
                held += bytes;
            }
            changed.notify_all();
        }
    };

    const std::vector<std::jthread> workers = StartWorkers(std::clamp<std::size_t>(jobs, 1, count), workerLoop);
    if (workers.empty()) return RunOnThisThread(count, makeWorker, emit);
    for (std::size_t index = 0; index < count; ++index) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return items[index].done; });
        }
        emit(index);
        {
            std::lock_guard lock(mutex);
            held -= items[index].bytes;
            emitted = index + 1;
        }
        changed.notify_all();
    }
}

}  // namespace kestrane
