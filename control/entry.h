// The viewer's entry: the start-up sequence, then the page loop. Never returns.
#pragma once

[[noreturn]] void run_viewer(int argc, char** argv);
