// mexhost: calls a MEX library's function once from the command line, through the stand-in
// host, and prints its answer.
//
//   mexhost MEXFILE INPUT...
//
// Each INPUT is a double column vector: a number, values separated by commas, or [] for an
// empty one; or a char row vector, written in single quotes ('upper', quoted again for the
// shell). For example `mexhost qfcdf.mexa64 3.84 1 0.1 499` makes the call
// qfcdf(3.84, 1, 0.1, 499). Prints "name(inputs) = value" with the value to the last digit,
// and on the standard error the warnings the call raised. Exit status: 0 for an answer, 1
// for an error raised by the function, 2 for bad usage or a library that cannot be loaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "mexhost.h"
#include "standin.h"

namespace {

bool parseColumn(const std::string& text, std::vector<double>* values)
{
    if (text == "[]") {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                                : comma - start);
        char* end = nullptr;
        const double value = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != '\0') {
            return false;
        }
        values->push_back(value);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mexhost MEXFILE INPUT...   (INPUT: 1.5 or 1,2,3 or [] or 'text')\n");
        return 2;
    }
    try {
        std::vector<standin::Array> inputs;
        std::vector<mxArray*> handles;
        std::string shown;
        for (int i = 2; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument.size() >= 2 && argument.front() == '\'' && argument.back() == '\'') {
                inputs.push_back(standin::text(argument.substr(1, argument.size() - 2).c_str()));
                handles.push_back(inputs.back().get());
                shown += (i > 2 ? ", " : "") + argument;
                continue;
            }
            std::vector<double> values;
            if (!parseColumn(argv[i], &values)) {
                std::fprintf(stderr, "mexhost: not a number or a list of numbers: %s\n", argv[i]);
                return 2;
            }
            const std::int64_t rows = static_cast<std::int64_t>(values.size());
            inputs.push_back(standin::doubles({rows, rows > 0 ? 1 : 0}, values));
            handles.push_back(inputs.back().get());
            shown += (i > 2 ? ", " : "") + std::string(values.size() > 1 ? "[" : "") + argv[i] +
                     (values.size() > 1 ? "]" : "");
        }

        const mexhost::MexFile mex(argv[1]);
        const mexhost::CallResult result = mex.call(1, handles);
        mexsError warning;
        if (mexsWarnings(&warning) > 0) {
            std::fprintf(stderr, "Warning (%s): %s\n", warning.id, warning.message);
        }
        if (!result.ok) {
            std::fprintf(stderr, "Error using %s (%s)\n%s\n", mex.name().c_str(),
                         result.id.c_str(), result.message.c_str());
            return 1;
        }
        const mxArray* p = result.outputs[0].get();
        const std::vector<std::int64_t> dims = standin::dimensions(p);
        if (mxsClassOf(p) != MXS_DOUBLE || mxsIsSparse(p) || mxsIsComplex(p) ||
            dims != std::vector<std::int64_t>{1, 1}) {
            std::fprintf(stderr, "mexhost: %s did not answer a real 1-by-1 double\n",
                         mex.name().c_str());
            return 1;
        }
        std::printf("%s(%s) = %.17g\n", mex.name().c_str(), shown.c_str(),
                    *static_cast<const double*>(mxsRealData(p)));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mexhost: %s\n", e.what());
        return 2;
    }
}
