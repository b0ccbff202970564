// The usage page of volmi and volmi-window (--help).
#pragma once

#include <string>
#include <vector>

// `program` ("volmi"), what it shows the pages in ("this terminal"), and the directories of its
// data path, where the font files are looked for.
std::string usage_page(const std::string& program, const std::string& shown_in,
                       const std::vector<std::string>& data_path);
