#!/usr/bin/env bash
# Real DOS. Each program in a memory block of exactly the paragraphs it needs, and in one a
# paragraph smaller: it runs in the first, and in the other says "Insufficient memory" and ends
# with 2. It needs the paragraphs from its PSP to the top of its stack (__stack_top, from the
# map beside its image) or to the top of the room its unpacking takes (compact --memory),
# whichever is higher. DOS gives a .COM file the largest free block less the environment copy
# that it carves from it first, so a first start measures that copy: BLOCK.COM, started in the
# same hole from a path as long as each program's, writes the size of the block it was given.
source "$(dirname "$0")/dosbox.sh"

# C:\P\NAME.COM (the probe under each program's name) writes its block's paragraphs (PSP word 2
# less its segment) to C:\BLOCK.BIN: MOV AX,[2]; MOV BX,CS; SUB AX,BX; MOV [128h],AX;
# MOV AH,3Ch; XOR CX,CX; MOV DX,12Ah; INT 21h; MOV BX,AX; MOV AH,40h; MOV CX,2; MOV DX,128h;
# INT 21h; MOV AH,3Eh; INT 21h; MOV AX,4C00h; INT 21h; DW 0; "C:\BLOCK.BIN",0.
PROGRAMS="$TOOLS FIND INCHAR"
mkdir -p "$DRIVE_C/P" "$DRIVE_C/R"
for program in $PROGRAMS; do
  printf '\xa1\x02\x00\x8c\xcb\x29\xd8\xa3\x28\x01\xb4\x3c\x31\xc9\xba\x2a\x01\xcd\x21\x89\xc3\xb4\x40\xb9\x02\x00\xba\x28\x01\xcd\x21\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21\x00\x00C:\\BLOCK.BIN\x00' \
    > "$DRIVE_C/P/$program.COM"
  mv "$DRIVE_C/$program.COM" "$DRIVE_C/R/"
done
printf 'Canada\r\n' > "$DRIVE_C/A.TXT"
# Each program's tail: the tools show their usage, FIND finds the word, INCHAR reads a key.
tail_of() {
  case $1 in
    FIND) echo '"Canada" C:\A.TXT' ;;
    *) echo '' ;;
  esac
}
PROBE_HOLE=1500

# The paragraphs each program needs.
needed() {
  local folder=$DOS_BUILD/8086/$1 top unpacking
  top=$(awk '$3 == "__stack_top" { print $1 }' "$folder/$1.map")
  top=$((16#$top))
  unpacking=$("$DOS_BUILD/host/compact" --memory "$DOS_BUILD/$1.COM")
  ((unpacking > top)) && top=$unpacking
  echo $(((top + 15) / 16))
}

for program in $PROGRAMS; do
  batch "C:\\TEST\\SQUEEZE.COM $PROBE_HOLE C:\\P\\$program.COM" "MD C:\\$program" \
    "COPY C:\\BLOCK.BIN C:\\$program\\BLOCK.BIN > NUL"
done
run_dosbox
declare -A given
for program in $PROGRAMS; do
  given[$program]=$(od -An -tu2 "$DRIVE_C/$program/BLOCK.BIN" 2>/dev/null | tr -d ' ')
done

BATCH=('C:\TEST\PUSHKEY')
for program in $PROGRAMS; do
  if [ -z "${given[$program]}" ]; then
    fail "the probe of $program wrote no block size"
    continue
  fi
  exact=$(($(needed "$program") + PROBE_HOLE - given[$program]))
  for hole in $exact $((exact - 1)); do
    batch 'C:\TEST\PUSHKEY' \
      "C:\\TEST\\CAPTURE C:\\$program\\$hole.TXT C:\\TEST\\SQUEEZE.COM $hole C:\\R\\$program.COM $(tail_of "$program")"
    batch_return_code "${program:0:4}$hole"
  done
done
run_dosbox

for program in $PROGRAMS; do
  [ -n "${given[$program]}" ] || continue
  exact=$(($(needed "$program") + PROBE_HOLE - given[$program]))
  short=$((exact - 1))
  if [ -f "$DRIVE_C/$program/$exact.TXT" ] && ! grep -q 'Insufficient memory' "$DRIVE_C/$program/$exact.TXT"; then
    pass
  else
    fail "$program in a block of exactly the paragraphs it needs did not run"
  fi
  expect_bytes "$program in a block a paragraph short" "$DRIVE_C/$program/$short.TXT" \
    'Insufficient memory\r\n'
  expect_return_code "$program in a block a paragraph short" "${program:0:4}$short" 2
done
finish
