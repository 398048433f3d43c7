#include "picture_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "bmp_reader.h"
#include "core/engine.h"
#include "file_descriptor.h"
#include "huge_pages.h"
#include "opaque_picture.h"
#include "picture_errors.h"
#include "picture_limits.h"
#include "png_reader.h"

namespace tftsim {
namespace {

constexpr const char* kNoKnownFormat =
    "Bitmap image is not valid, nor a picture of any other format read here";
constexpr const char* kFileTooLarge = "Picture file is too large (over 256 MiB)";

bool isBmp(const QByteArray& data) { return data.startsWith("BM"); }

// How a format reads in a message: "PNG image", "JPEG image", "WebP image".
std::string formatName(const QByteArray& format) {
  const QByteArray lower = format.toLower();
  if (lower == "jpg" || lower == "jpeg") {
    return "JPEG";
  }
  if (lower == "tif" || lower == "tiff") {
    return "TIFF";
  }
  if (lower == "webp") {
    return "WebP";
  }
  return lower.toUpper().toStdString();
}

// Qt's decoders report damage and their limits through Qt's message handler, and the libraries
// under them (libpng, libtiff) print on standard error themselves; either would appear beside
// the one line of a program's message. While one of these is alive, both are collected instead:
// Qt's handler is replaced and standard error goes to a file in memory. Both are process-wide, so
// a decode runs on one thread at a time.
class DecoderMessages {
 public:
  DecoderMessages() : previous_(qInstallMessageHandler(&DecoderMessages::collect)) {
    current_ = this;
    std::fflush(stderr);
    const int memory = memfd_create("tftsim-decoder-messages", MFD_CLOEXEC);
    if (memory < 0) {
      return;  // then the libraries' own lines pass, as they would anyway
    }
    captured_.emplace(memory);
    const int saved = dup(STDERR_FILENO);
    if (saved >= 0 && dup2(memory, STDERR_FILENO) >= 0) {
      savedError_.emplace(saved);
    } else if (saved >= 0) {
      ::close(saved);
    }
  }
  DecoderMessages(const DecoderMessages&) = delete;
  DecoderMessages& operator=(const DecoderMessages&) = delete;
  ~DecoderMessages() noexcept {
    if (savedError_) {
      std::fflush(stderr);
      dup2(savedError_->get(), STDERR_FILENO);
    }
    current_ = nullptr;
    qInstallMessageHandler(previous_);
  }

  /// Every line so far: Qt's messages, then what the libraries printed.
  std::vector<std::string> all() const {
    std::vector<std::string> lines = messages_;
    for (const QString& line : printed().split('\n', Qt::SkipEmptyParts)) {
      if (!line.trimmed().isEmpty()) {
        lines.push_back(line.trimmed().toStdString());
      }
    }
    return lines;
  }
  bool contain(const char* text) const {
    const std::vector<std::string> lines = all();
    return std::any_of(lines.begin(), lines.end(), [text](const std::string& line) {
      return QString::fromStdString(line).contains(QLatin1String(text), Qt::CaseInsensitive);
    });
  }

 private:
  static void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (current_ != nullptr) {
      current_->messages_.push_back(message.trimmed().toStdString());
    }
  }

  // The first 64 KiB printed, which holds any message worth showing.
  QString printed() const {
    if (!savedError_) {
      return {};
    }
    std::fflush(stderr);
    QByteArray text;
    char chunk[4096];
    while (text.size() < 65536) {
      const ssize_t got = pread(captured_->get(), chunk, sizeof chunk, text.size());
      if (got <= 0) {
        break;
      }
      text.append(chunk, static_cast<qsizetype>(got));
    }
    return QString::fromLocal8Bit(text);
  }

  static inline DecoderMessages* current_ = nullptr;
  QtMessageHandler previous_;
  std::vector<std::string> messages_;
  std::optional<FileDescriptor> captured_;
  std::optional<FileDescriptor> savedError_;
};

// Whether a GIF's data end before its first picture does: Qt's GIF reader shows what has arrived
// of a picture, as a browser shows a download, and reports success. The blocks before the first
// picture and the picture's own sub-blocks are walked to their terminator.
bool gifEndsEarly(const QByteArray& data) {
  const auto size = static_cast<std::int64_t>(data.size());
  const auto byte = [&data](std::int64_t at) {
    return static_cast<std::uint8_t>(data[static_cast<qsizetype>(at)]);
  };
  const auto colourTable = [](std::uint8_t flags) {
    return flags & 0x80 ? std::int64_t{3} << ((flags & 7) + 1) : 0;
  };
  // Skips sub-blocks from `at`; false when the data end before their terminator.
  const auto skipSubBlocks = [&](std::int64_t& at) {
    while (at < size) {
      const std::uint8_t length = byte(at++);
      if (length == 0) {
        return true;
      }
      at += length;
    }
    return false;
  };
  constexpr std::int64_t kScreenDescriptorEnd = 13;
  if (size < kScreenDescriptorEnd) {
    return true;
  }
  std::int64_t at = kScreenDescriptorEnd + colourTable(byte(10));
  while (at < size) {
    const std::uint8_t introducer = byte(at++);
    if (introducer == 0x21) {  // an extension: its label, then sub-blocks
      ++at;
      if (!skipSubBlocks(at)) {
        return true;
      }
    } else if (introducer == 0x2C) {  // the picture: its descriptor, the code size, sub-blocks
      if (at + 9 > size) {
        return true;
      }
      at += 9 + colourTable(byte(at + 8)) + 1;
      return !skipSubBlocks(at);
    } else {
      return false;  // not what a GIF holds here: the decoder has had its say
    }
  }
  return true;
}

// The formats that the programs' help names: BMP is read before Qt's readers are asked.
bool isFormatReadHere(const std::string& format) {
  for (const char* known : {"PNG", "JPEG", "GIF", "PBM", "PGM", "PPM", "TIFF", "WebP"}) {
    if (format == known) {
      return true;
    }
  }
  return false;
}

[[noreturn]] void failTooLarge(const std::string& format, QSize size) {
  throw InvalidPictureError(format + " image is too large (" + std::to_string(size.width()) +
                            " x " + std::to_string(size.height()) + " pixels)");
}

DecodedPicture decodeWithQt(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader::setAllocationLimit(kDecoderAllocationLimitMb);
  const DecoderMessages messages;
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  if (!reader.canRead()) {
    throw InvalidPictureError(kNoKnownFormat);
  }
  const std::string format = formatName(reader.format());
  if (const QSize size = reader.size();
      size.isValid() && exceedsPictureLimits(size.width(), size.height())) {
    failTooLarge(format, size);
  }
  // Only an animation's frames (a TIFF's pages are not asked for: libtiff would complain); 0 where
  // the reader cannot tell. The image is the first frame in any case.
  const int frames = reader.supportsAnimation() ? std::max(1, reader.imageCount()) : 1;
  QImage image;
  if (!reader.read(&image)) {
    if (messages.contain("allocation limit")) {
      throw InvalidPictureError(format + " image is too large");
    }
    // Qt's readers of other formats claim data that are not theirs (the ICO reader takes a TGA
    // file): a format not read here says so, not that a reader it never had failed.
    if (!isFormatReadHere(format)) {
      throw InvalidPictureError(kNoKnownFormat);
    }
    throw InvalidPictureError(format +
                              " image cannot be read: " + reader.errorString().toStdString());
  }
  if (exceedsPictureLimits(image.width(), image.height())) {
    failTooLarge(format, image.size());
  }
  // The JPEG decoder fills what a truncated file lacks with gray and calls it a success; the GIF
  // decoder leaves it as the background.
  if ((format == "JPEG" && messages.contain("premature end")) ||
      (format == "GIF" && gifEndsEarly(data))) {
    throw InvalidPictureError(format + " image is truncated");
  }
  return {opaquePicture(image), format, messages.all(), frames};
}

constexpr std::int64_t kFormatProbeSize = 4096;

bool anyReaderKnows(const QByteArray& start) {
  QBuffer buffer;
  buffer.setData(start);
  buffer.open(QIODevice::ReadOnly);
  const DecoderMessages messages;
  return QImageReader(&buffer).canRead();
}

}  // namespace

DecodedPicture decodePicture(const QByteArray& data) {
  if (data.isEmpty()) {
    return {};
  }
  if (isBmp(data)) {
    return {decodeBmp(data), "BMP", {}};
  }
  // The common PNGs read on our own, on the threads of the engine's runs; Qt's reader takes the
  // rest, and every damaged file, with its messages.
  if (std::optional<QImage> png = decodeCommonPng(data, modelEngine().threads())) {
    return {std::move(*png), "PNG", {}};
  }
  return decodeWithQt(data);
}

QByteArray readPictureData(int fd) {
  const std::optional<std::int64_t> fileSize = sizeOfOpenFile(fd);

  QByteArray data;
  readUpTo(fd, data, 2);
  if (isBmp(data)) {
    return readBmpData(fd, fileSize, data);
  }
  // Every format announces itself in its first bytes, so data that no reader knows (a text, what
  // /dev/zero gives) is refused before the rest of it is read.
  readUpTo(fd, data, kFormatProbeSize);
  if (!data.isEmpty() && !anyReaderKnows(data)) {
    throw InvalidPictureError(kNoKnownFormat);
  }
  if (fileSize && *fileSize > kMaxPictureFileSize) {
    throw InvalidPictureError(kFileTooLarge);
  }
  if (fileSize) {
    data.reserve(static_cast<qsizetype>(*fileSize));
    // Fresh pages, which the read is the first to write.
    adviseHugePages(data.data(), static_cast<std::size_t>(data.capacity()));
  }
  // One byte beyond the limit tells a file that is too large from one that just fits.
  readUpTo(fd, data, kMaxPictureFileSize + 1);
  if (data.size() > kMaxPictureFileSize) {
    throw InvalidPictureError(kFileTooLarge);
  }
  return data;
}

DecodedPicture readPicture(int fd) { return decodePicture(readPictureData(fd)); }

DecodedPicture readPictureFile(const std::string& fileName) {
  return decodePicture(readPictureFileData(fileName));
}

QByteArray readPictureFileData(const std::string& fileName) {
  const FileDescriptor file = openToRead(fileName);
  return readPictureData(file.get());
}

}  // namespace tftsim
