// Making, inspecting and freeing the stand-in's arrays (the host side of libmx).
#include "mxarray.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "standin.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace {

// Builds, describes and frees arrays whose header, dimensions and data sit in separate heap blocks
// owned by the array. The create functions get a zeroed header first, count its clamped
// dimensions, turn the count into a checked byte size and then attach data. Because unset pointers
// stay null, a creation that fails after the header exists can hand the partial array to
// mxsDestroyArray. The unbacked flag decides how the real data is released, so it has to match how
// that data was obtained.
std::int64_t elementBytes(std::int32_t classId)
{
    switch (classId) {
    case MXS_DOUBLE:
    case MXS_INT64:
    case MXS_UINT64:
        return 8;
    case MXS_SINGLE:
    case MXS_INT32:
    case MXS_UINT32:
        return 4;
    case MXS_INT16:
    case MXS_UINT16:
    case MXS_CHAR:  // UTF-16 code units
        return 2;
    case MXS_INT8:
    case MXS_UINT8:
    case MXS_LOGICAL:
        return 1;
    // Size 0 marks an unknown class, which mxsCreateFull refuses.
    default:
        return 0;
    }
}

// count * size, or -1 when that many bytes could not be addressed.
std::int64_t byteCount(std::int64_t count, std::int64_t size)
{
    const std::int64_t limit = static_cast<std::int64_t>(PTRDIFF_MAX);
    // Dividing the limit instead of multiplying the count keeps the test itself from overflowing.
    // With a 64-bit PTRDIFF_MAX and size 8, limit / size is 2^60 - 1, so 2^60 elements give -1. A
    // count of -1 from elementCount also comes out as -1.
    if (count < 0 || size <= 0 || count > limit / size) {
        return -1;
    }
    return count * size;
}

// A zeroed block of exactly bytes bytes; null for 0 bytes. Sets *failed when the memory
// cannot be had.
void* allocate(std::int64_t bytes, bool* failed)
{
    // calloc may return null or a unique pointer for 0 bytes; returning early keeps an empty block
    // from being taken for a failure. *failed is never reset here, so several calls can share one
    // flag.
    if (bytes == 0) {
        return nullptr;
    }
    void* block = std::calloc(static_cast<std::size_t>(bytes), 1);
    if (block == nullptr) {
        *failed = true;
    }
    return block;
}

// The array's header: class, flags and dimensions, with no data yet. Dimensions are
// padded to two with 1 and negative ones taken as 0. Null when out of memory.
mxArray* header(std::int32_t classId, std::int64_t ndims, const std::int64_t* dims)
{
    const std::int64_t kept = ndims < 2 ? 2 : ndims;
    mxArray* array = static_cast<mxArray*>(std::calloc(1, sizeof(mxArray)));
    if (array == nullptr) {
        return nullptr;
    }
    array->dims = static_cast<std::int64_t*>(
        std::calloc(static_cast<std::size_t>(kept), sizeof(std::int64_t)));
    array->dims32 = static_cast<std::int32_t*>(
        std::calloc(static_cast<std::size_t>(kept), sizeof(std::int32_t)));
    // Either block may be missing; free ignores the null one.
    if (array->dims == nullptr || array->dims32 == nullptr) {
        std::free(array->dims);
        std::free(array->dims32);
        std::free(array);
        return nullptr;
    }
    array->classId = classId;
    array->ndims = kept;
    for (std::int64_t i = 0; i < kept; ++i) {
        // dims is read only below ndims, so it may be null when ndims is 0, which gives 1-by-1. A
        // single dimension {5} becomes 5-by-1.
        const std::int64_t d = i < ndims ? dims[i] : 1;
        array->dims[i] = d > 0 ? d : 0;
        // A dimension of 2^32 + 5 is kept whole in dims and appears as 5 here.
        array->dims32[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(array->dims[i]));
    }
    return array;
}

// The product of all dimensions, or -1 when it passes the 64-bit range.
std::int64_t elementCount(const mxArray* array)
{
    std::int64_t count = 1;
    for (std::int64_t i = 0; i < array->ndims; ++i) {
        const std::int64_t d = array->dims[i];
        // Returning here also keeps the division below from dividing by zero.
        if (d == 0) {
            return 0;
        }
        if (count > INT64_MAX / d) {
            return -1;
        }
        count *= d;
    }
    return count;
}

}  // namespace

extern "C" mxArray* mxsCreateFull(std::int32_t classId, std::int64_t ndims,
                                  const std::int64_t* dims, std::int32_t complex)
{
    const std::int64_t size = elementBytes(classId);
    if (size == 0 || ndims < 0 || (ndims > 0 && dims == nullptr)) {
        return nullptr;
    }
    mxArray* array = header(classId, ndims, dims);
    if (array == nullptr) {
        return nullptr;
    }
    array->complex = complex != 0;
    array->stored = elementCount(array);
    const std::int64_t bytes = byteCount(array->stored, size);
    // A negative size covers both an element count and a byte count out of range; nothing is
    // allocated then.
    bool failed = bytes < 0;
    if (!failed) {
        array->real = allocate(bytes, &failed);
        if (array->complex) {
            array->imag = allocate(bytes, &failed);
        }
    }
    if (failed) {
        mxsDestroyArray(array);
        return nullptr;
    }
    return array;
}

extern "C" mxArray* mxsCreateSparse(std::int64_t rows, std::int64_t columns, const double* dense)
{
    const std::int64_t dims[2] = {rows, columns};
    mxArray* array = header(MXS_DOUBLE, 2, dims);
    if (array == nullptr) {
        return nullptr;
    }
    array->sparse = true;
    // Take the clamped values back from the header: a column count of -3 is now 0, and the loops
    // and the size of columnStart rely on that.
    rows = array->dims[0];
    columns = array->dims[1];
    const std::int64_t count = elementCount(array);
    bool failed = count < 0 || (count > 0 && dense == nullptr) ||
                  byteCount(columns + 1, 8) < 0;

    std::int64_t nonzeros = 0;
    for (std::int64_t i = 0; !failed && i < count; ++i) {
        // This test must match the one in the filling loop, since it sizes the blocks that loop
        // writes. NaN counts as a nonzero; -0.0 does not.
        nonzeros += dense[i] != 0.0 ? 1 : 0;
    }
    if (!failed) {
        array->stored = nonzeros;
        array->real = allocate(nonzeros * 8, &failed);
        array->rowIndex = static_cast<std::int64_t*>(allocate(nonzeros * 8, &failed));
        // One entry more than there are columns, so this block exists even when no nonzeros are
        // stored.
        array->columnStart = static_cast<std::int64_t*>(allocate((columns + 1) * 8, &failed));
    }
    if (failed) {
        mxsDestroyArray(array);
        return nullptr;
    }

    double* const values = static_cast<double*>(array->real);
    std::int64_t next = 0;
    for (std::int64_t c = 0; c < columns; ++c) {
        // Column c occupies entries columnStart[c] up to, but not including, columnStart[c + 1];
        // an empty column has the two equal. For a 3-by-2 dense {0, 3, 0, 0, 4, 5}, values is {3,
        // 4, 5}, rowIndex {1, 1, 2} and columnStart {0, 1, 3}.
        array->columnStart[c] = next;
        for (std::int64_t r = 0; r < rows; ++r) {
            const double value = dense[c * rows + r];
            if (value != 0.0) {
                values[next] = value;
                array->rowIndex[next] = r;
                ++next;
            }
        }
    }
    array->columnStart[columns] = next;
    return array;
}

extern "C" mxArray* mxsCreateUnbacked(std::int64_t rows, std::int64_t columns)
{
    const std::int64_t dims[2] = {rows, columns};
    mxArray* array = header(MXS_DOUBLE, 2, dims);
    if (array == nullptr) {
        return nullptr;
    }
    array->unbacked = true;
    array->stored = elementCount(array);
    const std::int64_t bytes = byteCount(array->stored, 8);
    void* range = nullptr;
    if (bytes > 0) {
#if defined(_WIN32)
        range = VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE, PAGE_NOACCESS);
#else
        range = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // mmap reports failure with MAP_FAILED, not null; converting it lets both platforms share
        // the check below.
        if (range == MAP_FAILED) {
            range = nullptr;
        }
#endif
    }
    // An array with no elements also ends here, since no range is requested for 0 bytes. Clearing
    // the flag sends mxsDestroyArray to free, which accepts the null pointer.
    if (range == nullptr) {
        array->unbacked = false;  // nothing to release
        mxsDestroyArray(array);
        return nullptr;
    }
    array->real = range;
    return array;
}

extern "C" void mxsDestroyArray(mxArray* array)
{
    if (array == nullptr) {
        return;
    }
    if (array->unbacked) {
#if defined(_WIN32)
        // MEM_RELEASE requires a size of 0 and releases the whole reservation.
        VirtualFree(array->real, 0, MEM_RELEASE);
#else
        // The length is recomputed from stored, which must therefore remain as it was when the
        // range was mapped.
        munmap(array->real, static_cast<std::size_t>(array->stored * 8));
#endif
    } else {
        std::free(array->real);
    }
    std::free(array->imag);
    std::free(array->rowIndex);
    std::free(array->columnStart);
    std::free(array->dims);
    std::free(array->dims32);
    std::free(array);
}

// These accessors dereference the handle, so it must not be null. The pointers they return still
// belong to the array and end with mxsDestroyArray.
extern "C" std::int32_t mxsClassOf(const mxArray* array) { return array->classId; }
extern "C" std::int32_t mxsIsComplex(const mxArray* array) { return array->complex ? 1 : 0; }
extern "C" std::int32_t mxsIsSparse(const mxArray* array) { return array->sparse ? 1 : 0; }
extern "C" std::int32_t mxsIsUnbacked(const mxArray* array) { return array->unbacked ? 1 : 0; }
extern "C" std::int64_t mxsNumberOfDimensions(const mxArray* array) { return array->ndims; }
extern "C" const std::int64_t* mxsDimensions(const mxArray* array) { return array->dims; }
extern "C" void* mxsRealData(const mxArray* array) { return array->real; }
extern "C" void* mxsImagData(const mxArray* array) { return array->imag; }

extern "C" std::int64_t mxsDataBytes(const mxArray* array)
{
    if (array->unbacked) {
        return 0;
    }
    // For a sparse array stored counts the nonzeros, so three of them give 24 bytes whatever the
    // dimensions.
    return array->stored * elementBytes(array->classId);
}
