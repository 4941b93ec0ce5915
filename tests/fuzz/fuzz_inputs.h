// What the fuzzers of our MEX functions share (fuzz_mexfunction.cpp, fuzz_gchi2cdf.cpp):
// reading a fuzz input as MATLAB arrays of any class, shape and content, taking a snapshot of
// an array to tell that a call left it unchanged, and making the call through the stand-in
// libmex as the host makes it.
//
// An array is encoded as its kind, its shape, its dimensions and its elements:
//
//   kind    class = (kind & 0x0F) % 12 (an mxsClass; 0 is double)
//           0x10: complex (full arrays only)
//           0x20: sparse (double only: the stand-in makes no other sparse class)
//           0x40: unbacked, where the fuzzer allows it (see below)
//           0x80: a text, where the fuzzer allows it (see below)
//   shape   number of dimensions = shape % 4 + 1 (fewer than two are padded with 1)
//   dims    one byte each: the first dimension is the byte (0 to 255), the others
//           byte % 4 (0 to 3); with an element cap, a dimension after the first that
//           would take the elements past it is 1 instead
//   data    every element of the real part, then of the imaginary part:
//           for double, one tag byte per element:
//             tag < 0x80: SPECIALS[tag % count] (signed zeros, infinities, NaNs,
//                         subnormals, +-1e308, the edges of the 32-bit node count ...)
//             tag < 0xC0: (tag - 0xA0) / 4, small values and halves
//             otherwise:  the next 8 bytes, little-endian, as the double's bits
//           for the other classes, the raw bytes of the elements
//
// Unbacked: a real double array that claims UNBACKED_ROWS[first dimension % count] rows and
// 1 or 2 columns (columns & 1 decides) over reserved address space that faults on any read,
// for inputs a MEX function must refuse from their size alone. Its data is not encoded.
//
// A text: a char array of the characters that follow, one byte each (bytes from 0x80 up are
// not ASCII); the byte after the kind gives their number (byte % 32) and, with 0x20, makes
// the text a column rather than a row. No shape or dimension bytes follow.
#ifndef QFCDF_TESTS_FUZZ_FUZZ_INPUTS_H
#define QFCDF_TESTS_FUZZ_FUZZ_INPUTS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "standin.h"

// The fuzzer's name, for its messages; each fuzzer defines it.
extern const char* const FUZZER;

// Aborts the run with a message when the condition does not hold.
#define CHECK(condition, ...)                                 \
    do {                                                      \
        if (!(condition)) {                                   \
            std::fprintf(stderr, "%s: ", FUZZER);             \
            std::fprintf(stderr, __VA_ARGS__);                \
            std::fputc('\n', stderr);                         \
            std::abort();                                     \
        }                                                     \
    } while (0)

namespace fuzz {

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

inline double decodeDouble(Reader& in)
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

inline std::int64_t elementBytes(std::int32_t classId)
{
    switch (classId) {
    case MXS_DOUBLE: case MXS_INT64: case MXS_UINT64: return 8;
    case MXS_SINGLE: case MXS_INT32: case MXS_UINT32: return 4;
    case MXS_INT16: case MXS_UINT16: case MXS_CHAR: return 2;
    default: return 1;
    }
}

// What one input may be decoded as, besides a full or sparse array.
struct Decoding {
    bool unbacked = false;         // the flag 0x40 makes an unbacked array
    bool texts = false;            // the flag 0x80 makes a text
    std::int64_t elementCap = 0;   // at most this many elements (0: no cap)
};

// One input array, decoded. Null when the stand-in could not make it (address space for an
// unbacked array); the input is then an empty double array instead.
inline mxArray* decodeArray(Reader& in, const Decoding& decoding)
{
    const std::uint8_t kind = in.byte();
    const std::int32_t classId = (kind & 0x0F) % 12;
    const bool complex = (kind & 0x10) != 0;
    const bool sparse = (kind & 0x20) != 0 && classId == MXS_DOUBLE;
    const bool unbacked = (kind & 0x40) != 0 && decoding.unbacked;

    if ((kind & 0x80) != 0 && decoding.texts) {
        const std::uint8_t length = in.byte();
        const std::int64_t count = length % 32;
        const std::int64_t dims[2] = {(length & 0x20) != 0 ? count : 1,
                                      (length & 0x20) != 0 ? 1 : count};
        mxArray* array = mxsCreateFull(MXS_CHAR, 2, dims, 0);
        if (array != nullptr) {
            auto* units = static_cast<std::uint16_t*>(mxsRealData(array));
            for (std::int64_t i = 0; i < count; ++i) {
                units[i] = in.byte();
            }
        }
        return array;
    }

    const std::int64_t ndims = in.byte() % 4 + 1;
    std::vector<std::int64_t> dims;
    std::int64_t count = 1;
    for (std::int64_t i = 0; i < ndims; ++i) {
        const std::uint8_t d = in.byte();
        std::int64_t dim = i == 0 ? d : d % 4;
        if (i > 0 && decoding.elementCap > 0 && count * dim > decoding.elementCap) {
            dim = 1;
        }
        dims.push_back(dim);
        count *= dim;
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

inline std::int64_t rowsOf(const mxArray* array) { return mxsDimensions(array)[0]; }

inline std::int64_t columnsOf(const mxArray* array)
{
    std::int64_t columns = 1;
    for (std::int64_t i = 1; i < mxsNumberOfDimensions(array); ++i) {
        columns *= mxsDimensions(array)[i];
    }
    return columns;
}

// Everything about an input that a MEX function could change, as bytes.
inline std::vector<std::uint8_t> snapshot(const mxArray* array)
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

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One call of a MEX function through the stand-in libmex, with exactly nrhs input slots and
// max(nlhs, 1) output slots, on the heap, so that a read past either is caught. The inputs
// stay the caller's and must come back unchanged, bit for bit; the outputs are freed with
// the call.
class Call {
public:
    Call(mexsFunction function, std::int32_t nlhs, const std::vector<mxArray*>& inputs)
        : slots_(nlhs > 1 ? nlhs : 1), plhs_(new mxArray*[static_cast<std::size_t>(slots_)]())
    {
        const std::size_t nrhs = inputs.size();
        std::vector<std::vector<std::uint8_t>> before;
        for (const mxArray* input : inputs) {
            before.push_back(snapshot(input));
        }
        mxArray** prhs = new mxArray*[nrhs];
        for (std::size_t i = 0; i < nrhs; ++i) {
            prhs[i] = inputs[i];
        }
        answered_ = mexsCall(function, nlhs, plhs_, static_cast<std::int32_t>(nrhs), prhs,
                             &error_) == 1;
        delete[] prhs;
        for (std::size_t i = 0; i < nrhs; ++i) {
            CHECK(snapshot(inputs[i]) == before[i], "input %zu changed", i + 1);
        }
        if (!answered_) {
            for (std::int32_t i = 0; i < slots_; ++i) {
                CHECK(plhs_[i] == nullptr, "output slot %d survives the error", i);
            }
        }
    }
    ~Call()
    {
        for (std::int32_t i = 0; i < slots_; ++i) {
            mxsDestroyArray(plhs_[i]);
        }
        delete[] plhs_;
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool answered() const { return answered_; }
    const mexsError& error() const { return error_; }
    std::int32_t slots() const { return slots_; }
    const mxArray* output(std::int32_t slot) const { return plhs_[slot]; }

private:
    std::int32_t slots_;
    mxArray** plhs_;
    bool answered_ = false;
    mexsError error_;
};

}  // namespace fuzz

#endif
