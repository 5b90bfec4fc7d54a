#!/usr/bin/env bash
# Real DOS. Each program, the tools of the build's list, FIND and INCHAR, as the build ships it
# (packed where that pays), is held to its goal of platform/dos/size_goals.sh, which the size
# benchmark (bench/dos_sizes.sh) shows too.
set -uo pipefail
source "$(dirname "$0")/../../platform/dos/size_goals.sh"
passed=0
failed=0
for program in $(tr a-z A-Z < "$1/tools.txt") FIND INCHAR; do
  most=$(size_goal "$program")
  size=$(stat -c %s "$1/$program.COM" 2>/dev/null || echo missing)
  if [ "$size" != missing ] && [ "$size" -le "$most" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $program.COM is $size bytes, over $most"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
