// Python and C++ draw the same problems: each reference file given is read by problems.h,
// which regenerates every problem and checks it against the file's hashes, one per line
// and one for all. Also reads exact.txt when given. Not a CTest yet:
//
//   g++ -std=c++17 -O2 -Wall -Wextra -Itests/common tests/gchi2/problems_check.cpp -o problems_check
//   ./problems_check tests/gchi2/references/general-1000.txt tests/gchi2/references/exact.txt
#include <cstdio>
#include <exception>
#include <string>

#include "problems.h"

int main(int argc, char** argv)
{
    int passed = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        try {
            if (path.find("exact") != std::string::npos) {
                const auto cases = gchi2refs::read_exact(path);
                std::printf("%s: %zu cases read\n", path.c_str(), cases.size());
            } else {
                const auto file = gchi2refs::read_general(path);
                std::size_t terms = 0;
                for (const auto& r : file.references) {
                    terms += r.problem.w.size();
                }
                std::printf("%s: %zu problems from index %llu regenerated (%zu terms), "
                            "hashes match (%016llx)\n",
                            path.c_str(), file.references.size(),
                            static_cast<unsigned long long>(file.first), terms,
                            static_cast<unsigned long long>(file.params_hash));
            }
            ++passed;
        } catch (const std::exception& e) {
            std::printf("%s: FAILED: %s\n", path.c_str(), e.what());
            ++failed;
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
