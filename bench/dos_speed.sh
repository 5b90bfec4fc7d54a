#!/usr/bin/env bash
# The DOS programs' speed beside those of another build: FIND over a 60 KiB text file and
# WORDHUNT over 200 small files, under DOSBox-X at fixed cycles, where the machine's own clock
# follows the instructions executed. Each run is timed by the BIOS tick count (18.2 a second
# of the machine's time) that a small program reads before and after each command, so the
# figures do not depend on how busy the host is; the builds take turns, `ROUNDS` times.
#
# usage: bench/dos_speed.sh OTHER_BUILD [BUILD_DIR]     (default build/dos; build both first)
# For the speed of the last 386 build beside the 8086 one: a clone of the project at commit
# 31cc916 built with `cmake --preset dos && cmake --build --preset dos` (that build also needs
# g++-multilib, which its .ci/prerequisites installs), its build/dos as OTHER_BUILD.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
other=$(cd "$1" && pwd)
build=$(cd "${2:-$root/build/dos}" && pwd)
rounds=${ROUNDS:-2}
export DOS_CYCLES=${DOS_CYCLES:-fixed 500}
ticks=$(mktemp -d)
trap 'rm -rf "$ticks"' EXIT
nasm -f bin -o "$ticks/TICKS.COM" "$root/bench/dos_ticks.asm"

# One run of the programs of `$1`: the ticks FIND and WORDHUNT took, on one line.
run_build() {
  (
    source "$root/tests/dosbox/dosbox.sh" "$1" dosbox-x
    cp "$ticks/TICKS.COM" "$DRIVE_C/"
    mkdir -p "$DRIVE_C/MANY"
    # 60 KiB of DOS text, the word on one line in 50.
    for i in $(seq 1 1100); do
      if ((i % 50 == 0)); then words='holds Canada somewhere in it'; else words='holds nothing of note'; fi
      printf 'line %d of the text %s\r\n' "$i" "$words"
    done | head -c 61440 > "$DRIVE_C/BIG.TXT"
    for i in $(seq -w 1 200); do
      if ((10#$i % 10 == 0)); then word=Canada; else word=Ottawa; fi
      printf 'file %s\r\nsome text here\r\n%s\r\n' "$i" "$word" > "$DRIVE_C/MANY/F$i.TXT"
    done
    batch 'SET PATH=Z:\;C:\' 'C:\TICKS.COM' 'C:\FIND.COM "Canada" C:\BIG.TXT > NUL' 'C:\TICKS.COM' \
      'CD MANY' 'C:\WORDHUNT.COM Canada in *.TXT > NUL' 'CD \' 'C:\TICKS.COM'
    run_dosbox > /dev/null
    od -An -tu4 "$DRIVE_C/TICKS.BIN" | awk '{ print $2 - $1, $3 - $2 }'
  )
}

echo "other: $other"
echo "this:  $build"
printf '%-6s %-6s %8s %8s\n' round build FIND WORDHUNT
declare -a sums=(0 0 0 0)
for ((round = 1; round <= rounds; round++)); do
  side=0
  for dir in "$other" "$build"; do
    read -r find wordhunt <<< "$(run_build "$dir")"
    label=this
    [ "$side" -eq 2 ] || label=other
    printf '%-6s %-6s %8d %8d\n' "$round" "$label" "$find" "$wordhunt"
    sums[side]=$((sums[side] + find))
    sums[side + 1]=$((sums[side + 1] + wordhunt))
    side=2
  done
done
awk -v f1="${sums[0]}" -v w1="${sums[1]}" -v f2="${sums[2]}" -v w2="${sums[3]}" \
  'BEGIN { printf "%-13s %8.2f %8.2f\n", "this / other", f2 / f1, w2 / w1 }'
