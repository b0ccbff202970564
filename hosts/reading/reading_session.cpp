/*
 * Connects the Controller to the viewer: it keeps the pages the viewer waits at, serves them to
 * the controller's searches and turns its Outcomes into Replies for the host. wait_begins() comes
 * first at a wait, because it stores the page and byte position that later calls read; a true
 * result asks the host to turn on unseen. Keys go to the controller and, when they are not its
 * own, to paging back. frame() draws the page chosen, and finish() stores the page last read.
 */
#include "hosts/reading/reading_session.h"

#include <algorithm>

#include "pc/machine.h"

namespace reading {
namespace {

// The cells of a match as runs, one for each glyph line it is on.
std::vector<CellRun> runs_of(const std::vector<page_text::Cell>& cells) {
  std::vector<CellRun> runs;
  // A cell joins the last run when it starts where that run ends: column 4 of width 2, then column
  // 6 of width 1, give one run of 3 columns from column 4.
  for (const page_text::Cell& cell : cells) {
    if (!runs.empty() && runs.back().line == cell.line &&
        runs.back().column + runs.back().columns == cell.column) {
      runs.back().columns += cell.width;
    } else {
      runs.push_back(CellRun{cell.line, cell.column, cell.width});
    }
  }
  return runs;
}

}  // namespace

SessionSettings session_settings(const pc::Settings& pc_settings,
                                 const host_options::StartAt& start, key_bindings::Host host) {
  SessionSettings settings;
  settings.host = host;
  if (pc_settings.text_file) {
    settings.file = pc_settings.text_file->standard_input ? "-" : pc_settings.text_file->name;
  }
  settings.start = start;
  settings.positions = positions::positions_file_from_environment();
  return settings;
}

Session::Session(SessionSettings settings)
    : settings_(std::move(settings)), paging_(settings_.host, settings_.limits) {
  // key_ is set only when there is a positions file, so later code that has key_ may read
  // settings_.positions. Standard input has no lasting name to remember a page under.
  if (settings_.positions && settings_.file != "-") key_ = positions::key_of(settings_.file);
}

Session::~Session() = default;

bool Session::wait_begins(const pc::Screen& screen) {
  live_ = screen;
  // Taken before keep(), so that comparing it with newest below tells a new page from a wait at
  // the same one.
  const std::uint64_t before = paging_.shown_number() == 0 ? 0 : paging_.history().newest();
  paging_.keep(screen);
  if (paging_.history().empty()) return false;  // a text screen
  const std::uint64_t newest = paging_.history().newest();
  if (newest != before) {
    const pc::TextProgress progress = pc::text_progress();
    // Indexed by page number, with the bytes read when that page was kept. Numbers passed over get
    // the same count, and starts_at() finds the start of page 5 in entry 4.
    read_by_.resize(newest + 1, progress.read);
    read_by_[newest] = progress.read;
    size_ = progress.size;
  }
  if (!started_) {
    started_ = true;
    if (key_) {
      const std::optional<int> page = positions::remembered_page(*settings_.positions, *key_);
      // Page 1 is where the viewer begins anyway, so it brings no words and no mark. A start page
      // or pattern below may then replace the mark.
      if (page && *page > 1) {
        controller_.remember(static_cast<std::uint64_t>(*page));
        row_ = where::resume_words(*page);
        brief_ = false;
      }
    }
    const host_options::StartAt& start = settings_.start;
    if (start.page > 0)
      return apply(controller_.go_to_page(static_cast<std::uint64_t>(start.page), newest)).turn;
    if (!start.pattern.empty())
      return apply(controller_.search(start.pattern, Direction::forward, newest)).turn;
    return false;
  }
  if (!controller_.turning()) return false;
  return apply(controller_.arrived()).turn;
}

void Session::start_wait() {
  // apply() has already chosen the page to show; the flag skips one start_wait() of paging back
  // and is then spent.
  if (keep_shown_) {
    keep_shown_ = false;
    return;
  }
  paging_.start_wait();
}

std::string Session::progress() const {
  const pc::TextProgress progress = pc::text_progress();
  where::Place place{settings_.file, static_cast<int>(live()), 0, progress.read, progress.size};
  return where::where_words(place) + "  (a key stops)";
}

Reply Session::press(key_bindings::Input input) {
  // Noted before the key can change the page shown and used by finish(), so the page being read
  // when the last key came is the one stored.
  read_at_exit_ = shown_number();
  const std::string old_row = row();
  row_.clear();
  const page_history::PagingBack::Outcome paged = paging_.press(input);
  return Reply{.to_viewer = paged.to_viewer,
               .suspend = paged.suspend,
               .redraw = paged.moved || row() != old_row};
}

Reply Session::press(pc::BiosKey key, bool ctrl_break) {
  read_at_exit_ = shown_number();
  // With row_ cleared, row() falls back to the paging words, so comparing old and new text also
  // redraws when a message goes and the page stays.
  const std::string old_row = row();
  row_.clear();
  // Over the help screen, any key only takes it away: paging back's.
  if (!ctrl_break && !paging_.help()) {
    const Outcome outcome = controller_.press(key, shown_number());
    if (!outcome.not_mine) {
      Reply reply = apply(outcome);
      reply.redraw = reply.redraw || row() != old_row;
      return reply;
    }
  }
  const page_history::PagingBack::Outcome paged = paging_.press(key, ctrl_break);
  return Reply{.to_viewer = paged.to_viewer,
               .suspend = paged.suspend,
               .redraw = paged.moved || row() != old_row};
}

Reply Session::entered(const std::optional<std::string>& pattern, Direction direction) {
  Reply reply = apply(controller_.entered(pattern, direction, shown_number()));
  reply.redraw = true;  // the prompt goes from the row
  return reply;
}

Reply Session::apply(const Outcome& outcome) {
  if (!outcome.row.empty()) {
    row_ = outcome.row;
    brief_ = true;
  }
  if (outcome.show) {
    paging_.show(*outcome.show);
    keep_shown_ = true;
  }
  return Reply{.redraw = outcome.show.has_value() || !outcome.row.empty(),
               .turn = outcome.turn,
               .prompt = outcome.prompt,
               .copy = outcome.copy};
}

const pc::Screen& Session::frame(const pc::Screen& live, const std::string& over_status_row) {
  // While pages turn unseen, the page shown when they began stays.
  const std::optional<std::uint64_t> from = controller_.turning_from();
  earlier_ = from ? paging_.history().page(*from) : paging_.shown();
  frame_layer::Layer layer;
  layer.row = over_status_row;
  if (paging_.help()) {
    layer.panel = key_bindings::help_screen(settings_.host);
  } else {
    for (const CellRun& run : controller_.highlight(shown_number()))
      layer.inverted.push_back(frame_layer::CellRun{run.line, run.column, run.columns});
  }
  base_ = earlier_ ? earlier_->screen() : live;
  return layer_.compose(base_, layer);
}

std::string Session::row() const {
  return row_.empty() ? paging_.where() : row_;
}

where::Place Session::place_of(std::uint64_t number) const {
  // The total is known only once the text has ended, when the live page is the last; until then it
  // is 0.
  return where::Place{settings_.file, static_cast<int>(number),
                      pc::text_ended() ? static_cast<int>(live()) : 0,
                      number < read_by_.size() ? read_by_[number] : 0, size_};
}

std::string Session::where_words(where::Letters letters) const {
  return where::where_words(place_of(shown_number()), letters);
}

void Session::finish() {
  if (!key_ || paging_.history().empty()) return;
  const std::uint64_t page = read_at_exit_ != 0 ? read_at_exit_ : shown_number();
  std::string error;
  positions::remember_page(*settings_.positions, *key_, static_cast<int>(page), error);
}

std::uint64_t Session::oldest() const {
  return paging_.history().oldest();
}

std::uint64_t Session::live() const {
  return paging_.history().newest();
}

bool Session::ended() const {
  return pc::text_ended();
}

std::uint64_t Session::starts_at(std::uint64_t number) const {
  if (number <= 1 || read_by_.empty()) return 0;
  // What had been read by the page before is where this one starts. std::min holds a number beyond
  // the pages seen to the last entry, so the index stays in range.
  return read_by_[std::min<std::uint64_t>(number - 1, read_by_.size() - 1)];
}

std::optional<std::uint64_t> Session::size() const {
  return size_;
}

// Built on first use, so a session without a search or copy does not pay for it, and then kept.
const page_text::Glyphs& Session::glyphs() {
  if (!glyphs_)
    glyphs_ = std::make_unique<page_text::Glyphs>(page_text::Glyphs::of_viewer(pc::file_opens()));
  return *glyphs_;
}

page_text::PageText Session::read(std::uint64_t number) {
  if (number == live() && live_.graphics && live_.pixels != nullptr) return glyphs().read(live_);
  const std::optional<page_history::Page> page = paging_.history().page(number);
  if (!page) return {};
  return glyphs().read(page->screen());
}

std::vector<Match> Session::find(std::uint64_t number, const std::string& pattern) {
  // A search asks page after page for the same pattern, so the compiled one is kept until the text
  // changes. A pattern that does not compile matches nothing.
  if (!pattern_ || compiled_for_ != pattern) {
    pattern_ = text_search::compile(pattern, glyphs());
    compiled_for_ = pattern;
  }
  if (!pattern_) return {};
  std::vector<Match> matches;
  for (text_search::Match& m : text_search::find_all(read(number), *pattern_))
    matches.push_back(Match{runs_of(m.cells), std::move(m.line_text)});
  return matches;
}

std::string Session::text(std::uint64_t number) {
  return read(number).utf8();
}

std::string Session::where(std::uint64_t number) {
  return where::where_words(place_of(number));
}

}  // namespace reading
