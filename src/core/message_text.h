#pragma once

// Messages are one line of text, whatever the file, key, cell or argument they quote: a control
// character in what they quote (a NUL, which would end a C string; a CR or LF, which would split
// the line; an escape, which a terminal would obey) is shown as an escape: \t, \n and \r, others
// as \xHH. Everything else, backslashes and bytes of other encodings included, is kept, so that
// escaping a message twice changes nothing.

#include <string>
#include <string_view>

namespace tftsim {

/// The text with its control characters (0x00..0x1f and 0x7f) escaped.
std::string oneLineMessage(std::string_view text);

}  // namespace tftsim
