// Kernel time per node against the floor set by its own library calls.
//
// Each node of IMHOFCDF costs m calls of atan, one of sin and one of pow, and the answer
// depends on exactly those calls (same functions, same arguments), so no faster kernel can
// exist without changing its answers. The floor benchmark makes those calls and nothing else:
// it replays the very arguments the kernel passes (recorded once, before timing) and keeps
// every result. Both run the same problem, so kernel / floor is the kernel's overhead.
//
// The summary at the end prints, for every m, the median time per node of each and their
// ratio, and the cost of a tiny call (one node, one weight) straight to the kernel and, when
// the host is built in, through the gateway and the stand-in host.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "floor.h"
#include "imhofcdf.h"
#include "imhofcdf_reference.h"
#include "tinyhosted.h"

namespace {

// The weight counts reported on.
const std::vector<std::int64_t> kWeightCounts = {1, 4, 16, 64, 256};

// The middle value (the upper one of an even count).
double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    return values[middle];
}

// Times two actions in alternation, each sample a batch of calls, and reports the medians
// of their times and the median of the ratio first / second within each pair. Alternating
// pairs see the same machine state, so load from elsewhere moves both and cancels in the
// ratio; the medians ignore the samples that an interruption spoiled. Each pair swaps the
// order of the two so that neither always runs warm.
template <typename First, typename Second>
void RunPaired(benchmark::State& state, int batch, double per, const char* first_name,
               const char* second_name, First first, Second second)
{
    using Clock = std::chrono::steady_clock;
    auto time = [batch](auto& action) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            action();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };

    std::vector<double> first_times;
    std::vector<double> second_times;
    std::vector<double> ratios;
    bool first_leads = true;
    for (auto _ : state) {
        double a = 0.0;
        double b = 0.0;
        if (first_leads) {
            a = time(first);
            b = time(second);
        } else {
            b = time(second);
            a = time(first);
        }
        first_leads = !first_leads;
        state.SetIterationTime(a);
        first_times.push_back(a);
        second_times.push_back(b);
        ratios.push_back(a / b);
    }

    const double scale = 1e9 / (batch * per);  // seconds per batch -> ns per unit
    state.counters[first_name] = Median(first_times) * scale;
    state.counters[second_name] = Median(second_times) * scale;
    state.counters["ratio"] = Median(ratios);
}

// The kernel on a problem with m weights against the floor of its library calls on the
// same problem. Reports nanoseconds per node.
void BM_KernelOverFloor(benchmark::State& state)
{
    const Problem problem = MakeProblem(static_cast<std::int32_t>(state.range(0)));
    const LibraryArguments recorded = RecordArguments(problem);
    double p = 0.0;
    auto kernel = [&] {
        IMHOFCDF(&p, &problem.x, problem.lambda.data(), &problem.h, &problem.n, &problem.m);
        benchmark::DoNotOptimize(p);
    };
    auto floor = [&] { LIBRARYFLOOR(recorded, problem.n, problem.m); };
    RunPaired(state, 1, problem.n, "kernel_ns", "floor_ns", kernel, floor);
}

BENCHMARK(BM_KernelOverFloor)->ArgName("m")->ArgsProduct({kWeightCounts})->UseManualTime();

// The same for the kernel as first written (three passes over the weights per node), to
// show what the current one gained.
void BM_FirstKernelOverFloor(benchmark::State& state)
{
    const Problem problem = MakeProblem(static_cast<std::int32_t>(state.range(0)));
    const LibraryArguments recorded = RecordArguments(problem);
    double p = 0.0;
    auto kernel = [&] {
        IMHOFCDFREFERENCE(&p, &problem.x, problem.lambda.data(), &problem.h, &problem.n,
                          &problem.m);
        benchmark::DoNotOptimize(p);
    };
    auto floor = [&] { LIBRARYFLOOR(recorded, problem.n, problem.m); };
    RunPaired(state, 1, problem.n, "kernel_ns", "floor_ns", kernel, floor);
}

BENCHMARK(BM_FirstKernelOverFloor)
    ->ArgName("m")
    ->ArgsProduct({kWeightCounts})
    ->UseManualTime();

// A tiny call, p = qfcdf(3.84, 1, 0.1, 0): one node, one weight. Through the gateway and
// the stand-in host, against the same call straight to the kernel; in batches of calls so
// that the clock's own cost does not count.
void BM_TinyCall(benchmark::State& state)
{
    const double x = 3.84;
    const double lambda = 1.0;
    const double h = 0.1;
    const std::int32_t n = 1;
    const std::int32_t m = 1;
    double p = 0.0;
    auto bare = [&] {
        IMHOFCDF(&p, &x, &lambda, &h, &n, &m);
        benchmark::DoNotOptimize(p);
    };
    const std::unique_ptr<TinyHosted, void (*)(TinyHosted*)> host(TinyHostedOpen(),
                                                                   TinyHostedClose);
    if (!host) {
        state.SkipWithError("the stand-in host is not built in");
        return;
    }
    auto hosted = [&] { TinyHostedCall(host.get()); };
    RunPaired(state, 1000, 1, "hosted_ns", "bare_ns", hosted, bare);
}

BENCHMARK(BM_TinyCall)->UseManualTime();

// The console report, followed by a summary of the figures that matter: per node for every
// m the kernel, the floor and their ratio; the tiny call hosted and bare, and their ratio.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colour on a terminal only, as the library's own reporter does.
    SummaryReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                runs_.push_back(run);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nTime per node (medians of alternating samples): the kernel against the\n"
                    "floor of its own library calls, m atan + 1 sin + 1 pow per node\n");
        std::printf("%6s %12s %12s %14s %20s\n", "m", "kernel ns", "floor ns", "kernel/floor",
                    "first kernel/floor");
        for (const Run& run : runs_) {
            if (run.run_name.function_name == "BM_KernelOverFloor") {
                const Run* first = Find("BM_FirstKernelOverFloor", run.run_name.args);
                std::printf("%6s %12.2f %12.2f %14.3f", Weights(run).c_str(),
                            Counter(run, "kernel_ns"), Counter(run, "floor_ns"),
                            Counter(run, "ratio"));
                if (first != nullptr) {
                    std::printf(" %20.3f", Counter(*first, "ratio"));
                }
                std::printf("\n");
            }
        }
        for (const Run& run : runs_) {
            if (run.run_name.function_name == "BM_TinyCall") {
                std::printf("\nTiny call (one node, one weight), whole call:\n"
                            "  through the gateway and the stand-in host %8.1f ns\n"
                            "  straight to the kernel                    %8.1f ns\n"
                            "  hosted/bare                               %8.2f\n",
                            Counter(run, "hosted_ns"), Counter(run, "bare_ns"),
                            Counter(run, "ratio"));
            }
        }
        std::fflush(stdout);
    }

private:
    const Run* Find(const std::string& function, const std::string& args) const
    {
        for (const Run& run : runs_) {
            if (run.run_name.function_name == function && run.run_name.args == args) {
                return &run;
            }
        }
        return nullptr;
    }

    static double Counter(const Run& run, const char* name)
    {
        const auto found = run.counters.find(name);
        return found == run.counters.end() ? 0.0 : found->second.value;
    }

    // "m:16" -> "16"
    static std::string Weights(const Run& run)
    {
        const std::string& args = run.run_name.args;
        const std::size_t colon = args.find(':');
        return colon == std::string::npos ? args : args.substr(colon + 1);
    }

    std::vector<Run> runs_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
