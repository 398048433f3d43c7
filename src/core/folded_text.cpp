/*
 * Builds the folded help layout: the head is padded, then each space-separated word of the text is
 * appended, starting a fresh indented line whenever the next word would pass the width.
 */
#include "folded_text.h"

#include <algorithm>

namespace tftsim {

std::string foldedText(std::string head, std::string_view text, std::size_t indent,
                       std::size_t width) {
  // Pads the head out to the indent, or to one space past the head when the head already reaches
  // it: an 11-column head with an indent of 16 becomes 16 columns, a 20-column head becomes 21.
  head.resize(std::max(head.size() + 1, indent), ' ');
  std::size_t column = head.size();
  bool first = true;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view word = text.substr(start, end - start);
    // The first word always stays on the head's line, however long it or the head is.
    if (!first && column + 1 + word.size() > width) {
      head += '\n';
      head.append(indent, ' ');
      column = indent;
    } else if (!first) {
      head += ' ';
      ++column;
    }
    head += word;
    column += word.size();
    first = false;
    start = end + 1;
  }
  return head + "\n";
}

}  // namespace tftsim
