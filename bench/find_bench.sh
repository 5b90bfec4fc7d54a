#!/usr/bin/env bash
# The side-by-side benchmark: each kind of work done by our tools and by the usual host tool
# for it, in one run, on the same seeded and cached data. For each row: the median wall time of
# ours and of the peer over paired runs (output to a pipe), the median of the pairs' ratios and
# the goal, whether the two outputs carry the same lines, and the peak resident set of each.
# The peers are the shell and a bare spawner for TELLEXIT, grep on one core and ripgrep on
# every core (its default) for many files, and ripgrep on one core for one large file.
#
# usage: bench/find_bench.sh [BUILD_DIR]        (default build/default; build it first)
# FIND_BENCH_MB (256), FIND_BENCH_FILES (10000) and FIND_BENCH_MANY (100000) set the sizes;
# FIND_BENCH_DATA (/tmp/find-bench) keeps the generated files between runs; FIND_BENCH_RUNS
# (11) is the number of pairs for the file rows, five times as many for TELLEXIT and for
# WORDHUNT in a folder of 100 files.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)  # absolute: the runs change directory
megabytes=${FIND_BENCH_MB:-256}
files=${FIND_BENCH_FILES:-10000}
many=${FIND_BENCH_MANY:-100000}
data=${FIND_BENCH_DATA:-/tmp/find-bench}
runs=${FIND_BENCH_RUNS:-11}
tellexit_runs=$((runs * 5))
paired=$build/paired_runs
wordhunt=$build/wordhunt
tellexit=$build/tellexit

for program in "$paired" "$wordhunt" "$tellexit" "$build/spawner"; do
  if [[ ! -x $program ]]; then
    echo "no $program: build the project first (cmake --build --preset default)" >&2
    exit 1
  fi
done
if ! command -v rg > /dev/null; then
  if [[ $(id -u) == 0 ]] && command -v apt-get > /dev/null; then
    apt-get install -y ripgrep > /dev/null 2>&1 || true
  fi
  command -v rg > /dev/null || echo "ripgrep is not installed: its rows are left out" >&2
fi

stamp="$data/.made-3-$megabytes-$files-$many"
if [[ ! -e $stamp ]]; then
  echo "writing $megabytes MiB, $files and $many small files under $data ..." >&2
  rm -rf "$data"
  for index in $(seq 50); do mkdir -p "$data/path/$index"; done
  python3 "$root/bench/make_find_data.py" "$data" "$megabytes" "$files" "$many"
  touch "$stamp"
fi
large=$data/large.txt
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The programs run from copies: a file written from start to end, as an install writes it,
# lies in the page cache in larger pieces than the linker's output and starts about 3 %
# faster, as the peers installed by the system do.
mkdir "$out/bin"
for program in wordhunt tellexit spawner; do cp "$build/$program" "$out/bin/"; done
wordhunt=$out/bin/wordhunt
tellexit=$out/bin/tellexit
cat "$large" > /dev/null
find "$data/small" "$data/many" -type f -exec cat {} + > /dev/null

# WORDHUNT's listing as grep -H shows it: NAME:line for each line under a header.
as_grep_lines() { awk '/^---------- / { name = substr($0, 12); next } { print name ":" $0 }' "$1"; }
# WORDHUNT's listing of one file without its header, as rg shows one file.
without_header() { tail -n +2 "$1"; }
# A search that runs on many cores, or walks a directory, lists the files in an order of its
# own: the lines are compared sorted.
# ripgrep, given the folder ".", names each file "./NAME".
compare_sorted() { cmp -s <(as_grep_lines "$out/ours" | sort) <(sed 's|^\./||' "$out/peer" | sort); }

# Compares the kept outputs: "same" or "DIFFER", or "-" when the peer's output is of another
# form. The first argument names how ours is turned into the peer's form.
compare() {
  case $1 in
    none) echo "-" ;;
    grep) if cmp -s <(as_grep_lines "$out/ours") "$out/peer"; then echo same; else echo DIFFER; fi ;;
    rg) if cmp -s <(without_header "$out/ours") "$out/peer"; then echo same; else echo DIFFER; fi ;;
    sorted) if compare_sorted; then echo same; else echo DIFFER; fi ;;
    exact) if cmp -s "$out/ours" "$out/peer"; then echo same; else echo DIFFER; fi ;;
  esac
}

echo "machine: $(nproc) cores; $(grep -F -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "grep: $(grep --version | head -n 1); rg: $(rg --version 2> /dev/null | head -n 1)"
echo "medians of paired runs, output to a pipe, and the median of the pairs' ratios; peak resident set in KiB (no figure below the runner's own, about 1 MiB)"
printf '%-34s %10s %10s %7s %7s %7s %10s %10s\n' work "ours ms" "peer ms" ratio goal output \
  "ours KiB" "peer KiB"

# row LABEL GOAL FORM PAIRS OURS... -- PEER...   (run in the current directory)
row() {
  local label=$1 goal=$2 form=$3 pairs=$4
  shift 4
  local figures ours peer ratio
  # Standard input from /dev/null: ripgrep without a path would search it when it is a pipe.
  figures=$("$paired" "$pairs" "$out/ours" "$out/peer" "$@" < /dev/null)
  ours=($(sed -n 1p <<< "$figures"))
  peer=($(sed -n 2p <<< "$figures"))
  ratio=$(sed -n 3p <<< "$figures")
  printf '%-34s %10.2f %10.2f %6.2fx %7s %7s %10s %10s\n' "$label" "${ours[0]}" "${peer[0]}" \
    "$ratio" "$goal" "$(compare "$form")" "${ours[1]}" "${peer[1]}"
}

# TELLEXIT's start beside the shell's and beside the bare spawner (bench/spawner.cpp), the least
# that starting a program, waiting for it and printing the line takes. The shell is named by its
# path, so that neither side looks along PATH for the program the runner starts.
sh=/bin/sh
# The rows look along Debian's PATH, whatever the caller's holds.
host_path=$PATH
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
spawner=$out/bin/spawner
shim=$build/libdos_names_missing.so
for command in /bin/true /usr/bin/whoami whoami; do
  row "tellexit $command" "1.0x" none "$tellexit_runs" \
    "$tellexit" "$command" -- "$sh" -c "$command; echo \$?"
  row "  beside the bare spawner" "1.05x" none "$tellexit_runs" \
    "$tellexit" "$command" -- "$spawner" "$command"
done
row "tellexit true" "1.0x" none "$tellexit_runs" \
  "$tellexit" true -- "$sh" -c '/usr/bin/true; echo $?'
if [[ -e $shim ]]; then
  # Every status of a name that ends in .COM, .EXE or .BAT answered "no such file" without a
  # system call, on both sides: what TELLEXIT's caseless lookups of those names cost.
  LD_PRELOAD=$shim row "  .COM/.EXE/.BAT missing (shim)" "-" none "$tellexit_runs" \
    "$tellexit" true -- "$sh" -c '/usr/bin/true; echo $?'
  LD_PRELOAD=$shim row "  whoami, .COM/.EXE/.BAT missing" "-" none "$tellexit_runs" \
    "$tellexit" whoami -- "$sh" -c 'whoami; echo $?'
fi
# A PATH of 50 directories before those, which neither side finds whoami in; they are made
# with the data, so that they have settled as a PATH's directories have.
long_path=$(for index in $(seq 50); do printf '%s:' "$data/path/$index"; done)
PATH=$long_path$PATH row "tellexit whoami, PATH of 50 more" "1.0x" none "$tellexit_runs" \
  "$tellexit" whoami -- "$sh" -c 'whoami; echo $?'
row "tellexit --version beside sh -c :" "1.0x" none "$tellexit_runs" \
  "$tellexit" --version -- "$sh" -c :
row "the bare spawner beside sh" "-" none "$tellexit_runs" \
  "$spawner" /bin/true -- "$sh" -c '/bin/true; echo $?'
PATH=$host_path

# One WORDHUNT in a folder of 100 small files beside one grep there: the start and the few
# files, as a search of one folder after another pays them.
hundred=$data/hundred
if [[ ! -d $hundred ]]; then
  mkdir -p "$hundred.part"
  small_files=("$data"/small/*)
  cp "${small_files[@]:0:100}" "$hundred.part/"
  mv "$hundred.part" "$hundred"
fi
cd "$hundred"
row "wordhunt Canada, 100 files" "1.0x" grep "$tellexit_runs" \
  "$wordhunt" Canada -- grep -F -H Canada -- *
# The same, one run per folder over the folders of 100 files that the larger folder's files
# make (links to them): one shell walks the folders for either side, and grep's side lists
# each folder through the shell's pattern, as WORDHUNT lists it itself.
folders=$data/folders
if [[ ! -d $folders ]]; then
  python3 - "$data/many" "$folders.part" << 'EOF_PYTHON'
import os, sys
source, target = sys.argv[1:3]
names = sorted(os.listdir(source))
for start in range(0, len(names) - 99, 100):
    folder = os.path.join(target, "D%04d" % (start // 100))
    os.makedirs(folder)
    for name in names[start:start + 100]:
        os.link(os.path.join(source, name), os.path.join(folder, name))
EOF_PYTHON
  mv "$folders.part" "$folders"
fi
cd "$folders"
count=$(find . -mindepth 1 -maxdepth 1 -type d | wc -l)
row "  one per folder, $count folders" "1.0x" sorted "$(((runs + 1) / 2))" \
  "$sh" -c 'for folder in */; do cd "$folder" && "$0" Canada; cd ..; done' "$wordhunt" -- \
  "$sh" -c 'for folder in */; do cd "$folder" && grep -F -H Canada -- *; cd ..; done'

rg=(rg -F --no-config --no-heading --no-line-number --with-filename)
cd "$data/small"
row "wordhunt Canada, $files files" "0.5x" grep "$runs" \
  "$wordhunt" Canada -- grep -F -H Canada -- *
if command -v rg > /dev/null; then
  row "  beside rg on every core" "1.0x" sorted "$runs" \
    "$wordhunt" Canada -- "${rg[@]}" Canada .
fi
cd "$data/many"
row "wordhunt Canada, $many files" "0.5x" sorted "$(((runs + 1) / 2))" \
  "$wordhunt" Canada -- grep -r -F -H Canada
if command -v rg > /dev/null; then
  row "  beside rg on every core" "1.0x" sorted "$(((runs + 1) / 2))" \
    "$wordhunt" Canada -- "${rg[@]}" Canada .

  cd "$data"
  for word in Canada and; do
    goal=0.8x
    row "one $megabytes MiB file, \"$word\"" "$goal" rg "$runs" \
      "$wordhunt" "$word" in large.txt -- rg -j1 -F --no-config -- "$word" large.txt
  done
fi

# The file rows on 1, 2 and 4 CPUs and on every core (taskset), each beside ripgrep with as
# many threads, or beside WORDHUNT on one CPU, where the goal is to be no slower than one CPU.
# FIND_BENCH_HUGE (0: left out) sets the files of one more folder, searched on 2 CPUs.
huge=${FIND_BENCH_HUGE:-0}
cores=$(nproc)
chunks=$data/chunks
if [[ ! -d $chunks ]]; then
  # 3,000 files of up to 120 KiB, cut from the large file at line ends.
  mkdir -p "$chunks.part"
  # cat ends on a broken pipe once head has enough.
  { cat "$large" "$large" || :; } | head -c $((3000 * 120 * 1024)) |
    (cd "$chunks.part" && split -C $((120 * 1024)) -d -a 4 --additional-suffix=.TXT - F)
  mv "$chunks.part" "$chunks"
fi
if ((huge > 0)) && [[ ! -d $data/huge-$huge ]]; then
  mkdir -p "$data/huge-$huge.part"
  (cd "$data/huge-$huge.part" && seq -f 'F%07g.TXT' 0 $((huge - 1)) | xargs touch &&
    echo "Canada here" > F0000000.TXT)
  mv "$data/huge-$huge.part" "$data/huge-$huge"
fi
one=(taskset -c 0)
for count in 1 2 4 "$cores"; do
  ((count <= cores)) || continue
  label="$count CPUs"
  ((count == 1)) && label="1 CPU"
  ((count == cores)) && label="every core"
  # Beside ripgrep: no slower on every count, and ahead on 2 CPUs, where ripgrep's two threads
  # both read.
  goal=1.0x
  ((count == 2)) && goal=0.8x
  on=(taskset -c "0-$((count - 1))")
  if command -v rg > /dev/null; then
    cd "$data/small"
    row "$files files, $label, rg -j$count" "$goal" sorted "$runs" \
      "${on[@]}" "$wordhunt" Canada -- "${on[@]}" "${rg[@]}" -j"$count" Canada .
    cd "$data/many"
    row "$many files, $label, rg -j$count" "$goal" sorted "$(((runs + 1) / 2))" \
      "${on[@]}" "$wordhunt" Canada -- "${on[@]}" "${rg[@]}" -j"$count" Canada .
    if ((count == 2 && huge > 0)); then
      cd "$data/huge-$huge"
      row "$huge files, $label, rg -j$count" "1.0x" sorted 3 \
        "${on[@]}" "$wordhunt" Canada -- "${on[@]}" "${rg[@]}" -j"$count" Canada .
    fi
  fi
  ((count > 1)) || continue
  cd "$data"
  row "$megabytes MiB file, $label, 1 CPU" "1.0x" exact "$runs" \
    "${on[@]}" "$wordhunt" Canada in large.txt -- "${one[@]}" "$wordhunt" Canada in large.txt
  cd "$chunks"
  row "3000 files of 120 KiB, $label, 1 CPU" "1.0x" exact "$runs" \
    "${on[@]}" "$wordhunt" Canada -- "${one[@]}" "$wordhunt" Canada
done
