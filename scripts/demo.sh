#!/usr/bin/env bash
# make demo: writes the bundled samples as PNG pages with the font files the build made and, in
# an interactive terminal, pages through the Japanese novel there.
set -euo pipefail
build=${1:-build}
fonts=$build/share/volmi  # the build makes them from j90-16; cmake --install puts them in share/volmi

if [ ! -f "$fonts/k1font16.fnt" ]; then
  # j90-16 was not installed when the build was configured: take the best font there is now,
  # into the same place (volmi-mkfont writes to $XDG_DATA_HOME/volmi).
  mkdir -p "$build/share"
  XDG_DATA_HOME=$(cd "$build/share" && pwd) "$build/tools/mkfont/volmi-mkfont"
fi

keys=$(printf 'space,%.0s' $(seq 40))x
for sample in japanese.sjis neko.sjis english; do
  out=demo-out/${sample%%.*}
  rm -rf "$out"
  status=0
  "$build/hosts/shot/volmi-shot" --out "$out" --keys "$keys" -- \
    "samples/$sample.txt" /t "/f=$fonts/" > /dev/null || status=$?
  [ "$status" -eq 1 ] || { echo "demo: volmi-shot ended with status $status" >&2; exit 1; }
  pages=$(find "$out" -name '[0-9]*.png' | wc -l)
  range=001.png
  [ "$pages" -gt 1 ] && range="$range to $(printf '%03d' "$pages").png"
  echo "demo: the pages of samples/$sample.txt are in $out/: $range"
done

echo "demo: volmi in the browser: make web-serve, then open the address it prints"

if [ -t 0 ] && [ -t 1 ] && [ -x "$build/hosts/terminal/volmi" ]; then
  echo "demo: now the opening of a novel in this terminal (at least 640 x 400 pixels shows"
  echo "      whole pages); any key turns the page, Q quits."
  sleep 1
  # The UTF-8 copy: volmi recognises it and converts it as it reads.
  "$build/hosts/terminal/volmi" samples/neko.utf8.txt /t "/f=$fonts/" || true
fi
