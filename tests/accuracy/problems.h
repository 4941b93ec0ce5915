// The guide's three problems and their reference values, read from the data file that
// docs/accuracy/references.py wrote: one problem a line,
//   name  x  reference  spread  weight...
// with '#' starting a comment line.
#ifndef QFCDF_TESTS_ACCURACY_PROBLEMS_H
#define QFCDF_TESTS_ACCURACY_PROBLEMS_H

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "imhofcdf.h"

namespace accuracy {

struct Problem {
    std::string name;
    double x = 0.0;
    double reference = 0.0;  // P(Q <= x), correctly rounded to double from 25 digits
    double spread = 0.0;     // how far the independent evaluations of it lie apart
    std::vector<double> weights;
};

inline std::vector<Problem> read_problems(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<Problem> problems;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Problem p;
        fields >> p.name >> p.x >> p.reference >> p.spread;
        for (double w; fields >> w;) {
            p.weights.push_back(w);
        }
        if (p.weights.empty()) {
            throw std::runtime_error("malformed line in " + path + ": " + line);
        }
        problems.push_back(p);
    }
    return problems;
}

// qfcdf(x, weights, h, N) through the kernel: N + 1 nodes.
inline double midpoint(const Problem& p, double h, double N)
{
    const std::int32_t n = static_cast<std::int32_t>(N) + 1;
    const std::int32_t m = static_cast<std::int32_t>(p.weights.size());
    double result = 0.0;
    IMHOFCDF(&result, &p.x, p.weights.data(), &h, &n, &m);
    return result;
}

}  // namespace accuracy

#endif
