#include "pc/machine.h"

#include "pc/state.h"

namespace pc {
namespace detail {

Machine& machine() {
  static Machine the_machine;
  return the_machine;
}

}  // namespace detail

void power_on(const Settings& settings) {
  detail::machine().keyboard = detail::KeyboardState{};
  detail::reset_video(settings);
  detail::reset_dos(settings);
}

}  // namespace pc
