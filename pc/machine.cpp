#include "pc/machine.h"

#include "pc/state.h"

namespace pc {
namespace detail {

// Constant-initialised where the library allows it; libc++ 13 (the browser build's) has no
// constexpr std::vector. Nothing reads the machine before main either way.
#if defined(__EMSCRIPTEN__)
Machine the_machine;
#else
constinit Machine the_machine;
#endif

}  // namespace detail

void power_on(const Settings& settings) {
  detail::machine().keyboard = detail::KeyboardState{};
  detail::reset_video(settings);
  detail::reset_dos(settings);
}

}  // namespace pc
