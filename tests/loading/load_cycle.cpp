// Loading and unloading a MEX library many times in one process, through the stand-in host:
//
//   load_cycle MEXFILE [CYCLES]
//
// MEXFILE is qfcdf's library or gchi2cdf's, told apart by its name. Each cycle loads the
// library (LoadLibrary on Windows, dlopen elsewhere), calls it once for an answer, whose bits
// must be those of the routine called directly, and once for an error (too few inputs),
// frees it, and checks that it is no longer mapped. After a
// few cycles to settle, the process's memory is measured before and after CYCLES more
// (default 1000) and must not grow past a tolerance:
//
//   - the heap bytes in use (HeapWalk over every heap on Windows, mallinfo2 elsewhere):
//     at most 64 KiB in all, that is under 66 bytes a cycle, so that a block kept by each
//     load, call or unload shows;
//   - the resident set (working set on Windows, VmRSS elsewhere): at most 2 MiB in all, so
//     that a page kept by each cycle shows, while the allocator's own slack does not.
//
// Under AddressSanitizer the memory is reported but not judged: its quarantine holds freed
// blocks back on purpose.
//
// Prints one line per failed check and last "N passed, N failed"; exits nonzero on any failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "gchi2cdf.h"
#include "gchi2inv.h"
#include "gchi2pdf.h"
#include "qfcdfparams.h"
#include "imhofcdf.h"
#include "mexhost.h"
#include "standin.h"
#include "tally.h"

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <dlfcn.h>
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QFCDF_LOAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QFCDF_LOAD_SANITIZED 1
#endif
#endif
#if !defined(QFCDF_LOAD_SANITIZED)
#define QFCDF_LOAD_SANITIZED 0
#endif

namespace {

constexpr long long HEAP_TOLERANCE = 64LL * 1024;
constexpr long long RESIDENT_TOLERANCE = 2LL * 1024 * 1024;

struct Memory {
    long long heap = 0;      // bytes in use on the heaps
    long long resident = 0;  // bytes of the process in memory
};

#if defined(_WIN32)

Memory measure()
{
    Memory memory;
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) {
            continue;
        }
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = nullptr;
        while (HeapWalk(heap, &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                memory.heap += static_cast<long long>(entry.cbData);
            }
        }
        HeapUnlock(heap);
    }
    PROCESS_MEMORY_COUNTERS counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        memory.resident = static_cast<long long>(counters.WorkingSetSize);
    }
    return memory;
}

// Whether the library of that path is mapped into the process.
bool mapped(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return GetModuleHandleA(file.c_str()) != nullptr;
}

#else

Memory measure()
{
    Memory memory;
    const struct mallinfo2 info = mallinfo2();
    memory.heap = static_cast<long long>(info.uordblks + info.hblkhd);
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long long kib = 0;
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "VmRSS: %lld kB", &kib) == 1) {
                memory.resident = kib * 1024;
                break;
            }
        }
        std::fclose(status);
    }
    return memory;
}

bool mapped(const std::string& path)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return false;
    }
    dlclose(library);
    return true;
}

#endif

// A function's typical call and its answer, and the inputs of a call it refuses.
struct Calls {
    std::vector<standin::Array> inputs;  // the typical call's
    double expected;                     // its answer
    std::size_t refusedWith;             // the first inputs of a call raising <name>:nargin
};

Calls callsOf(const std::string& name)
{
    Calls calls;
    if (name == "qfcdf") {
        for (const double v : {3.84, 1.0, 0.1, 499.0}) {
            calls.inputs.push_back(standin::scalar(v));
        }
        const double x = 3.84, lambda = 1.0, h = 0.1;
        const std::int32_t n = 500, m = 1;
        IMHOFCDF(&calls.expected, &x, &lambda, &h, &n, &m);
        calls.refusedWith = 3;
    } else if (name == "gchi2cdf" || name == "gchi2pdf" || name == "gchi2inv") {
        // The law of chi-square(1), at 3.84 (the quantile at 0.95).
        const double x = name == "gchi2inv" ? 0.95 : 3.84;
        for (const double v : {x, 1.0}) {
            calls.inputs.push_back(standin::scalar(v));
        }
        const double w = 1.0, k = 1.0, lambda = 0.0, s = 0.0, offset = 0.0;
        const double reltol = 1e-12, abstol = 0.0;
        const std::int64_t count = 1;
        const std::int32_t m = 1, kcount = 1, lambdacount = 1, options = 0;
        double err = 0.0;
        std::int32_t status = GCHI2_OK;
        const auto routine = name == "gchi2cdf" ? GCHI2CDF : name == "gchi2pdf" ? GCHI2PDF
                                                                                : GCHI2INV;
        routine(&calls.expected, &err, &status, &x, &count, &w, &m, &k, &kcount, &lambda,
                &lambdacount, &s, &offset, &options, &reltol, &abstol);
        calls.refusedWith = 1;
    } else if (name == "qfcdfparams") {
        for (const double v : {3.84, 1.0, 1e-6}) {
            calls.inputs.push_back(standin::scalar(v));
        }
        const double x = 3.84, lambda = 1.0, tol = 1e-6;
        const std::int32_t m = 1;
        double N = 0.0, bound = 0.0;
        std::int32_t status = 0;
        QFCDFPARAMS(&calls.expected, &N, &bound, &status, &x, &lambda, &m, &tol);
        calls.refusedWith = 2;
    } else {
        throw std::invalid_argument("no calls for the function " + name);
    }
    return calls;
}

// One cycle: load, an answer, an error, unload. Returns what went wrong, or "".
std::string cycle(const std::string& path, const std::string& name,
                  const std::vector<mxArray*>& typical, double expected, std::size_t refusedWith)
{
    std::string problems;
    {
        const mexhost::MexFile mex(path);
        const mexhost::CallResult answer = mex.call(1, typical);
        if (!answer.ok) {
            problems += "the typical call raised " + answer.id + "; ";
        } else {
            const double p = *static_cast<const double*>(mxsRealData(answer.outputs[0].get()));
            if (std::memcmp(&p, &expected, sizeof p) != 0) {
                problems += "the typical call gave another answer; ";
            }
        }
        const std::vector<mxArray*> fewer(typical.begin(),
                                          typical.begin() + static_cast<std::ptrdiff_t>(refusedWith));
        const mexhost::CallResult error = mex.call(1, fewer);
        if (error.ok || error.id != name + ":nargin") {
            problems += std::to_string(refusedWith) + " inputs did not raise " + name + ":nargin; ";
        }
    }
    if (mapped(path)) {
        problems += "the library is still mapped after it was freed; ";
    }
    return problems;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: load_cycle MEXFILE [CYCLES]\n");
        return 2;
    }
    Tally tally;
    const std::string path = argv[1];
    const int cycles = argc == 3 ? std::atoi(argv[2]) : 1000;
    const int settle = 20;

    try {
        const std::string name = mexhost::MexFile(path).name();
        const Calls calls = callsOf(name);
        std::vector<mxArray*> typical;
        for (const standin::Array& input : calls.inputs) {
            typical.push_back(input.get());
        }

        std::string problems;
        int failedCycles = 0;
        Memory before;
        for (int i = 0; i < settle + cycles; ++i) {
            if (i == settle) {
                before = measure();
            }
            const std::string p = cycle(path, name, typical, calls.expected, calls.refusedWith);
            if (!p.empty() && failedCycles++ == 0) {
                problems = "cycle " + std::to_string(i + 1) + ": " + p;
            }
        }
        const Memory after = measure();
        if (failedCycles > 1) {
            problems += "(and " + std::to_string(failedCycles - 1) + " more cycles)";
        }
        tally.record(std::to_string(settle + cycles) + " cycles of load, call and unload", problems);

        const long long heapGrowth = after.heap - before.heap;
        const long long residentGrowth = after.resident - before.resident;
        std::printf("over %d cycles: heap in use %lld -> %lld bytes (%+lld), resident %lld -> "
                    "%lld KiB (%+lld)\n",
                    cycles, before.heap, after.heap, heapGrowth, before.resident / 1024,
                    after.resident / 1024, residentGrowth / 1024);
        if (!QFCDF_LOAD_SANITIZED) {
            tally.record("heap in use grows by at most 64 KiB",
                   heapGrowth <= HEAP_TOLERANCE ? "" : std::to_string(heapGrowth) + " bytes");
            tally.record("resident memory grows by at most 2 MiB",
                   residentGrowth <= RESIDENT_TOLERANCE
                       ? "" : std::to_string(residentGrowth / 1024) + " KiB");
        }
    } catch (const std::exception& e) {
        tally.record("the cycles", std::string("stopped: ") + e.what());
    }
    return tally.finish();
}
