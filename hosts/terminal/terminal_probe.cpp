#include "hosts/terminal/terminal_probe.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace terminal {
namespace {

constexpr char k_esc = '\x1b';
constexpr std::size_t k_longest_reply = 512;
// A 1×1 RGB test image; kitty answers OK.
constexpr const char* k_kitty_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr const char* k_da1 = "\x1b[c";  // answered by every terminal
// XTSMGRAPHICS, sixel geometry: asked only of a terminal whose DA1 lists sixel (kitty logs a
// parse error for it).
constexpr const char* k_sixel_geometry = "\x1b[?2;1;0S";

using Clock = std::chrono::steady_clock;

void write_queries(int fd, const std::string& queries) {
  for (std::size_t written = 0; written < queries.size();) {
    const ssize_t n = ::write(fd, queries.data() + written, queries.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

// Reads until the DA1 reply or `deadline`; what has come by then is read in any case, however
// late the reading starts.
void read_replies(int fd, Clock::time_point deadline, ReplyReader& reader) {
  while (!reader.finished()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char bytes[1024];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    reader.feed(bytes, static_cast<std::size_t>(n));
  }
}

// The numbers of a parameter string "?63;1;4" (markers skipped, empty fields 0).
std::vector<int> numbers(const std::string& parameters) {
  std::vector<int> out{0};
  for (const char c : parameters) {
    if (c == ';')
      out.push_back(0);
    else if (c >= '0' && c <= '9' && out.back() < 100000)
      out.back() = out.back() * 10 + (c - '0');
  }
  return out;
}

}  // namespace

int TerminalReport::xterm_patch() const {
  const std::string prefix = "XTerm(";
  if (version.rfind(prefix, 0) != 0) return 0;
  int patch = 0;
  for (std::size_t i = prefix.size(); i < version.size() && version[i] >= '0' && version[i] <= '9';
       ++i) {
    patch = patch * 10 + (version[i] - '0');
    if (patch > 100000) break;
  }
  return patch;
}

std::string probe_queries(bool kitty_query) {
  std::string queries = kitty_query ? k_kitty_query : "";
  return queries +
         "\x1b[>q"   // XTVERSION
         "\x1b[14t"  // text area in pixels
         "\x1b[16t"  // cell size in pixels
         + k_da1;
}

MultiplexerHints multiplexer_hints(const char* tmux, const char* sty, const char* term) {
  const std::string_view t = term != nullptr ? term : "";
  const bool in_tmux = tmux != nullptr && *tmux != '\0';
  // Inside tmux, TERM's "screen" is tmux's default name, not screen.
  return MultiplexerHints{
      in_tmux || t.starts_with("tmux"),
      (sty != nullptr && *sty != '\0') || (t.starts_with("screen") && !in_tmux)};
}

Multiplexer identify_multiplexer(const TerminalReport& report, MultiplexerHints hints) {
  const std::string& v = report.version;
  if (v == "tmux" || v.rfind("tmux ", 0) == 0) return Multiplexer::tmux;
  if (v == "screen" || v.rfind("screen ", 0) == 0) return Multiplexer::screen;
  if (!v.empty() || !report.answered || report.sixel) return Multiplexer::none;
  // Both named: screen inside tmux, as tmux inside screen would have answered XTVERSION.
  if (hints.screen) return Multiplexer::screen;
  if (hints.tmux) return Multiplexer::tmux;
  return Multiplexer::none;
}

void ReplyReader::feed(const char* bytes, std::size_t length) {
  buffer_.append(bytes, length);
  while (!buffer_.empty()) {
    const std::size_t esc = buffer_.find(k_esc);
    if (esc != 0) {
      const std::size_t plain = esc == std::string::npos ? buffer_.size() : esc;
      typed_.append(buffer_, 0, plain);
      buffer_.erase(0, plain);
      continue;
    }
    const long length_of_reply = reply_length();
    if (length_of_reply < 0) return;  // wait for the rest
    if (length_of_reply == 0) {
      typed_ += k_esc;  // an escape sequence of a key: the key decoder reads it
      buffer_.erase(0, 1);
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(length_of_reply);
    take_reply(buffer_.substr(0, n));
    buffer_.erase(0, n);
  }
}

long ReplyReader::reply_length() const {
  if (buffer_.size() < 2) return -1;
  const char kind = buffer_[1];
  if (kind == '_' || kind == 'P') {  // APC (kitty) or DCS (XTVERSION), up to ST
    const std::size_t st = buffer_.find("\x1b\\", 2);
    if (st == std::string::npos) return buffer_.size() > k_longest_reply ? 0 : -1;
    return static_cast<long>(st + 2);
  }
  if (kind != '[') return 0;
  for (std::size_t i = 2; i < buffer_.size(); ++i) {
    const auto c = static_cast<unsigned char>(buffer_[i]);
    if (c >= 0x40 && c <= 0x7E) {
      const bool private_reply = buffer_[2] == '?';
      if ((private_reply && (c == 'c' || c == 'S')) || (!private_reply && c == 't')) {
        return static_cast<long>(i + 1);
      }
      return 0;
    }
    if (c < 0x20 || i > 64) return 0;
  }
  return -1;
}

void ReplyReader::take_reply(const std::string& reply) {
  const char kind = reply[1];
  if (kind == '_') {
    // ESC _ G i=31;OK ESC \ (an error text instead of OK when the query failed).
    const std::size_t semicolon = reply.find(';');
    if (reply.rfind("\x1b_G", 0) == 0 && reply.find("i=31") != std::string::npos &&
        semicolon != std::string::npos && reply.compare(semicolon, 3, ";OK") == 0) {
      report_.kitty_graphics = true;
    }
    return;
  }
  if (kind == 'P') {
    if (reply.rfind("\x1bP>|", 0) == 0) report_.version = reply.substr(4, reply.size() - 6);
    return;
  }
  const char final_byte = reply.back();
  const std::vector<int> n = numbers(reply.substr(2, reply.size() - 3));
  if (final_byte == 'c') {
    report_.answered = true;
    for (std::size_t i = 1; i < n.size(); ++i) report_.sixel = report_.sixel || n[i] == 4;
  } else if (final_byte == 'S') {
    if (n.size() == 4 && n[0] == 2 && n[1] == 0) {
      report_.sixel_max_width = n[2];
      report_.sixel_max_height = n[3];
    }
  } else if (final_byte == 't' && n.size() == 3) {
    if (n[0] == 4) report_.text_height = n[1], report_.text_width = n[2];
    if (n[0] == 6) report_.cell_height = n[1], report_.cell_width = n[2];
  }
}

SentProbe send_probe(int fd, MultiplexerHints hints) {
  const SentProbe probe{Clock::now(), hints};
  write_queries(fd, probe_queries(!hints.any()));
  return probe;
}

ProbeResult finish_probe(int fd, const SentProbe& probe, std::chrono::milliseconds limit) {
  using std::chrono::microseconds;
  const auto start = Clock::now();
  ReplyReader reader;
  read_replies(fd, probe.sent + limit, reader);
  ProbeResult result{reader.report(), reader.typed(), {}, {}};
  TerminalReport& report = result.report;
  report.multiplexer = identify_multiplexer(report, probe.hints);
  // A second round where the answers call for it: started from inside a multiplexer, but
  // talking to a terminal, it has the kitty query yet to answer; a sixel terminal is asked its
  // sixel geometry.
  const bool kitty_query =
      probe.hints.any() && report.answered && report.multiplexer == Multiplexer::none;
  const bool sixel_query = report.answered && report.sixel;
  if (kitty_query || sixel_query) {
    ReplyReader second;
    std::string queries = kitty_query ? k_kitty_query : "";
    if (sixel_query) queries += k_sixel_geometry;
    write_queries(fd, queries + k_da1);
    read_replies(fd, Clock::now() + limit, second);
    if (kitty_query) report.kitty_graphics = second.report().kitty_graphics;
    if (sixel_query) {
      report.sixel_max_width = second.report().sixel_max_width;
      report.sixel_max_height = second.report().sixel_max_height;
    }
    result.typed += second.typed();
  }
  const auto end = Clock::now();
  result.elapsed = std::chrono::duration_cast<microseconds>(end - probe.sent);
  result.waited = std::chrono::duration_cast<microseconds>(end - start);
  return result;
}

ProbeResult probe_terminal(int fd, std::chrono::milliseconds limit, MultiplexerHints hints) {
  return finish_probe(fd, send_probe(fd, hints), limit);
}

MultiplexerHints environment_hints() {
  return multiplexer_hints(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
}

std::string measure_queries(bool sixel) {
  return std::string(sixel ? k_sixel_geometry : "") + "\x1b[14t\x1b[16t" + k_da1;
}

std::string measure_again(int fd, std::chrono::milliseconds limit, TerminalReport& report) {
  ReplyReader reader;
  write_queries(fd, measure_queries(report.sixel));
  read_replies(fd, Clock::now() + limit, reader);
  if (reader.finished()) {
    const TerminalReport& fresh = reader.report();
    report.cell_width = fresh.cell_width;
    report.cell_height = fresh.cell_height;
    report.text_width = fresh.text_width;
    report.text_height = fresh.text_height;
    report.sixel_max_width = fresh.sixel_max_width;
    report.sixel_max_height = fresh.sixel_max_height;
  }
  return reader.typed();
}

}  // namespace terminal
