// accuracy_table REFERENCES OUTDIR
//
// Runs the kernel on the accuracy guide's three problems over a grid of steps and node
// counts and writes, into OUTDIR:
//   errors.dat  the absolute error against the reference for every h and N, one gnuplot
//               data block per problem and h, for docs/accuracy/plot.gp;
//   errors.md   the same at N + 1 = 10, 100, ..., 10^6 nodes, and the choices of the rule
//               for h and N with the errors they give, as Markdown tables.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "problems.h"
#include "rule.h"

namespace {

const double steps[] = {0.2, 0.1, 0.05, 0.02};

std::string weights_text(const accuracy::Problem& p)
{
    std::string text;
    for (double w : p.weights) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%g", text.empty() ? "" : ", ", w);
        text += buf;
    }
    return text;
}

std::string sci(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1e", v);
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: accuracy_table REFERENCES OUTDIR\n";
        return 2;
    }
    const std::vector<accuracy::Problem> problems = accuracy::read_problems(argv[1]);
    const std::string outdir = argv[2];

    // Node counts n = N + 1 spaced ten to a decade from 1 to 10^6.
    std::vector<double> grid;
    for (int j = 0; j <= 60; ++j) {
        const double n = std::round(std::pow(10.0, j / 10.0));
        if (grid.empty() || n - 1.0 != grid.back()) {
            grid.push_back(n - 1.0);
        }
    }

    std::ofstream dat(outdir + "/errors.dat");
    dat << "# |qfcdf(x, lambda, h, N) - P(Q <= x)|, written by accuracy_table.\n"
        << "# One block per problem and h, in the order: problems of references.txt, h = 0.2 0.1 "
           "0.05 0.02.\n";
    for (const accuracy::Problem& p : problems) {
        for (double h : steps) {
            dat << "# " << p.name << " h = " << h << "\n# N error\n";
            for (double N : grid) {
                const double error = std::fabs(accuracy::midpoint(p, h, N) - p.reference);
                char line[64];
                std::snprintf(line, sizeof line, "%.0f %.3e\n", N, error);
                dat << line;
            }
            dat << "\n\n";
        }
    }

    std::ofstream md(outdir + "/errors.md");
    md << "<!-- Written by accuracy_table (make docs); do not edit by hand. -->\n";
    for (const accuracy::Problem& p : problems) {
        md << "\nlambda = (" << weights_text(p) << "), x = " << p.x << ", P(Q <= x) = ";
        char ref[32];
        std::snprintf(ref, sizeof ref, "%.15f", p.reference);
        md << ref << "\n\n| h \\ N |";
        for (double N = 9.0; N < 1e6; N = N * 10.0 + 9.0) {
            md << " " << static_cast<long>(N) << " |";
        }
        md << "\n|---|";
        for (double N = 9.0; N < 1e6; N = N * 10.0 + 9.0) {
            md << "---|";
        }
        md << "\n";
        for (double h : steps) {
            md << "| " << h << " |";
            for (double N = 9.0; N < 1e6; N = N * 10.0 + 9.0) {
                md << " " << sci(std::fabs(accuracy::midpoint(p, h, N) - p.reference)) << " |";
            }
            md << "\n";
        }
    }

    md << "\nThe rule's choices and the errors they give:\n\n"
       << "| lambda | x | wanted error | h | N | error |\n|---|---|---|---|---|---|\n";
    for (const accuracy::Problem& p : problems) {
        for (double eps : {1e-3, 1e-6, 1e-9}) {
            const accuracy::Choice c = accuracy::choose(p.weights, p.x, eps);
            const double error = std::fabs(accuracy::midpoint(p, c.h, c.N) - p.reference);
            char row[160];
            std::snprintf(row, sizeof row, "| (%s) | %g | %.0e | %.4f | %.0f | %s |\n",
                          weights_text(p).c_str(), p.x, eps, c.h, c.N, sci(error).c_str());
            md << row;
        }
    }
    return dat && md ? 0 : 1;
}
