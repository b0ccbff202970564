#!/usr/bin/env bash
# make web: the browser build with Debian's emscripten, in its own build directory, into
# WEB_BUILD/site: the page, volmi-core.js and .wasm, the font files the native build made from
# j90-16, the bundled samples.
set -euo pipefail
build=${1:-build}
web_build=${2:-build-web}
jobs=${3:-4}
fonts=$(cd "$build" && pwd)/share/volmi
if [ ! -f "$fonts/k1font16.fnt" ]; then
  echo "build-web: $fonts/k1font16.fnt is missing: the native build makes it from j90-16" \
       "(apt install xfonts-intl-japanese, then make build)" >&2
  exit 1
fi
command -v emcmake >/dev/null || { echo "build-web: emscripten is missing (make deps)" >&2; exit 1; }
# Debian's em++ finds its own node modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# ccache does not know emscripten's compiler driver.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
if [ ! -f "$web_build/build.ninja" ]; then
  emcmake cmake -S . -B "$web_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOLMI_FONT_DIR="$fonts"
fi
cmake --build "$web_build" -j "$jobs"
