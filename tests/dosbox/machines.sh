#!/usr/bin/env bash
# Real DOS. The four programs on the machines they cannot run on, each in a start of its own:
# an 8086 and a 286, whose processor lacks the 386's registers, and DOS 1, which lacks handles.
# Each program says so in one line on standard output and ends at once, starting nothing; on
# DOS 1, which knows no return code, the batch sees 0. Only DOSBox-X offers these machines:
# its cputype setting and VER SET, which makes DOS report version 1.
source "$(dirname "$0")/dosbox.sh"

# C:\MARK.COM makes C:\MARK.TXT: MOV AH,3Ch; XOR CX,CX; MOV DX,10Eh; INT 21h; MOV AX,4C00h;
# INT 21h; "C:\MARK.TXT",0. TELLEXIT that starts it leaves the file.
printf '\xb4\x3c\x31\xc9\xba\x0e\x01\xcd\x21\xb8\x00\x4c\xcd\x21C:\\MARK.TXT\x00' > "$DRIVE_C/MARK.COM"
printf 'Canada\r\n' > "$DRIVE_C/A.TXT"

# Each case: its name, the program and its tail.
CASES=(
  'WH WORDHUNT.COM Canada in A.TXT'
  'TE TELLEXIT.COM MARK'
  'FI FIND.COM "Canada" A.TXT'
  'IN INCHAR.COM'
)
NO_386='This program needs an 80386 processor or later.\r\n'
NO_DOS2='This program needs DOS 2.0 or later.\r\n'

# One start on the machine `DOS_CPU` names, after the batch lines given.
run_machine() {
  local machine=$1
  shift
  BATCH=("$@")
  for entry in "${CASES[@]}"; do
    read -r name program tail <<< "$entry"
    batch "$program $tail > $machine$name.TXT"
    batch_return_code "$machine$name"
  done
  run_dosbox
}

check_machine() {
  local machine=$1 text=$2 code=$3 what=$4
  for entry in "${CASES[@]}"; do
    read -r name program _ <<< "$entry"
    expect_bytes "$program on $what" "$DRIVE_C/$machine$name.TXT" "$text"
    expect_return_code "$program on $what" "$machine$name" "$code"
  done
  if [ -f "$DRIVE_C/MARK.TXT" ]; then
    fail "TELLEXIT on $what started its program"
    rm -f "$DRIVE_C/MARK.TXT"
  else
    pass
  fi
}

DOS_CPU=8086 run_machine C86
check_machine C86 "$NO_386" 2 "an 8086"
DOS_CPU=286 run_machine C286
check_machine C286 "$NO_386" 2 "a 286"
run_machine DOS1 'VER SET 1 0'
check_machine DOS1 "$NO_DOS2" 0 "DOS 1"
finish
