#pragma once

#include <fstream>
#include <string>

namespace qv_bench
{
/** The peak resident memory of this process since the last reset, in MB (VmHWM). */
inline double peakResidentMb()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;
    return 0.0;
}

/** Starts the peak over from the memory resident now. */
inline void resetPeakResident()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}
} // namespace qv_bench
