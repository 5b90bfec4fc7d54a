#!/usr/bin/env bash
# Real DOS. The programs on the machines they cannot run on: DOS 1, which lacks handles, and an
# 8086 with 16 KiB, where DOS loads each file into a block smaller than the program needs. Each
# program says so in one line and ends at once, starting nothing: on DOS 1 on standard output,
# and DOS 1 knows no return code, so the batch sees 0; short of memory on standard error, with
# 2. Only DOSBox-X offers these machines: VER SET makes its DOS report version 1, memsizekb
# sets its memory. The capture program needs DOS 2 and memory itself, and DOSBox-X ends itself
# now and then after a program whose output went to a file (probe-redirect.sh), so the lines
# are read from the screen. (DOSBox-X starts DOS with as little as 4 KiB, into which DOS loads
# none of the files.)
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

# Each case: the program and its tail; the tools of the build's list, each given MARK (one that
# ran would search for it, or start C:\MARK.COM), then FIND and INCHAR. INCHAR, last, needs
# little enough memory to run in 16 KiB, where it would wait for a key.
CASES=()
for tool in $TOOLS; do
  CASES+=("$tool.COM MARK")
done
CASES+=('FIND.COM "Canada" A.TXT' 'INCHAR.COM')
NO_DOS2='This program needs DOS 2.0 or later.'

# One start after the batch lines given; the screen is kept as C:\MACHINE.SCR.
run_machine() {
  local machine=$1
  shift
  BATCH=("$@")
  for ((i = 0; i < ${#CASES[@]}; i++)); do
    read -r program tail <<< "${CASES[$i]}"
    batch "$program $tail"
    batch_return_code "$machine$i"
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
  for ((i = 0; i < ${#CASES[@]}; i++)); do
    read -r program _ <<< "${CASES[$i]}"
    expected+="$text"$'\n'
    expect_return_code "$program on $what" "$machine$i" "$code"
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
CASES=("${CASES[@]:0:${#CASES[@]}-1}")
DOS_CPU=8086 DOS_MEMORY_KB=16 run_machine SHORT
check_machine SHORT 'Insufficient memory' 2 "an 8086 with 16 KiB"
finish
