/*
 * Narrows a range to its whole 2 MiB pages and advises huge pages for them.
 */
#include "huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tftsim {

void adviseHugePages(void* begin, std::size_t bytes) noexcept {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  // Start rounds up and end rounds down, so a range without a whole page advises nothing.
  const std::uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t end = (start + bytes) / kHugePage * kHugePage;
  if (first < end) {
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
}

}  // namespace tftsim
