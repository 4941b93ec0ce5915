// A libFuzzer target for MEXFUNCTION: each fuzz input is decoded into a call
// p = qfcdf(...) with any number of inputs of any class, shape and content, made through the
// stand-in libmex (mexsCall) as the host makes it. Built with AddressSanitizer and
// UndefinedBehaviorSanitizer, so a read past an array, a use after free or undefined
// arithmetic ends the run; every call must also end in one of two ways, or the harness aborts:
//
//   - an answer: output slot 0 holds a real full 1-by-1 double whose bits are those of
//     IMHOFCDF called directly with the weight and node counts the inputs call for, no
//     other slot is filled, and there was nothing the gateway should have refused;
//   - a qfcdf: error: its identifier is one the inputs call for, its message is a text
//     that leaves the function's name to the host (it does not begin with "qfcdf"), and
//     no output survives.
//
// Either way the inputs are unchanged, bit for bit, and nothing leaks (LeakSanitizer).
//
// Input encoding. Bytes are read in order; past the end every byte reads as 0.
//
//   byte      number of inputs (nrhs) = byte % 8
//   byte      number of outputs asked for (nlhs) = byte % 3
//   then, for each input:
//     kind    class = (kind & 0x0F) % 12 (an mxsClass; 0 is double)
//             0x10: complex (full arrays only)
//             0x20: sparse (double only: the stand-in makes no other sparse class)
//             0x40: unbacked rows past 2^31 - 1 (second input only; see below)
//     shape   number of dimensions = shape % 4 + 1 (fewer than two are padded with 1)
//     dims    one byte each: the first dimension is the byte (0 to 255), the others
//             byte % 4 (0 to 3), so that no array passes a few thousand elements
//     data    every element of the real part, then of the imaginary part:
//             for double, one tag byte per element:
//               tag < 0x80: SPECIALS[tag % count] (signed zeros, infinities, NaNs,
//                           subnormals, +-1e308, the edges of the 32-bit node count ...)
//               tag < 0xC0: (tag - 0xA0) / 4, small values and halves
//               otherwise:  the next 8 bytes, little-endian, as the double's bits
//             for the other classes, the raw bytes of the elements
//
// Arrays of 2^31 rows or more cannot be allocated here. The unbacked flag makes the second
// input (the weights) a real double array that claims UNBACKED_ROWS[first dimension % count]
// rows and 1 or 2 columns over reserved address space that faults on any read: the gateway
// must refuse it from its row count alone. At other positions the gateway may read the first
// element, which such an array does not have, so the flag is ignored there.
//
// The one thing the harness changes in what it decodes: a fourth input whose first element
// would give more than NODE_CAP nodes is given NODE_CAP nodes instead, so that a call stays
// well under a millisecond. Values that give no nodes (2^31 - 1 and above, infinities, NaN)
// are left as they are.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "entrypoints.h"
#include "imhofcdf.h"
#include "mexfunction.h"
#include "standin.h"

namespace {

constexpr std::int32_t NODE_CAP = 500;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const double SPECIALS[] = {
    0.0, -0.0, inf, -inf, nan, -nan,
    std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
    2.2250738585072009e-308,  // the largest subnormal
    std::numeric_limits<double>::min(), 1e308, -1e308,
    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
    2147483647.0, 2147483648.0, 2147483649.0, 2147483646.0, 2147483646.5, 2147483645.5,
    -2147483647.0, -2147483648.0, -2147483649.0, -2147483648.5, -2147483647.5,
    0.49999999999999994, -0.49999999999999994, 0.5, -0.5, 1.5, 2.5, -2.5,
    4503599627370497.0, 9007199254740993.0, 1e300, -1e300,
    3.84, 0.1, 499.0, 1.0, -1.0, 2.0, 1e-300, 1e154, 1e-154, 3.141592653589793,
};
constexpr std::size_t SPECIAL_COUNT = sizeof SPECIALS / sizeof SPECIALS[0];

const std::int64_t UNBACKED_ROWS[] = {
    2147483648LL, 2147483649LL, 4294967295LL, 4294967296LL, 4294967297LL, 6442450943LL,
};
constexpr std::size_t UNBACKED_COUNT = sizeof UNBACKED_ROWS / sizeof UNBACKED_ROWS[0];

#define CHECK(condition, ...)                                        \
    do {                                                             \
        if (!(condition)) {                                          \
            std::fprintf(stderr, "fuzz_mexfunction: " __VA_ARGS__); \
            std::fputc('\n', stderr);                                \
            std::abort();                                            \
        }                                                            \
    } while (0)

// The fuzz input, read front to back; zeros past its end.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return next_ < size_ ? data_[next_++] : 0; }
    void bytes(void* out, std::size_t count)
    {
        auto* target = static_cast<std::uint8_t*>(out);
        for (std::size_t i = 0; i < count; ++i) {
            target[i] = byte();
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
};

double decodeDouble(Reader& in)
{
    const std::uint8_t tag = in.byte();
    if (tag < 0x80) {
        return SPECIALS[tag % SPECIAL_COUNT];
    }
    if (tag < 0xC0) {
        return (static_cast<double>(tag) - 160.0) / 4.0;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits |= static_cast<std::uint64_t>(in.byte()) << (8 * i);
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::int64_t elementBytes(std::int32_t classId)
{
    switch (classId) {
    case MXS_DOUBLE: case MXS_INT64: case MXS_UINT64: return 8;
    case MXS_SINGLE: case MXS_INT32: case MXS_UINT32: return 4;
    case MXS_INT16: case MXS_UINT16: case MXS_CHAR: return 2;
    default: return 1;
    }
}

// One input array, decoded. Null when the stand-in could not make it (address space for an
// unbacked array); the input is then an empty double array instead.
mxArray* decodeArray(Reader& in, bool weights)
{
    const std::uint8_t kind = in.byte();
    const std::int32_t classId = (kind & 0x0F) % 12;
    const bool complex = (kind & 0x10) != 0;
    const bool sparse = (kind & 0x20) != 0 && classId == MXS_DOUBLE;
    const bool unbacked = (kind & 0x40) != 0 && weights;

    const std::int64_t ndims = in.byte() % 4 + 1;
    std::vector<std::int64_t> dims;
    std::int64_t count = 1;
    for (std::int64_t i = 0; i < ndims; ++i) {
        const std::uint8_t d = in.byte();
        dims.push_back(i == 0 ? d : d % 4);
        count *= dims.back();
    }
    std::int64_t columns = 1;
    for (std::size_t i = 1; i < dims.size(); ++i) {
        columns *= dims[i];
    }

    if (unbacked) {
        mxArray* array = mxsCreateUnbacked(UNBACKED_ROWS[static_cast<std::size_t>(dims[0]) % UNBACKED_COUNT],
                                           1 + (columns & 1));
        if (array != nullptr) {
            return array;
        }
        const std::int64_t none[2] = {0, 0};
        return mxsCreateFull(MXS_DOUBLE, 2, none, 0);
    }

    if (sparse) {
        std::vector<double> dense(static_cast<std::size_t>(count));
        for (double& value : dense) {
            value = decodeDouble(in);
        }
        return mxsCreateSparse(dims[0], columns, dense.empty() ? nullptr : dense.data());
    }

    mxArray* array = mxsCreateFull(classId, ndims, dims.data(), complex ? 1 : 0);
    if (array == nullptr) {
        return nullptr;
    }
    for (void* part : {mxsRealData(array), mxsImagData(array)}) {
        if (part == nullptr) {
            continue;
        }
        if (classId == MXS_DOUBLE) {
            double* values = static_cast<double*>(part);
            for (std::int64_t i = 0; i < count; ++i) {
                values[i] = decodeDouble(in);
            }
        } else {
            in.bytes(part, static_cast<std::size_t>(count * elementBytes(classId)));
        }
    }
    return array;
}

std::int64_t rowsOf(const mxArray* array) { return mxsDimensions(array)[0]; }

std::int64_t columnsOf(const mxArray* array)
{
    std::int64_t columns = 1;
    for (std::int64_t i = 1; i < mxsNumberOfDimensions(array); ++i) {
        columns *= mxsDimensions(array)[i];
    }
    return columns;
}

bool readableDouble(const mxArray* array)
{
    return mxsClassOf(array) == MXS_DOUBLE && !mxsIsSparse(array) &&
           rowsOf(array) * columnsOf(array) > 0;
}

// The node count a fourth input's first element calls for: that value rounded to the nearest
// whole number, halves away from zero, plus 1, when the rounded value lies in
// [-2^31, 2^31 - 2]; none otherwise.
std::int32_t nodeCount(double N)
{
    const double rounded = std::round(N);
    if (rounded >= -2147483648.0 && rounded <= 2147483646.0) {
        return static_cast<std::int32_t>(rounded) + 1;
    }
    return 0;
}

// The errors the inputs call for; empty when the call must be answered.
std::set<std::string> expectedErrors(const std::vector<mxArray*>& inputs)
{
    std::set<std::string> ids;
    if (inputs.size() < 4) {
        ids.insert("qfcdf:nargin");
    }
    for (std::size_t i = 0; i < inputs.size() && i < 4; ++i) {
        const mxArray* array = inputs[i];
        if (mxsClassOf(array) != MXS_DOUBLE || mxsIsSparse(array)) {
            ids.insert("qfcdf:notDouble");
        }
        const std::int64_t rows = rowsOf(array);
        const std::int64_t columns = columnsOf(array);
        if (i == 1 ? (rows > 0 && columns == 0) : (rows == 0 || columns == 0)) {
            ids.insert("qfcdf:empty");
        }
        if (i == 1 && rows > INT32_MAX) {
            ids.insert("qfcdf:tooManyWeights");
        }
    }
    return ids;
}

// Everything about an input that a MEX function could change, as bytes.
std::vector<std::uint8_t> snapshot(const mxArray* array)
{
    std::vector<std::uint8_t> s;
    auto append = [&s](const void* data, std::size_t bytes) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        s.insert(s.end(), b, b + bytes);
    };
    const std::int32_t flags[3] = {mxsClassOf(array), mxsIsComplex(array), mxsIsSparse(array)};
    append(flags, sizeof flags);
    const std::int64_t ndims = mxsNumberOfDimensions(array);
    append(&ndims, sizeof ndims);
    append(mxsDimensions(array), static_cast<std::size_t>(ndims) * sizeof(std::int64_t));
    const std::size_t bytes = static_cast<std::size_t>(mxsDataBytes(array));
    if (bytes > 0) {
        append(mxsRealData(array), bytes);
        if (mxsImagData(array) != nullptr) {
            append(mxsImagData(array), bytes);
        }
    }
    return s;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    const std::int32_t nrhs = in.byte() % 8;
    const std::int32_t nlhs = in.byte() % 3;

    std::vector<mxArray*> inputs;
    for (std::int32_t i = 0; i < nrhs; ++i) {
        inputs.push_back(decodeArray(in, i == 1));
        CHECK(inputs.back() != nullptr, "the stand-in could not make input %d", i + 1);
    }

    // The node cap, applied to the value the gateway reads.
    if (nrhs >= 4 && readableDouble(inputs[3])) {
        double* N = static_cast<double*>(mxsRealData(inputs[3]));
        if (*N > NODE_CAP && *N < 2147483646.5) {
            *N = NODE_CAP;
        }
    }

    std::vector<std::vector<std::uint8_t>> before;
    for (const mxArray* input : inputs) {
        before.push_back(snapshot(input));
    }
    const std::set<std::string> errors = expectedErrors(inputs);

    // Exactly nrhs input slots and max(nlhs, 1) output slots, on the heap, so that a read
    // past either is caught.
    mxArray** prhs = new mxArray*[static_cast<std::size_t>(nrhs)];
    for (std::int32_t i = 0; i < nrhs; ++i) {
        prhs[i] = inputs[static_cast<std::size_t>(i)];
    }
    const std::int32_t slots = nlhs > 1 ? nlhs : 1;
    mxArray** plhs = new mxArray*[static_cast<std::size_t>(slots)]();

    mexsError error;
    const bool answered = mexsCall(MEXFUNCTION, nlhs, plhs, nrhs, prhs, &error) == 1;

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        CHECK(snapshot(inputs[i]) == before[i], "input %zu changed", i + 1);
    }
    if (answered) {
        CHECK(errors.empty(), "answered a call that should raise %s", errors.begin()->c_str());
        const mxArray* p = plhs[0];
        CHECK(p != nullptr, "answered without an output in slot 0");
        CHECK(mxsClassOf(p) == MXS_DOUBLE && !mxsIsComplex(p) && !mxsIsSparse(p) &&
                  mxsNumberOfDimensions(p) == 2 && rowsOf(p) == 1 && columnsOf(p) == 1 &&
                  mxsRealData(p) != nullptr,
              "the output is not a real full 1-by-1 double");
        for (std::int32_t i = 1; i < slots; ++i) {
            CHECK(plhs[i] == nullptr, "output slot %d was filled", i);
        }

        const double x = *static_cast<const double*>(mxsRealData(inputs[0]));
        const double h = *static_cast<const double*>(mxsRealData(inputs[2]));
        const double N = *static_cast<const double*>(mxsRealData(inputs[3]));
        const std::int32_t n = nodeCount(N);
        const std::int32_t m = static_cast<std::int32_t>(rowsOf(inputs[1]));
        const double none = 0.0;
        const double* lambda = m > 0 ? static_cast<const double*>(mxsRealData(inputs[1])) : &none;
        double expected = 0.0;
        IMHOFCDF(&expected, &x, lambda, &h, &n, &m);
        const double got = *static_cast<const double*>(mxsRealData(p));
        CHECK(sameBits(got, expected), "answered %.17g, the kernel gives %.17g (m = %d, n = %d)",
              got, expected, m, n);
    } else {
        CHECK(errors.count(error.id) == 1, "raised \"%s\" (%s)", error.id, error.message);
        CHECK(error.message[0] != '\0' && std::strncmp(error.message, "qfcdf", 5) != 0,
              "the message of %s is \"%s\"", error.id, error.message);
        for (std::int32_t i = 0; i < slots; ++i) {
            CHECK(plhs[i] == nullptr, "output slot %d survives the error", i);
        }
    }

    for (std::int32_t i = 0; i < slots; ++i) {
        mxsDestroyArray(plhs[i]);
    }
    delete[] plhs;
    delete[] prhs;
    for (mxArray* input : inputs) {
        mxsDestroyArray(input);
    }
    return 0;
}
