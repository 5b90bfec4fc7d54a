#!/usr/bin/env bash
# The size of each real-DOS program beside its goal, and the memory it takes while it runs:
# the file, then the BSS and the stack, counted from the PSP to the stack's top.
#
# usage: bench/dos_sizes.sh [BUILD_DIR]        (default build/dos; build it first)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dos}" && pwd)
# The goals in bytes; every program is held to 8 KiB by tests/dosbox/sizes.sh.
declare -A goal=([WORDHUNT]=6144 [TELLEXIT]=5120 [FIND]=4096 [INCHAR]=8192)

printf '%-12s %7s %7s %6s %9s\n' program bytes goal within memory
status=0
for program in WORDHUNT TELLEXIT FIND INCHAR; do
  file=$build/$program.COM
  elf=$build/elf/$program.elf
  if [[ ! -f $file || ! -f $elf ]]; then
    echo "no $file: build the DOS programs first (cmake --workflow --preset dos)" >&2
    exit 1
  fi
  bytes=$(stat -c %s "$file")
  top=$(nm "$elf" | awk '$3 == "__stack_top" { print $1 }')
  memory=$((16#$top))
  within=yes
  if ((bytes > goal[$program])); then
    within=no
    status=1
  fi
  printf '%-12s %7d %7d %6s %9d\n' "$program.COM" "$bytes" "${goal[$program]}" "$within" "$memory"
done
exit $status
