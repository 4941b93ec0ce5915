// params_bits MEXFILE CASES
//
// Calls [h, N, bound] = qfcdfparams(x, lambda, tol) through the stand-in host on every case
// of the file CASES and prints, a line a case, the 16 hex digits of the bits of h, N and
// bound, or "error" and the identifier when the call raises one. A case is a line
// "x tol lambda_1 ... lambda_m", each the 16 hex digits of the double's bits. A plain
// program, so that it runs the Windows deliverables under Wine.
#include <cstdint>
#include <cstdio>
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
        std::fprintf(stderr, "usage: params_bits MEXFILE CASES\n");
        return 2;
    }
    try {
        const mexhost::MexFile mex(argv[1]);
        std::ifstream cases(argv[2]);
        if (!cases) {
            std::fprintf(stderr, "params_bits: cannot read %s\n", argv[2]);
            return 2;
        }
        std::string line;
        int number = 0;
        while (std::getline(cases, line)) {
            ++number;
            std::istringstream fields(line);
            std::vector<double> values;
            for (std::string text; fields >> text;) {
                double value = 0.0;
                if (!parse_bits(text.c_str(), &value)) {
                    std::fprintf(stderr, "params_bits: case %d is not hex bits\n", number);
                    return 2;
                }
                values.push_back(value);
            }
            if (values.size() < 3) {
                std::fprintf(stderr, "params_bits: case %d has no weights\n", number);
                return 2;
            }
            const std::vector<double> lambda(values.begin() + 2, values.end());
            const standin::Array inputs[] = {
                standin::scalar(values[0]),
                standin::doubles({static_cast<std::int64_t>(lambda.size()), 1}, lambda),
                standin::scalar(values[1])};
            const mexhost::CallResult result =
                mex.call(3, {inputs[0].get(), inputs[1].get(), inputs[2].get()});
            if (!result.ok) {
                std::printf("error %s\n", result.id.c_str());
                continue;
            }
            for (std::size_t i = 0; i < 3; ++i) {
                print_bits(*static_cast<const double*>(mxsRealData(result.outputs[i].get())));
                std::printf(i < 2 ? " " : "\n");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "params_bits: %s\n", e.what());
        return 2;
    }
    return 0;
}
