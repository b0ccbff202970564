// Terminal bytes to PC keystrokes.
#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

KeyEvent key(pc::BiosKey k) {
  return KeyEvent{KeyEvent::Kind::key, k};
}
KeyEvent text(const std::string& utf8) {
  return KeyEvent{KeyEvent::Kind::text, 0, utf8};
}
const KeyEvent k_break{KeyEvent::Kind::ctrl_break, 0};

std::vector<KeyEvent> decode(const std::string& bytes, bool then_flush = true) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
  if (then_flush) decoder.flush(out);
  return out;
}

const KeyEvent suspend{KeyEvent::Kind::suspend, 0};
const KeyEvent wheel_up{KeyEvent::Kind::wheel_up, 0};
const KeyEvent wheel_down{KeyEvent::Kind::wheel_down, 0};

struct Case {
  const char* bytes;
  std::vector<KeyEvent> keys;
};

TEST(KeyDecoder, BytesAndSequencesBecomePcKeys) {
  const Case cases[] = {
      {"q", {key(0x1071)}},
      {"Q", {key(0x1051)}},
      {" ", {key(0x3920)}},
      {"\x13", {key(0x1F13)}},  // Ctrl-S
      {"\x11", {key(0x1011)}},  // Ctrl-Q
      {"\x03", {key(0x2E03)}},  // Ctrl-C
      {"\r", {key(0x1C0D)}},
      {"\x7f", {key(0x0E08)}},
      {"\x08", {key(0x0E08)}},
      {"\t", {key(0x0F09)}},
      {"\x1c", {k_break}},  // Ctrl-\ stands for Ctrl-Break
      {"\x1bOP", {key(0x3B00)}},
      {"\x1bOS", {key(0x3E00)}},
      {"\x1b[15~", {key(0x3F00)}},
      {"\x1b[21~", {key(0x4400)}},
      {"\x1b[23~", {key(0x8500)}},
      {"\x1b[24~", {key(0x8600)}},
      {"\x1b[1;2P", {key(0x3B00)}},  // Shift-F1: the modifier is dropped
      {"\x1b[[A", {key(0x3B00)}},    // Linux console F1
      {"\x1b[A", {key(0x4800)}},
      {"\x1bOA", {key(0x4800)}},
      {"\x1b[1;5A", {key(0x4800)}},
      {"\x1b[B", {key(0x5000)}},
      {"\x1b[C", {key(0x4D00)}},
      {"\x1b[D", {key(0x4B00)}},
      {"\x1b[H", {key(0x4700)}},
      {"\x1b[F", {key(0x4F00)}},
      {"\x1bOH", {key(0x4700)}},
      {"\x1b[1~", {key(0x4700)}},  // tmux Home and End
      {"\x1b[4~", {key(0x4F00)}},
      {"\x1b[2~", {key(0x5200)}},
      {"\x1b[3~", {key(0x5300)}},
      {"\x1b[3;5~", {key(0x5300)}},
      {"\x1b[5~", {key(0x4900)}},
      {"\x1b[6~", {key(0x5100)}},
      {"\x1b[Z", {key(0x0F00)}},
      {"\x1bq", {key(0x1000)}},  // Alt-Q
      {"\x1b"
       "1",
       {key(0x7800)}},
      {"\x1b", {key(0x011B)}},  // a lone ESC, once nothing follows
      {"\x1b\x1b[6~", {key(0x011B), key(0x5100)}},
      {"\x1b[6~\x1b[5~q", {key(0x5100), key(0x4900), key(0x1071)}},
      // UTF-8 characters are text for a pattern, a broken one nothing.
      {"\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80q",
       {text("\xc3\xa9"), text("\xe3\x81\x82"), text("\xf0\x9f\x98\x80"), key(0x1071)}},
      {"\xe3\x81q\x80", {key(0x1071)}},
      // Nothing a PC key types: terminal replies and reports.
      {"\x1b[?62;c\x1b[4;600;1000t\x1b[12;40R", {}},
      {"\x1b_Gi=31;OK\x1b\\\x1bP>|XTerm(379)\x1b\\\x1b]11;rgb:0/0/0\x07q", {key(0x1071)}},
      {"\x1b[200~", {}},
      // Ctrl-Z is the host's, never a key.
      {"\x1a", {suspend}},
      {"q\x1aq", {key(0x1071), suspend, key(0x1071)}},
      // SGR mouse reports: a wheel notch is one event whatever the modifiers; the rest of the
      // mouse (presses, releases, motion, horizontal wheel) and the older reports type nothing.
      {"\x1b[<65;10;5M", {wheel_down}},
      {"\x1b[<64;1;1M", {wheel_up}},
      {"\x1b[<69;10;5M\x1b[<80;10;5M", {wheel_down, wheel_up}},  // Shift, Ctrl
      {"\x1b[<65;10;5m", {}},
      {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;3;4M\x1b[<35;7;7M\x1b[<66;1;1M", {}},
      {"\x1b[<65;1000;1000M\x1b[<65;1;1Mq", {wheel_down, wheel_down, key(0x1071)}},
      {"\x1b[M`!!q\x1b[M a#", {key(0x1071)}},  // older reports: button, column, row bytes
      {"\x1b[<99999999;1;1M\x1b[<6:5;1;1M", {}},
      // A reply longer than any key's sequence, read to its end.
      {"\x1b[?65;1;2;4;6;9;15;16;17;18;21;22;28;29c\x1b[2~", {key(0x5200)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.keys) << "bytes: " << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, SequencesSpanReadsAndWaitForTheRest) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  const std::string parts[] = {"\x1b", "[", "6", "~"};
  for (const std::string& part : parts) {
    EXPECT_TRUE(out.empty());
    decoder.feed(reinterpret_cast<const std::uint8_t*>(part.data()), part.size(), out);
  }
  EXPECT_EQ(out, std::vector<KeyEvent>{key(0x5100)});
  EXPECT_FALSE(decoder.pending());

  // An unfinished sequence held over a pause is dropped; the keys after it are read as usual.
  out.clear();
  decoder.feed(reinterpret_cast<const std::uint8_t*>("\x1b[1;"), 4, out);
  EXPECT_TRUE(decoder.pending());
  decoder.flush(out);
  decoder.feed(reinterpret_cast<const std::uint8_t*>("q"), 1, out);
  EXPECT_EQ(out, std::vector<KeyEvent>{key(0x1071)});
}

}  // namespace
}  // namespace terminal
