// SPDX-License-Identifier: Apache-2.0
// Saving and loading a cookie file: the time should grow linearly with the
// number of cookies (100 per host here), for a new file and for an update of
// an existing one.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/cookie_store.h"

namespace {

using namespace kestrane;

// Cookie i goes to host i/100 under the name "name" + i, so every name is distinct and the hosts
// fill 100 at a time. For example, 1000 cookies spread over host0.example to host9.example.
CookieStore StoreOf(int cookies) {
    CookieStore s;
    for (int i = 0; i < cookies; ++i) {
        s.SetCookie(Text("host" + std::to_string(i / 100) + ".example"), Text("name" + std::to_string(i)),
                    Text("value-" + std::to_string(i)));
    }
    return s;
}

// The cookie file lives in a directory of our own (mkdtemp), removed at exit.
const std::string& BenchDir() {
    // The static lambda runs once, on the first call. mkdtemp rewrites the XXXXXX in the pattern's
    // own buffer, which is why the pattern is returned afterwards. An unset or empty TMPDIR falls
    // back to /tmp, and a failure ends the whole benchmark.
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestrane-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        // rmdir removes only an empty directory, so each benchmark removes its files when it
        // finishes.
        std::atexit([] { ::rmdir(BenchDir().c_str()); });
        return pattern;
    }();
    return dir;
}

const std::string& BenchFile() {
    static const std::string path = BenchDir() + "/cookies.ini";
    return path;
}

// Removes the cookie file and the ".kestrane-lock" file beside it, so the next save starts with no
// file at all.
void RemoveBenchFile() {
    std::remove(BenchFile().c_str());
    std::remove((BenchFile() + ".kestrane-lock").c_str());
}

void BM_SaveNewFile(benchmark::State& state) {
    const CookieStore s = StoreOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Deleting the old file is untimed, so each timed save writes a file that does not exist
        // yet.
        state.PauseTiming();
        RemoveBenchFile();
        state.ResumeTiming();
        benchmark::DoNotOptimize(const_cast<CookieStore&>(s).SaveToFile(Text(BenchFile())));
    }
    RemoveBenchFile();
    state.SetComplexityN(state.range(0));
}

void BM_UpdateExistingFile(benchmark::State& state) {
    CookieStore s = StoreOf(static_cast<int>(state.range(0)));
    RemoveBenchFile();
    s.SaveToFile(Text(BenchFile()));
    int round = 0;
    for (auto _ : state) {
        // Changing one value is untimed. Each timed save then writes a changed store over the file
        // saved before the loop.
        state.PauseTiming();
        s.SetCookie(Text("host0.example"), Text("name0"), Text("round-" + std::to_string(++round)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.SaveToFile(Text(BenchFile())));
    }
    RemoveBenchFile();
    state.SetComplexityN(state.range(0));
}

void BM_Load(benchmark::State& state) {
    CookieStore s = StoreOf(static_cast<int>(state.range(0)));
    RemoveBenchFile();
    s.SaveToFile(Text(BenchFile()));
    for (auto _ : state) {
        // A fresh store for each load, so loads never pile into the same store.
        CookieStore back;
        benchmark::DoNotOptimize(back.LoadFromFile(Text(BenchFile())));
    }
    RemoveBenchFile();
    state.SetComplexityN(state.range(0));
}

// Complexity() fits the times against SetComplexityN, the cookie count, to show how saving grows
// with the number of cookies.
BENCHMARK(BM_SaveNewFile)->RangeMultiplier(4)->Range(1000, 40000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_UpdateExistingFile)->RangeMultiplier(4)->Range(1000, 40000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Load)->RangeMultiplier(4)->Range(1000, 40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
