#pragma once

namespace qv_util
{
/** The resident memory of this process in MB (VmRSS of /proc/self/status); 0 when unreadable. */
double getProcessMemoryUsageMB();
} // namespace qv_util
