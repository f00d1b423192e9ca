// What the window-kit benchmarks share: the time since a point, the median
// of a run's figures, and running the kit's loop until nothing is left to
// do after the server has caught up.
#pragma once

#include <views/vnotifier.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace kitbench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline void flush()
{
    XSync(notifier.display(), False);
    while (notifier.yield()) {
    }
}

}  // namespace kitbench
