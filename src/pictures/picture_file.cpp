#include "picture_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "core/engine.h"
#include "planes_transfer.h"
#include "png_encoding.h"
#include "result_file.h"

namespace tftsim {

bool endsWithIgnoringCase(const std::string& fileName, const std::string& suffix) {
  if (fileName.size() < suffix.size()) {
    return false;
  }
  return std::equal(suffix.begin(), suffix.end(), fileName.end() - suffix.size(),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

std::optional<PictureFileType> pictureFileTypeOf(const std::string& fileName) {
  if (endsWithIgnoringCase(fileName, ".bmp")) {
    return PictureFileType::ResultFile;
  }
  if (endsWithIgnoringCase(fileName, ".png")) {
    return PictureFileType::Png;
  }
  if (namesAStream(fileName)) {
    return PictureFileType::ResultFile;
  }
  return std::nullopt;
}

bool namesAStream(const std::string& fileName) {
  // /dev/stdout names no format, also when the shell has sent standard output to a file.
  struct stat st {};
  const bool stream =
      stat(fileName.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
  return stream || fileName.starts_with("/dev/") || fileName.starts_with("/proc/");
}

std::vector<std::uint8_t> pictureFileBytes(const ColourPlanes& planes, PictureFileType type) {
  if (type == PictureFileType::Png) {
    return encodePng(imageOfPlanes(planes));
  }
  const ResultFileBytes bytes = buildResultFile(planes);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> pictureFileBytes(const PicturePlanes& planes, PictureFileType type) {
  if (type == PictureFileType::Png) {
    // The window's size keeps the bytes it has always had; a larger picture takes the fast
    // writer, whose cost stays below that of computing the picture.
    if (planes.size() == kWindowPlaneSize) return encodePng(imageOfPlanes(planes));
    return encodePngFast(planes, modelEngine().threads());
  }
  return buildResultFile(planes);
}

}  // namespace tftsim
