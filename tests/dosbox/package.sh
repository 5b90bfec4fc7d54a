#!/usr/bin/env bash
# Real DOS. The DOS package WORDHUNT.ZIP: the files it holds and their form (DOS text: ASCII,
# carriage return and line feed, at most 80 columns; 8.3 names), the fields of its LSM, and the
# programs run from the unpacked BIN with nothing else on the PATH.
source "$(dirname "$0")/dosbox.sh"

ZIP=$DOS_BUILD/WORDHUNT.ZIP
PACKAGE=$DRIVE_C/PKG
mkdir -p "$PACKAGE"
# Only the unpacked programs may run: the copies in C:\ go.
rm -f "$DRIVE_C"/*.COM
(cd "$PACKAGE" && cmake -E tar xf "$ZIP") || fail "WORDHUNT.ZIP cannot be unpacked"

EXPECTED="APPINFO/WORDHUNT.LSM"
for program in $TOOLS FIND INCHAR; do EXPECTED+=" BIN/$program.COM"; done
EXPECTED+=" DOC/WORDHUNT/LICENSE.TXT DOC/WORDHUNT/WORDHUNT.TXT"
found=$(cd "$PACKAGE" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
if [ "$found" = "$(tr ' ' '\n' <<< "$EXPECTED" | sort | tr '\n' ' ')" ]; then
  pass
else
  fail "WORDHUNT.ZIP holds $found instead of $EXPECTED"
fi
for program in $TOOLS FIND INCHAR; do
  if cmp -s "$PACKAGE/BIN/$program.COM" "$DOS_BUILD/$program.COM"; then pass; else
    fail "BIN/$program.COM is not the program built"
  fi
done

# Every name in the package is a DOS 8.3 name in capitals.
while IFS= read -r path; do
  for part in ${path//\// }; do
    if [[ ! $part =~ ^[A-Z0-9_\$~!#%\&\'\(\)@^{}-]{1,8}(\.[A-Z0-9_\$~!#%\&\'\(\)@^{}-]{1,3})?$ ]]; then
      fail "$path: $part is no 8.3 name"
    fi
  done
done < <(cd "$PACKAGE" && find . -mindepth 1 | sed 's|^\./||')

# DOS text: printable ASCII in lines that each end with a carriage return and a line feed,
# none longer than 80 columns.
for text in APPINFO/WORDHUNT.LSM DOC/WORDHUNT/WORDHUNT.TXT DOC/WORDHUNT/LICENSE.TXT; do
  file=$PACKAGE/$text
  [ -f "$file" ] || continue
  problem=$(LC_ALL=C awk 'BEGIN { RS = "\n" }
    { if (substr($0, length($0)) != "\r") { print "line " NR " does not end with CR LF"; exit }
      line = substr($0, 1, length($0) - 1)
      if (line ~ /[^ -~]/) { print "line " NR " holds a byte that is not printable ASCII"; exit }
      if (length(line) > 80) { print "line " NR " has " length(line) " columns"; exit } }' "$file")
  [ -z "$problem" ] && [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" != '\r\n' ] &&
    problem="the last line does not end with CR LF"
  if [ -z "$problem" ]; then pass; else fail "$text: $problem"; fi
done

# The LSM: its frame and every field a package manager shows.
LSM=$PACKAGE/APPINFO/WORDHUNT.LSM
lsm=$(tr -d '\r' < "$LSM")
if [ "$(head -1 <<< "$lsm")" = Begin3 ] && [ "$(tail -1 <<< "$lsm")" = End ]; then pass; else
  fail "WORDHUNT.LSM is not framed by Begin3 and End"
fi
for field in Title Version Entered-date Description Keywords Author Maintained-by Platforms \
  Copying-policy; do
  if grep -Eq "^$field: +[^ ]" <<< "$lsm"; then pass; else fail "WORDHUNT.LSM has no $field"; fi
done
grep -Eq '^Entered-date: +[0-9]{4}-[0-9]{2}-[0-9]{2}$' <<< "$lsm" && pass ||
  fail "WORDHUNT.LSM: Entered-date is not a date"
grep -Eq '^Platforms: +DOS' <<< "$lsm" && pass || fail "WORDHUNT.LSM: Platforms is not DOS"
# Its description tells of every program, and its site names where the package is to be had.
lsm_field() { sed -n "/^$1:/,/^[A-Z][a-z-]*:/p" <<< "$lsm" | sed '1!{/^[A-Z][a-z-]*:/d}'; }
for program in $TOOLS FIND INCHAR; do
  lsm_field Description | grep -q "$program" && pass ||
    fail "WORDHUNT.LSM: the description does not tell of $program"
done
grep -Eq '^Primary-site: +(https?|ftp)://[^ ]+$' <<< "$lsm" && pass ||
  fail "WORDHUNT.LSM: Primary-site names no download site"

# The manual covers every program and the machine they need.
for subject in $TOOLS FIND INCHAR 8086 'DOS 2.0' Limits; do
  grep -q "$subject" "$PACKAGE/DOC/WORDHUNT/WORDHUNT.TXT" && pass ||
    fail "the manual does not mention $subject"
done

# The programs from the unpacked BIN, found along PATH, FIND among them.
mkdir -p "$DRIVE_C/DOCS"
printf 'Canada is big\r\nnothing here\r\n' > "$DRIVE_C/DOCS/A.TXT"
batch 'SET PATH=Z:\;C:\PKG\BIN' 'CD DOCS'
batch 'C:\TEST\CAPTURE C:\HUNT.TXT C:\PKG\BIN\WORDHUNT.COM Canada in *.TXT'
batch 'C:\TEST\PUSHKEY' 'C:\TEST\CAPTURE C:\KEY.TXT C:\PKG\BIN\TELLEXIT.COM INCHAR' 'CD \'
run_dosbox

expect_bytes "WORDHUNT from the package, with its FIND" "$DRIVE_C/HUNT.TXT" \
  '---------- A.TXT\r\nCanada is big\r\n'
expect_bytes "TELLEXIT INCHAR from the package" "$DRIVE_C/KEY.TXT" \
  'Exit code returned by INCHAR is 65, by golly.\n\r'
finish
