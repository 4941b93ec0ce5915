// The stand-in's array: what MATLAB's libmx keeps behind an array handle, reduced to what
// a MEX function can ask about. Private to libmx.
#ifndef QFCDF_LIBMX_MXARRAY_H
#define QFCDF_LIBMX_MXARRAY_H

#include <cstdint>

struct mxArray {
    std::int32_t classId;  // an mxsClass
    bool complex;          // has imaginary data
    bool sparse;           // compressed columns: data holds the nonzeros only
    bool unbacked;         // data is a reserved, unreadable address range
    std::int64_t ndims;    // at least 2
    std::int64_t* dims;    // ndims entries
    std::int32_t* dims32;  // the same, each cut to its low 32 bits, for the 700 interface
    std::int64_t stored;   // elements the data holds: all of them, or a sparse array's nonzeros
    void* real;            // stored elements of the class, or null when there are none
    void* imag;            // likewise, complex arrays only
    std::int64_t* rowIndex;     // sparse: the row of each stored element
    std::int64_t* columnStart;  // sparse: columns + 1 offsets into the stored elements
};

#endif
