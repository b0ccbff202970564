// The text stream as the page loop sees it, read in-process from real files: text-mode
// translation wherever the 512-byte reads split the file, 0x1A, and the sticky end.
#include "pager/text_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/recording_host.h"
#include "testing/shot_runner.h"

namespace {

std::vector<int> read_all(const std::string& bytes, bool heap_for_buffer) {
  testing_support::TempDir dir;
  const auto file = dir.write("t.txt", bytes);
  pc::Settings settings;
  if (!heap_for_buffer) settings.heap_limit = 511;
  recording_host::start(settings);
  TextStream stream;
  stream.file = pc::dos_open(file.c_str());
  std::vector<int> values;
  for (;;) {
    const int v = read_text_byte(stream);
    values.push_back(v);
    if (v == k_end_of_stream) break;
  }
  // The end is sticky.
  for (int i = 0; i < 3; ++i) values.push_back(read_text_byte(stream));
  return values;
}

std::vector<int> expect(const std::string& bytes) {
  std::vector<int> v(bytes.begin(), bytes.end());
  for (int& b : v) b &= 0xFF;
  v.insert(v.end(), 4, k_end_of_stream);
  return v;
}

TEST(TextStream, Translation) {
  const std::string pad(511, 'a');  // puts the next byte last in the first read
  struct Case {
    const char* label;
    std::string file, delivered;
  };
  const Case cases[] = {
      {"CR LF is one LF", "a\r\nb", "a\nb"},
      {"a lone CR stays", "a\rb", "a\rb"},
      {"CR CR LF", "\r\r\n", "\r\n"},
      {"CR last in the file", "a\r", "a\r"},
      {"CR LF across the reads", pad + "\r\nb", pad + "\nb"},
      {"CR then another byte across the reads", pad + "\rb", pad + "\rb"},
      {"CR then 0x1A",
       "a\r\x1A"
       "b",
       "a\r"},
      {"0x1A ends the text",
       "ab\x1A"
       "cd\r\n",
       "ab"},
      {"0x1A first", "\x1A", ""},
      {"empty", "", ""},
      {"every byte value but CR and 0x1A", std::string("\x00\x09\x0A\x7F\x80\xFF", 6),
       std::string("\x00\x09\x0A\x7F\x80\xFF", 6)},
      {"longer than one read", std::string(1500, 'x'), std::string(1500, 'x')},
  };
  for (const Case& c : cases) {
    for (bool buffered : {true, false}) {
      EXPECT_EQ(read_all(c.file, buffered), expect(c.delivered))
          << c.label << (buffered ? "" : ", a byte at a time");
    }
  }
}

TEST(TextStream, AFailedReadIsTheEnd) {
  recording_host::start();
  TextStream stream;
  stream.file = pc::dos_open("/proc/self/mem");  // opens, but reading at offset 0 fails
  ASSERT_NE(stream.file, pc::k_no_file);
  EXPECT_EQ(read_text_byte(stream), k_end_of_stream);
  EXPECT_EQ(read_text_byte(stream), k_end_of_stream);
}

}  // namespace
