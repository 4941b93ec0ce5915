// params_values x tol lambda_1 ... lambda_m
//
// Calls QFCDFPARAMS and prints h, N, bound and the status, the three doubles as the 16 hex
// digits of their bits. The inputs are given the same way (Octave's num2hex), so that the
// same doubles reach the routine here and qfcdfparams.m in Octave.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hex_bits.h"
#include "qfcdfparams.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: params_values x tol [lambda ...]\n");
        return 2;
    }
    double x = 0.0;
    double tol = 0.0;
    std::vector<double> lambda(static_cast<std::size_t>(argc - 3));
    bool ok = parse_bits(argv[1], &x) && parse_bits(argv[2], &tol);
    for (std::size_t j = 0; j < lambda.size(); ++j) {
        ok = ok && parse_bits(argv[3 + j], &lambda[j]);
    }
    if (!ok) {
        std::fprintf(stderr, "params_values: every argument is 16 hex digits\n");
        return 2;
    }
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    double h, N, bound;
    std::int32_t status;
    QFCDFPARAMS(&h, &N, &bound, &status, &x, lambda.data(), &m, &tol);
    print_bits(h);
    std::printf(" ");
    print_bits(N);
    std::printf(" ");
    print_bits(bound);
    std::printf(" %d\n", static_cast<int>(status));
    return 0;
}
