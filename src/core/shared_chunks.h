#pragma once

// A job of chunks on up to a number of threads, the way a run of large planes takes them: the
// machine's helpers unless another run holds them, then a helper of its own if one is free, else
// the calling thread alone. For work beside the model's runs, such as moving a large picture
// between its file's pixels and the planes, so that it shares the cores as the run does.

#include <functional>

namespace tftsim {

/// Calls chunk(i) once for every i in [0, count) on up to `threads` threads (the caller among
/// them; 1 or less: the caller alone), and returns when all have returned. A chunk's exception is
/// rethrown here.
void runChunks(int count, const std::function<void(int)>& chunk, int threads);

}  // namespace tftsim
