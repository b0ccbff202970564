// The reading tools and paging back in the terminal: what the host hooks do at a wait for a key
// and while the viewer draws pages that turn silently.
#pragma once

#include <vector>

#include "hosts/reading/reading_session.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_session.h"
#include "pc/screen.h"

namespace terminal {

void start_reading(TerminalSession& session, reading::SessionSettings settings);

// A key typed while the viewer draws (or before its wait began), as the PC gets it: the wheel
// down is Space then, up and the other mouse events are dropped, Ctrl-Z stops volmi.
void type_key_event(const KeyEvent& key);

// A wait begins on `screen` with `keys` typed so far. True when the reading tools take the
// wait: it passes silently (the viewer's next-page key is typed), or the page where the turning
// stopped is shown; the keys are then used up. False: the host presents and types as usual.
bool reading_wait_begins(const pc::Screen& screen, std::vector<KeyEvent>& keys);
// The viewer polls the keyboard. True while pages turn silently: `keys` stop the turning and are
// used up, nothing is presented, and the row tells how far the turning has come.
bool reading_polled(std::vector<KeyEvent>& keys);
// The viewer waits for a key on graphics `screen`: keys go to the reading tools, paging back
// and, at last, the viewer; returns once the viewer has a key.
void reading_wait_for_key(const pc::Screen& screen, std::vector<KeyEvent>& keys);
// The process ends.
void finish_reading();

}  // namespace terminal
