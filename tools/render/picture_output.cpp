/*
 * Chooses a picture file's format from its name and turns the model's colour planes into that
 * file's bytes. pictureFileTypeOf looks only at the name and the file system entry, so a bad name
 * fails before any picture is made. pictureFileBytes then takes the chosen type: a PNG goes
 * through a Qt image painted from the planes and then encoded, and the result file is built
 * straight from the planes.
 */
#include "picture_output.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "common/command_line.h"
#include "common/png_encoding.h"
#include "pictures/image_canvas.h"
#include "pictures/planes_transfer.h"
#include "pictures/result_file.h"

namespace tftsim {

bool endsWithIgnoringCase(const std::string& fileName, const std::string& suffix) {
  // A suffix longer than the name cannot match; this test also keeps `fileName.end() -
  // suffix.size()` inside the string.
  if (fileName.size() < suffix.size()) {
    return false;
  }
  // Compares the last suffix.size() characters pairwise, so "Out.PNG" matches ".png" while "png"
  // alone does not match ".png".
  return std::equal(suffix.begin(), suffix.end(), fileName.end() - suffix.size(),
                    [](char a, char b) {
                      // The cast to unsigned char is needed because std::tolower is undefined for
                      // negative char values other than EOF.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

PictureFileType pictureFileTypeOf(const std::string& what, const std::string& fileName) {
  if (endsWithIgnoringCase(fileName, ".bmp")) {
    return PictureFileType::ResultFile;
  }
  if (endsWithIgnoringCase(fileName, ".png")) {
    return PictureFileType::Png;
  }
  // /dev/stdout names no format, also when the shell has sent standard output to a file.
  struct stat st {};
  // A failed stat, for example on a file not yet created, counts as no stream; stat follows links,
  // so /dev/stdout leading to a pipe or a terminal is caught here.
  const bool stream =
      stat(fileName.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
  // The /dev/ and /proc/ prefixes also catch such names when the shell has redirected them to a
  // regular file, where stat reports no pipe or character device.
  if (stream || fileName.starts_with("/dev/") || fileName.starts_with("/proc/")) {
    return PictureFileType::ResultFile;
  }
  throw UsageError{what + " must end in .bmp or .png, not '" + fileName + "'"};
}

QImage imageOfPlanes(const ColourPlanes& planes) {
  // The image is made at the planes' fixed size, so writePlanes fills every pixel of it.
  QImage image(ColourPlanes::kColumns, ColourPlanes::kRows, QImage::Format_RGB32);
  ImageCanvas canvas(image);
  writePlanes(planes, canvas);
  return image;
}

std::vector<std::uint8_t> pictureFileBytes(const ColourPlanes& planes, PictureFileType type) {
  // Only Png needs the Qt image; every other type is the result file.
  if (type == PictureFileType::Png) {
    return encodePng(imageOfPlanes(planes));
  }
  const ResultFileBytes bytes = buildResultFile(planes);
  // Copies the result file's bytes into a vector, so both branches return the same type.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tftsim
