/*
 * Turns a path into a loaded library and a callable entry point, then runs calls through it.
 * Windows and dlopen platforms each supply the same three helpers, so the MexFile code below has
 * no platform branches. The constructor either ends with both library and entry set or throws, so
 * call and the destructor use them without checking. Each call builds its own argument arrays and
 * changes no member.
 */
#include "mexhost.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace mexhost {

namespace {

// Cuts at the first dot after the last slash or backslash, so "out/foo.bar.mexa64" gives "foo"; a
// name without a dot is kept whole.
std::string functionName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

#if defined(_WIN32)

std::string lastError()
{
    // Read before anything else, since later API calls may overwrite the thread's error code.
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    // System messages end in a line break, which would split the exception text built from them.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

void* openLibrary(const std::string& path, std::string* error)
{
    // A full path, so that the library's own folder is searched for what it imports.
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // When the buffer is too small, the return value is the size needed, so a length of MAX_PATH
    // or more means full holds no usable path.
    if (length == 0 || length >= MAX_PATH) {
        *error = "cannot resolve the path";
        return nullptr;
    }
    HMODULE module = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        *error = lastError();
    }
    return reinterpret_cast<void*>(module);
}

mexsFunction findEntry(void* library)
{
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), "MEXFUNCTION");
    mexsFunction entry = nullptr;
    static_assert(sizeof entry == sizeof address, "function pointers differ in size");
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

#else

void* openLibrary(const std::string& path, std::string* error)
{
    // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, rather than in
    // the middle of a call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Fetched once and kept, because dlerror clears the pending error and a second call would
        // return null.
        const char* text = dlerror();
        *error = text != nullptr ? text : "dlopen failed";
    }
    return library;
}

mexsFunction findEntry(void* library)
{
    void* address = dlsym(library, "MEXFUNCTION");
    mexsFunction entry = nullptr;
    static_assert(sizeof entry == sizeof address, "function pointers differ in size");
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
}

void closeLibrary(void* library) { dlclose(library); }

#endif

}  // namespace

MexFile::MexFile(const std::string& path) : name_(functionName(path))
{
    std::string error;
    library_ = openLibrary(path, &error);
    if (library_ == nullptr) {
        throw std::runtime_error("cannot load " + path + ": " + error);
    }
    entry_ = findEntry(library_);
    if (entry_ == nullptr) {
        // The destructor does not run when the constructor throws, so the library must be released
        // here.
        closeLibrary(library_);
        throw std::runtime_error(path + " does not export MEXFUNCTION");
    }
}

MexFile::~MexFile() { closeLibrary(library_); }

CallResult MexFile::call(std::int32_t nlhs, const std::vector<mxArray*>& inputs) const
{
    // Exactly as many input slots as inputs, and max(nlhs, 1) output slots, all on the
    // heap, so that a read past either is caught by a memory checker.
    const std::size_t nrhs = inputs.size();
    std::unique_ptr<mxArray*[]> prhs(new mxArray*[nrhs]);
    for (std::size_t i = 0; i < nrhs; ++i) {
        prhs[i] = inputs[i];
    }
    const std::size_t slots = nlhs > 1 ? static_cast<std::size_t>(nlhs) : 1;
    // The trailing parentheses set each slot to null, which is how an output never stored is
    // recognised below.
    std::unique_ptr<mxArray*[]> plhs(new mxArray*[slots]());

    CallResult result;
    // Reserved before the call, so that adding the outputs afterwards needs no reallocation that
    // could throw while they are still raw handles.
    result.outputs.reserve(slots);
    mexsError error;
    result.ok = mexsCall(entry_, nlhs, plhs.get(), static_cast<std::int32_t>(nrhs), prhs.get(),
                         &error) == 1;

    // Every slot is taken over before ok is looked at, so outputs stored ahead of an error are
    // freed by the clear.
    for (std::size_t i = 0; i < slots; ++i) {
        result.outputs.emplace_back(plhs[i]);
    }
    if (!result.ok) {
        result.id = error.id;
        result.message = error.message;
        result.outputs.clear();
        return result;
    }
    // Runs to nlhs, not slots: with nlhs = 0 there is one slot, and leaving it empty is no error.
    for (std::int32_t i = 0; i < nlhs; ++i) {
        if (!result.outputs[static_cast<std::size_t>(i)]) {
            result.ok = false;
            result.id = "MATLAB:unassignedOutputs";
            result.message =
                "One or more output arguments not assigned during call to \"" + name_ + "\".";
            result.outputs.clear();
            break;
        }
    }
    return result;
}

}  // namespace mexhost
