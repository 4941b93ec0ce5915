// The floor of the kernel's cost: the library calls it makes, replayed with nothing else.
//
// Each node of IMHOFCDF costs m calls of atan, one of sin and one of pow, and its answer
// depends on exactly those calls (same functions, same arguments), so no kernel that gives
// the same answers can be faster than the calls alone. LIBRARYFLOOR makes them: it replays
// the very arguments the kernel passes, recorded once beforehand, and keeps every result.
#ifndef QFCDF_BENCH_FLOOR_H
#define QFCDF_BENCH_FLOOR_H

#include <cstdint>
#include <vector>

// The typical call's step and node count: h = 0.1, N = 499.
constexpr double kStep = 0.1;
constexpr std::int32_t kNodes = 500;

// A problem with m weights of both signs and magnitudes around 1/m (so that the product of
// the factors stays finite over all nodes and pow sees ordinary arguments), evaluated at the
// mean of Q. m = 1 is the typical call's single weight 1.
struct Problem {
    std::vector<double> lambda;
    double x = 0.0;
    double h = kStep;
    std::int32_t n = kNodes;
    std::int32_t m = 0;
};

Problem MakeProblem(std::int32_t m);

// The arguments of every library call the kernel makes on a problem, in call order.
struct LibraryArguments {
    std::vector<double> atan;  // n * m, node by node
    std::vector<double> sin;   // n
    std::vector<double> pow;   // n, the products B; the exponent is always 0.25
};

// Follows the kernel's arithmetic step by step and records the arguments of its calls.
// Throws std::logic_error unless the answer rebuilt from the recorded calls equals the
// kernel's to the bit: then the floor would not be making the kernel's own calls.
LibraryArguments RecordArguments(const Problem& problem);

// Every library call of one kernel evaluation on the recorded problem, node by node.
void LIBRARYFLOOR(const LibraryArguments& recorded, std::int32_t n, std::int32_t m);

#endif
