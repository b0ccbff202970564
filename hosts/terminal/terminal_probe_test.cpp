// The probe against fake terminals on a pseudo-terminal: the protocol chosen from the answers,
// within the time limit, and keys typed meanwhile kept.
#include "hosts/terminal/terminal_probe.h"

#include <gtest/gtest.h>

#include <thread>

#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/layout.h"
#include "hosts/terminal/protocol_choice.h"
#include "hosts/terminal/raw_mode.h"
#include "testing/terminal/fake_terminal.h"

namespace terminal {
namespace {

using namespace std::chrono_literals;
using testing::Answers;
using testing::FakeTerminal;

// Every probe here gets this limit. It is short because the silent cases have to sit it out in
// full, and the elapsed times are checked against it.
constexpr auto k_limit = 100ms;
// The second round a terminal whose DA1 lists sixel is asked: XTSMGRAPHICS, then DA1.
const std::string k_sixel_round = "\x1b[?2;1;0S\x1b[c";

// The hints are given, not read from the environment the tests run in (a tmux, perhaps).
ProbeResult probe_in_raw_mode(FakeTerminal& terminal, MultiplexerHints hints = {}) {
  // The probe needs raw mode: in line mode the replies, which carry no newline, would stay in the
  // line discipline and poll would never report them. TCSANOW switches at once and keeps pending
  // input, whereas TCSAFLUSH would discard keys that a test typed before this call.
  const termios raw = raw_mode(terminal.original_modes());
  tcsetattr(terminal.program_side(), TCSANOW, &raw);
  return probe_terminal(terminal.program_side(), k_limit, hints);
}

// One fake terminal and what the probe must make of it. `answered` also picks the timing check:
// under the limit if true, at or just past it if false.
struct Case {
  const char* name;
  Answers answers;
  Protocol protocol;
  bool answered;
  int cell_width, cell_height;
  bool display_mode;
};

// Runs the whole path for each kind of terminal: queries out, replies read, protocol chosen, cell
// size measured. The silent row expects 10 by 20 cells although its report holds 0 for both, so
// that size can only come from the fallback in measure_terminal.
TEST(TerminalProbe, ChoosesFromTheAnswersWithinTheLimit) {
  const Case cases[] = {
      {"kitty", Answers::kitty(), Protocol::kitty, true, 10, 20, false},
      {"xterm -ti vt340", Answers::xterm_vt340(), Protocol::sixel, true, 10, 20, true},
      {"DA1 without sixel", Answers::plain(), Protocol::none, true, 10, 20, false},
      {"silent", Answers::silent(), Protocol::none, false, 10, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pseudo-terminal for each case, so that the output compared at the end holds the
    // queries of this probe alone.
    FakeTerminal terminal(c.answers);
    ASSERT_GE(terminal.program_side(), 0);
    const ProbeResult result = probe_in_raw_mode(terminal);
    EXPECT_EQ(choose_protocol(result.report), c.protocol);
    EXPECT_EQ(result.report.answered, c.answered);
    EXPECT_EQ(use_sixel_display_mode(result.report), c.display_mode);
    // Cell size from CSI 16t where answered, else from TIOCGWINSZ's pixels.
    const TerminalGeometry g = measure_terminal(terminal.program_side(), result.report);
    EXPECT_EQ(g.cell_width, c.cell_width);
    EXPECT_EQ(g.cell_height, c.cell_height);
    EXPECT_TRUE(result.typed.empty());
    // A terminal that answers ends the probe at its DA1 reply; a silent one at the limit.
    if (c.answered) {
      // `elapsed` covers both rounds. The sixel terminal is asked a second time with a limit of
      // its own, so this also checks that the two rounds together stay under one limit.
      EXPECT_LT(result.elapsed, k_limit);
    } else {
      // This holds because read_replies rounds the time left up to whole milliseconds: with 99.3
      // ms left it polls for 100. Rounding down would end the probe before the deadline.
      EXPECT_GE(result.elapsed, k_limit);
      // The 400 ms on top leave room for a busy machine, while a probe that hangs is still caught.
      EXPECT_LT(result.elapsed, k_limit + 400ms);
    }
    // XTSMGRAPHICS only to the sixel terminal, after its DA1 reply.
    const std::string sent = terminal.output();
    // Compares everything sent, byte for byte, so a stray query to a terminal without sixel fails
    // here too. No hints were given, so the first batch includes the kitty query.
    EXPECT_EQ(sent, probe_queries() + (c.protocol == Protocol::sixel ? k_sixel_round : ""));
  }
}

// Mixes a plain key and a key whose escape sequence begins like a reply. ESC [ 6 ~ ends in a final
// byte that no expected reply has, so reply_length gives 0. The reader then passes on the ESC
// alone, and the rest follows as plain bytes on the next turn of its loop.
TEST(TerminalProbe, KeysTypedDuringTheProbeAreKept) {
  FakeTerminal terminal(Answers::xterm_vt340());
  terminal.type("q\x1b[6~");  // typed ahead, before the replies
  const ProbeResult result = probe_in_raw_mode(terminal);
  EXPECT_TRUE(result.report.sixel);
  // These two sizes come from the second round, which finish_probe reads with a separate
  // ReplyReader and copies into the first report.
  EXPECT_EQ(result.report.sixel_max_width, 1000);
  EXPECT_EQ(result.report.sixel_max_height, 600);
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed(reinterpret_cast<const std::uint8_t*>(result.typed.data()), result.typed.size(),
               keys);
  // Exactly two events, in the order typed: the escape sequence must reach the decoder whole, or
  // it would split into several keys.
  EXPECT_EQ(keys,
            (std::vector<KeyEvent>{{KeyEvent::Kind::key, 0x1071}, {KeyEvent::Kind::key, 0x5100}}));
}

// Sent at the start, read when the answers are needed: what came meanwhile is all there, keys
// typed before and after the replies among it; the limit runs from the queries.
TEST(TerminalProbe, SentEarlyAndReadLater) {
  struct LateCase {
    const char* name;
    Answers answers;
    bool answered;
  };
  for (const LateCase& c : {LateCase{"xterm -ti vt340", Answers::xterm_vt340(), true},
                            LateCase{"silent", Answers::silent(), false}}) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(c.answers);
    const termios raw = raw_mode(terminal.original_modes());
    tcsetattr(terminal.program_side(), TCSANOW, &raw);
    terminal.type("a");
    const SentProbe sent = send_probe(terminal.program_side(), {});
    // Waits until the fake terminal has the complete batch, so that "b" is typed after the queries
    // and "a" before them.
    EXPECT_NE(terminal.wait_for(probe_queries()), std::string::npos);
    terminal.type("b");
    // 150 ms in all, so the deadline has passed before finish_probe starts. read_replies then
    // polls with a timeout of 0, which still picks up whatever is waiting; giving up at once
    // because of the deadline would lose both the replies and the keys.
    std::this_thread::sleep_for(k_limit + 50ms);  // the program starts meanwhile
    const ProbeResult result = finish_probe(terminal.program_side(), sent, k_limit);
    EXPECT_EQ(result.report.answered, c.answered);
    // `answered` serves for sixel as well, since the one terminal here that answers is the one
    // that lists it.
    EXPECT_EQ(result.report.sixel, c.answered);
    EXPECT_EQ(result.typed, "ab");
    // The replies were there, or the time for them had passed: no waiting now.
    EXPECT_LT(result.waited, k_limit);
    // `elapsed` counts from the moment the queries were sent, so it includes the sleep; `waited`
    // starts only when finish_probe is called.
    EXPECT_GE(result.elapsed, k_limit + 50ms);
  }
}

// Feeds the reader directly, without a pseudo-terminal, so that each cut falls exactly where the
// loop puts it. The hard places are a cut straight after an ESC and one between the ESC and the
// backslash that end a string: in both, reply_length must give -1 and leave the bytes in the
// buffer until the next feed.
TEST(TerminalProbe, RepliesSplitAnywhereAreStillRead) {
  const std::string replies = Answers::kitty().replies;
  for (std::size_t cut = 1; cut < replies.size(); ++cut) {
    ReplyReader reader;
    reader.feed(replies.data(), cut);
    reader.feed(replies.data() + cut, replies.size() - cut);
    ASSERT_TRUE(reader.finished()) << cut;
    EXPECT_TRUE(reader.report().kitty_graphics) << cut;
    EXPECT_EQ(reader.report().version, "kitty(0.26.5)") << cut;
    EXPECT_EQ(reader.report().text_width, 1000) << cut;
    // typed() also returns what is left in the buffer, so an empty result shows that every reply
    // was consumed to its last byte.
    EXPECT_EQ(reader.typed(), "") << cut;
  }
}

// Checks the exact bytes sent in both rounds against the hints and the answers. Hints alone hold
// back the kitty query in the first round; it goes out in the second only if the answers then show
// that no multiplexer is in between.
TEST(TerminalProbe, InsideAMultiplexerNoStringItWouldMisread) {
  // Spelled out because the constant in terminal_probe.cpp is local to that file. A change to the
  // query there has to be repeated here.
  const std::string kitty_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  struct MuxCase {
    const char* name;
    Answers answers;
    // Filled by position below: tmux first, then screen.
    MultiplexerHints hints;
    Multiplexer multiplexer;
    Protocol protocol;
    // The output of both rounds together. Where the second round asks for both, the kitty query
    // comes before the sixel geometry, and a single DA1 ends them.
    std::string sent;
  };
  const MuxCase cases[] = {
      {"tmux 3.3",
       Answers::tmux33(),
       {true, false},
       Multiplexer::tmux,
       Protocol::none,
       probe_queries(false)},
      {"tmux 3.4 with sixel",
       Answers::tmux34_sixel(),
       {true, false},
       Multiplexer::tmux,
       Protocol::sixel,
       probe_queries(false) + k_sixel_round},
      {"screen",
       Answers::screen49(),
       {false, true},
       Multiplexer::screen,
       Protocol::none,
       probe_queries(false)},
      {"screen inside tmux",
       Answers::screen49(),
       {true, true},
       Multiplexer::screen,
       Protocol::none,
       probe_queries(false)},
      {"tmux inside screen",
       Answers::tmux33(),
       {true, true},
       Multiplexer::tmux,
       Protocol::none,
       probe_queries(false)},
      // Reached without TMUX (over ssh): the kitty query has gone out, tmux still tells itself.
      {"tmux, not named",
       Answers::tmux33(),
       {},
       Multiplexer::tmux,
       Protocol::none,
       probe_queries()},
      // Terminals started from a shell inside tmux inherit TMUX: a second round asks kitty's.
      {"xterm started from tmux",
       Answers::xterm_vt340(),
       {true, false},
       Multiplexer::none,
       Protocol::sixel,
       probe_queries(false) + kitty_query + k_sixel_round},
      {"kitty started from screen",
       Answers::kitty(),
       {false, true},
       Multiplexer::none,
       Protocol::kitty,
       probe_queries(false) + kitty_query + "\x1b[c"},
  };
  for (const MuxCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(c.answers);
    const ProbeResult result = probe_in_raw_mode(terminal, c.hints);
    EXPECT_EQ(result.report.multiplexer, c.multiplexer);
    EXPECT_EQ(choose_protocol(result.report), c.protocol);
    EXPECT_EQ(terminal.output(), c.sent);
    // No reply of either round may slip through as a key press.
    EXPECT_TRUE(result.typed.empty());
  }
}

// After a resize the sizes are asked again: the answers replace the sizes of the first probe,
// keys typed meanwhile are kept, and what the probe found out otherwise stays.
TEST(TerminalProbe, MeasuresAgainAfterAResize) {
  // The expected sizes are width first, but the CSI t replies give the height first: 4;1200;1920
  // means a text area 1920 wide and 1200 high, and 6;20;10 a cell 10 wide and 20 high. The sixel
  // reply is width first: 2;0;1916;1196 gives 1916 by 1196.
  const struct {
    const char* name;
    Answers first;
    // The DA1 reply decides what happens to the old sizes. If it comes alone, all six sizes become
    // 0; if it does not come, all six stay as they were.
    std::string replies;  // to the second round
    int sixel_max_width, sixel_max_height, cell_width, cell_height, text_width, text_height;
  } cases[] = {
      {"xterm grown: a larger sixel limit", Answers::xterm_vt340(),
       "\x1b[?2;0;1916;1196S\x1b[?63;1;2;4;6;9;15;16;22;28c", 1916, 1196, 0, 0, 0, 0},
      {"kitty: the new text area", Answers::kitty(), "\x1b[4;1200;1920t\x1b[6;20;10t\x1b[?62;c", 0,
       0, 10, 20, 1920, 1200},
      {"what is not answered now is unknown", Answers::kitty(), "\x1b[?62;c", 0, 0, 0, 0, 0, 0},
      {"no answer: the sizes as they were", Answers::xterm_vt340(), "", 1000, 600, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(c.first);
    ProbeResult result = probe_in_raw_mode(terminal);
    const TerminalReport before = result.report;
    // Marks where the output of the first probe ends, so that the checks below see only the second
    // batch.
    const std::size_t sent = terminal.output().size();
    terminal.set_replies(c.replies);
    terminal.type("b");  // typed before the replies come
    // The row without replies runs into this limit, and the key must be returned even then.
    const std::string typed = measure_again(terminal.program_side(), 50ms, result.report);
    // XTSMGRAPHICS asked again of a sixel terminal only.
    EXPECT_EQ(terminal.output().substr(sent), measure_queries(before.sixel));
    // Position 0 means that the geometry query leads the batch. It must come before DA1, because
    // the reader stops once the DA1 reply is in.
    EXPECT_EQ(terminal.output().substr(sent).find("\x1b[?2;1;0S"),
              before.sixel ? 0u : std::string::npos);
    EXPECT_EQ(typed, "b");
    const TerminalReport& r = result.report;
    EXPECT_EQ(r.sixel_max_width, c.sixel_max_width);
    EXPECT_EQ(r.sixel_max_height, c.sixel_max_height);
    EXPECT_EQ(r.cell_width, c.cell_width);
    EXPECT_EQ(r.cell_height, c.cell_height);
    EXPECT_EQ(r.text_width, c.text_width);
    EXPECT_EQ(r.text_height, c.text_height);
    // measure_again fills a new report whose version is empty and whose kitty flag is false, as
    // neither is asked again. It therefore copies the sizes one by one; taking over the whole
    // report would wipe these fields.
    EXPECT_EQ(r.version, before.version);
    EXPECT_EQ(r.kitty_graphics, before.kitty_graphics);
    EXPECT_EQ(r.sixel, before.sixel);
    EXPECT_EQ(r.answered, before.answered);
  }
}

TEST(TerminalProbe, MultiplexersByTheirAnswersAndTheEnvironment) {
  // `answered` is true by default because a missing version means something only once DA1 has
  // come. Without that reply identify_multiplexer gives none, whatever the hints say.
  const auto report = [](const char* version, bool sixel, bool answered = true) {
    TerminalReport r;
    r.version = version;
    r.sixel = sixel;
    r.answered = answered;
    return r;
  };
  const MultiplexerHints none, tmux{true, false}, screen{false, true};
  // The version text is matched as the bare name or the name and a space, so "tmux 3.3a" counts
  // and "tmuxterm 1" does not. Hints matter only in rows with no version, no sixel and a DA1
  // reply.
  const struct {
    const char* name;
    TerminalReport report;
    MultiplexerHints hints;
    Multiplexer multiplexer;
  } cases[] = {
      {"tmux by XTVERSION", report("tmux 3.3a", false), none, Multiplexer::tmux},
      {"tmux with sixel", report("tmux 3.4", true), tmux, Multiplexer::tmux},
      {"screen by XTVERSION", report("screen 5.0", false), none, Multiplexer::screen},
      {"screen 4: no XTVERSION", report("", false), screen, Multiplexer::screen},
      {"a tmux without XTVERSION", report("", false), tmux, Multiplexer::tmux},
      {"a terminal names itself", report("XTerm(379)", false), tmux, Multiplexer::none},
      {"kitty names itself", report("kitty(0.26.5)", false), screen, Multiplexer::none},
      {"no version but sixel: a terminal", report("", true), tmux, Multiplexer::none},
      {"no answer at all", report("", false, false), tmux, Multiplexer::none},
      {"nothing named", report("", false), none, Multiplexer::none},
      {"a name that only starts alike", report("tmuxterm 1", false), none, Multiplexer::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(identify_multiplexer(c.report, c.hints), c.multiplexer) << c.name;
  EXPECT_FALSE(multiplexer_hints(nullptr, nullptr, nullptr).any());
  // An empty TMUX or STY counts as unset, just like the null that getenv gives for a missing
  // variable.
  EXPECT_FALSE(multiplexer_hints("", "", "xterm-256color").any());
  EXPECT_TRUE(multiplexer_hints("/tmp/tmux-0/default,1,0", nullptr, "xterm").tmux);
  EXPECT_TRUE(multiplexer_hints(nullptr, "1234.pts-0.host", nullptr).screen);
  EXPECT_TRUE(multiplexer_hints(nullptr, nullptr, "tmux-256color").tmux);
  EXPECT_TRUE(multiplexer_hints(nullptr, nullptr, "screen.xterm-256color").screen);
  const MultiplexerHints tmux_default =
      multiplexer_hints("/tmp/tmux-0/default,1,0", nullptr, "screen");
  // If the screen hint were set here as well, it would win in identify_multiplexer, and a tmux
  // that answers no XTVERSION would be taken for screen.
  EXPECT_TRUE(tmux_default.tmux && !tmux_default.screen);
}

// passes() tells what gets through, not what the terminal can show: the first row lists no sixel,
// yet sixel passes because nothing is in between. For tmux the answer depends on whether sixel is
// listed; for screen it is no even then.
TEST(ProtocolChoice, WhatAMultiplexerPassesOn) {
  const struct {
    Multiplexer multiplexer;
    bool sixel_listed;
    bool kitty, sixel;  // passed on
  } cases[] = {
      {Multiplexer::none, false, true, true},
      {Multiplexer::tmux, false, false, false},
      {Multiplexer::tmux, true, false, true},
      {Multiplexer::screen, true, false, false},
  };
  for (const auto& c : cases) {
    TerminalReport r;
    r.multiplexer = c.multiplexer;
    r.sixel = c.sixel_listed;
    // Set in every row, so that a no for kitty can come only from the multiplexer.
    r.kitty_graphics = true;
    EXPECT_EQ(passes(r, Protocol::kitty), c.kitty) << int(c.multiplexer) << c.sixel_listed;
    EXPECT_EQ(passes(r, Protocol::sixel), c.sixel) << int(c.multiplexer) << c.sixel_listed;
    // Where kitty graphics is not passed on, the sixel a tmux lists wins.
    EXPECT_EQ(choose_protocol(r), c.kitty   ? Protocol::kitty
                                  : c.sixel ? Protocol::sixel
                                            : Protocol::none);
  }
}

// Compares whole messages. The third row has a version text with an escape sequence in it: that
// text came from the terminal, and printed raw it would act on the screen, so the message must
// show the ESC as the four characters \x1b.
TEST(ProtocolChoice, TheMessageNamesTheMultiplexerAndWhatWorks) {
  const struct {
    Multiplexer multiplexer;
    const char* version;
    // Decides which way out the message offers: volmi-window if true, PNG pages with volmi-shot if
    // false.
    bool display;
    std::string message;
    // Rows that leave this out count as answered; only the last one sets it to false, for the
    // message about the time limit. The call is given no limit, so the 100 ms in that text does
    // not follow k_limit.
    bool answered = true;
  } cases[] = {
      {Multiplexer::tmux, "tmux 3.3a", true,
       "volmi: tmux 3.3a passes no images: run volmi outside tmux, or use volmi-window\n"},
      {Multiplexer::tmux, "", false,
       "volmi: tmux passes no images: run volmi outside tmux, or make PNG pages with volmi-shot\n"},
      {Multiplexer::tmux, "tmux \x1b[31m", false,
       "volmi: tmux \\x1b[31m passes no images: run volmi outside tmux, or make PNG pages with "
       "volmi-shot\n"},
      {Multiplexer::screen, "", true,
       "volmi: screen passes no images: run volmi outside screen, or use volmi-window\n"},
      {Multiplexer::none, "XTerm(379)", true,
       "volmi: this terminal shows neither kitty graphics nor sixel images; run volmi in kitty, "
       "xterm -ti vt340, mlterm or another terminal that does, or use volmi-window\n"},
      {Multiplexer::none, "", false,
       "volmi: this terminal shows neither kitty graphics nor sixel images; run volmi in kitty, "
       "xterm -ti vt340, mlterm or another terminal that does, or make PNG pages with "
       "volmi-shot\n"},
      {Multiplexer::none, "", true,
       "volmi: the terminal did not answer within 100 ms; if it shows kitty graphics or sixel, "
       "say which with VOLMI_GRAPHICS=kitty or VOLMI_GRAPHICS=sixel, or use volmi-window\n",
       false},
  };
  for (const auto& c : cases) {
    TerminalReport r;
    r.multiplexer = c.multiplexer;
    r.version = c.version;
    r.answered = c.answered;
    EXPECT_EQ(cannot_draw_message(r, c.display), c.message);
  }
}

// "none" is a choice in its own right and differs from nullopt, which means that nothing usable
// was named. An unknown name gives the same result as a null pointer.
TEST(ProtocolChoice, UserOverride) {
  EXPECT_EQ(protocol_override("sixel"), Protocol::sixel);
  EXPECT_EQ(protocol_override("kitty"), Protocol::kitty);
  EXPECT_EQ(protocol_override("none"), Protocol::none);
  EXPECT_EQ(protocol_override("iterm"), std::nullopt);
  EXPECT_EQ(protocol_override(nullptr), std::nullopt);
}

}  // namespace
}  // namespace terminal
