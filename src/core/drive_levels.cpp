#include "drive_levels.h"

#include <algorithm>
#include <cmath>

namespace tftsim {

// K (t - p) / 100 in singles: the product is a whole number of at most 102,000, exact, and its
// single quotient lies within 1e-4 of the exact one, which is never nearer than 0.01 to a half
// unless it is one; an exact half comes out exact (the product's error, 2.3e-8 of it, is under
// half a unit of its last place), and nearbyint takes it to the even integer in the default
// rounding. So every level is driveLevel's, as the test of every overdrive and pair checks.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "arch=x86-64-v2", "default"))) void
computeDriveLevels(int overdrivePercent, const Level* __restrict target,
                   const Level* __restrict previous, Level* __restrict drives, int count) {
  for (int i = 0; i < count; ++i) {
    const int t = target[i];
    const float quotient = static_cast<float>(overdrivePercent * (t - previous[i])) * 0.01f;
    const int drive = t + static_cast<int>(std::nearbyint(quotient));
    drives[i] = static_cast<Level>(std::clamp(drive, 0, 255));
  }
}

}  // namespace tftsim
