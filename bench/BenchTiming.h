// Timing for the bench programs: CPU seconds of the process, and wall-clock
// milliseconds of a piece of work, once or the best of several rounds.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tallisk::bench {

// User and system CPU seconds of this process.
inline double cpuSeconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Keeps results observable so the compiler cannot drop the timed work.
inline volatile uint64_t sink;

template <class F> double timeMs(F&& f) {
    auto const t0 = std::chrono::steady_clock::now();
    f();
    auto const t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Best of `rounds` runs: the least disturbed by the rest of the machine.
template <class F> double bestMs(int rounds, F&& f) {
    double best = 1e300;
    for (int i = 0; i < rounds; i++) best = std::min(best, timeMs(f));
    return best;
}

} // namespace tallisk::bench
