// SPDX-License-Identifier: Apache-2.0
// Today's page reader (the data object, the signs, the title) beside the old
// page stages (the direct link, the file details) on the same pages: a
// realistic one of about 6 KB and a hostile one of 4 MiB, made of wrapper
// openings whose strings never end. Reports bytes per second.

#include <benchmark/benchmark.h>

#include <string>

#include "page_generator.h"
#include "resolve/file_details_stage.h"
#include "resolve/share_link_resolver.h"
#include "site/page_signs.h"
#include "site/todays_page.h"
#include "text/text.h"

namespace {

using namespace kestrane;

// The page as today's reader takes it (UTF-8 bytes) and as the old stages do (Text).
struct Page {
    std::string bytes;
    Text text;
};

const Page& PageNamed(const std::string& name) {
    static const Page realistic = [] {
        std::string bytes = bench::TodaysPage(6 * 1024);
        return Page{bytes, Text(bytes)};
    }();
    static const Page hostile = [] {
        std::string bytes = bench::TodaysWrapperOpenings(4u << 20);
        return Page{bytes, Text(bytes)};
    }();
    return name == "realistic_6KB" ? realistic : hostile;
}

// All three, as a page without the old link has them run when it carries no
// data; on a page with data the signs and the title are extra work here.
void TodaysReader(const Page& page) {
    benchmark::DoNotOptimize(ReadShareData(page.bytes));
    benchmark::DoNotOptimize(FindPageSign(page.bytes));
    benchmark::DoNotOptimize(PageTitle(page.bytes));
}

void OldDirectLink(const Page& page) { benchmark::DoNotOptimize(FindDirectLink(page.text)); }

void OldDetailsStage(const Page& page) { benchmark::DoNotOptimize(FindFileDetails(page.text)); }

void RegisterAll() {
    const struct {
        const char* name;
        void (*work)(const Page&);
    } stages[] = {{"todays_reader", TodaysReader}, {"old_direct_link", OldDirectLink}, {"old_details_stage", OldDetailsStage}};
    for (const std::string page : {"realistic_6KB", "hostile_wrapper_openings_4MiB"}) {
        for (const auto& stage : stages) {
            benchmark::RegisterBenchmark((std::string(stage.name) + "/" + page).c_str(), [page, work = stage.work](benchmark::State& state) {
                const Page& p = PageNamed(page);
                for (auto _ : state) work(p);
                state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes.size()));
            })->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
