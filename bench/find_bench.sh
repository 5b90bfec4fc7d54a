#!/usr/bin/env bash
# Times the built-in FIND beside grep -F and rg -F, in one run, on the same cached files:
# one large file (a rare word, then a frequent one) and many small files (one FIND over all
# of them, one FIND per file, and WORDHUNT over the folder, which starts FIND once per file).
#
# usage: bench/find_bench.sh [BUILD_DIR]        (default build/default; build it first)
# FIND_BENCH_MB (500) and FIND_BENCH_FILES (10000) set the sizes; FIND_BENCH_DATA (/tmp/
# find-bench) keeps the generated files between runs; FIND_BENCH_RUNS (5) runs per figure,
# of which the best counts. Output goes to a file, not /dev/null, which grep would skip.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)  # absolute: the runs change directory
megabytes=${FIND_BENCH_MB:-500}
files=${FIND_BENCH_FILES:-10000}
data=${FIND_BENCH_DATA:-/tmp/find-bench}
runs=${FIND_BENCH_RUNS:-5}
find_bench=$build/find_bench
wordhunt=$build/wordhunt

if [[ ! -x $find_bench ]]; then
  echo "no $find_bench: build the project first (cmake --build --preset default)" >&2
  exit 1
fi
if ! command -v rg > /dev/null; then
  if [[ $(id -u) == 0 ]] && command -v apt-get > /dev/null; then
    apt-get install -y ripgrep > /dev/null 2>&1 || true
  fi
  command -v rg > /dev/null || echo "ripgrep is not installed: its figures are left out" >&2
fi

stamp="$data/.made-$megabytes-$files"
if [[ ! -e $stamp ]]; then
  echo "writing $megabytes MB and $files small files under $data ..." >&2
  rm -rf "$data"
  python3 "$root/bench/make_find_data.py" "$data" "$megabytes" "$files"
  touch "$stamp"
fi
large=$data/large.txt
small=$data/small
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat "$large" > /dev/null
cat "$small"/* > /dev/null
mapfile -t small_files < <(printf '%s\n' "$small"/*)

# The best wall time of $runs runs of the command, in seconds; standard output to a file.
best_time() {
  local best="" start end elapsed
  for ((run = 0; run < runs; run++)); do
    start=$(date +%s%N)
    "$@" > "$out/stdout" 2> "$out/stderr" || true
    end=$(date +%s%N)
    elapsed=$((end - start))
    if [[ -z $best || $elapsed -lt $best ]]; then best=$elapsed; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

row() {
  local label=$1 seconds
  shift
  seconds=$(best_time "$@")
  printf '%-44s %8s s  %8s lines\n' "$label" "$seconds" "$(wc -l < "$out/stdout")"
  echo "$seconds"
}

# Prints a row, and keeps its time in the variable named first.
measure() {
  local name=$1 result
  shift
  result=$(row "$@")
  head -n 1 <<< "$result"
  printf -v "$name" '%s' "$(tail -n 1 <<< "$result")"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

have_rg=0
command -v rg > /dev/null && have_rg=1
size_mb=$(( $(stat -c %s "$large") / 1024 / 1024 ))
echo "machine: $(nproc) cores; $(grep -F -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "grep: $(grep --version | head -n 1)"
[[ $have_rg == 1 ]] && echo "rg: $(rg --version | head -n 1)"
echo "best of $runs runs"
echo

for word in Canada and; do
  echo "one file of $size_mb MB, word \"$word\""
  measure find_time "  FIND" "$find_bench" "$word" "$large"
  measure grep_time "  grep -F" grep -F -- "$word" "$large"
  measure read_time "  dd bs=256K to /dev/null (reading alone)" \
    dd if="$large" of=/dev/null bs=256K status=none
  if [[ $have_rg == 1 ]]; then
    measure rg_time "  rg -F" rg -F --no-config -- "$word" "$large"
    echo "  FIND / rg -F: $(ratio "$find_time" "$rg_time");  FIND / grep -F: $(ratio "$find_time" "$grep_time")"
  else
    echo "  FIND / grep -F: $(ratio "$find_time" "$grep_time")"
  fi
  awk -v s="$find_time" -v r="$read_time" -v m="$size_mb" 'BEGIN { if (s > 0 && r > 0)
    printf "  FIND searches %.1f GB/s; reading alone %.1f GB/s\n", m / 1024 / s, m / 1024 / r }'
  echo
done

echo "$files small files, word \"Canada\""
measure each_find "  FIND over all files" "$find_bench" Canada "${small_files[@]}"
measure each_once "  FIND once per file" "$find_bench" --each Canada "${small_files[@]}"
measure each_grep "  grep -F -H" grep -F -H -- Canada "${small_files[@]}"
if [[ $have_rg == 1 ]]; then
  measure each_rg1 "  rg -F -H -j1" rg -F -H -j1 --no-config -- Canada "${small_files[@]}"
  measure each_rg "  rg -F -H (all threads)" rg -F -H --no-config -- Canada "${small_files[@]}"
fi
if [[ -x $wordhunt ]]; then
  run_wordhunt() { (cd "$small" && "$wordhunt" Canada in '*.TXT'); }
  measure each_wordhunt "  wordhunt Canada in *.TXT" run_wordhunt
fi
awk -v f="$each_find" -v o="$each_once" -v g="$each_grep" -v n="$files" 'BEGIN {
  printf "  per file: FIND %.1f us, FIND once per file %.1f us, grep -F -H %.1f us\n",
         f / n * 1e6, o / n * 1e6, g / n * 1e6 }'
