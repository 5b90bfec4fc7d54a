#!/usr/bin/env bash
# Where the time of one short run goes, step by step, beside the same work done by the shell,
# by the bare spawner and by grep: TELLEXIT of /bin/true and of whoami, and WORDHUNT over a
# folder of 100 small files. Each command runs many times under `perf record` with call graphs
# (cpu-clock, so it works on a virtual machine too), alternating with its peer, and
# bench/start_steps.py splits the samples into steps by the functions on their stacks; the
# figures are microseconds of processor time per run, kernel time included, as the profile saw
# them (the profiler's own hooks add some to every mapping and process start). Beside it, the
# median wall time of each command without the profiler.
#
# usage: bench/start_breakdown.sh [BUILD_DIR]     (default build/default; build it first)
# BREAKDOWN_RUNS (200) pairs per profile; BREAKDOWN_CORES (2-4) the cores it runs on;
# START_STEPS_DETAIL=N also lists the N innermost frames that cost most in each step.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
runs=${BREAKDOWN_RUNS:-200}
cores=${BREAKDOWN_CORES:-2-4}
paired=$build/paired_runs
for program in "$paired" "$build/tellexit" "$build/wordhunt" "$build/spawner"; do
  if [[ ! -x $program ]]; then
    echo "no $program: build the project first (cmake --build --preset default)" >&2
    exit 1
  fi
done
if ! perf record -e cpu-clock -o /dev/null -- true 2> /dev/null; then
  echo "perf record does not work here (package linux-perf; kernel.perf_event_paranoid)" >&2
  exit 1
fi

# Debian's PATH, whatever the caller's holds, and the shell by its path, as in find_bench.sh.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs run from copies, as in find_bench.sh: written from start to end, as an install
# writes them, they lie in the page cache as the system's programs do.
mkdir "$work/bin"
for program in tellexit wordhunt spawner; do cp "$build/$program" "$work/bin/"; done
python3 "$root/bench/make_find_data.py" "$work/data" 0 100 0
folder=$work/data/small
cat "$folder"/* > /dev/null

# profile NAME COMMAND_A... -- COMMAND_B...: one profile of the pairs, its samples kept as text.
profile() {
  local name=$1
  shift
  (cd "$folder" && taskset -c "$cores" perf record -q -e cpu-clock -F 20000 \
    --call-graph dwarf,8192 -o "$work/$name.data" -- "$paired" "$runs" /dev/null /dev/null "$@" \
    > /dev/null 2>&1)
  perf script -i "$work/$name.data" --show-task-events -F comm,pid,tid,period,ip,sym,dso \
    2> /dev/null > "$work/$name.txt"
  rm -f "$work/$name.data"
}

# wall NAME COMMAND_A... -- COMMAND_B...: the median wall times of the pair, unprofiled, and the
# median of the pairs' ratios.
wall() {
  local name=$1
  shift
  (cd "$folder" && taskset -c "$cores" "$paired" "$runs" /dev/null /dev/null "$@") |
    awk 'NR <= 2 { printf "%.0f ", $1 * 1000 } NR == 3 { printf "%.2f\n", $1 }' > "$work/$name.wall"
}

steps() { python3 "$root/bench/start_steps.py" "$@"; }

echo "machine: $(nproc) cores; $(grep -F -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'); runs on cores $cores"
echo "$runs pairs per profile; microseconds per run"

bare=(/bin/sh -c '/bin/true; echo $?')
profile true "$work/bin/tellexit" /bin/true -- "${bare[@]}"
profile true-limit "$work/bin/spawner" /bin/true -- "$work/bin/spawner" /bin/true
wall true "$work/bin/tellexit" /bin/true -- "${bare[@]}"
wall true-limit "$work/bin/spawner" /bin/true -- "${bare[@]}"
echo
echo "== tellexit /bin/true, sh -c '/bin/true; echo \$?', the bare spawner"
cat "$work/true.txt" "$work/true-limit.txt" | steps tellexit sh spawner
read -r ours shell ratio < "$work/true.wall"
read -r limit _ < "$work/true-limit.wall"
echo "median wall time: tellexit $ours, sh $shell (${ratio}x), spawner $limit"

bare=(/bin/sh -c 'whoami; echo $?')
profile whoami "$work/bin/tellexit" whoami -- "${bare[@]}"
profile whoami-limit "$work/bin/spawner" whoami -- "$work/bin/spawner" whoami
wall whoami "$work/bin/tellexit" whoami -- "${bare[@]}"
wall whoami-limit "$work/bin/spawner" whoami -- "${bare[@]}"
echo
echo "== tellexit whoami, sh -c 'whoami; echo \$?', the bare spawner"
cat "$work/whoami.txt" "$work/whoami-limit.txt" | steps tellexit sh spawner
read -r ours shell ratio < "$work/whoami.wall"
read -r limit _ < "$work/whoami-limit.wall"
echo "median wall time: tellexit $ours, sh $shell (${ratio}x), spawner $limit"

files=("$folder"/*)
profile hunt "$work/bin/wordhunt" Canada -- grep -F -H Canada -- "${files[@]##*/}"
wall hunt "$work/bin/wordhunt" Canada -- grep -F -H Canada -- "${files[@]##*/}"
echo
echo "== wordhunt Canada and grep -F -H Canada -- *, in a folder of 100 files"
steps wordhunt grep < "$work/hunt.txt"
read -r ours peer ratio < "$work/hunt.wall"
echo "median wall time: wordhunt $ours, grep $peer (${ratio}x)"
