// The one failure volmi-mkfont reports: a message for the user, printed after "volmi-mkfont: ".
#pragma once

#include <stdexcept>

namespace mkfont {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace mkfont
