// The floor of QFCDFPARAMS on a problem, the choice there, and the kernel's rounding error
// at that choice against the same sum evaluated exactly: for the rounding test and the
// floor table.
#ifndef QFCDF_TESTS_PARAMS_FLOOR_H
#define QFCDF_TESTS_PARAMS_FLOOR_H

#include <cstdint>
#include <vector>

namespace qfcdf_test {

struct Floor {
    double floor;     // the smallest tol the rule accepts, as its refusal names it
    double h, N;      // the rule's choice at tol = floor
    double bound;     // its bound there, A + T + R
    double rounding;  // R(h, N + 1), the rounding bound alone
    double measured;  // |kernel - exact sum| at (h, N + 1)
};

// Asks QFCDFPARAMS for tol = 1e-17, then ten times more until it names a floor rather than
// too many nodes; takes the choice at the floor, runs the kernel there and measures its
// rounding error (exact_sum.h). floor is NaN when no floor is named below 0.1.
Floor measure_floor(double x, const std::vector<double>& lambda);

}  // namespace qfcdf_test

#endif
