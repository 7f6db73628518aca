#pragma once
// What this process has used: its memory as /proc/self/status gives it, and processor time.
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace mrv::bench {

// The value of a kB field of /proc/self/status ("VmHWM", "VmRSS"), or -1 when it is missing.
inline long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// The peak resident size (VmHWM) starts again from the current one.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Processor time of every thread, user and system, in seconds.
inline double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

}  // namespace mrv::bench
