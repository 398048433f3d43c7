// Messages stay one line, whatever they quote.

#include "core/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/error.h"

namespace tftsim {
namespace {

using namespace std::string_view_literals;

// Each pair gives an input and its one-line form. Control bytes below 0x20 and 0x7f become \n, \r
// or \t where one exists, and \xNN with two lower-case hex digits otherwise. Bytes from 0x80 up,
// as in the UTF-8 word and the lone 0xff, pass through unchanged.
TEST(OneLineMessage, ShowsControlCharactersEscapedAndKeepsTheRest) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain text, 'quoted'", "plain text, 'quoted'"},
      {"a\0b"sv, R"(a\x00b)"},
      {"a\nb\rc\td", R"(a\nb\rc\td)"},
      {"\x1b[31mred", R"(\x1b[31mred)"},
      {"\x7f\x1f", R"(\x7f\x1f)"},
      // A backslash is kept, so that escaping twice changes nothing.
      {R"(C:\new)", R"(C:\new)"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e \xff",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xff"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(oneLineMessage(text), shown) << shown;
    // The second pass must give the same text, and it can only because a backslash from the first
    // pass is left as it is.
    EXPECT_EQ(oneLineMessage(oneLineMessage(text)), shown) << shown;
  }
}

TEST(OneLineMessage, IsWhatEveryErrorCarries) {
  // The sv literal keeps the zero byte inside the std::string, where a plain char literal would
  // end at it. The text from what() comes back escaped.
  EXPECT_STREQ(Error(std::string("cannot read 'a\0b\nc'"sv)).what(), R"(cannot read 'a\x00b\nc')");
}

}  // namespace
}  // namespace tftsim
