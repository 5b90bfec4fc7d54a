#!/usr/bin/env bash
# Real DOS. A probe of the kernel, not of the programs: a program of 8086 instructions that
# opens a file, closes it, writes five bytes to standard output and ends, run 30 times in each
# of 8 starts with its output redirected to a new file, each run followed by an ECHO appended
# to a file. DOSBox 0.74 and the newer DOSBox run it through; the DOSBox-X of the emulators
# package ends itself in one start of four to eight ("null function or function signature
# mismatch" as DOS closes the program's handles at its end). Runs without the ECHO have
# failed more rarely, and so have FIND and a program that only writes one line through DOS,
# their output redirected: the tests run no program with redirected output on DOSBox-X.
# Run by hand: bash probe-redirect.sh BUILD KERNEL.
source "$(dirname "$0")/dosbox.sh"

printf 'Canada\r\n' > "$DRIVE_C/A.TXT"
# MOV AX,3D00h; MOV DX,122h; INT 21h (open A.TXT); MOV BX,AX; MOV AX,3E00h; INT 21h (close);
# MOV AX,4000h; MOV BX,1; MOV CX,5; MOV DX,128h; INT 21h (write "hello"); MOV AX,4C00h;
# INT 21h; "A.TXT",0; "hello".
printf '\xb8\x00\x3d\xba\x22\x01\xcd\x21\x89\xc3\xb8\x00\x3e\xcd\x21\xb8\x00\x40\xbb\x01\x00\xb9\x05\x00\xba\x28\x01\xcd\x21\xb8\x00\x4c\xcd\x21A.TXT\x00hello' \
  > "$DRIVE_C/PROBE.COM"
RUNS=30
STARTS=8
for i in $(seq 1 $RUNS); do batch "PROBE.COM > OUT$i.TXT" "ECHO $i>> RUNS.TXT"; done
for start in $(seq 1 $STARTS); do
  run_dosbox
  for i in $(seq 1 $RUNS); do expect_bytes "start $start, run $i" "$DRIVE_C/OUT$i.TXT" 'hello'; done
  rm -f "$DRIVE_C"/OUT*.TXT "$DRIVE_C/RUNS.TXT"
done
finish
