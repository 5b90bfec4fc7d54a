#!/usr/bin/env bash
# Real DOS. Every program's stack holds the deepest chain of calls in its code, as the
# translator adds up their frames (translate --stack), with 1 KiB to spare for the interrupts
# and the resident handlers that run on it. The stack is the image's from __stack_bottom to
# __stack_top (the map beside each image). OPERATE.COM, whose cases recurse on purpose, is not
# among them.
set -uo pipefail
build=$1
spare=1024
passed=0
failed=0
for program in $(tr a-z A-Z < "$build/tools.txt") FIND INCHAR CAPTURE RECORD SQUEEZE ENVFILL; do
  folder=$build/8086/$program
  read -r bottom top < <(awk '$3 == "__stack_bottom" { b = $1 } $3 == "__stack_top" { t = $1 }
                              END { print b, t }' "$folder/$program.map" 2>/dev/null)
  deepest=$("$build/host/translate" --stack "$folder/$program.s" | cut -d' ' -f1)
  if [ -z "${bottom:-}" ] || [ -z "${top:-}" ] || [ -z "$deepest" ]; then
    failed=$((failed + 1))
    echo "FAILED: $program: no stack bounds or no deepest chain"
  elif ((deepest + spare <= 16#$top - 16#$bottom)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $program's deepest chain takes $deepest bytes of a stack of $((16#$top - 16#$bottom))"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
