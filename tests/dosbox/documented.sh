#!/usr/bin/env bash
# Real DOS. The figures that the README and the DOS manual give of the programs as built: the
# README's table of sizes and memory, byte for byte as bench/dos_sizes.sh counts them, and the
# memory that the manual gives each program, "about N KB", what it takes to the nearest KB. (The
# memory that WORDHUNT and FIND need together is a kernel's figure: memory.sh checks it.)
set -uo pipefail
build=$1
source_root=$(cd "$(dirname "$0")/../.." && pwd)
passed=0
failed=0
sizes=$(bash "$source_root/bench/dos_sizes.sh" "$build")
# 12345 as 12,345, whatever the locale.
grouped() {
  sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<< "$1"
}
while read -r file bytes _ _ unpacked memory; do
  [[ $file == *.COM ]] || continue
  program=${file%.COM}
  row="| \`$file\` | $(grouped "$bytes") | $(grouped "$unpacked") | $(grouped "$memory") |"
  if grep -qxF -- "$row" "$source_root/README.md"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: the README's size table has no row \"$row\""
  fi
  kb=$(( (memory + 512) / 1024 ))
  if tr '\n' ' ' < "$source_root/packaging/dos/WORDHUNT.TXT" | tr -s ' ' |
    grep -q "$program about $kb KB"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: the manual does not give $program about $kb KB ($memory bytes)"
  fi
done <<< "$sizes"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
