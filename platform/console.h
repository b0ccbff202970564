// The texts of the viewer on its standard streams (text mode: each LF goes out as CR LF).
#pragma once

#include <string_view>

void write_standard_output(std::string_view text);
void write_standard_error(std::string_view text);
