#!/usr/bin/env bash
# Runs the kit's libFuzzer harnesses (build them with ./kit fuzz, which calls this).
#   tools/fuzz.sh BUILD SECONDS [JOBS]           every harness SECONDS long, JOBS at a time;
#                                                 the corpus grows in BUILD/fuzz-corpus/HARNESS
#   tools/fuzz.sh --smoke BUILD SECONDS [JOBS]   the same with a corpus thrown away afterwards
# Every run starts from the seed corpora that BUILD/bin/kit_fuzz_seeds makes with the tests'
# generators. A crash input is kept in BUILD/fuzz-crashes/HARNESS/ and reported with the
# command that replays it; the status is then 1. Status 77: BUILD holds no harnesses.
set -uo pipefail

smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: tools/fuzz.sh [--smoke] BUILD SECONDS [JOBS]"
  exit 2
fi
build=$(cd "$1" 2>/dev/null && pwd) || build=$1
seconds=$2
jobs=${3:-2}
# libFuzzer reads 0 or a word as no limit at all: only a whole number of seconds is taken.
if ! [[ $seconds =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/fuzz.sh [--smoke] BUILD SECONDS [JOBS]  (SECONDS and JOBS: whole numbers from 1)"
  exit 2
fi
fuzz=$build/bin/kit_fuzz
if [ ! -x "$fuzz" ] || [ ! -x "$build/bin/kit_fuzz_seeds" ]; then
  echo "fuzz: no harnesses in $build: they are built with clang (./kit fuzz installs it)"
  exit 77
fi

work=$build/fuzz-run
[ $smoke -eq 1 ] && work=$build/fuzz-smoke
rm -rf "$work"
mkdir -p "$work/seeds" "$work/tmp"
"$build/bin/kit_fuzz_seeds" "$work/seeds" || exit 1
corpus=$build/fuzz-corpus
[ $smoke -eq 1 ] && corpus=$work/corpus
crashes=$build/fuzz-crashes
harnesses=$(ls "$work/seeds")

run_one() {
  local h=$1
  mkdir -p "$corpus/$h" "$crashes/$h"
  # The harnesses' own files go into a temporary folder of this run's.
  TMPDIR=$work/tmp KIT_FUZZ_TARGET=$h "$fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$crashes/$h/" "$corpus/$h" "$work/seeds/$h" >"$work/$h.log" 2>&1
  echo $? >"$work/$h.status"
}

for h in $harnesses; do
  run_one "$h" &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
done
wait

failed=0
for h in $harnesses; do
  status=$(cat "$work/$h.status" 2>/dev/null || echo 1)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$h.log" | grep -o '[0-9]*$' || true)
  found=$(find "$crashes/$h" -type f -newer "$work/seeds" 2>/dev/null)
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    failed=1
    echo "fuzz: $h FAILED (status $status)"
    grep -E 'ERROR|SUMMARY|==[0-9]+==|uncaught|deadly' "$work/$h.log" | head -5 | sed 's/^/  /'
    for f in $found; do
      echo "  input kept: $f"
      echo "  replay: KIT_FUZZ_TARGET=$h $fuzz $f"
    done
    echo "  log: $work/$h.log"
  else
    echo "fuzz: $h ok (${runs:-?} runs in ${seconds}s)"
  fi
done
[ $smoke -eq 1 ] && rm -rf "$work/corpus"
rm -rf "$work/tmp"
exit $failed
