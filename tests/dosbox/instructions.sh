#!/usr/bin/env bash
# Real DOS. Every program's code as the build ships it, unpacked (build/dos/8086/NAME/NAME.BIN
# from 100h to __text_end, which the map beside it gives), read back by ndisasm: no instruction
# of a later processor than the 8086. That is no 0Fh (the two-byte opcodes of the 286 and
# later), no 66h or 67h (the 386's operand and address sizes), and none of the 186's forms:
# PUSHA and POPA, BOUND, PUSH and IMUL of an immediate, INS and OUTS (60h to 6Fh, with the
# 386's FS and GS), shifts by an immediate (C0h, C1h), ENTER and LEAVE (C8h, C9h).
set -uo pipefail
build=$1
passed=0
failed=0
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
for program in $(tr a-z A-Z < "$build/tools.txt") FIND INCHAR CAPTURE RECORD SQUEEZE ENVFILL OPERATE; do
  folder=$build/8086/$program
  end=$(awk '$3 == "__text_end" { print $1 }' "$folder/$program.map" 2>/dev/null)
  if [ -z "$end" ]; then
    failed=$((failed + 1))
    echo "FAILED: $program has no map with __text_end"
    continue
  fi
  head -c $((16#$end - 0x100)) "$folder/$program.BIN" > "$listing.code"
  ndisasm -b 16 -o 100h "$listing.code" > "$listing"
  rm -f "$listing.code"
  # The opcode behind any segment, lock and repeat prefixes.
  later=$(awk '{ code = $2
                 while (code ~ /^(26|2E|36|3E|F0|F2|F3)../) code = substr(code, 3)
                 op = substr(code, 1, 2)
                 if (op == "0F" || (op >= "60" && op <= "6F") || op == "C0" || op == "C1" ||
                     op == "C8" || op == "C9") print }' "$listing")
  if [ -z "$later" ] && [ -s "$listing" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $program holds instructions the 8086 lacks:"
    head -5 <<< "$later"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
