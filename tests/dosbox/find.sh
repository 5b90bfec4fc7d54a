#!/usr/bin/env bash
# Real DOS. FIND.COM under DOSBox: the lines it prints of several files, lines longer than its
# buffer, its standard input, the files it cannot search and its return codes.
source "$(dirname "$0")/dosbox.sh"

mkdir -p "$DRIVE_C/DOCS/SUB"
printf 'Canada is big\r\nnothing here\r\nO Canada\r\n' > "$DRIVE_C/DOCS/CANADA.DOC"
printf 'no\nCanada geese\nsay "hi" Canada\nlast Canada' > "$DRIVE_C/DOCS/GEESE.DOC"
printf 'canada in small letters\r\n' > "$DRIVE_C/DOCS/SMALL.DOC"
# Lines of 5,000 and 8,000 bytes around a buffer of 2,048: the word in the middle of one, at
# the end of the other, and a short line behind them.
LONG_A="start $(head -c 5000 /dev/zero | tr '\0' x) Canada $(head -c 3000 /dev/zero | tr '\0' y)"
LONG_B="$(head -c 8000 /dev/zero | tr '\0' z)Canada"
printf '%s\r\n%s\r\nno\r\nshort Canada\r\n' "$LONG_A" "$LONG_B" > "$DRIVE_C/DOCS/LONG.DOC"
printf -- '---------- DOCS\\LONG.DOC\r\n%s\r\n%s\r\nshort Canada\r\n' "$LONG_A" "$LONG_B" \
  > "$DRIVE_C/LONG.EXP"
# A word whose beginning comes again inside it, a word split by a bare line feed, which ends a
# line as a carriage return and line feed do.
printf 'abab\r\naaab\r\n' > "$DRIVE_C/DOCS/REPEAT.DOC"
printf 'in Can\nada two\n' > "$DRIVE_C/DOCS/SPLIT.DOC"
# Carriage returns at the ends of FIND's reads of 2,048 bytes: a lone one with the word before
# it, a lone one with the word after it (so that the line's head is read again), one whose line
# feed begins the next read, and a lone one that ends the file.
LINE_A="Canada $(head -c 2040 /dev/zero | tr '\0' a)"$'\r'"x tail"
LINE_B="$(head -c 2039 /dev/zero | tr '\0' b)"$'\r'"Canada"
LINE_C="Canada $(head -c 2032 /dev/zero | tr '\0' c)"
printf '%s\r\n%s\r\n%s\r\nno match here\r\nlast Canada\r' "$LINE_A" "$LINE_B" "$LINE_C" \
  > "$DRIVE_C/DOCS/RETURNS.DOC"
printf -- '---------- DOCS\\RETURNS.DOC\r\n%s\r\n%s\r\n%s\r\nlast Canada\r\r\n' "$LINE_A" "$LINE_B" \
  "$LINE_C" > "$DRIVE_C/RETURNS.EXP"

# Each case: the name of its output file, FIND's tail, its return code and its output, with
# standard error in its place: the two streams in the order FIND wrote them.
CASES=(
  'FILES|"Canada" DOCS\CANADA.DOC DOCS\GEESE.DOC|0|---------- DOCS\\CANADA.DOC\r\nCanada is big\r\nO Canada\r\n---------- DOCS\\GEESE.DOC\r\nCanada geese\r\nsay "hi" Canada\r\nlast Canada\r\n'
  'QUOTE|"say "hi"" DOCS\GEESE.DOC|0|---------- DOCS\\GEESE.DOC\r\nsay "hi" Canada\r\n'
  'CASE|"Canada" DOCS\SMALL.DOC|1|---------- DOCS\\SMALL.DOC\r\n'
  'MISSING|"Canada" DOCS\NONE.DOC DOCS\SUB NUL DOCS\CANADA.DOC|2|File not found - DOCS\\NONE.DOC\r\nDirectory, not searched - DOCS\\SUB\r\nDevice, not searched - NUL\r\n---------- DOCS\\CANADA.DOC\r\nCanada is big\r\nO Canada\r\n'
  'NOPATH|"Canada" NOSUCH\A.DOC *.XYZ|2|Path not found - NOSUCH\\A.DOC\r\nFile not found - *.XYZ\r\n'
  'DRIVE|"Canada" A: C:\|2|Directory, not searched - A:\r\nDirectory, not searched - C:\\\r\n'
  'NOWORD|Canada DOCS\CANADA.DOC|2|FIND: usage: FIND "word" file...\r\n'
  'EMPTY|"" DOCS\CANADA.DOC|2|FIND: usage: FIND "word" file...\r\n'
  'REPEAT|"aab" DOCS\REPEAT.DOC|0|---------- DOCS\\REPEAT.DOC\r\naaab\r\n'
  'SPLIT|"Canada" DOCS\SPLIT.DOC|1|---------- DOCS\\SPLIT.DOC\r\n'
  'ORDER|"Canada" DOCS\CANADA.DOC DOCS\NONE.DOC DOCS\GEESE.DOC|2|---------- DOCS\\CANADA.DOC\r\nCanada is big\r\nO Canada\r\nFile not found - DOCS\\NONE.DOC\r\n---------- DOCS\\GEESE.DOC\r\nCanada geese\r\nsay "hi" Canada\r\nlast Canada\r\n'
)
for entry in "${CASES[@]}"; do
  IFS='|' read -r name tail _ <<< "$entry"
  batch "TEST\\CAPTURE $name.TXT FIND.COM $tail"
  batch_return_code "$name"
done
batch 'TEST\CAPTURE LONG.TXT FIND.COM "Canada" DOCS\LONG.DOC'
batch 'TEST\CAPTURE RETURNS.TXT FIND.COM "Canada" DOCS\RETURNS.DOC'
batch 'TEST\CAPTURE INPUT.TXT FIND.COM "Canada" < DOCS\CANADA.DOC'
batch_return_code INPUT
# FIND's output redirected to a file. DOSBox-X ends itself now and then when a program whose
# output goes to a file ends (probe-redirect.sh shows it with a program of 13 instructions),
# so these cases run on the other kernels only.
REDIRECTED=$([ "$DOS_KERNEL" = dosbox-x ] && echo no || echo yes)
REPEATS=12
# Output to a full disk: FIND says so on standard error and ends with 2, not with the 1 that
# means "no line found"; WORDHUNT, whose FIND failed so, ends with 2 as well. The disk is a
# filled FAT image, drive B:. DOSBox 0.74 reports a write to a full image as done (the file's
# size grows, on no cluster), so this runs on the newer DOSBox only.
FULL_DISK=$([ "$DOS_KERNEL" = dosbox-wasm ] && echo yes || echo no)
if [ "$FULL_DISK" = yes ]; then
  make_image "$DRIVE_C/FULL.IMG"
  fill_image "$DRIVE_C/FULL.IMG"
  batch 'IMGMOUNT B C:\FULL.IMG -t floppy'
  batch 'TEST\CAPTURE FULL.TXT FIND.COM "Canada" DOCS\CANADA.DOC > B:\OUT.TXT'
  batch_return_code FULL
  batch 'TEST\CAPTURE FULLWH.TXT WORDHUNT.COM Canada in DOCS\CANADA.DOC > B:\OUT.TXT'
  batch_return_code FULLWH
fi
if [ "$REDIRECTED" = yes ]; then
  # Output appended to the very file searched: FIND reads the file as it was when it came to it,
  # so the lines it writes while it reads are never read again. The file is larger than FIND's
  # buffers, so that output reaches it before FIND has read it all.
  for i in $(seq 1000 1200); do printf 'Canada line %s\r\n' "$i"; done > "$DRIVE_C/APPEND.TXT"
  { cat "$DRIVE_C/APPEND.TXT"; printf -- '---------- APPEND.TXT\r\n'; cat "$DRIVE_C/APPEND.TXT"; } \
    > "$DRIVE_C/APPEND.EXP"
  batch 'FIND.COM "Canada" APPEND.TXT >> APPEND.TXT'
  batch_return_code APPEND
  # Output redirected to a file, with a match and without, again and again in one start: a fault
  # that shows only now and then, such as a value that an interrupt disturbs, shows in one run.
  printf 'Canada is big\r\nnothing here\r\n' > "$DRIVE_C/REDIR.TXT"
  for i in $(seq 1 $REPEATS); do
    batch "FIND.COM \"Canada\" REDIR.TXT > MATCH$i.TXT"
    batch_return_code "MATCH$i"
    batch "FIND.COM \"zzz\" REDIR.TXT > NONE$i.TXT"
    batch_return_code "NONE$i"
  done
fi
run_dosbox

for i in $(seq 1 $REPEATS); do
  [ "$REDIRECTED" = yes ] || break
  expect_bytes "find with its output redirected, run $i" "$DRIVE_C/MATCH$i.TXT" \
    '---------- REDIR.TXT\r\nCanada is big\r\n'
  expect_return_code "find with its output redirected, run $i" "MATCH$i" 0
  expect_bytes "find without a match, its output redirected, run $i" "$DRIVE_C/NONE$i.TXT" \
    '---------- REDIR.TXT\r\n'
  expect_return_code "find without a match, its output redirected, run $i" "NONE$i" 1
done
for entry in "${CASES[@]}"; do
  IFS='|' read -r name tail code expected <<< "$entry"
  expect_bytes "find $tail" "$DRIVE_C/$name.TXT" "$expected"
  expect_return_code "find $tail" "$name" "$code"
done
expect_same_file "find over lines longer than the buffer" "$DRIVE_C/LONG.TXT" "$DRIVE_C/LONG.EXP"
expect_same_file "find over carriage returns at the ends of its reads" "$DRIVE_C/RETURNS.TXT" \
  "$DRIVE_C/RETURNS.EXP"
expect_bytes "find on standard input" "$DRIVE_C/INPUT.TXT" 'Canada is big\r\nO Canada\r\n'
expect_return_code "find on standard input" INPUT 0
if [ "$FULL_DISK" = yes ]; then
  FULL_LINES='---------- DOCS\\CANADA.DOC\r\nCanada is big\r\nO Canada\r\n'
  FULL_ERROR='Insufficient disk space - standard output\r\n'
  expect_bytes "find with its output to a full disk" "$DRIVE_C/FULL.TXT" "$FULL_LINES$FULL_ERROR"
  expect_return_code "find with its output to a full disk" FULL 2
  expect_bytes "wordhunt with find's output to a full disk" "$DRIVE_C/FULLWH.TXT" \
    "$FULL_LINES$FULL_ERROR"
  expect_return_code "wordhunt with find's output to a full disk" FULLWH 2
fi
if [ "$REDIRECTED" = yes ]; then
  expect_same_file "find with its output appended to the file searched" "$DRIVE_C/APPEND.TXT" \
    "$DRIVE_C/APPEND.EXP"
  expect_return_code "find with its output appended to the file searched" APPEND 0
fi
finish
