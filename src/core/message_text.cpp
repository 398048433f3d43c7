/*
 * Escapes control bytes one at a time so that a message stays on a single line.
 */
#include "message_text.h"

namespace tftsim {

std::string oneLineMessage(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above count as unsigned here, so they are kept.
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
      continue;
    }
    switch (c) {
      case '\t':
        shown += "\\t";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\r':
        shown += "\\r";
        break;
      // Any other control byte becomes \x and two lowercase hex digits: a NUL becomes \x00.
      default: {
        constexpr char kDigits[] = "0123456789abcdef";
        shown += "\\x";
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 0xf];
      }
    }
  }
  return shown;
}

}  // namespace tftsim
