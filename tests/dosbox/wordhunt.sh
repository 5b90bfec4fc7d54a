#!/usr/bin/env bash
# Real DOS. WORDHUNT.COM under DOSBox with FIND.COM along PATH: a folder of several files, a
# subdirectory's specification and a bare directory; and, with a recording program in the
# current directory in place of FIND, the exact tail and FCBs that FIND receives and the file
# search going on from one run of FIND to the next.
source "$(dirname "$0")/dosbox.sh"

mkdir -p "$DRIVE_C/DOS" "$DRIVE_C/DOCS/SUB" "$DRIVE_C/RECORD1" "$DRIVE_C/RECORD2"
mv "$DRIVE_C/FIND.COM" "$DRIVE_C/DOS/"
printf 'Canada is big\r\nnothing here\r\n' > "$DRIVE_C/DOCS/A.DOC"
printf 'no Canada\r\n' > "$DRIVE_C/DOCS/B.DOC"
printf 'Canada Day\r\n' > "$DRIVE_C/DOCS/C.TXT"
printf 'in SUB: Canada\r\n' > "$DRIVE_C/DOCS/SUB/D.TXT"
cp "$DRIVE_C/TEST/RECORD.COM" "$DRIVE_C/RECORD1/FIND.COM"
cp "$DRIVE_C/TEST/RECORD.COM" "$DRIVE_C/RECORD2/FIND.COM"

batch 'SET PATH=Z:\;C:\DOS' 'CD DOCS'
batch 'C:\TEST\CAPTURE C:\USAGE.TXT C:\WORDHUNT.COM' 'C:\TEST\CAPTURE C:\HELP.TXT C:\WORDHUNT.COM /?'
batch 'C:\TEST\CAPTURE C:\DOC.TXT C:\WORDHUNT.COM Canada in *.DOC'
batch 'C:\TEST\CAPTURE C:\ALL.TXT C:\WORDHUNT.COM Canada'
batch 'C:\TEST\CAPTURE C:\SUBSPEC.TXT C:\WORDHUNT.COM Canada in SUB\*.TXT'
batch 'C:\TEST\CAPTURE C:\SUBDIR.TXT C:\WORDHUNT.COM Canada in SUB'
# An environment that fills the tools' copy of 2,048 bytes to its last byte, PATH the last
# entry: WORDHUNT finds FIND through it. One byte more and PATH is left out whole: a copy that
# cut it would name C:\DO, where a program in FIND's name would leave C:\TRAP.TXT.
mkdir -p "$DRIVE_C/DO"
printf '\xb4\x3c\x31\xc9\xba\x0e\x01\xcd\x21\xb8\x00\x4c\xcd\x21C:\\TRAP.TXT\x00' > "$DRIVE_C/DO/FIND.COM"
batch 'C:\TEST\CAPTURE C:\ENVFULL.TXT C:\TEST\ENVFILL.COM 2048 C:\WORDHUNT.COM Canada in A.DOC'
batch 'C:\TEST\ENVFILL.COM 2049 C:\WORDHUNT.COM Canada in A.DOC'
# Hidden and system files are not searched, nor the label and subdirectories, whether or not
# the kernel's find-first leaves them out as its mask asks (DOSBox-X's reports them all): on
# files made so through 4301h in a folder, and on a FAT image made so on the host, drive B:.
mkdir -p "$DRIVE_C/HIDE/SUB.TXT"
for name in HIDDEN SYSTEM PLAIN; do printf 'Canada in %s\r\n' "$name" > "$DRIVE_C/HIDE/$name.TXT"; done
make_image "$DRIVE_C/HIDE.IMG"
mcopy -i "$DRIVE_C/HIDE.IMG" "$DRIVE_C"/HIDE/*.TXT ::
mmd -i "$DRIVE_C/HIDE.IMG" ::SUB.TXT
mattrib -i "$DRIVE_C/HIDE.IMG" +h ::HIDDEN.TXT
mattrib -i "$DRIVE_C/HIDE.IMG" +s ::SYSTEM.TXT
batch 'C:\TEST\SETATTR.COM 2 C:\HIDE\HIDDEN.TXT'
batch_return_code HIDDEN
batch 'C:\TEST\SETATTR.COM 4 C:\HIDE\SYSTEM.TXT'
batch_return_code SYSTEM
batch 'C:\TEST\CAPTURE C:\HIDE.TXT C:\WORDHUNT.COM Canada in C:\HIDE'
batch 'IMGMOUNT B C:\HIDE.IMG -t floppy'
batch 'C:\TEST\CAPTURE C:\HIDEIMG.TXT C:\WORDHUNT.COM Canada in B:*.*'
batch 'C:\TEST\CAPTURE C:\HIDEROOT.TXT C:\WORDHUNT.COM Canada in B:'
# A specification longer than a DOS path is named, in DOS's form, and not searched.
LONG_SPEC='C:\AAAAAAAA\BBBBBBBB\CCCCCCCC\DDDDDDDD\EEEEEEEE\FFFFFFFF\GGGGGGGG.TXT'
batch "C:\\TEST\\CAPTURE C:\\LONGSPEC.TXT C:\\WORDHUNT.COM Canada in $LONG_SPEC"
batch_return_code LONGSPEC
batch 'CD \RECORD1' 'C:\WORDHUNT.COM Canada in C:\DOCS\A.DOC'
batch 'CD \RECORD2' 'C:\WORDHUNT.COM Canada in C:\DOCS\*.*' 'CD \'
run_dosbox

expect_bytes "wordhunt usage" "$DRIVE_C/USAGE.TXT" 'The format is WORDHUNT: Word in filename.  "Word" is case sensitive. \n\rAccepts wildcards.  Example:  To find what .DOC files contain the word \n\r"Canada" use WORDHUNT: Canada in *.DOC.  You can also enter simply \n\rWORDHUNT: Canada to search all files in the current directory. \n\r'
[ -f "$DRIVE_C/USAGE.TXT" ] && expect_same_file "wordhunt /?" "$DRIVE_C/HELP.TXT" "$DRIVE_C/USAGE.TXT"
expect_bytes "wordhunt Canada in *.DOC" "$DRIVE_C/DOC.TXT" \
  '---------- A.DOC\r\nCanada is big\r\n---------- B.DOC\r\nno Canada\r\n'
expect_bytes "wordhunt Canada" "$DRIVE_C/ALL.TXT" \
  '---------- A.DOC\r\nCanada is big\r\n---------- B.DOC\r\nno Canada\r\n---------- C.TXT\r\nCanada Day\r\n'
expect_bytes "wordhunt Canada in SUB\\*.TXT" "$DRIVE_C/SUBSPEC.TXT" \
  '---------- SUB\\D.TXT\r\nin SUB: Canada\r\n'
expect_bytes "wordhunt Canada in SUB" "$DRIVE_C/SUBDIR.TXT" \
  '---------- SUB\\D.TXT\r\nin SUB: Canada\r\n'
expect_bytes "wordhunt with an environment that fills the copy" "$DRIVE_C/ENVFULL.TXT" \
  '---------- A.DOC\r\nCanada is big\r\n'
# The plain DOSBoxes take 4301h but keep no attribute on a folder's files: there the folder case
# shows nothing, and the image stands for it. DOSBox-X keeps them, and ignores the mask.
if [ -d "$DRIVE_C/RC/HIDDEN.1" ] && [ "$DOS_KERNEL" != dosbox-x ]; then
  echo "$DOS_KERNEL keeps no hidden or system attribute on a folder; only the image is searched"
else
  expect_return_code "SETATTR 2 on a folder's file" HIDDEN 0
  expect_return_code "SETATTR 4 on a folder's file" SYSTEM 0
  expect_bytes "wordhunt passes over hidden and system files in a folder" "$DRIVE_C/HIDE.TXT" \
    '---------- C:\\HIDE\\PLAIN.TXT\r\nCanada in PLAIN\r\n'
fi
expect_bytes "wordhunt passes over hidden and system files on an image" "$DRIVE_C/HIDEIMG.TXT" \
  '---------- B:PLAIN.TXT\r\nCanada in PLAIN\r\n'
expect_bytes "wordhunt Canada in B: searches the root of B:" "$DRIVE_C/HIDEROOT.TXT" \
  '---------- B:\\PLAIN.TXT\r\nCanada in PLAIN\r\n'
expect_bytes "wordhunt of a specification longer than a DOS path" "$DRIVE_C/LONGSPEC.TXT" \
  "WORDHUNT: Path over 63 characters, not searched - ${LONG_SPEC//\\/\\\\}\r\n"
expect_return_code "wordhunt of a specification longer than a DOS path" LONGSPEC 2
if [ -f "$DRIVE_C/TRAP.TXT" ]; then
  fail "wordhunt with an environment a byte over the copy ran C:\\DO\\FIND.COM"
else
  pass
fi
# The tail: count 17h, a blank, "Canada", a blank, the path and a carriage return. FCB 1 holds
# the quoted word upper-cased, FCB 2 drive 3 (C:), \DOCS\A and DOC.
expect_bytes "the tail and FCBs that find receives" "$DRIVE_C/RECORD1/RECORD.OUT" \
  'T=17202243616E6164612220433A5C444F43535C412E444F430D 1=002243414E41444122202020 2=035C444F43535C4120444F43\r\n'
# Each run of find sees the next file: the search goes on across them.
RUNS=''
for file in A.DOC B.DOC C.TXT; do
  name=$(printf '%s' "${file%.*}" | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  extension=$(printf '%s' "${file#*.}" | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  RUNS+="T=17202243616E6164612220433A5C444F43535C${name}2E${extension}0D"
  RUNS+=" 1=002243414E41444122202020 2=035C444F43535C${name}20${extension}\r\n"
done
expect_bytes "one run of find for each file, in turn" "$DRIVE_C/RECORD2/RECORD.OUT" "$RUNS"
finish
