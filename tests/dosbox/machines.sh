#!/usr/bin/env bash
# Real DOS. The four programs on the machine they cannot run on: DOS 1, which lacks handles.
# Each program says so in one line on standard output and ends at once, starting nothing; DOS
# 1 knows no return code, so the batch sees 0. Only DOSBox-X offers this machine: VER SET makes
# its DOS report version 1. The capture program needs DOS 2 itself, and DOSBox-X ends itself
# now and then after a program whose output went to a file (probe-redirect.sh), so the lines
# are read from the screen.
source "$(dirname "$0")/dosbox.sh"

# C:\MARK.COM makes C:\MARK.TXT: MOV AH,3Ch; XOR CX,CX; MOV DX,10Eh; INT 21h; MOV AX,4C00h;
# INT 21h; "C:\MARK.TXT",0. TELLEXIT that starts it leaves the file.
printf '\xb4\x3c\x31\xc9\xba\x0e\x01\xcd\x21\xb8\x00\x4c\xcd\x21C:\\MARK.TXT\x00' > "$DRIVE_C/MARK.COM"
printf 'Canada\r\n' > "$DRIVE_C/A.TXT"
# C:\SCREEN.COM writes the characters of the text screen's 25 rows of 80 to C:\SCREEN.TXT:
# MOV AH,3Ch; XOR CX,CX; MOV DX,132h; INT 21h; MOV BX,AX; PUSH DS; MOV AX,B800h; MOV DS,AX;
# XOR SI,SI; MOV DI,140h; MOV CX,2000; LODSB; INC SI; STOSB; LOOP -5; POP DS; MOV AH,40h;
# MOV CX,2000; MOV DX,140h; INT 21h; MOV AH,3Eh; INT 21h; MOV AX,4C00h; INT 21h;
# "C:\SCREEN.TXT",0.
printf '\xb4\x3c\x31\xc9\xba\x32\x01\xcd\x21\x89\xc3\x1e\xb8\x00\xb8\x8e\xd8\x31\xf6\xbf\x40\x01\xb9\xd0\x07\xac\x46\xaa\xe2\xfb\x1f\xb4\x40\xb9\xd0\x07\xba\x40\x01\xcd\x21\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21C:\\SCREEN.TXT\x00' \
  > "$DRIVE_C/SCREEN.COM"

# Each case: its name, the program and its tail.
CASES=(
  'WH WORDHUNT.COM Canada in A.TXT'
  'TE TELLEXIT.COM MARK'
  'FI FIND.COM "Canada" A.TXT'
  'IN INCHAR.COM'
)
NO_DOS2='This program needs DOS 2.0 or later.'

# One start after the batch lines given; the screen is kept as C:\MACHINE.SCR.
run_machine() {
  local machine=$1
  shift
  BATCH=("$@")
  for entry in "${CASES[@]}"; do
    read -r name program tail <<< "$entry"
    batch "$program $tail"
    batch_return_code "$machine$name"
  done
  batch 'C:\SCREEN.COM'
  run_dosbox
  [ -f "$DRIVE_C/SCREEN.TXT" ] && mv "$DRIVE_C/SCREEN.TXT" "$DRIVE_C/$machine.SCR"
}

# The screen's last rows that hold anything, `count` of them, without their trailing blanks.
last_rows() {
  fold -w 80 "$1" | sed 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' | tail -n "$2"
}

check_machine() {
  local machine=$1 text=$2 code=$3 what=$4 expected=''
  for entry in "${CASES[@]}"; do
    read -r name program _ <<< "$entry"
    expected+="$text"$'\n'
    expect_return_code "$program on $what" "$machine$name" "$code"
  done
  if [ ! -f "$DRIVE_C/$machine.SCR" ]; then
    fail "the screen on $what was not written"
  elif [ "$(last_rows "$DRIVE_C/$machine.SCR" ${#CASES[@]})"$'\n' = "$expected" ]; then
    pass
  else
    fail "the programs on $what left on the screen:"
    last_rows "$DRIVE_C/$machine.SCR" 8
  fi
  if [ -f "$DRIVE_C/MARK.TXT" ]; then
    fail "TELLEXIT on $what started its program"
    rm -f "$DRIVE_C/MARK.TXT"
  else
    pass
  fi
}

run_machine DOS1 'VER SET 1 0'
check_machine DOS1 "$NO_DOS2" 0 "DOS 1"
finish
