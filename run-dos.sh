#!/usr/bin/env bash
# Builds the real-DOS programs and runs them on the bundled sample folder under DOSBox, without
# a window: each command's screen output is recorded and shown here.
set -euo pipefail
cd "$(dirname "$0")"
bash .ci/prerequisites
cmake --preset dos >/dev/null
cmake --build --preset dos

drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
mkdir -p "$drive/DOS" "$drive/SAMPLE"
cp build/dos/*.COM build/dos/tests/CAPTURE.COM "$drive/DOS/"
# DOS hides a file by its attribute, not by a leading dot, so the sample's hidden file stays
# out; a DOS program that ends with 65 stands in for its shell script: MOV AX,4C41h; INT 21h.
cp -r sample/* "$drive/SAMPLE/"
rm "$drive/SAMPLE/exit65.sh"
printf '\xb8\x41\x4c\xcd\x21' > "$drive/SAMPLE/EXIT65.COM"

commands=('WORDHUNT Canada in *.TXT' 'WORDHUNT Canada' 'WORDHUNT Canada in reports'
  'TELLEXIT EXIT65')
{
  printf 'SET PATH=Z:\\;C:\\DOS\r\nCD SAMPLE\r\n'
  for i in "${!commands[@]}"; do
    read -r program tail <<< "${commands[$i]}"
    printf 'C:\\DOS\\CAPTURE C:\\OUT%d.TXT C:\\DOS\\%s.COM %s\r\n' "$i" "$program" "$tail"
  done
  printf 'EXIT\r\n'
} > "$drive/RUN.BAT"
printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n' > "$drive/DOSBOX.CNF"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 60 \
  dosbox -conf "$drive/DOSBOX.CNF" -c "mount c \"$drive\"" -c "c:" -c "RUN.BAT" >/dev/null 2>&1

for i in "${!commands[@]}"; do
  printf 'C:\\SAMPLE>%s\n' "${commands[$i]}"
  tr -d '\r' < "$drive/OUT$i.TXT"
done
