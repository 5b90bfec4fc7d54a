#!/usr/bin/env bash
# Real DOS. The programs on a machine whose free memory is a hole below a block in use: in
# a hole that holds a program's file but not its data and stack, the program says so on
# standard error and ends with 2, having touched nothing past its memory; in one that holds
# them, the programs run as on an empty machine, their children too; in one that holds a tool
# but nothing it starts, the tool says so once on standard error and ends with 2.
source "$(dirname "$0")/dosbox.sh"

mkdir -p "$DRIVE_C/DOS" "$DRIVE_C/DOCS"
mv "$DRIVE_C/FIND.COM" "$DRIVE_C/DOS/"
printf 'Canada is big\r\nnothing here\r\n' > "$DRIVE_C/DOCS/A.DOC"
make_exit_program "$DRIVE_C/EXIT65.COM" 65

# DOS loads a .COM file only into a block that holds its bytes and a little more: DOSBox 0.74
# takes 32 paragraphs more, DOSBox-X about 110. These holes hold that on every kernel and the
# child's environment, and are far below the 5 KiB (320 paragraphs) of stack alone.
hole_for_file() {
  echo $(( ($(stat -c %s "$DRIVE_C/$1") + 15) / 16 + 128 ))
}
ENOUGH=2048  # 32 KiB
# The free memory that the manual says a search needs, WORDHUNT and FIND together, in KB: the
# figure for DOSBox-X, or the one for every other DOS. A search runs in a hole of that size.
manual=$(tr '\n' ' ' < "$DOS_SOURCE/packaging/dos/WORDHUNT.TXT" | tr -s ' ')
together=$(grep -o 'a search needs about [0-9]* KB free (about [0-9]* KB under DOSBox-X' <<< "$manual" |
  grep -o '[0-9]*' | sed -n "$([ "$DOS_KERNEL" = dosbox-x ] && echo 2 || echo 1)p")
TOGETHER=$(( ${together:-0} * 1024 / 16 ))
# The paragraphs a program takes while it runs, as the size benchmark counts them.
memory_of() {
  local bytes
  bytes=$(bash "$DOS_SOURCE/bench/dos_sizes.sh" "$DOS_BUILD" | awk -v p="$1.COM" '$1 == p { print $6 }')
  echo $(( (bytes + 15) / 16 ))
}
# A hole that holds the tool, its environment and 100 paragraphs more (DOSBox-X's environment
# takes most of them): too few for DOS to load FIND, ENVFILL or the recording interpreter,
# whose files alone take 60 to 200 paragraphs.
TIGHT_WH=$(( $(memory_of WORDHUNT) + 100 ))
TIGHT_TE=$(( $(memory_of TELLEXIT) + 100 ))
REFUSAL='Insufficient memory\r\n'

# Each case: its name, the hole, the program and its tail. A tool is refused before it reads
# its tail, so each gets none.
CASES=()
for tool in $TOOLS; do
  CASES+=("SMALL${#CASES[@]} $(hole_for_file "$tool.COM") C:\\$tool.COM")
done
CASES+=(
  "SMALLFI $(hole_for_file DOS/FIND.COM) C:\\DOS\\FIND.COM \"Canada\" A.DOC"
  "SMALLIN $(hole_for_file INCHAR.COM) C:\\INCHAR.COM"
)
# A key waits for INCHAR, so that an INCHAR that starts ends at once.
batch 'SET PATH=Z:\;C:\DOS' 'CD DOCS' 'C:\TEST\PUSHKEY'
for entry in "${CASES[@]}"; do
  read -r name hole program tail <<< "$entry"
  batch "C:\\TEST\\CAPTURE C:\\$name.TXT C:\\TEST\\SQUEEZE.COM $hole $program $tail"
  batch_return_code "$name"
done
batch "C:\\TEST\\CAPTURE C:\\ENOUGHWH.TXT C:\\TEST\\SQUEEZE.COM $ENOUGH C:\\WORDHUNT.COM Canada"
batch "C:\\TEST\\CAPTURE C:\\ENOUGHTE.TXT C:\\TEST\\SQUEEZE.COM $ENOUGH C:\\TELLEXIT.COM C:\\EXIT65"
batch "C:\\TEST\\CAPTURE C:\\TOGETHER.TXT C:\\TEST\\SQUEEZE.COM $TOGETHER C:\\WORDHUNT.COM Canada in A.DOC"
# The tool runs, but DOS refuses what it starts for lack of memory: it says so once, the
# interpreter is tried all the same, and the tool ends with 2. The recording interpreter, which
# does not fit either, stands for COMMAND.COM, which DOSBox 0.74 runs without a word and which
# hangs DOSBox-X's shells when so little is free.
batch 'SET COMSPEC=C:\TEST\RECORD.COM'
batch "C:\\TEST\\CAPTURE C:\\TIGHTWH.TXT C:\\TEST\\SQUEEZE.COM $TIGHT_WH C:\\WORDHUNT.COM Canada in A.DOC"
batch_return_code TIGHTWH
batch "C:\\TEST\\CAPTURE C:\\TIGHTTE.TXT C:\\TEST\\SQUEEZE.COM $TIGHT_TE C:\\TELLEXIT.COM C:\\TEST\\ENVFILL"
batch_return_code TIGHTTE
run_dosbox

for entry in "${CASES[@]}"; do
  read -r name hole program _ <<< "$entry"
  expect_bytes "$program in a hole of $hole paragraphs" "$DRIVE_C/$name.TXT" "$REFUSAL"
  expect_return_code "$program in a hole of $hole paragraphs" "$name" 2
done
expect_bytes "WORDHUNT and FIND in a hole of $ENOUGH paragraphs" "$DRIVE_C/ENOUGHWH.TXT" \
  '---------- A.DOC\r\nCanada is big\r\n'
expect_bytes "TELLEXIT in a hole of $ENOUGH paragraphs" "$DRIVE_C/ENOUGHTE.TXT" \
  'Exit code returned by C:\\EXIT65 is 65, by golly.\n\r'
expect_bytes "WORDHUNT and FIND in the ${together:-?} KB that the manual gives them" \
  "$DRIVE_C/TOGETHER.TXT" '---------- A.DOC\r\nCanada is big\r\n'
expect_bytes "WORDHUNT in a hole of $TIGHT_WH paragraphs, too small for FIND" "$DRIVE_C/TIGHTWH.TXT" \
  'WORDHUNT: Insufficient memory to run - find\r\n'
expect_return_code "WORDHUNT in a hole of $TIGHT_WH paragraphs, too small for FIND" TIGHTWH 2
expect_bytes "TELLEXIT in a hole of $TIGHT_TE paragraphs, too small for ENVFILL" \
  "$DRIVE_C/TIGHTTE.TXT" \
  'TELLEXIT: Insufficient memory to run - C:\\TEST\\ENVFILL\r\nExit code returned by C:\\TEST\\ENVFILL is 127, by golly.\n\r'
expect_return_code "TELLEXIT in a hole of $TIGHT_TE paragraphs, too small for ENVFILL" TIGHTTE 2
finish
