# Real DOS. What the DOSBox scenario scripts share: a drive folder with the programs in it,
# one headless DOSBox run of a batch file under a time limit, and checks that count and name
# each failed scenario. Sourced by the scripts beside it, which are given the build folder.
set -uo pipefail

DOS_BUILD=$(cd "$1" && pwd)
DOS_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
DRIVE_C=$(mktemp -d)
DRIVE_A=$(mktemp -d)
trap '[ -n "${DOS_KEEP:-}" ] || rm -rf "$DRIVE_C" "$DRIVE_A"' EXIT
PASSED=0
FAILED=0
BATCH=()

# The programs under test in C:\, the test programs in C:\TEST.
mkdir -p "$DRIVE_C/TEST"
cp "$DOS_BUILD"/WORDHUNT.COM "$DOS_BUILD"/TELLEXIT.COM "$DRIVE_C/"
for program in FIND INCHAR; do
  [ -f "$DOS_BUILD/$program.COM" ] && cp "$DOS_BUILD/$program.COM" "$DRIVE_C/"
done
cp "$DOS_BUILD"/tests/*.COM "$DRIVE_C/TEST/"

# A program of five bytes that ends with the given code: MOV AX,4Cxxh; INT 21h.
make_exit_program() {
  printf "\\xb8\\x$(printf '%02x' "$2")\\x4c\\xcd\\x21" > "$1"
}

# Adds lines to the batch file.
batch() {
  BATCH+=("$@")
}

# Runs the batch once in DOSBox, C: and A: mounted, and waits at most `DOS_TIME_LIMIT`
# seconds: a program that hangs DOSBox fails the scenarios that follow it, not the run.
run_dosbox() {
  {
    printf '@ECHO OFF\r\n'
    printf '%s\r\n' "${BATCH[@]}"
    # Without it DOSBox never ends.
    printf 'EXIT\r\n'
  } > "$DRIVE_C/RUN.BAT"
  cat > "$DRIVE_C/DOSBOX.CNF" <<'CONF'
[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
CONF
  local started=$SECONDS
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 "${DOS_TIME_LIMIT:-60}" \
    dosbox -conf "$DRIVE_C/DOSBOX.CNF" -c "mount c \"$DRIVE_C\"" -c "mount a \"$DRIVE_A\"" \
    -c "c:" -c "RUN.BAT" > "$DRIVE_C/DOSBOX.LOG" 2>&1
  local status=$?
  if [ $status -ne 0 ]; then
    echo "DOSBox ended with status $status (124: over the time limit)"
  fi
  echo "DOSBox ran for $((SECONDS - started)) s"
}

pass() {
  PASSED=$((PASSED + 1))
}

fail() {
  FAILED=$((FAILED + 1))
  echo "FAILED: $1"
}

# The file's bytes against the expected ones, given as printf's format.
expect_bytes() {
  local name=$1 file=$2 expected
  expected=$(printf "$3" | od -An -c)
  if [ ! -f "$file" ]; then
    fail "$name: $file was not written"
  elif [ "$(od -An -c < "$file")" != "$expected" ]; then
    fail "$name: $(basename "$file") holds"
    od -c "$file" | head -20
    echo "  instead of"
    printf "$3" | od -c | head -20
  else
    pass
  fi
}

# Ends the script: the closing line that ctest's log shows, and the status.
finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ]
}
