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
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrane {
namespace {

// Items come out in order whatever order the workers finish them in; each
// worker's state is its own; work that throws still lets the batch end.
TEST(OrderedBatchTest, EmitsInOrderWithOneStatePerWorker) {
    for (const auto& [count, jobs] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {1, 4}, {7, 1}, {20, 3}, {5, 64}}) {
        std::vector<int> worker(count, -1);
        std::vector<std::size_t> emitted;
        std::atomic<int> workers{0};
        RunOrderedBatch(
            count, jobs,
            [&]() -> BatchWork {
                const int id = workers++;
                return [&, id](std::size_t i) {
                    // Later items finish first.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2 * static_cast<int>(count - i)));
                    worker[i] = id;
                    if (i == 2) throw std::runtime_error("work that fails");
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
            return [&](std::size_t) { elsewhere = elsewhere || std::this_thread::get_id() != self; };
        };
        RunOrderedBatch(5, 4, work, [&](std::size_t i) { emitted.push_back(i); });
        ::_exit(emitted == std::vector<std::size_t>{0, 1, 2, 3, 4} && !elsewhere ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the batch ended the program";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no filter installed, 11: a thread started all the same, 12: wrong items";
}

}  // namespace
}  // namespace kestrane
