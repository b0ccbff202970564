/*
 * Feeds made-up SDL events to a KeyMapper and compares the keystrokes that come out. Small helpers
 * build the events, and each case lists them in the order a window system would send them, since a
 * key press can decide what happens to the text after it. SDL need not be initialised, because the
 * events are plain structs filled in by hand.
 */
#include "hosts/window/key_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace window {
namespace {

// The scancode stays unknown unless given, so a letter is then found by its sym alone; the case
// for a non-Latin layout passes one to test the fallback to the key's position.
SDL_Event down(SDL_Keycode sym, unsigned mod = KMOD_NONE,
               SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = static_cast<Uint16>(mod);
  e.key.keysym.scancode = scancode;
  return e;
}

SDL_Event up(SDL_Keycode sym) {
  SDL_Event e = down(sym);
  e.type = SDL_KEYUP;
  return e;
}

// The event starts zeroed and the copy stops one byte short of the array, so the text ends in a
// zero even when cut.
SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event click() {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  return e;
}

// A BIOS key holds the scan code in the high byte and the character in the low one: 0x1071 is scan
// code 0x10 with 'q' (0x71).
TypedKey key(pc::BiosKey k) {
  return TypedKey{k, false};
}
// Ctrl-Break is told by its flag, with key 0.
const TypedKey k_break{0, true};

struct Case {
  const char* what;
  std::vector<SDL_Event> events;  // as the window system delivers them
  std::vector<TypedKey> typed;
};

// In the rows with both a press and its text, one keystroke must come out, not two. Plain Q types
// through its text and Alt-Q through its press, giving 0x1000 with no character. In the composed
// text the two bytes of the accented letter type nothing, while the letters around it do.
TEST(KeyMapper, EventsTypeThePcKeystrokes) {
  const std::vector<Case> cases = {
      {"q", {down(SDLK_q), text("q")}, {key(0x1071)}},
      {"Shift-Q",
       {down(SDLK_LSHIFT, KMOD_LSHIFT), down(SDLK_q, KMOD_LSHIFT), text("Q")},
       {key(0x1051)}},
      {"Caps Lock Q", {down(SDLK_q, KMOD_CAPS), text("Q")}, {key(0x1051)}},
      {"space", {down(SDLK_SPACE), text(" ")}, {key(0x3920)}},
      {"AltGr text is typed", {down(SDLK_q, KMOD_RALT), text("@")}, {key(0x0340)}},
      {"composed text, ASCII only",
       {text("a\xC3\xA9"
             "b")},
       {key(0x1E61), key(0x3062)}},
      {"Ctrl-S", {down(SDLK_LCTRL, KMOD_LCTRL), down(SDLK_s, KMOD_LCTRL)}, {key(0x1F13)}},
      {"Ctrl-C", {down(SDLK_c, KMOD_RCTRL)}, {key(0x2E03)}},
      {"Ctrl-Shift-S", {down(SDLK_s, KMOD_LCTRL | KMOD_LSHIFT)}, {key(0x1F13)}},
      {"Ctrl-S on a non-Latin layout", {down(0x44B, KMOD_LCTRL, SDL_SCANCODE_S)}, {key(0x1F13)}},
      {"Ctrl-1 types nothing", {down(SDLK_1, KMOD_LCTRL), text("1")}, {}},
      {"Alt-Q, its text dropped", {down(SDLK_q, KMOD_LALT), text("q")}, {key(0x1000)}},
      {"only that text is dropped",
       {down(SDLK_q, KMOD_LALT), text("q"), down(SDLK_w), text("w")},
       {key(0x1000), key(0x1177)}},
      {"Ctrl-Alt-letter types nothing", {down(SDLK_q, KMOD_LCTRL | KMOD_LALT)}, {}},
      {"Enter", {down(SDLK_RETURN)}, {key(0x1C0D)}},
      {"keypad Enter", {down(SDLK_KP_ENTER, KMOD_NUM)}, {key(0x1C0D)}},
      {"Esc", {down(SDLK_ESCAPE)}, {key(0x011B)}},
      {"Tab", {down(SDLK_TAB)}, {key(0x0F09)}},
      {"Shift-Tab", {down(SDLK_TAB, KMOD_LSHIFT)}, {key(0x0F00)}},
      {"Backspace", {down(SDLK_BACKSPACE)}, {key(0x0E08)}},
      {"F1 F10 F11 F12",
       {down(SDLK_F1), down(SDLK_F10), down(SDLK_F11), down(SDLK_F12)},
       {key(0x3B00), key(0x4400), key(0x8500), key(0x8600)}},
      {"cursor keys",
       {down(SDLK_UP), down(SDLK_DOWN), down(SDLK_LEFT), down(SDLK_RIGHT), down(SDLK_HOME),
        down(SDLK_END), down(SDLK_PAGEUP), down(SDLK_PAGEDOWN), down(SDLK_INSERT),
        down(SDLK_DELETE)},
       {key(0x4800), key(0x5000), key(0x4B00), key(0x4D00), key(0x4700), key(0x4F00), key(0x4900),
        key(0x5100), key(0x5200), key(0x5300)}},
      {"keypad without Num Lock",
       {down(SDLK_KP_3), down(SDLK_KP_PERIOD)},
       {key(0x5100), key(0x5300)}},
      {"keypad with Num Lock", {down(SDLK_KP_3, KMOD_NUM), text("3")}, {key(0x0433)}},
      {"Pause/Break", {down(SDLK_PAUSE)}, {k_break}},
      {"Ctrl-Pause", {down(SDLK_PAUSE, KMOD_LCTRL)}, {k_break}},
      {"releases and clicks", {up(SDLK_q), click()}, {}},
  };
  for (const Case& c : cases) {
    // A new mapper for each case, so that a pending drop, as after a press with no text, cannot
    // leak into the next one.
    KeyMapper mapper;
    std::vector<TypedKey> typed;
    for (const SDL_Event& e : c.events) mapper.feed(e, typed);
    // Must stop here on a mismatch, as the loop below indexes both lists by the length of one.
    ASSERT_EQ(typed.size(), c.typed.size()) << c.what;
    for (std::size_t i = 0; i < typed.size(); ++i) {
      EXPECT_EQ(typed[i].key, c.typed[i].key) << c.what << " #" << i;
      EXPECT_EQ(typed[i].ctrl_break, c.typed[i].ctrl_break) << c.what << " #" << i;
    }
  }
}

}  // namespace
}  // namespace window
