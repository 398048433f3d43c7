#pragma once

// The largest picture that any reader here takes, whatever its format. The sizes are checked
// against the headers before pixels are allocated, so a damaged or hostile file is refused at once
// instead of taking the machine's memory.

#include <cstdint>

namespace tftsim {

/// Far beyond any picture a user would choose: 32768 pixels a side, 64 Mi pixels in all.
inline constexpr std::int64_t kMaxPictureSide = 32768;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{64} * 1024 * 1024;

/// What a decoder may allocate for one picture (QImageReader::setAllocationLimit, in MiB): the
/// largest picture at 4 bytes a pixel.
inline constexpr int kDecoderAllocationLimitMb = 256;

/// The largest file worth reading whole: the largest picture at 32 bits a pixel, with headers.
inline constexpr std::int64_t kMaxPictureFileSize = kMaxPicturePixels * 4 + 65536;

/// Whether a picture of this size is beyond the limits (a size of zero or below is not).
constexpr bool exceedsPictureLimits(std::int64_t width, std::int64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide ||
         (width > 0 && height > 0 && width * height > kMaxPicturePixels);
}

}  // namespace tftsim
