#pragma once

namespace tftsim {

/// The processors this process may run on: the ones in its affinity mask (as `taskset`, a
/// container's cpuset or a batch scheduler leave it), not every processor the machine has, so
/// that a run given two cores of 64 starts two threads, not 64. At least 1.
int usableCores();

}  // namespace tftsim
