#!/usr/bin/env bash
# Installs the Debian packages volmi needs to build, test and run its demo.
# Installs only what is missing; uses sudo when not run as root.
set -euo pipefail

packages=(
  # build; libclang-rt-14-dev has clang's sanitizer and libFuzzer runtimes (make fuzz)
  cmake ninja-build g++ clang libclang-rt-14-dev make pkg-config
  # libraries
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev libdeflate-dev libfreetype-dev
  libsdl2-dev libfontconfig-dev libx11-dev
  # tests and demo: kanji fonts to build the font files from, an X server and terminals for the
  # terminal tests, a sixel decoder as an independent oracle, the multiplexers volmi detects
  xfonts-intl-japanese xfonts-shinonome fonts-ipafont-gothic xfonts-base libsixel-bin
  xvfb xterm kitty mlterm xdotool imagemagick x11-utils libgl1-mesa-dri tmux screen
  # make bench: the text pagers volmi is measured against, and /usr/bin/time
  lv less time
  # make bench: libuchardet, measured against our own encoding detector
  libuchardet-dev
  clang-format groff-base
  # make web: the browser build (emscripten brings binaryen's wasm-opt, wasm-dis and wasm-as);
  # its tests and figures in chromium, driven by puppeteer-core from npm
  emscripten chromium nodejs python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm comes with some builds of nodejs; with Debian's own it is a package of its own.
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
