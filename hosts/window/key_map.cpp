/*
 * Translates SDL key events into the shared key table's terms and collects the keystrokes that
 * come out. A key press goes through press_of() to typed_by(), which also says whether the text
 * event after it is to be dropped; text goes to type_text(). That answer is kept between calls, so
 * one KeyMapper must see the events in the order they came.
 */
#include "hosts/window/key_map.h"

namespace window {
namespace {

using key_press::Key;

struct Named {
  SDL_Keycode sym;
  Key key;
};
// SDL's names for the keys of the table; the keypad's count with Num Lock off only.
constexpr Named k_keys[] = {
    {SDLK_RETURN, Key::enter},
    {SDLK_KP_ENTER, Key::enter},
    {SDLK_ESCAPE, Key::escape},
    {SDLK_TAB, Key::tab},
    {SDLK_BACKSPACE, Key::backspace},
    {SDLK_PAUSE, Key::pause},
    {SDLK_F11, Key::f11},
    {SDLK_F12, Key::f12},
    {SDLK_HOME, Key::home},
    {SDLK_UP, Key::up},
    {SDLK_PAGEUP, Key::page_up},
    {SDLK_LEFT, Key::left},
    {SDLK_RIGHT, Key::right},
    {SDLK_END, Key::end},
    {SDLK_DOWN, Key::down},
    {SDLK_PAGEDOWN, Key::page_down},
    {SDLK_INSERT, Key::insert},
    {SDLK_DELETE, Key::del},
};
// These count only with Num Lock off; with it on, the digit arrives as text instead.
constexpr Named k_keypad[] = {
    {SDLK_KP_7, Key::home},     {SDLK_KP_8, Key::up},        {SDLK_KP_9, Key::page_up},
    {SDLK_KP_4, Key::left},     {SDLK_KP_6, Key::right},     {SDLK_KP_1, Key::end},
    {SDLK_KP_2, Key::down},     {SDLK_KP_3, Key::page_down}, {SDLK_KP_0, Key::insert},
    {SDLK_KP_PERIOD, Key::del},
};

Key key_of(const SDL_Keysym& keysym) {
  // Relies on f1 to f10 being consecutive in both enumerations; F11 and F12 go through the table.
  if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F10)
    return static_cast<Key>(static_cast<int>(Key::f1) + (keysym.sym - SDLK_F1));
  for (const Named& n : k_keys) {
    if (n.sym == keysym.sym) return n.key;
  }
  if ((keysym.mod & KMOD_NUM) == 0) {
    for (const Named& n : k_keypad) {
      if (n.sym == keysym.sym) return n.key;
    }
  }
  return Key::other;
}

// The layout's own letter wins. Where the key gives no Latin letter, its position decides, so
// Ctrl-S works on a Cyrillic layout: sym 0x44B at scancode S gives 's'. 0 means no letter.
char letter_of(const SDL_Keysym& keysym) {
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) return static_cast<char>(keysym.sym);
  if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z)
    return static_cast<char>('a' + (keysym.scancode - SDL_SCANCODE_A));
  return 0;
}

}  // namespace

key_press::Press press_of(const SDL_Keysym& keysym) {
  key_press::Press press;
  press.key = key_of(keysym);
  press.letter = letter_of(keysym);
  press.shift = (keysym.mod & KMOD_SHIFT) != 0;
  press.ctrl = (keysym.mod & KMOD_CTRL) != 0;
  // Left Alt only: the right one is AltGr on many layouts, and the character it makes must still
  // be typed.
  press.alt = (keysym.mod & KMOD_LALT) != 0;
  return press;
}

void KeyMapper::feed(const SDL_Event& event, std::vector<TypedKey>& out) {
  if (event.type == SDL_KEYDOWN) {
    key_press::Typed typed = key_press::typed_by(press_of(event.key.keysym));
    out.insert(out.end(), typed.keys.begin(), typed.keys.end());
    // Set anew by each key press, so a request whose text never came cannot swallow the text of a
    // later key.
    drop_text_ = typed.drop_text;
  }
  if (event.type == SDL_TEXTINPUT) {
    if (drop_text_) {
      // One request drops one text event.
      drop_text_ = false;
      return;
    }
    key_press::type_text(event.text.text, out);
  }
}

}  // namespace window
