// What may reach a terminal from a quoted path or a font's names.
#include "hosts/printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, EscapesWhatATerminalWouldObeyAndKeepsText) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"fonts/k1font16.fnt", "fonts/k1font16.fnt"},
      {"x\x1b]0;PWNED\a\x1b[31mRED", "x\\x1b]0;PWNED\\x07\\x1b[31mRED"},
      {"tab\there\nnl\x7f", "tab\\x09here\\x0anl\\x7f"},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"},  // 日本.txt
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},                     // C1 CSI
      {"\xc2\xa9", "\xc2\xa9"},              // ©
      {"\x82\xa0 sjis", "\\x82\\xa0 sjis"},  // not UTF-8
      {"\xc0\xaf", "\\xc0\\xaf"},            // overlong /
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},   // a surrogate
      {"\xe6\x97", "\\xe6\\x97"},            // cut short
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.out;
}

}  // namespace
