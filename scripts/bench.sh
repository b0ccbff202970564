#!/usr/bin/env bash
# make bench: the micro-benchmarks, then whole-process runs of volmi-shot over the bundled novel.
set -euo pipefail
build=${1:-build}
corpus=${VOLMI_CORPUS:-../shared/corpus/neko.sjis.txt}
fonts=$build/share/volmi  # made by the build from j90-16
if [ ! -f "$fonts/k1font16.fnt" ]; then
  # j90-16 was not installed when the build was configured: the best font there is now.
  mkdir -p "$build/share"
  XDG_DATA_HOME=$(cd "$build/share" && pwd) "$build/tools/mkfont/volmi-mkfont"
fi

VOLMI_FONTS=$fonts VOLMI_CORPUS=$corpus "$build/bench/volmi_bench"
# Keeping a shown page, giving it back, reading its text and searching it.
VOLMI_FONTS=$fonts VOLMI_CORPUS=$corpus "$build/bench/volmi_shown_page_bench"
# Reading the text file: Shift-JIS passed as it is, other encodings converted.
VOLMI_CORPUS=$corpus "$build/bench/volmi_text_bench"
# Telling the encoding: our detector beside libuchardet (built when libuchardet-dev is there).
if [ -x "$build/bench/volmi_detection_compare" ]; then
  VOLMI_CORPUS=$corpus "$build/bench/volmi_detection_compare"
fi

# What presenting costs in a terminal, on real pages of the novel in the three screen sizes.
pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
if [ -f "$corpus" ]; then
  for mode in "" /e /t; do
    "$build/hosts/shot/volmi-shot" --out "$pages/p${mode#/}" --keys space,space,space,x -- \
      "$corpus" $mode "/f=$fonts/" > /dev/null || true
  done
  # Encoders per protocol and scale on the third page of each mode, img2sixel beside them.
  "$build/bench/volmi_terminal_bench" "$pages"/p/003.png "$pages"/pe/003.png "$pages"/pt/003.png
  echo
  # volmi beside lv and less on a pty that answers like a sixel, a kitty or a text terminal:
  # one run on this machine, so read the ratios. VOLMI_SOAK=N adds N page turns in each
  # protocol with memory and frames checked.
  "$build/bench/volmi_pager_race" "$build/hosts/terminal/volmi" "$corpus" "$fonts" || true
  # G and a failed search through the novel against holding Space, and against lv and less.
  "$build/bench/volmi_pager_race" "$build/hosts/terminal/volmi" "$corpus" "$fonts" --reading \
    || true
  if [ -n "${VOLMI_SOAK:-}" ]; then
    "$build/bench/volmi_pager_race" "$build/hosts/terminal/volmi" "$corpus" "$fonts" \
      --soak "$VOLMI_SOAK" || true
  fi
fi

# The browser build (make web) in headless chromium: sizes, first page, key to canvas; the
# figures of volmi in a pty above are the ones to hold them against.
web_site=${WEB_BUILD:-build-web}/site
if [ -f "$web_site/volmi-core.wasm" ] && [ -x /usr/bin/chromium ] && [ -d node_modules/puppeteer-core ]; then
  text=()
  [ -f "$corpus" ] && text=("$corpus")
  node hosts/web/test/bench.mjs "$web_site" "${text[@]}" || echo "bench: the browser figures failed" >&2
else
  echo "bench: no browser figures (make web, npm ci, and chromium are needed)"
fi

if [ ! -f "$corpus" ]; then
  echo "bench: no corpus at $corpus (set VOLMI_CORPUS to a Shift-JIS text)"
  exit 0
fi
keys=$(printf 'space,%.0s' $(seq 5000))x
for plan in "" /m0 /m1; do
  for mode in "" /e /t; do
    printf '%-40s ' "volmi-shot ${mode:-(mode 6)} ${plan:-(default plan)}:"
    status=0
    /usr/bin/time -q -f '%e s elapsed, %M KB max resident' \
      "$build/hosts/shot/volmi-shot" --keys "$keys" -- "$corpus" $mode $plan "/f=$fonts/" \
      > /dev/null || status=$?
    [ "$status" -eq 1 ] || echo "bench: volmi-shot ended with status $status" >&2
  done
done

# The novel in UTF-8 and UTF-16, converted as it is read; the memory must not grow with the file.
for encoding in UTF-8 UTF-16LE; do
  iconv -f SHIFT_JIS -t "$encoding" "$corpus" > "$pages/x1"
  cat "$pages/x1" "$pages/x1" "$pages/x1" "$pages/x1" > "$pages/x4"
  for copy in x1 x4; do
    printf '%-40s ' "volmi-shot /t, $encoding, novel $copy:"
    status=0
    /usr/bin/time -q -f '%e s elapsed, %M KB max resident' \
      "$build/hosts/shot/volmi-shot" --encoding "$encoding" --keys "$(printf 'space,%.0s' $(seq 3000))x" \
      -- "$pages/$copy" /t "/f=$fonts/" > /dev/null || status=$?
    [ "$status" -eq 1 ] || echo "bench: volmi-shot ended with status $status" >&2
  done
done
