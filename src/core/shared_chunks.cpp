/*
 * Runs a job's chunks on a leased pool of helpers, or on the caller alone when no lease is taken.
 */
#include "shared_chunks.h"

#include <algorithm>

#include "work_sharing.h"

namespace tftsim {

void runChunks(int count, const std::function<void(int)>& chunk, int threads) {
  WorkSharingPool::Lease sharing;
  // The machine pool is tried only for more than two threads and chunks.
  if (threads > 2 && count > 2) sharing = WorkSharingPool::machine().lease();
  if (!sharing && threads > 1 && count > 1) sharing = WorkSharingPool::shared().lease();
  if (!sharing) {
    for (int i = 0; i < count; ++i) chunk(i);
    return;
  }
  // One thread fewer than requested, since the caller also takes chunks.
  sharing.get()->run(count, chunk, std::min(threads - 1, sharing.get()->helpers()));
}

}  // namespace tftsim
