#!/usr/bin/env bash
# The check of the names in PROJECT_TOOLS: a name that makes an 8.3 DOS program name and a C++
# namespace is taken; a longer one, one with a character that either refuses, and a DOS device
# are refused with the one line that names the rule.
set -uo pipefail
check=$1
failed=0
for name in wordhunt tellexit a x_1 abcdefgh; do
  if ! out=$(cmake -DNAME="$name" -P "$check" 2>&1); then
    echo "FAILED: $name was refused: $out"
    failed=1
  fi
done
for name in abcdefghi WordHunt 1tool word-hunt 'a.b' 'a b' '' nul clock com1 lpt3; do
  out=$(cmake -DNAME="$name" -P "$check" 2>&1)
  status=$?
  if [ $status -eq 0 ] || [[ $out != *"at most 8 characters"* ]]; then
    echo "FAILED: \"$name\" was not refused with the rule: $out"
    failed=1
  fi
done
exit $failed
