#!/usr/bin/env bash
# Real DOS. Each program, the tools of the build's list, FIND and INCHAR, fits in 8 KiB.
set -uo pipefail
passed=0
failed=0
for program in $(tr a-z A-Z < "$1/tools.txt") FIND INCHAR; do
  size=$(stat -c %s "$1/$program.COM" 2>/dev/null || echo missing)
  if [ "$size" != missing ] && [ "$size" -le 8192 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $program.COM is $size bytes, over 8 KiB"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
