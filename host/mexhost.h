// The stand-in MATLAB host: loads a MEX library by file name, resolves MEXFUNCTION and
// calls it as MATLAB does, with arrays of the stand-in libmx. An error the MEX function
// raises ends the call and comes back as an identifier and a message; the host stays
// ready for the next call.
#ifndef QFCDF_HOST_MEXHOST_H
#define QFCDF_HOST_MEXHOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "standin.h"

namespace mexhost {

// The outcome of one call.
struct CallResult {
    bool ok = false;
    std::string id;       // the error's identifier, when !ok
    std::string message;  // the error's message, when !ok
    // When ok: the output slots, max(nlhs, 1) of them. Slot 0 is filled when the function
    // stored an output there, even for nlhs = 0 (MATLAB's ans).
    std::vector<standin::Array> outputs;
};

class MexFile {
public:
    // Loads the library; throws std::runtime_error when it cannot be loaded or does not
    // export MEXFUNCTION.
    explicit MexFile(const std::string& path);
    ~MexFile();
    MexFile(const MexFile&) = delete;
    MexFile& operator=(const MexFile&) = delete;

    // The function name MATLAB would call it by: the file name without its extension.
    const std::string& name() const { return name_; }

    // Calls MEXFUNCTION with nlhs outputs requested and the given inputs, which stay the
    // caller's. The inputs are passed in an array of exactly inputs.size() handles. As
    // MATLAB does, a successful call that leaves one of the first nlhs outputs unassigned
    // is an error (MATLAB:unassignedOutputs), and an error frees every output.
    CallResult call(std::int32_t nlhs, const std::vector<mxArray*>& inputs) const;

private:
    void* library_ = nullptr;
    mexsFunction entry_ = nullptr;
    std::string name_;
};

}  // namespace mexhost

#endif
