// Any bytes at all, under every plan and mode: the viewer pages through them to the end and
// ends with status 1, with nothing on standard error (under the sanitizer build, nothing to
// report either).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/shot_runner.h"

namespace {

using namespace testing_support;

TEST(HostileInput, RandomBytesArePagedToTheEnd) {
  TempDir dir;
  std::mt19937 random(20261218);
  std::string text(64 * 1024, '\0');
  for (char& c : text) {
    c = static_cast<char>(random() & 0xFF);
    if (c == 0x1A) c = 0x1B;  // which would end the text at once
  }
  dir.write("t.txt", text);
  dir.write("k1font16.fnt", indexed_font_file(4418));
  dir.write("k2font16.fnt", indexed_font_file(3478));
  std::string keys;
  for (int i = 0; i < 3000; ++i) keys += "space,";
  keys += "x";
  for (const char* plan : {"/i", "/m0", "/m1"}) {
    for (const char* mode : {"/i", "/e", "/t"}) {
      const ShotResult r = run_shot({"--keys", keys}, {"t.txt", mode, plan}, dir.path());
      EXPECT_EQ(r.status, 1) << mode << plan;
      EXPECT_EQ(r.err, "") << mode << plan;
      EXPECT_TRUE(r.out.ends_with(" Please hit any key ! ")) << mode << plan;
    }
  }
}

}  // namespace
