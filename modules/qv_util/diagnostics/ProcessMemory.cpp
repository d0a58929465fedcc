/*
 * Scans the process's status text for the resident-memory entry and converts its kilobytes to
 * megabytes.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace qv_util
{
double getProcessMemoryUsageMB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
    {
        if (line.rfind ("VmRSS:", 0) != 0)
            continue;

        // The prefix "VmRSS:" is six characters, so the number and unit follow it; 2048 kB gives
        // 2.0.
        std::istringstream fields (line.substr (6));
        double kilobytes = 0.0;
        std::string unit;
        if (fields >> kilobytes >> unit && unit == "kB" && kilobytes >= 0.0)
            return kilobytes * 1024.0 / 1048576.0;
        return 0.0;
    }
    return 0.0;
}
} // namespace qv_util
