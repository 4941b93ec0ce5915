// One kernel evaluation, one of the kernel as first written, and one floor pass on the benchmark's problem with m weights, each
// in a function of its own, for counting their instructions under callgrind (a measure that
// other load on the machine cannot move): see bench/count-instructions.
//
//   instructions M
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "floor.h"
#include "imhofcdf.h"
#include "imhofcdf_reference.h"

extern "C" __attribute__((noinline)) void COUNTKERNEL(const Problem* problem, double* p)
{
    IMHOFCDF(p, &problem->x, problem->lambda.data(), &problem->h, &problem->n, &problem->m);
}

extern "C" __attribute__((noinline)) void COUNTFIRSTKERNEL(const Problem* problem, double* p)
{
    IMHOFCDFREFERENCE(p, &problem->x, problem->lambda.data(), &problem->h, &problem->n,
                      &problem->m);
}

extern "C" __attribute__((noinline)) void COUNTFLOOR(const Problem* problem,
                                                     const LibraryArguments* recorded)
{
    LIBRARYFLOOR(*recorded, problem->n, problem->m);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: instructions M\n");
        return 2;
    }
    const Problem problem = MakeProblem(static_cast<std::int32_t>(std::atoi(argv[1])));
    const LibraryArguments recorded = RecordArguments(problem);
    double p = 0.0;
    COUNTKERNEL(&problem, &p);
    COUNTFIRSTKERNEL(&problem, &p);
    COUNTFLOOR(&problem, &recorded);
    std::printf("m = %d, n = %d: p = %.17g\n", problem.m, problem.n, p);
    return 0;
}
