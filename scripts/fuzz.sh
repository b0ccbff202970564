#!/usr/bin/env bash
# `make fuzz`: builds the libFuzzer targets with clang, ASan and UBSan in build-fuzz/, then runs
# each for FUZZ_SECONDS seconds (default 30) from a fresh copy of its seed directories. Fails when
# any target finds a crash, a leak, undefined behaviour or a hang; the input that did it is kept
# in build-fuzz/findings/TARGET/ and the run's output in build-fuzz/logs/TARGET.log.
#
# FUZZ_SECONDS=600 make fuzz        every target longer
# FUZZ_TARGETS="viewer_fuzzer" ...  only these targets
# FUZZ_ARGS="-jobs=8 -workers=8"    more libFuzzer options for every run
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
jobs=${JOBS:-$(nproc)}

if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLMI_FUZZ=ON
fi
cmake "$build" >/dev/null  # picks up targets added since the last run
fuzzers=()
while read -r exe _; do
  name=$(basename "$exe")
  if [ -z "${FUZZ_TARGETS:-}" ] || [[ " $FUZZ_TARGETS " == *" $name "* ]]; then
    fuzzers+=("$name")
  fi
done <"$build/fuzzers.txt"
[ ${#fuzzers[@]} -gt 0 ] || { echo "fuzz: no target to run" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target "${fuzzers[@]}"

mkdir -p "$build/logs"
failed=()
while read -r exe seeds; do
  name=$(basename "$exe")
  [[ " ${fuzzers[*]} " == *" $name "* ]] || continue
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$findings"
  for dir in $seeds; do cp "$dir"/* "$corpus"/; done
  # The words of a target's input format, where it has a dictionary of them.
  dict=()
  [ -f "testing/fuzz/$name.dict" ] && dict=(-dict="testing/fuzz/$name.dict")
  echo "fuzz: $name for ${seconds}s"
  # A hang is an input that takes more than 10 s; leaks are findings too.
  # shellcheck disable=SC2086
  if "$exe" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings/" "${dict[@]}" ${FUZZ_ARGS:-} "$corpus" >"$build/logs/$name.log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
      "$build/logs/$name.log" | sed "s/^/fuzz: $name /"
    grep -E '^#[0-9]+ *DONE' "$build/logs/$name.log" | sed "s/^/fuzz: $name /" || true
  else
    failed+=("$name")
    tail -n 40 "$build/logs/$name.log"
    echo "fuzz: $name FOUND A FAULT; its input is in $findings/:" >&2
    ls -1 "$findings" >&2
    echo "fuzz: run it again with: $exe $findings/<file>" >&2
  fi
done <"$build/fuzzers.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#fuzzers[@]} targets, ${seconds}s each, no finding"
