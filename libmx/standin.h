// The host side of the stand-in libmx and libmex: what a host program and the tests use to
// build MATLAB arrays, read them, free them, and call a MEX function so that an error it
// raises comes back to the caller.
//
// The exported part is plain C (no C++ types cross a library boundary); the C++ helpers
// below it are inline and compile into the caller.
#ifndef QFCDF_LIBMX_STANDIN_H
#define QFCDF_LIBMX_STANDIN_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "standin_export.h"

struct mxArray;

// Array classes, enough to tell double from everything a MEX function must refuse.
enum mxsClass : std::int32_t {
    MXS_DOUBLE = 0,
    MXS_SINGLE,
    MXS_INT8,
    MXS_UINT8,
    MXS_INT16,
    MXS_UINT16,
    MXS_INT32,
    MXS_UINT32,
    MXS_INT64,
    MXS_UINT64,
    MXS_LOGICAL,
    MXS_CHAR,
};

// What an error raised by mexErrMsgIdAndTxt leaves behind. Longer texts are cut.
struct mexsError {
    char id[128];
    char message[1024];
};

// A MEX library's entry point, MEXFUNCTION(nlhs, plhs, nrhs, prhs).
typedef void (*mexsFunction)(const std::int32_t* nlhs, mxArray** plhs, const std::int32_t* nrhs,
                             mxArray** prhs);

extern "C" {

// libmx.
//
// A full array of the class with ndims dimensions (fewer than two are padded with 1,
// negative ones count as 0), zero-filled, with imaginary data when complex is nonzero.
// The real and the imaginary data are each allocated to exactly the bytes their elements
// take, and not at all when there are no elements. Null when it cannot be made.
QFCDF_LIBMX_API mxArray* mxsCreateFull(std::int32_t classId, std::int64_t ndims,
                                       const std::int64_t* dims, std::int32_t complex);

// A sparse double rows-by-columns array of the nonzeros of dense (column-major; may be null
// when there are no elements). Its real data holds the nonzeros only.
QFCDF_LIBMX_API mxArray* mxsCreateSparse(std::int64_t rows, std::int64_t columns,
                                         const double* dense);

// A real double rows-by-columns array whose data is an address range that is reserved but
// not readable: it claims sizes no machine could fill, and any read of it faults.
QFCDF_LIBMX_API mxArray* mxsCreateUnbacked(std::int64_t rows, std::int64_t columns);

// Frees an array and its data; null is ignored.
QFCDF_LIBMX_API void mxsDestroyArray(mxArray* array);

QFCDF_LIBMX_API std::int32_t mxsClassOf(const mxArray* array);
QFCDF_LIBMX_API std::int32_t mxsIsComplex(const mxArray* array);
QFCDF_LIBMX_API std::int32_t mxsIsSparse(const mxArray* array);
QFCDF_LIBMX_API std::int32_t mxsIsUnbacked(const mxArray* array);
QFCDF_LIBMX_API std::int64_t mxsNumberOfDimensions(const mxArray* array);
QFCDF_LIBMX_API const std::int64_t* mxsDimensions(const mxArray* array);

// The real and imaginary data (null when absent) and the bytes each holds (0 for an
// unbacked array, whose data cannot be read).
QFCDF_LIBMX_API void* mxsRealData(const mxArray* array);
QFCDF_LIBMX_API void* mxsImagData(const mxArray* array);
QFCDF_LIBMX_API std::int64_t mxsDataBytes(const mxArray* array);

// libmex.
//
// Calls function(&nlhs, plhs, &nrhs, prhs), where plhs has room for max(nlhs, 1) handles.
// Returns 1 when the function returns. Returns 0 when it raises an error: the identifier
// and message are in *error, and every output the function had already stored in plhs is
// freed and its slot cleared. Calls may nest; each error ends the innermost call.
QFCDF_LIBMEX_API std::int32_t mexsCall(mexsFunction function, std::int32_t nlhs, mxArray** plhs,
                                       std::int32_t nrhs, mxArray** prhs, mexsError* error);

// The warnings raised by mexWarnMsgIdAndTxt since the outermost call in progress, or the
// last one, began: their number, and the last one's identifier and message in *last (when
// not null).
QFCDF_LIBMEX_API std::int32_t mexsWarnings(mexsError* last);

}  // extern "C"

// C++ helpers over the functions above.
namespace standin {

struct DestroyArray {
    void operator()(mxArray* array) const { mxsDestroyArray(array); }
};

// An array the caller owns.
using Array = std::unique_ptr<mxArray, DestroyArray>;

inline Array own(mxArray* array)
{
    if (array == nullptr) {
        throw std::bad_alloc();
    }
    return Array(array);
}

inline Array full(mxsClass classId, const std::vector<std::int64_t>& dims, bool complex = false)
{
    return own(mxsCreateFull(classId, static_cast<std::int64_t>(dims.size()), dims.data(),
                             complex ? 1 : 0));
}

inline std::int64_t numberOfElements(const std::vector<std::int64_t>& dims)
{
    std::int64_t count = 1;
    for (const std::int64_t d : dims) {
        count *= d > 0 ? d : 0;
    }
    return count;
}

// A double array of the given dimensions holding real (and imag, when not empty), both
// column-major with one value per element.
inline Array doubles(const std::vector<std::int64_t>& dims, const std::vector<double>& real,
                     const std::vector<double>& imag = {})
{
    const std::int64_t count = numberOfElements(dims);
    if (static_cast<std::int64_t>(real.size()) != count ||
        (!imag.empty() && static_cast<std::int64_t>(imag.size()) != count)) {
        throw std::invalid_argument("standin::doubles: values do not match the dimensions");
    }
    Array array = full(MXS_DOUBLE, dims, !imag.empty());
    if (count > 0) {
        std::memcpy(mxsRealData(array.get()), real.data(), real.size() * sizeof(double));
        if (!imag.empty()) {
            std::memcpy(mxsImagData(array.get()), imag.data(), imag.size() * sizeof(double));
        }
    }
    return array;
}

inline Array scalar(double value) { return doubles({1, 1}, {value}); }

// A 1-by-n char array of the text's characters (7-bit ASCII), as MATLAB's 'text'.
inline Array text(const char* characters)
{
    const std::int64_t length = static_cast<std::int64_t>(std::strlen(characters));
    Array array = full(MXS_CHAR, {1, length});
    auto* units = static_cast<std::uint16_t*>(mxsRealData(array.get()));
    for (std::int64_t i = 0; i < length; ++i) {
        units[i] = static_cast<unsigned char>(characters[i]);
    }
    return array;
}

inline Array sparse(std::int64_t rows, std::int64_t columns, const std::vector<double>& dense)
{
    if (static_cast<std::int64_t>(dense.size()) != numberOfElements({rows, columns})) {
        throw std::invalid_argument("standin::sparse: values do not match the dimensions");
    }
    return own(mxsCreateSparse(rows, columns, dense.empty() ? nullptr : dense.data()));
}

inline Array unbacked(std::int64_t rows, std::int64_t columns)
{
    return own(mxsCreateUnbacked(rows, columns));
}

inline std::vector<std::int64_t> dimensions(const mxArray* array)
{
    const std::int64_t* dims = mxsDimensions(array);
    return std::vector<std::int64_t>(dims, dims + mxsNumberOfDimensions(array));
}

}  // namespace standin

#endif
