#pragma once

// Help and docstrings as the programs and the module print them: a head ("  --speed N"), then
// text folded at its spaces, each further line starting under the first's text.

#include <cstddef>
#include <string>
#include <string_view>

namespace tftsim {

/// The head padded to `indent` columns (or one space past it), then the words of `text`, no line
/// wider than `width` unless one word is; a newline at the end.
std::string foldedText(std::string head, std::string_view text, std::size_t indent,
                       std::size_t width);

}  // namespace tftsim
