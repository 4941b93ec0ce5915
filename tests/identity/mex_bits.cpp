// mex_bits MEXFILE CASES
//
// Calls p = qfcdf(x, lambda, h, N) through the stand-in host on every case of the file
// CASES and prints the bits of each answer as 16 hex digits, one line a case. A case is a
// line "N x h lambda_1 ... lambda_m": N in decimal, the others as the 16 hex digits of
// their bits. A plain program, so that it runs the Windows deliverables under Wine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hex_bits.h"
#include "mexhost.h"
#include "standin.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mex_bits MEXFILE CASES\n");
        return 2;
    }
    try {
        const mexhost::MexFile mex(argv[1]);
        std::ifstream cases(argv[2]);
        if (!cases) {
            std::fprintf(stderr, "mex_bits: cannot read %s\n", argv[2]);
            return 2;
        }
        std::string line;
        int number = 0;
        while (std::getline(cases, line)) {
            ++number;
            std::istringstream fields(line);
            double N = 0.0;
            std::string text;
            double x = 0.0;
            double h = 0.0;
            std::vector<double> lambda;
            bool ok = static_cast<bool>(fields >> N) && (fields >> text) && parse_bits(text.c_str(), &x) &&
                      (fields >> text) && parse_bits(text.c_str(), &h);
            while (ok && fields >> text) {
                double weight = 0.0;
                ok = parse_bits(text.c_str(), &weight);
                lambda.push_back(weight);
            }
            if (!ok) {
                std::fprintf(stderr, "mex_bits: case %d is not \"N x h lambda...\"\n", number);
                return 2;
            }
            const standin::Array inputs[] = {
                standin::scalar(x),
                standin::doubles({static_cast<std::int64_t>(lambda.size()), 1}, lambda),
                standin::scalar(h), standin::scalar(N)};
            const mexhost::CallResult result =
                mex.call(1, {inputs[0].get(), inputs[1].get(), inputs[2].get(), inputs[3].get()});
            if (!result.ok) {
                std::fprintf(stderr, "mex_bits: case %d raised %s\n", number, result.id.c_str());
                return 1;
            }
            print_bits(*static_cast<const double*>(mxsRealData(result.outputs[0].get())));
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mex_bits: %s\n", e.what());
        return 2;
    }
    return 0;
}
