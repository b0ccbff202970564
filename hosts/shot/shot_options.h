// The command line of volmi-shot.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hosts/shot/key_list.h"
#include "pc/machine.h"

struct ShotOptions {
  std::optional<std::string> out_dir;         // --out
  bool text = false;                          // --text: each page's text beside its PNG
  std::vector<ScriptedKey> keys;              // --keys
  std::multimap<long, ScriptedKey> during;    // --during N=KEY, by poll number
  pc::Settings settings;                      // --modes, --start-mode, --heap, --data-path
  std::string encoding = "auto";              // --encoding
  std::vector<std::string> viewer_arguments;  // after --
  bool help = false;
  bool version = false;
};

// Parses argv; on a malformed option returns nullopt with a message in `error`.
std::optional<ShotOptions> parse_shot_options(int argc, char** argv, std::string& error);

extern const char k_shot_help[];
