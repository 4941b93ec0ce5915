// kernel_bits n x h lambda_1 ... lambda_m
//
// Calls IMHOFCDF natively with n nodes and prints the result's bits as 16 hex digits.
// x, h and the weights are given as the 16 hex digits of their bits as well (Octave's
// num2hex), so that the same doubles reach the kernel here and through qfcdf.mex.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hex_bits.h"
#include "imhofcdf.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kernel_bits n x h [lambda ...]\n");
        return 2;
    }
    char* end = nullptr;
    const long nodes = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || nodes < INT32_MIN || nodes > INT32_MAX) {
        std::fprintf(stderr, "kernel_bits: bad node count %s\n", argv[1]);
        return 2;
    }
    double x = 0.0;
    double h = 0.0;
    std::vector<double> lambda(static_cast<std::size_t>(argc - 4));
    bool ok = parse_bits(argv[2], &x) && parse_bits(argv[3], &h);
    for (std::size_t j = 0; j < lambda.size(); ++j) {
        ok = ok && parse_bits(argv[4 + j], &lambda[j]);
    }
    if (!ok) {
        std::fprintf(stderr, "kernel_bits: values must be 16 hex digits\n");
        return 2;
    }

    const std::int32_t n = static_cast<std::int32_t>(nodes);
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    double p = 0.0;
    IMHOFCDF(&p, &x, lambda.data(), &h, &n, &m);

    print_bits(p);
    std::printf("\n");
    return 0;
}
