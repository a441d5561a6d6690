// SPDX-License-Identifier: Apache-2.0
#include "cli/ordered_batch.h"

#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <mutex>
#include <condition_variable>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrane {
namespace {

constexpr std::size_t kNoByteBound = std::numeric_limits<std::size_t>::max();

// Items come out in order whatever order the workers finish them in; each
// worker's state is its own; work that throws still lets the batch end.
TEST(OrderedBatchTest, EmitsInOrderWithOneStatePerWorker) {
    for (const auto& [count, jobs] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {1, 4}, {7, 1}, {20, 3}, {5, 64}}) {
        std::vector<int> worker(count, -1);
        std::vector<std::size_t> emitted;
        std::atomic<int> workers{0};
        RunOrderedBatch(
            count, jobs, kNoByteBound,
            [&]() -> BatchWork {
                const int id = workers++;
                return [&, id](std::size_t i) -> std::size_t {
                    // Later items finish first.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2 * static_cast<int>(count - i)));
                    worker[i] = id;
                    if (i == 2) throw std::runtime_error("work that fails");
                    return 0;
                };
            },
            [&](std::size_t i) {
                EXPECT_NE(worker[i], -1) << i;  // done before it is emitted
                emitted.push_back(i);
            });
        std::vector<std::size_t> want(count);
        for (std::size_t i = 0; i < count; ++i) want[i] = i;
        EXPECT_EQ(emitted, want) << count << " items, " << jobs << " jobs";
        EXPECT_EQ(static_cast<std::size_t>(workers.load()), std::min(count, jobs));
    }
}

enum class BatchForm { kList, kStream };

// An item that does not end holds back the results after it, and those are
// bounded in bytes: once the results done and waiting reach the bound, no
// worker starts another item (beyond those already under way), whatever the
// count or the look-ahead allows; once the first item ends, everything comes
// out, in order. Item 0 waits until the batch has come to rest: only item 0
// under way and the bound reached. Without the bound that rest comes only
// when every other item is done, far past it.
TEST(OrderedBatchTest, ResultsWaitingBehindAStalledItemAreBoundedInBytes) {
    constexpr std::size_t kCount = 40;
    constexpr std::size_t kMaxHeld = 100;
    const struct {
        BatchForm form;
        std::size_t jobs;
        std::size_t resultBytes;
    } cases[] = {
        {BatchForm::kList, 2, 30}, {BatchForm::kList, 4, 30},    {BatchForm::kList, 8, 7},
        {BatchForm::kList, 4, 500}, {BatchForm::kStream, 2, 30}, {BatchForm::kStream, 4, 30},
        {BatchForm::kStream, 8, 7}, {BatchForm::kStream, 4, 500},
    };
    for (const auto& c : cases) {
        const std::string name = (c.form == BatchForm::kList ? "list, " : "stream, ") + std::to_string(c.jobs) +
                                 " jobs, results of " + std::to_string(c.resultBytes) + " bytes";
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t started = 0, finished = 0;
        std::size_t held = 0, mostHeld = 0;  // bytes of the results done and not yet emitted
        bool rested = false;
        std::vector<std::size_t> emitted;
        const auto work = [&]() -> BatchWork {
            return [&](std::size_t i) -> std::size_t {
                std::unique_lock lock(mutex);
                ++started;
                if (i == 0) {
                    rested = changed.wait_for(lock, std::chrono::seconds(30),
                                              [&] { return started == finished + 1 && held >= kMaxHeld; });
                    return c.resultBytes;
                }
                ++finished;
                held += c.resultBytes;
                mostHeld = std::max(mostHeld, held);
                changed.notify_all();
                return c.resultBytes;
            };
        };
        std::size_t startedBeforeTheFirst = 0;
        const auto emit = [&](std::size_t i) {
            std::lock_guard lock(mutex);
            if (i == 0) {
                startedBeforeTheFirst = started;
            } else {
                held -= c.resultBytes;
            }
            emitted.push_back(i);
        };
        if (c.form == BatchForm::kList) {
            RunOrderedBatch(kCount, c.jobs, kMaxHeld, work, emit);
        } else {
            const auto source = [&](std::size_t i) { return i < kCount; };
            RunOrderedStream(source, c.jobs, kCount, kMaxHeld, work, emit);
        }
        EXPECT_TRUE(rested) << name << ": the batch did not come to rest";
        // Each item started saw less than the bound; the workers under way
        // then may each add one result.
        EXPECT_LT(mostHeld, kMaxHeld + c.jobs * c.resultBytes) << name;
        EXPECT_LT(startedBeforeTheFirst, kCount) << name;
        std::vector<std::size_t> want(kCount);
        for (std::size_t i = 0; i < kCount; ++i) want[i] = i;
        EXPECT_EQ(emitted, want) << name;
    }
}

// Makes this process's thread creation fail the way the kernel does when no
// thread can be had (EAGAIN), for root as for anyone: a seccomp filter that
// refuses clone with CLONE_THREAD, and clone3 as not there (ENOSYS), so that
// glibc falls back to clone. A process limit would not do: RLIMIT_NPROC
// does not bind root. False when the filter could not be installed.
bool DenyNewThreads() {
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // The low 32 bits of clone's first argument hold its flags (little-endian).
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Without threads to be had, the batch still runs, on the calling thread,
// rather than ending the program. Shown in a child process whose thread
// creation is refused.
TEST(OrderedBatchTest, RunsOnWhenNoThreadCanStart) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!DenyNewThreads()) ::_exit(10);
        try {
            std::thread probe([] {});
            probe.join();
            ::_exit(11);  // the filter did not bind
        } catch (const std::system_error&) {
        }
        std::vector<std::size_t> emitted;
        bool elsewhere = false;
        const std::thread::id self = std::this_thread::get_id();
        const auto work = [&]() -> BatchWork {
            return [&](std::size_t) -> std::size_t {
                elsewhere = elsewhere || std::this_thread::get_id() != self;
                return 0;
            };
        };
        RunOrderedBatch(5, 4, kNoByteBound, work, [&](std::size_t i) { emitted.push_back(i); });
        ::_exit(emitted == std::vector<std::size_t>{0, 1, 2, 3, 4} && !elsewhere ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the batch ended the program";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no filter installed, 11: a thread started all the same, 12: wrong items";
}

}  // namespace
}  // namespace kestrane
