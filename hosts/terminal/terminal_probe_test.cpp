// The probe against fake terminals on a pseudo-terminal: the protocol chosen from the answers,
// within the time limit, and keys typed meanwhile kept.
#include "hosts/terminal/terminal_probe.h"

#include <gtest/gtest.h>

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

constexpr auto k_limit = 100ms;

ProbeResult probe_in_raw_mode(FakeTerminal& terminal) {
  const termios raw = raw_mode(terminal.original_modes());
  tcsetattr(terminal.program_side(), TCSANOW, &raw);
  return probe_terminal(terminal.program_side(), k_limit);
}

struct Case {
  const char* name;
  Answers answers;
  Protocol protocol;
  bool answered;
  int cell_width, cell_height;
  bool display_mode;
};

TEST(TerminalProbe, ChoosesFromTheAnswersWithinTheLimit) {
  const Case cases[] = {
      {"kitty", Answers::kitty(), Protocol::kitty, true, 10, 20, false},
      {"xterm -ti vt340", Answers::xterm_vt340(), Protocol::sixel, true, 10, 20, true},
      {"DA1 without sixel", Answers::plain(), Protocol::none, true, 10, 20, false},
      {"silent", Answers::silent(), Protocol::none, false, 10, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
      EXPECT_LT(result.elapsed, k_limit);
    } else {
      EXPECT_GE(result.elapsed, k_limit);
      EXPECT_LT(result.elapsed, k_limit + 400ms);
    }
    const std::string sent = terminal.output();
    EXPECT_EQ(sent, probe_queries());
  }
}

TEST(TerminalProbe, KeysTypedDuringTheProbeAreKept) {
  FakeTerminal terminal(Answers::xterm_vt340());
  terminal.type("q\x1b[6~");  // typed ahead, before the replies
  const ProbeResult result = probe_in_raw_mode(terminal);
  EXPECT_TRUE(result.report.sixel);
  EXPECT_EQ(result.report.sixel_max_width, 1000);
  EXPECT_EQ(result.report.sixel_max_height, 600);
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed(reinterpret_cast<const std::uint8_t*>(result.typed.data()), result.typed.size(),
               keys);
  EXPECT_EQ(keys,
            (std::vector<KeyEvent>{{KeyEvent::Kind::key, 0x1071}, {KeyEvent::Kind::key, 0x5100}}));
}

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
    EXPECT_EQ(reader.typed(), "") << cut;
  }
}

TEST(ProtocolChoice, UserOverride) {
  EXPECT_EQ(protocol_override("sixel"), Protocol::sixel);
  EXPECT_EQ(protocol_override("kitty"), Protocol::kitty);
  EXPECT_EQ(protocol_override("none"), Protocol::none);
  EXPECT_EQ(protocol_override("iterm"), std::nullopt);
  EXPECT_EQ(protocol_override(nullptr), std::nullopt);
}

}  // namespace
}  // namespace terminal
