/*
 * Checks key names against the BIOS words they must give, scan code in the high byte and ASCII in
 * the low one, then the spellings and lists that must be refused.
 */
#include "hosts/shot/key_list.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyList, NamesStandForPcKeystrokes) {
  struct Case {
    const char* text;
    pc::BiosKey key;
  };
  // "q" and "Q" share scan code 0x10 and differ in the low byte; keys without a character, such as
  // "pgdn", have 0 there.
  const Case cases[] = {
      {"q", 0x1071},    {"Q", 0x1051},     {"ctrl-s", 0x1F13},    {"ctrl-c", 0x2E03},
      {"pgdn", 0x5100}, {"alt-q", 0x1000}, {"space", 0x3920},     {"enter", 0x1C0D},
      {"esc", 0x011B},  {"tab", 0x0F09},   {"backspace", 0x0E08}, {"f1", 0x3B00},
      {"f10", 0x4400},  {"up", 0x4800},    {"home", 0x4700},      {"end", 0x4F00},
      {"pgup", 0x4900}, {"ins", 0x5200},   {"del", 0x5300},       {"left", 0x4B00},
      {"1", 0x0231},    {"!", 0x0221},     {"/", 0x352F},         {"0x2071", 0x2071},
  };
  for (const Case& c : cases) {
    auto k = parse_key(c.text);
    ASSERT_TRUE(k) << c.text;
    EXPECT_EQ(k->key, c.key) << c.text;
    EXPECT_FALSE(k->ctrl_break) << c.text;
  }
  EXPECT_TRUE(parse_key("ctrl-break")->ctrl_break);
}

TEST(KeyList, MalformedKeysAreRefused) {
  for (const char* text :
       {"", ",", " ", "f0", "f11", "ctrl-1", "alt-", "0x12", "0x12345", "0xZZZZ", "spaces", "é"})
    EXPECT_FALSE(parse_key(text)) << text;
  // An empty piece fails the list, between two commas as well as after the last.
  EXPECT_FALSE(parse_key_list("q,,x"));
  EXPECT_FALSE(parse_key_list("q,"));
  auto list = parse_key_list("q,space,0x5100");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[2].key, 0x5100);
}

}  // namespace
