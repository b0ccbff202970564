// The kanji font store: which glyphs each memory plan holds in memory, the memory it takes, and
// every font-file error with its code.
#include "fonts/kanji_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "control/viewer_state.h"
#include "pc/bios.h"
#include "platform/break_keys.h"
#include "platform/video.h"
#include "testing/recording_host.h"
#include "testing/shot_runner.h"

namespace {

using namespace testing_support;
using recording_host::ProcessExit;

// Rows of 94 cells: 47 * 94 = 4418 glyphs in K1 and 37 * 94 = 3478 in K2.
constexpr int k_k1_glyphs = 4418, k_k2_glyphs = 3478;

struct Plan {
  const char* name;
  bool m0, m1;
  // Inclusive at both ends and written out apart from the store's own table, so a wrong bound
  // there shows up. The two kanji blocks meet at 2669 and 2670 and appear here as one range.
  std::vector<std::pair<int, int>> resident;  // GlyphIndex ranges held in memory
};

const Plan k_plans[] = {
    {"default", false, false, {{0, 461}}},
    {"/m0", true, false, {}},
    {"/m1", false, true, {{0, 461}, {1410, 4374}}},
    {"/m0 /m1", true, true, {{1410, 4374}}},
};

// The test's own answer to whether a K1 glyph is in memory; K2 glyphs must not be asked about
// here.
bool resident(const Plan& plan, int index) {
  for (const auto& [first, last] : plan.resident)
    if (index >= first && index <= last) return true;
  return false;
}

// Sets by hand the fields that the store reads. It reads the video mode of the emulated machine,
// so recording_host::start has to come first.
ViewerState open_store(const Plan& plan, const std::filesystem::path& k1,
                       const std::filesystem::path& k2) {
  ViewerState state;
  state.start_mode = get_video_mode();
  state.k1_stream = pc::dos_open(k1.c_str());
  state.k2_stream = pc::dos_open(k2.c_str());
  state.k2_open = state.k2_stream != pc::k_no_file;
  state.m0_seen = plan.m0;
  state.m1_seen = plan.m1;
  // The sum has to be 0 for the default plan, since that is what makes allocate_font_buffers
  // choose the single small buffer.
  state.m_option_seen = static_cast<std::uint16_t>(plan.m0 + plan.m1);
  return state;
}

WideGlyph fetch(const ViewerState& state, bool in_k2, int index) {
  WideGlyph glyph;
  // Filled beforehand so that a byte the store fails to write shows as a mismatch instead of
  // passing by chance.
  glyph.fill(0xA5);
  // The code 0x8140 is the same for each index: the store picks the glyph by index and file, and
  // uses the code only in an error report.
  fetch_wide_glyph(state, DoubleByteChar{0x8140, in_k2, static_cast<GlyphIndex>(index)}, glyph);
  return glyph;
}

// Both font files are rewritten on disk once the plan's blocks are loaded: a glyph held in
// memory still shows the old contents, any other the new.
TEST(KanjiStore, EachPlanHoldsItsBlocksAndReadsEveryOtherGlyph) {
  for (const Plan& plan : k_plans) {
    SCOPED_TRACE(plan.name);
    recording_host::start();
    TempDir dir;
    const auto k1 = dir.write("k1font16.fnt", indexed_font_file(k_k1_glyphs));
    const auto k2 = dir.write("k2font16.fnt", indexed_font_file(k_k2_glyphs, 20000));
    ViewerState state = open_store(plan, k1, k2);
    allocate_font_buffers(state);
    load_resident_glyphs(state);
    dir.write("k1font16.fnt", indexed_font_file(k_k1_glyphs, 10000));
    dir.write("k2font16.fnt", indexed_font_file(k_k2_glyphs, 30000));

    int wrong = 0;
    for (int i = 0; i < k_k1_glyphs && wrong < 5; ++i) {
      // Under the default plan index 461 must still be glyph 461, while 462, the first one not
      // held, must be 10462 from the rewritten file. The loop stops after five wrong glyphs to
      // keep a failure readable.
      const int expected = resident(plan, i) ? i : 10000 + i;
      if (fetch(state, false, i) != indexed_glyph(expected)) {
        ADD_FAILURE() << "GlyphIndex " << i << " should come from "
                      << (resident(plan, i) ? "memory" : "the K1 font file");
        ++wrong;
      }
    }
    // Level-2 glyphs are never held in memory.
    for (int i : {0, 1, k_k2_glyphs - 1})
      EXPECT_EQ(fetch(state, true, i), indexed_glyph(30000 + i)) << "K2 index " << i;
  }
}

// The K1 file holds exactly the 462 glyphs of the default block, so loading succeeds. Index 462 is
// then the first not in memory, and its offset, 462 * 32 = 14784, is the end of the file: the seek
// passes and the read fails.
TEST(KanjiStore, AFontErrorRestoresTheDisplayBeforeItsMessage) {
  auto& rec = recording_host::start();
  break_keys_off();
  TempDir dir;
  const auto k1 = dir.write("k1font16.fnt", indexed_font_file(462));
  ViewerState state = open_store(k_plans[0], k1, dir.path() / "none");
  allocate_font_buffers(state);
  load_resident_glyphs(state);
  // Leaves the start mode, so that the mode change back to 3 expected below can only come from the
  // error path.
  set_video_mode(6);
  try {
    WideGlyph glyph;
    fetch_wide_glyph(state, DoubleByteChar{0x8397, false, 462}, glyph);
    FAIL() << "a glyph past the end of the K1 font file was read";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(rec.mode_changes.back(), 3);
  EXPECT_EQ(rec.standard_error, " read error !(code0008)");
  EXPECT_EQ(rec.standard_output, "code is 8397");
  EXPECT_EQ(rec.drawn_output, "");
}

// End to end: the viewer as started from the command line, in a directory of its own.
class KanjiStoreRun : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path out() const { return dir.path() / "out"; }
  // Puts the text file ahead of the options and the output directory ahead of the other shot
  // arguments. The file name is relative, so the run depends on being given the test's directory.
  ShotResult run(std::vector<std::string> options, std::vector<std::string> shot_args = {}) {
    options.insert(options.begin(), "t.txt");
    shot_args.insert(shot_args.begin(), {"--out", out().string()});
    return run_shot(shot_args, options, dir.path());
  }
};

const std::string k_end_of_file =
    "\xCD\xCD\xCD\xCD End of file ! \xCD\xCD\xCD Please hit any key ! ";

// Each limit is tried at the exact need and one byte below it. For /m1 the short case, 55296 +
// 55295, lets the first buffer through and fails on the second; /m0 with /m1 needs just as much,
// and /m0 alone starts with no heap at all.
TEST_F(KanjiStoreRun, EachPlanTakesExactlyItsMemory) {
  dir.write("k1font16.fnt", indexed_font_file(k_k1_glyphs));
  dir.write("t.txt", "\x82\xA0");
  struct Case {
    std::vector<std::string> options;
    std::size_t heap;
    bool starts;
  };
  // The text's read buffer is taken from the heap too, but the viewer runs without it.
  const Case cases[] = {
      {{}, 15359, false},
      {{}, 15360, true},
      {{"/m1"}, 55296 + 55295, false},
      {{"/m1"}, 55296 * 2, true},
      {{"/m0", "/m1"}, 55296 + 55295, false},
      {{"/m0", "/m1"}, 55296 * 2, true},
      {{"/m0"}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " heap " + std::to_string(c.heap));
    const ShotResult r = run(c.options, {"--heap", std::to_string(c.heap), "--keys", "x"});
    // A normal end also has status 1, so only the error text and the output tell a start from a
    // refusal.
    EXPECT_EQ(r.status, 1);
    if (c.starts) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(r.out.ends_with(k_end_of_file));
    } else {
      EXPECT_EQ(r.err, "CAN NOT LOAD K1FONT16.FNT !");
      EXPECT_EQ(r.out.find("Now loading"), std::string::npos);  // nothing was shown
    }
  }
}

// Reaches each of the ten numbered errors. A read error comes from a file cut short, a seek error
// from a FIFO, which can be opened but not positioned. The negative sizes are markers for a FIFO
// and for no file.
TEST_F(KanjiStoreRun, FontFileErrors) {
  constexpr long fifo = -1, none = -2;
  const std::string k1_file = indexed_font_file(k_k1_glyphs);
  const std::string k2_file = indexed_font_file(k_k2_glyphs, 20000);
  const std::string after_loading = "JUST A MOMENT !";
  const std::string after_status_line = "VOLMI Version 2.01A";
  struct Case {
    std::vector<std::string> options;
    long k1_bytes, k2_bytes;
    std::string text;
    std::string err, out_ends;
    int first_glyph;  // drawn at line 0, column 0 before the error; -1: none
  };
  // Block ends set the sizes: 462 * 32 = 14784, 2670 * 32 = 85440 and 4375 * 32 = 140000, and one
  // byte less fails the block that ends there. At the exact size loading passes, and the text then
  // asks for a last held glyph, such as 4374, followed by one past the end. With 32 bytes of K2,
  // index 0 is drawn and index 1 fails.
  const Case cases[] = {
      {{}, 14783, none, "", " read error !(code0002)", after_loading, -1},
      {{}, 14784, none, "\x83\x96\x88\x9F", " read error !(code0008)", "code is 889f", 461},
      {{"/m1"}, 85439, none, "", " read error !(code0004)", after_loading, -1},
      {{"/m1"}, 139999, none, "", " read error !(code0006)", after_loading, -1},
      // Without block 1 a file too short for it passes the first step.
      {{"/m0", "/m1"}, 14783, none, "", " read error !(code0004)", after_loading, -1},
      {{"/m1"}, 140000, none, "\x98\x72\x98\x73", " read error !(code0008)", "code is 9873", 4374},
      {{"/m0"}, 0, none, "\x82", " read error !(code0008)", "code is 81a0", -1},
      {{}, 14784, 32, "\x98\x9F\x98\xA0", " read error !(code0010)", after_status_line, 20000},
      {{}, fifo, none, "", "Seek error !(code0001)", after_loading, -1},
      {{"/m1"}, fifo, none, "", "Seek error !(code0001)", after_loading, -1},
      {{"/m0", "/m1"}, fifo, none, "", "Seek error !(code0003)", after_loading, -1},
      {{"/m0"}, fifo, none, "\x82\xA0", "Seek error !(code0007)", after_status_line, -1},
      {{}, 14784, fifo, "\x98\x9F", "Seek error !(code0009)", after_status_line, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " K1 " + std::to_string(c.k1_bytes) + " K2 " +
                 std::to_string(c.k2_bytes));
    // The cases share one directory. Images left from an earlier case could satisfy or break the
    // checks below, and mkfifo fails if the name still exists.
    std::filesystem::remove_all(out());
    for (const char* name : {"k1font16.fnt", "k2font16.fnt"})
      std::filesystem::remove(dir.path() / name);
    // The ASSERT inside returns from this lambda only; the case goes on after a failed mkfifo.
    const auto install = [&](const char* name, long bytes, const std::string& file) {
      if (bytes == fifo)
        ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0600), 0);
      else if (bytes != none)
        dir.write(name, file.substr(0, static_cast<std::size_t>(bytes)));
    };
    install("k1font16.fnt", c.k1_bytes, k1_file);
    install("k2font16.fnt", c.k2_bytes, k2_file);
    dir.write("t.txt", c.text);

    const ShotResult r = run(c.options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.out.ends_with(c.out_ends))
        << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 40));
    // The first match must be the one at the very end, so the report appears once with nothing
    // after it. The other errors must not print it at all.
    if (c.out_ends.starts_with("code is"))
      EXPECT_EQ(r.out.find("code is"), r.out.size() - c.out_ends.size());
    else
      EXPECT_EQ(r.out.find("code is"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out() / "001.png")) << "the viewer waited for a key";
    if (c.first_glyph >= 0) {
      // Shows that the glyph before the failing one was fetched correctly and drawn.
      const auto last = read_page(out() / "last.png");
      ASSERT_TRUE(last.has_value());
      EXPECT_TRUE(shows_wide(*last, 0, 0, indexed_glyph(c.first_glyph)));
    }
  }
}

}  // namespace
