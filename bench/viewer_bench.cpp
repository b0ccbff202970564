// Figures for the paths a page takes: the pixel store, the painter, decoding, the text stream,
// and the whole viewer over the bundled novel. Run with `make bench`.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/entry.h"
#include "fonts/sjis.h"
#include "pager/text_stream.h"
#include "platform/glyph_painter.h"
#include "platform/video.h"
#include "testing/recording_host.h"

namespace {

std::filesystem::path corpus() {
  if (const char* env = std::getenv("VOLMI_CORPUS")) return env;
  return "../shared/corpus/neko.sjis.txt";
}

void BM_PlotPixel(benchmark::State& state) {
  recording_host::start();
  set_video_mode(0x74);
  clear_screen();
  std::uint16_t x = 0, y = 0;
  for (auto _ : state) {
    plot_pixel(y, x);
    if (++x == 640) x = 0, y = static_cast<std::uint16_t>((y + 1) % 400);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlotPixel);

void BM_DrawWideGlyph(benchmark::State& state) {
  recording_host::start();
  set_video_mode(0x74);
  clear_screen();
  WideGlyph glyph;
  glyph.fill(0x5A);  // half the pixels lit, as in a dense kanji
  std::uint16_t column = 0;
  for (auto _ : state) {
    draw_wide_glyph(5, column, glyph);
    column = static_cast<std::uint16_t>((column + 2) % 80);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawWideGlyph);

// A /t page of real kanji: 24 lines of 40, the glyphs taken in turn from the level-1 kanji of
// the K1 font file, after the blanking that starts each page. Unlike a repeated pattern, their
// rows vary as a text's do, so the painter's bit tests do not all go the same way.
void BM_DrawKanjiPage(benchmark::State& state) {
  const char* fonts = std::getenv("VOLMI_FONTS");
  std::ifstream k1(fonts ? std::string(fonts) + "/k1font16.fnt" : std::string(), std::ios::binary);
  std::vector<WideGlyph> glyphs(960);
  k1.seekg(1410 * 32);
  for (WideGlyph& g : glyphs) k1.read(reinterpret_cast<char*>(g.data()), 32);
  if (!k1) {
    state.SkipWithError("set VOLMI_FONTS to a directory with k1font16.fnt (make bench does)");
    return;
  }
  recording_host::start();
  set_video_mode(0x74);
  std::int64_t lit = 0;
  for (const WideGlyph& g : glyphs)
    for (std::uint8_t b : g) lit += std::popcount(b);
  for (auto _ : state) {
    clear_screen();
    for (std::uint16_t i = 0; i < glyphs.size(); ++i) {
      draw_wide_glyph(static_cast<std::uint16_t>(i / 40), static_cast<std::uint16_t>(i % 40 * 2),
                      glyphs[i]);
    }
  }
  state.counters["lit_pixels"] = static_cast<double>(lit);
  state.SetItemsProcessed(state.iterations() * 960);
}
BENCHMARK(BM_DrawKanjiPage)->Unit(benchmark::kMicrosecond);

void BM_DecodeSjisPair(benchmark::State& state) {
  std::uint16_t lead = 0x81;
  std::int16_t trail = 0x40;
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode_sjis_pair(lead, trail, true));
    if (++trail == 0xFD)
      trail = 0x40, lead = lead == 0xEA ? 0x81 : static_cast<std::uint16_t>(lead + 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeSjisPair);

void BM_TextStreamCorpus(benchmark::State& state) {
  if (!std::filesystem::exists(corpus())) {
    state.SkipWithError("no corpus; set VOLMI_CORPUS");
    return;
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    recording_host::start();
    TextStream stream;
    stream.file = pc::dos_open(corpus().c_str());
    while (read_text_byte(stream) != k_end_of_stream) ++bytes;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TextStreamCorpus)->Unit(benchmark::kMillisecond);

// The whole viewer over the novel, in-process, every page answered by a space.
void BM_ViewerOverCorpus(benchmark::State& state, const char* mode, const char* plan) {
  if (!std::filesystem::exists(corpus())) {
    state.SkipWithError("no corpus; set VOLMI_CORPUS");
    return;
  }
  const char* fonts = std::getenv("VOLMI_FONTS");
  if (!fonts) {
    state.SkipWithError("set VOLMI_FONTS to a directory with k1font16.fnt (make bench does)");
    return;
  }
  std::string file = corpus().string(), font_option = std::string("/f=") + fonts + "/";
  std::string mode_arg = mode, plan_arg = plan, name = "volmi";
  std::vector<char*> argv{name.data(), file.data(), font_option.data()};
  if (*mode) argv.push_back(mode_arg.data());
  if (*plan) argv.push_back(plan_arg.data());
  for (auto _ : state) {
    auto& rec = recording_host::start();
    rec.keys.assign(5000, 0x3920);
    try {
      run_viewer(static_cast<int>(argv.size()), argv.data());
    } catch (const recording_host::ProcessExit&) {
    }
    state.counters["pages"] = rec.waits;
  }
}
BENCHMARK_CAPTURE(BM_ViewerOverCorpus, mode6_default, "", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ViewerOverCorpus, mode74_default, "/t", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ViewerOverCorpus, mode74_m0, "/t", "/m0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ViewerOverCorpus, mode74_m1, "/t", "/m1")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
