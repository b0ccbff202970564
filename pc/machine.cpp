#include "pc/machine.h"

#include "pc/state.h"

namespace pc {
namespace detail {

constinit Machine the_machine;

}  // namespace detail

void power_on(const Settings& settings) {
  detail::machine().keyboard = detail::KeyboardState{};
  detail::reset_video(settings);
  detail::reset_dos(settings);
}

}  // namespace pc
