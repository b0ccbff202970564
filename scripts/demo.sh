#!/usr/bin/env bash
# make demo: builds the kanji font files once, writes the bundled samples as PNG pages, and,
# in an interactive terminal, shows the Japanese sample there.
set -euo pipefail
build=${1:-build}
fonts=$build/fonts
font_source=/usr/share/fonts/X11/misc/j90-16.pcf.gz  # Debian xfonts-intl-japanese

if [ ! -f "$fonts/k1font16.fnt" ]; then
  mkdir -p "$fonts"
  "$build/tools/mkfont/volmi-mkfont" "$font_source" "$fonts"
fi

keys=$(printf 'space,%.0s' $(seq 40))x
for sample in japanese.sjis english; do
  out=demo-out/${sample%%.*}
  rm -rf "$out"
  status=0
  "$build/hosts/shot/volmi-shot" --out "$out" --keys "$keys" -- \
    "samples/$sample.txt" /t "/f=$fonts/" > /dev/null || status=$?
  [ "$status" -eq 1 ] || { echo "demo: volmi-shot ended with status $status" >&2; exit 1; }
  echo "demo: pages of samples/$sample.txt are in $out/ (001.png, 002.png, ...)"
done

if [ -t 0 ] && [ -t 1 ] && [ -x "$build/hosts/terminal/volmi" ]; then
  echo "demo: now in this terminal (at least 640 x 400 pixels shows whole pages);"
  echo "      any key turns the page, Q quits."
  sleep 1
  "$build/hosts/terminal/volmi" samples/japanese.sjis.txt /t "/f=$fonts/" || true
fi
