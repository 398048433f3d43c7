#pragma once

// Fresh memory of a large picture or file in huge pages, where the system has them to give.

#include <cstddef>

namespace tftsim {

/// Asks the system to back the whole huge pages within [begin, begin + bytes) with huge pages
/// when they are first written: one fault for 2 MiB in place of 512. Only a request, which the
/// system may ignore; memory already written keeps its pages. The system's faults on the small
/// pages of a file's 54 MB cost more than reading it.
void adviseHugePages(void* begin, std::size_t bytes) noexcept;

}  // namespace tftsim
