#!/usr/bin/env bash
# Real DOS. TELLEXIT.COM under DOSBox: its usage, the return codes of programs found in the
# current directory and along PATH, INCHAR.COM's key, a batch file through the command
# interpreter, and a drive.
source "$(dirname "$0")/dosbox.sh"

make_exit_program "$DRIVE_C/EXIT0.COM" 0
make_exit_program "$DRIVE_C/EXIT65.COM" 65
mkdir -p "$DRIVE_C/BIN"
make_exit_program "$DRIVE_C/BIN/EXIT255.COM" 255
# The interpreter that runs it has its echo on; the @ keeps the line off the screen, which
# DOSBox-X's COMMAND.COM writes through the BIOS with a cursor placement for each character.
printf '@ECHO ran > C:\\BATCH.TXT\r\n' > "$DRIVE_C/HELLO.BAT"

result() {
  printf 'Exit code returned by %s is %s, by golly.\\n\\r' "$1" "$2"
}

# Each case: the name of its output file, TELLEXIT's argument and the line it must print.
CASES=(
  "BARE EXIT65 $(result EXIT65 65)"
  "EXTENDED EXIT65.COM $(result EXIT65.COM 65)"
  "ZERO EXIT0 $(result EXIT0 0)"
  "LOWER exit0 $(result exit0 0)"
  "PATH EXIT255 $(result EXIT255 255)"
  "PATHEXT EXIT255.COM $(result EXIT255.COM 255)"
  "FOLDER BIN\\EXIT255 $(result 'BIN\\EXIT255' 255)"
)

batch 'SET PATH=Z:\;C:\BIN'
for entry in "${CASES[@]}"; do
  read -r name argument _ <<< "$entry"
  batch "TEST\\CAPTURE $name.TXT TELLEXIT.COM $argument"
done
batch 'TEST\PUSHKEY' 'TEST\CAPTURE INCHAR.TXT TELLEXIT.COM INCHAR'
batch 'TEST\CAPTURE USAGE.TXT TELLEXIT.COM' 'TEST\CAPTURE EMPTY.TXT TELLEXIT.COM ""'
# "/?" alone asks for the usage, as of DOS's own commands.
batch 'TEST\CAPTURE HELP.TXT TELLEXIT.COM  /? '

# A batch file runs only through the command interpreter. DOSBox's COMMAND.COM always
# leaves 0, so the interpreter's tail and return code are seen through a recording program
# in its place; the real one is run once, for the batch file's own work.
batch 'SET COMSPEC=C:\TEST\RECORD.COM' 'TEST\CAPTURE SHELL.TXT TELLEXIT.COM HELLO.BAT'
# Mark-up in the name reaches the BIOS as a mode set (the screen cleared) and a cursor
# placement; the name names no program, so the recording interpreter runs.
batch 'TEST\CAPTURE MARKUP.TXT TELLEXIT.COM "\#[2J\#[5;10HX"'
batch 'SET COMSPEC=Z:\COMMAND.COM' 'TEST\CAPTURE COMMAND.TXT TELLEXIT.COM HELLO.BAT'
# Neither the name nor the interpreter can be started: DOS's word is still an earlier
# child's, 65 here, which TELLEXIT must not show as the name's; it ends with 2, since standard
# error named work not done.
batch 'EXIT65' 'SET COMSPEC=C:\NONE.COM' 'TEST\CAPTURE NONE.TXT TELLEXIT.COM NOSUCH'
batch_return_code NONE
batch 'SET COMSPEC=Z:\COMMAND.COM'

# A name that DOS resolves to a device, bare, with an extension or behind a directory, is no
# program: DOS would load the device's bytes and run them. Each goes on to the interpreter, as
# a name that names no program does; the recording interpreter runs in DEVICES, where its
# record shows that every one arrived there.
mkdir -p "$DRIVE_C/DEVICES"
DEVICES=(NUL CON PRN AUX 'CLOCK$' NUL.COM CON.EXE 'C:\\BIN\\NUL.COM')
batch 'SET COMSPEC=C:\TEST\RECORD.COM' 'CD DEVICES'
for ((i = 0; i < ${#DEVICES[@]}; i++)); do
  batch "C:\TEST\CAPTURE C:\DEVICE$i.TXT C:\TELLEXIT.COM $(printf -- "${DEVICES[$i]}")"
done
batch 'CD \' 'SET COMSPEC=Z:\COMMAND.COM'

# A program found only in a PATH directory too long for its name behind it in a DOS path: the
# directory is named on standard error, the name goes to the interpreter, and TELLEXIT ends
# with 2, since the program it was asked for did not run.
DEEP='C:\AAAAAAAA\BBBBBBBB\CCCCCCCC\DDDDDDDD\EEEEEEEE\FFFFFFFF'
mkdir -p "$DRIVE_C/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF"
make_exit_program "$DRIVE_C/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/EXIT6.COM" 6
mkdir -p "$DRIVE_C/DEEPRUN"
batch "SET PATH=Z:\;$DEEP" 'SET COMSPEC=C:\TEST\RECORD.COM' 'CD DEEPRUN' \
  'C:\TEST\CAPTURE C:\DEEP.TXT C:\TELLEXIT.COM EXIT6'
batch_return_code DEEP
batch 'CD \' 'SET COMSPEC=Z:\COMMAND.COM' 'SET PATH=Z:\;C:\BIN'

# A name that fits a DOS path alone but behind no PATH directory, and not in the interpreter's
# line either, is said to be too long once: not once for every PATH directory.
LONG_NAME='C:\AAAAAAAA\BBBBBBBB\CCCCCCCC\DDDDDDDD\EEEEEEEE\FFFFFFF\X'
batch "SET PATH=Z:\;C:\BIN" "C:\TEST\CAPTURE C:\LONGNAME.TXT C:\TELLEXIT.COM $LONG_NAME"
batch_return_code LONGNAME

# A drive name selects that drive and runs nothing; DOSBox keeps the last child's return code
# until the next one ends, so a program that ends with 0 runs first.
batch 'EXIT0' 'TEST\CAPTURE C:\DRIVE.TXT C:\TELLEXIT.COM A:' 'ECHO here > MARK.TXT' 'C:'
run_dosbox

for entry in "${CASES[@]}"; do
  read -r name argument expected <<< "$entry"
  expect_bytes "tellexit $argument" "$DRIVE_C/$name.TXT" "$expected"
done
USAGE='Use any command that returns an errorlevel as parameter. \n\rExample: Enter TELLEXIT INCHAR if you have INCHAR.COM on path,\n\rthen tap the key whose code you want.\n\r'
expect_bytes "tellexit INCHAR with the key A waiting" "$DRIVE_C/INCHAR.TXT" "$(result INCHAR 65)"
expect_bytes "tellexit without argument" "$DRIVE_C/USAGE.TXT" "$USAGE"
expect_bytes "tellexit with an empty argument" "$DRIVE_C/EMPTY.TXT" "$USAGE"
expect_bytes "tellexit /?" "$DRIVE_C/HELP.TXT" "$USAGE"
expect_bytes "tellexit HELLO.BAT through the recording interpreter" "$DRIVE_C/SHELL.TXT" \
  "$(result HELLO.BAT 42)"
# The interpreter's tails: /C, the name as typed and a blank; the FCBs of TELLEXIT's empty tail.
expect_bytes "the interpreter's tails and FCBs" "$DRIVE_C/RECORD.OUT" \
  'T=0D2F432048454C4C4F2E424154200D 1=002020202020202020202020 2=002020202020202020202020\r\nT=122F43205C235B324A5C235B353B31304858200D 1=002020202020202020202020 2=002020202020202020202020\r\n'
expect_bytes "tellexit of a name with mark-up" "$DRIVE_C/MARKUP.TXT" \
  'Exit code returned by \033M\003\033C\004\011X is 42, by golly.\n\r'
# The interpreter is the kernel's own: DOSBox-X's ends its batch run with a new line, which it
# makes by placing the cursor. Those placements come before TELLEXIT's line and are not its.
[ -f "$DRIVE_C/COMMAND.TXT" ] && perl -0777 -pi -e 's/^(\033C..)*//s' "$DRIVE_C/COMMAND.TXT"
expect_bytes "tellexit HELLO.BAT through COMMAND.COM" "$DRIVE_C/COMMAND.TXT" \
  "$(result HELLO.BAT 0)"
expect_bytes "the batch file's work" "$DRIVE_C/BATCH.TXT" 'ran\r\n'
expect_bytes "tellexit of a name when nothing can be started" "$DRIVE_C/NONE.TXT" \
  "TELLEXIT: Cannot start the program or the command interpreter (COMSPEC) - NOSUCH\r\n$(result NOSUCH 127)"
expect_return_code "tellexit of a name when nothing can be started" NONE 2
RECORDS=''
for ((i = 0; i < ${#DEVICES[@]}; i++)); do
  name=$(printf -- "${DEVICES[$i]}")
  expect_bytes "tellexit of the device name $name" "$DRIVE_C/DEVICE$i.TXT" \
    "$(result "${DEVICES[$i]}" 42)"
  hex=$(printf '/C %s ' "$name" | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  RECORDS+="T=$(printf '%02X' $((${#name} + 4)))${hex}0D 1=002020202020202020202020"
  RECORDS+=" 2=002020202020202020202020\r\n"
done
expect_bytes "device names reach the interpreter" "$DRIVE_C/DEVICES/RECORD.OUT" "$RECORDS"
expect_bytes "tellexit of a program behind a PATH directory too long for it" "$DRIVE_C/DEEP.TXT" \
  "TELLEXIT: PATH directory too long for the name, not looked in - ${DEEP//\\/\\\\}\r\n$(result EXIT6 42)"
expect_return_code "tellexit of a program behind a PATH directory too long for it" DEEP 2
expect_bytes "tellexit of a name too long for every PATH directory" "$DRIVE_C/LONGNAME.TXT" \
  "TELLEXIT: Name too long to hand on, not started - ${LONG_NAME//\\/\\\\}\r\n$(result "${LONG_NAME//\\/\\\\}" 127)"
expect_return_code "tellexit of a name too long for every PATH directory" LONGNAME 2
expect_bytes "tellexit A:" "$DRIVE_C/DRIVE.TXT" "$(result A: 0)"
if [ -f "$DRIVE_A/MARK.TXT" ]; then pass; else fail "tellexit A: made A: the current drive"; fi
finish
