// A test's way to make memory short for real: the process's soft address-space limit
// lowered, for as long as the object lives, to what the process maps now plus some
// headroom, so that a larger request is refused. Linux only.
#ifndef QFCDF_TESTS_ADDRESS_SPACE_LIMIT_H
#define QFCDF_TESTS_ADDRESS_SPACE_LIMIT_H

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>

// set() lowers the limit (false when it cannot); the destructor puts it back.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::int64_t headroom) : headroom_(headroom) {}
    ~AddressSpaceLimit()
    {
        if (set_) {
            setrlimit(RLIMIT_AS, &saved_);
        }
    }
    bool set()
    {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        if (status == nullptr) {
            return false;
        }
        long long kib = -1;
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "VmSize: %lld kB", &kib) == 1) {
                break;
            }
        }
        std::fclose(status);
        if (kib < 0 || getrlimit(RLIMIT_AS, &saved_) != 0) {
            return false;
        }
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(kib * 1024 + headroom_);
        set_ = setrlimit(RLIMIT_AS, &lowered) == 0;
        return set_;
    }

private:
    std::int64_t headroom_;
    rlimit saved_{};
    bool set_ = false;
};

#endif
