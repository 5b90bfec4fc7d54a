#!/usr/bin/env bash
# The size of each real-DOS program beside its goal, and the memory it takes while it runs.
# The file is what the build ships, packed where that pays; `unpacked` is the image it unpacks
# to at 100h; `memory` counts from the PSP to the top of what the program needs: its BSS and
# stack, or the room the unpacking takes, whichever reaches higher.
#
# usage: bench/dos_sizes.sh [BUILD_DIR]        (default build/dos; build it first)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dos}" && pwd)
# The goals in bytes, which tests/dosbox/sizes.sh holds every program to.
source "$root/platform/dos/size_goals.sh"
if [[ ! -f $build/tools.txt ]]; then
  echo "no $build/tools.txt: build the DOS programs first (cmake --workflow --preset dos)" >&2
  exit 1
fi

printf '%-12s %7s %7s %6s %9s %9s\n' program bytes goal within unpacked memory
status=0
for program in $(tr a-z A-Z < "$build/tools.txt") FIND INCHAR; do
  file=$build/$program.COM
  map=$build/8086/$program/$program.map
  image=$build/8086/$program/$program.BIN
  if [[ ! -f $file || ! -f $map || ! -f $image ]]; then
    echo "no $file: build the DOS programs first (cmake --workflow --preset dos)" >&2
    exit 1
  fi
  bytes=$(stat -c %s "$file")
  unpacked=$(stat -c %s "$image")
  top=$(awk '$3 == "__stack_top" { print $1 }' "$map")
  memory=$((16#$top))
  unpacking=$("$build/host/compact" --memory "$file")
  ((unpacking > memory)) && memory=$unpacking
  goal=$(size_goal "$program")
  within=yes
  if ((bytes > goal)); then
    within=no
    status=1
  fi
  printf '%-12s %7d %7d %6s %9d %9d\n' "$program.COM" "$bytes" "$goal" "$within" \
    "$unpacked" "$memory"
done
exit $status
