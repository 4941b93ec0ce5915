// mex_bits MEXFILE CALLS
//
// Makes every call of the file CALLS to the MEX library through the stand-in host and prints
// what each gave, one line a call, so that the lines of every build can be compared. A call
// is a line
//
//   NLHS INPUT...
//
// NLHS the number of outputs asked for, in decimal; each INPUT a double array, its
// dimensions and the 16 hex digits of each element's bits, column-major (2x3:3ff0...,4000...;
// 0x0: for []), or a char row vector, its text in single quotes ('upper'; no spaces). The
// line printed for it (the form octave_bits.m prints too) is
//
//   - for an answer: each output slot, max(NLHS, 1) of them, as an input is written (the
//     class, when not a real double: 'single ...'), then, when the call warned,
//     "warning ID: MESSAGE" of the last warning;
//   - for an error: "error ID: MESSAGE".
//
// A plain program, so that it runs the Windows deliverables under Wine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hex_bits.h"
#include "mexhost.h"
#include "standin.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// One INPUT of a call line.
standin::Array input(const std::string& token)
{
    if (token.size() >= 2 && token.front() == '\'' && token.back() == '\'') {
        return standin::text(token.substr(1, token.size() - 2).c_str());
    }
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) {
        throw std::invalid_argument("not an input: " + token);
    }
    std::vector<std::int64_t> dims;
    for (const std::string& d : split(token.substr(0, colon), 'x')) {
        char* end = nullptr;
        dims.push_back(std::strtoll(d.c_str(), &end, 10));
        if (d.empty() || *end != '\0') {
            throw std::invalid_argument("not dimensions: " + token);
        }
    }
    std::vector<double> values;
    const std::string data = token.substr(colon + 1);
    for (const std::string& bits : data.empty() ? std::vector<std::string>{} : split(data, ',')) {
        double value = 0.0;
        if (!parse_bits(bits.c_str(), &value)) {
            throw std::invalid_argument("not the bits of a double: " + bits);
        }
        values.push_back(value);
    }
    return standin::doubles(dims, values);
}

// An output as an input is written.
void print_array(const mxArray* a)
{
    if (a == nullptr) {
        std::printf("none");
        return;
    }
    const std::vector<std::int64_t> dims = standin::dimensions(a);
    for (std::size_t i = 0; i < dims.size(); ++i) {
        std::printf("%s%lld", i > 0 ? "x" : "", static_cast<long long>(dims[i]));
    }
    std::printf(":");
    if (mxsClassOf(a) != MXS_DOUBLE || mxsIsComplex(a) != 0 || mxsIsSparse(a) != 0) {
        std::printf("not a real full double");
        return;
    }
    const double* values = static_cast<const double*>(mxsRealData(a));
    for (std::int64_t i = 0; i < standin::numberOfElements(dims); ++i) {
        std::printf("%s", i > 0 ? "," : "");
        print_bits(values[i]);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mex_bits MEXFILE CALLS\n");
        return 2;
    }
    int number = 0;
    try {
        const mexhost::MexFile mex(argv[1]);
        std::ifstream calls(argv[2]);
        if (!calls) {
            std::fprintf(stderr, "mex_bits: cannot read %s\n", argv[2]);
            return 2;
        }
        std::string line;
        while (std::getline(calls, line)) {
            ++number;
            std::istringstream fields(line);
            int nlhs = -1;
            fields >> nlhs;
            if (nlhs < 0) {
                throw std::invalid_argument("no output count");
            }
            std::vector<standin::Array> inputs;
            std::vector<mxArray*> handles;
            std::string token;
            while (fields >> token) {
                inputs.push_back(input(token));
                handles.push_back(inputs.back().get());
            }
            const mexhost::CallResult result = mex.call(nlhs, handles);
            if (!result.ok) {
                std::printf("error %s: %s\n", result.id.c_str(), result.message.c_str());
                continue;
            }
            for (std::size_t i = 0; i < result.outputs.size(); ++i) {
                std::printf("%s", i > 0 ? " " : "");
                print_array(result.outputs[i].get());
            }
            mexsError warning;
            if (mexsWarnings(&warning) > 0) {
                std::printf(" warning %s: %s", warning.id, warning.message);
            }
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mex_bits: call %d: %s\n", number, e.what());
        return 2;
    }
    return 0;
}
