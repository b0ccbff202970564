// Figures for what a host does with a page once the viewer has drawn it: keeping it in the page
// history, giving it back, reading its text, finding a pattern on it. The pages are those of the
// novel as the viewer shows them. Run with `make bench`.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/entry.h"
#include "hosts/page_history.h"
#include "hosts/page_text.h"
#include "hosts/text_search.h"
#include "testing/recording_host.h"

namespace {

std::string corpus() {
  if (const char* env = std::getenv("VOLMI_CORPUS")) return env;
  return "../shared/corpus/neko.sjis.txt";
}

struct Novel {
  std::vector<page_history::Page> pages;
  page_text::Glyphs glyphs;
};

// Every page of the novel in `mode` ("", "/e" or "/t"), as shown at the viewer's waits, and the
// glyphs of the fonts it drew them with; none without the corpus or the fonts.
const Novel& novel(const std::string& mode) {
  static std::map<std::string, Novel> cache;
  if (auto it = cache.find(mode); it != cache.end()) return it->second;
  Novel& n = cache[mode];
  const char* fonts = std::getenv("VOLMI_FONTS");
  if (!fonts || !std::filesystem::exists(corpus())) return n;
  std::string name = "volmi", file = corpus(), font_option = std::string("/f=") + fonts + "/";
  std::string mode_arg = mode;
  std::vector<char*> argv{name.data(), file.data(), font_option.data()};
  if (!mode.empty()) argv.push_back(mode_arg.data());
  auto& rec = recording_host::start();
  rec.keys.assign(100000, 0x3920);
  rec.at_wait = [&](const pc::Screen& s) {
    n.pages.push_back(page_history::Page{
        s.mode,
        s.width,
        s.height,
        {s.pixels,
         s.pixels + static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height)}});
  };
  try {
    run_viewer(static_cast<int>(argv.size()), argv.data());
  } catch (const recording_host::ProcessExit&) {
  }
  n.glyphs = page_text::Glyphs::of_viewer(pc::file_opens());
  return n;
}

bool ready(benchmark::State& state, const Novel& n) {
  if (!n.pages.empty()) return true;
  state.SkipWithError("set VOLMI_FONTS and VOLMI_CORPUS (make bench does)");
  return false;
}

// The page with the most characters.
const page_history::Page& densest(const Novel& n) {
  std::size_t best = 0, most = 0;
  for (std::size_t i = 0; i < n.pages.size(); ++i) {
    std::size_t count = 0;
    for (const auto& line : n.glyphs.read(n.pages[i].screen()).lines)
      for (const auto& cell : line.cells) count += cell.code != 0x20;
    if (count > most) most = count, best = i;
  }
  return n.pages[best];
}

// Keeping every page of the novel in turn, as silent page turns past the pages shown do. Each
// page is put into one screen's memory first, untimed, as the viewer draws each into the display
// memory: a host keeps a page that was just drawn.
void BM_KeepPage(benchmark::State& state, const char* mode) {
  const Novel& n = novel(mode);
  if (!ready(state, n)) return;
  std::uint64_t generation = 0;
  std::size_t next = 0;
  page_history::PageHistory history;
  std::vector<std::uint8_t> display(n.pages[0].pixels.size());
  for (auto _ : state) {
    std::copy(n.pages[next].pixels.begin(), n.pages[next].pixels.end(), display.begin());
    pc::Screen s = n.pages[next].screen();
    s.pixels = display.data();
    s.generation = ++generation;
    const auto start = std::chrono::steady_clock::now();
    history.keep(s);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (++next == n.pages.size()) {
      next = 0;
      history = page_history::PageHistory();
    }
  }
  state.counters["pages"] = static_cast<double>(n.pages.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_KeepPage, mode6, "")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeepPage, mode74, "/t")->UseManualTime()->Unit(benchmark::kMicrosecond);

// A kept page given back, as `b` shows it.
void BM_PageBack(benchmark::State& state) {
  const Novel& n = novel("/t");
  if (!ready(state, n)) return;
  page_history::PageHistory history;
  for (std::size_t i = 0; i < n.pages.size(); ++i) {
    pc::Screen s = n.pages[i].screen();
    s.generation = i + 1;
    history.keep(s);
  }
  std::uint64_t number = history.oldest();
  for (auto _ : state) {
    benchmark::DoNotOptimize(history.page(number));
    if (++number > history.newest()) number = history.oldest();
  }
  state.counters["bytes_per_page"] =
      static_cast<double>(history.bytes()) / static_cast<double>(history.size());
}
BENCHMARK(BM_PageBack)->Unit(benchmark::kMicrosecond);

// The densest page's text read back.
void BM_ReadPageText(benchmark::State& state, const char* mode) {
  const Novel& n = novel(mode);
  if (!ready(state, n)) return;
  const pc::Screen s = densest(n).screen();
  for (auto _ : state) benchmark::DoNotOptimize(n.glyphs.read(s));
}
BENCHMARK_CAPTURE(BM_ReadPageText, mode6, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadPageText, mode74, "/t")->Unit(benchmark::kMicrosecond);

// A search for a word that is not there, through every page of the novel: read back, then
// matched.
void BM_SearchNovelForAMissingWord(benchmark::State& state) {
  const Novel& n = novel("/t");
  if (!ready(state, n)) return;
  const auto pattern = text_search::compile("xyzzy", n.glyphs);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const page_history::Page& page : n.pages)
      found += text_search::find_all(n.glyphs.read(page.screen()), *pattern).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["pages"] = static_cast<double>(n.pages.size());
}
BENCHMARK(BM_SearchNovelForAMissingWord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
