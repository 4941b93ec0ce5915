// The tally of a plain test program, one without GoogleTest so that it also runs under
// Wine: one line for each failed case, and last "N passed, N failed".
#ifndef QFCDF_TESTS_TALLY_H
#define QFCDF_TESTS_TALLY_H

#include <cstdio>
#include <string>

class Tally {
public:
    // A case passes when it found no problems.
    void record(const std::string& name, const std::string& problems)
    {
        if (problems.empty()) {
            ++passed_;
        } else {
            ++failed_;
            std::printf("FAILED %s: %s\n", name.c_str(), problems.c_str());
        }
    }

    // Prints the closing line; the program's exit status.
    int finish() const
    {
        std::printf("%d passed, %d failed\n", passed_, failed_);
        return failed_ == 0 ? 0 : 1;
    }

private:
    int passed_ = 0;
    int failed_ = 0;
};

#endif
