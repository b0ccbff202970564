#include "hosts/window/key_map.h"

#include <optional>

namespace window {
namespace {

// The letter a key press names: its key code on Latin layouts, else the key's position on the
// US keyboard, so that Ctrl and Alt with a letter work on any layout.
std::optional<char> letter_of(const SDL_Keysym& keysym) {
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) return static_cast<char>(keysym.sym);
  if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z)
    return static_cast<char>('a' + (keysym.scancode - SDL_SCANCODE_A));
  return std::nullopt;
}

// Keys without a character, and the keypad's with Num Lock off.
std::optional<pc::BiosKey> named_key(const SDL_Keysym& keysym) {
  const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
  const bool num_lock = (keysym.mod & KMOD_NUM) != 0;
  const SDL_Keycode sym = keysym.sym;
  if (sym >= SDLK_F1 && sym <= SDLK_F10)
    return pc::key_for_scan(static_cast<std::uint8_t>(pc::scan::f1 + (sym - SDLK_F1)));
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return pc::k_key_enter;
    case SDLK_ESCAPE:
      return pc::k_key_esc;
    case SDLK_TAB:
      return shift ? pc::key_for_scan(pc::scan::tab) : pc::k_key_tab;  // Shift-Tab: back tab
    case SDLK_BACKSPACE:
      return pc::k_key_backspace;
    case SDLK_F11:
      return pc::key_for_scan(pc::scan::f11);
    case SDLK_F12:
      return pc::key_for_scan(pc::scan::f12);
    default:
      break;
  }
  struct Pair {
    SDL_Keycode key, keypad;
    std::uint8_t scan;
  };
  static constexpr Pair k_cursor_keys[] = {
      {SDLK_HOME, SDLK_KP_7, pc::scan::home},      {SDLK_UP, SDLK_KP_8, pc::scan::up},
      {SDLK_PAGEUP, SDLK_KP_9, pc::scan::page_up}, {SDLK_LEFT, SDLK_KP_4, pc::scan::left},
      {SDLK_RIGHT, SDLK_KP_6, pc::scan::right},    {SDLK_END, SDLK_KP_1, pc::scan::end},
      {SDLK_DOWN, SDLK_KP_2, pc::scan::down},      {SDLK_PAGEDOWN, SDLK_KP_3, pc::scan::page_down},
      {SDLK_INSERT, SDLK_KP_0, pc::scan::insert},  {SDLK_DELETE, SDLK_KP_PERIOD, pc::scan::del},
  };
  for (const Pair& p : k_cursor_keys) {
    if (sym == p.key || (sym == p.keypad && !num_lock)) return pc::key_for_scan(p.scan);
  }
  return std::nullopt;
}

}  // namespace

void KeyMapper::feed(const SDL_Event& event, std::vector<TypedKey>& out) {
  if (event.type == SDL_KEYDOWN) key_down(event.key.keysym, out);
  if (event.type == SDL_TEXTINPUT) text_input(event.text.text, out);
}

void KeyMapper::key_down(const SDL_Keysym& keysym, std::vector<TypedKey>& out) {
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  const bool alt = (keysym.mod & KMOD_LALT) != 0;
  drop_text_ = ctrl || alt;
  if (keysym.sym == SDLK_PAUSE) {
    out.push_back(TypedKey{0, true});
    drop_text_ = true;
    return;
  }
  if (const auto letter = letter_of(keysym); letter && ctrl != alt) {
    out.push_back(
        TypedKey{ctrl ? pc::key_for_ctrl_letter(*letter) : pc::key_for_alt_letter(*letter)});
    return;
  }
  if (const auto key = named_key(keysym)) {
    out.push_back(TypedKey{*key});
    drop_text_ = true;
  }
}

void KeyMapper::text_input(const char* text, std::vector<TypedKey>& out) {
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  // The PC's keyboard types ASCII only: the bytes of other characters are passed over.
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<std::uint8_t>(*c);
    if (byte >= 0x20 && byte <= 0x7E) out.push_back(TypedKey{pc::key_for_ascii(byte)});
  }
}

}  // namespace window
