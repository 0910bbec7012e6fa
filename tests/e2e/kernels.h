// Older kernels, as zamtik_oldkernel makes the calls they lack fail as they fail there.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct Kernel {
    const char *name;
    std::vector<std::string> options; // zamtik_oldkernel's
};

inline void PrintTo(const Kernel &kernel, std::ostream *out)
{
    *out << kernel.name;
}

// What a kernel lacks: a path descriptor for utimensat (before 5.8), statx (before 4.11),
// or both (3.10 to 4.10).
inline const Kernel oldkernels[] = {
    {"NoPathTimes", {"--no-path-times"}},
    {"NoStatx", {"--no-statx"}},
    {"Neither", {"--no-path-times", "--no-statx"}},
};
