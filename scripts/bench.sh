#!/usr/bin/env bash
# make bench: the micro-benchmarks, then whole-process runs over the bundled novel.
set -euo pipefail
build=${1:-build}
corpus=../shared/corpus/neko.sjis.txt
[ -f "$corpus" ] || corpus=${VOLMI_CORPUS:-}
[ -x "$build/bench/volmi_bench" ] && "$build/bench/volmi_bench"
if [ -z "$corpus" ] || [ ! -f "$corpus" ]; then
  echo "bench: no corpus (set VOLMI_CORPUS to a Shift-JIS text)"; exit 0
fi
fonts=$build/fonts
[ -f "$fonts/k1font16.fnt" ] || "$build/tools/mkfont/volmi-mkfont" \
  /usr/share/fonts/X11/misc/j90-16.pcf.gz "$fonts"
keys=$(printf 'space,%.0s' $(seq 3000))x
for plan in "" /m0 /m1; do
  for mode in "" /e /t; do
    echo "== volmi-shot over $(basename "$corpus") ${mode:-(mode 6)} ${plan:-(default plan)}"
    /usr/bin/time -f '%e s elapsed, %M KB max resident' \
      "$build/hosts/shot/volmi-shot" --keys "$keys" -- "$corpus" $mode $plan "/f=$fonts/" \
      > /dev/null || true
  done
done
