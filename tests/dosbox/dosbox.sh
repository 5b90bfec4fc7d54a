# Real DOS. What the DOSBox scenario scripts share: a drive folder with the programs in it,
# one headless run of a batch file under a time limit on one of three DOS kernels, and checks
# that count and name each failed scenario. Sourced by the scripts beside it, which are given
# the build folder and the kernel.
set -uo pipefail

DOS_BUILD=$(cd "$1" && pwd)
# dosbox (Debian's DOSBox 0.74), or dosbox-x or dosbox-wasm (see emulator.js).
DOS_KERNEL=${2:-dosbox}
DOS_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
DRIVE_C=$(mktemp -d)
DRIVE_A=$(mktemp -d)
# DOSBox writes its settings below HOME on its first run; each run has a home of its own, so
# that runs side by side never share that file.
DOS_HOME=$(mktemp -d)
trap '[ -n "${DOS_KEEP:-}" ] || rm -rf "$DRIVE_C" "$DRIVE_A" "$DOS_HOME"' EXIT
PASSED=0
FAILED=0
BATCH=()
# The project's tools as DOS names them, from the list that the build writes.
TOOLS=$(tr a-z A-Z < "$DOS_BUILD/tools.txt")

# The programs under test in C:\ (the tools, FIND and INCHAR), the test programs in C:\TEST.
mkdir -p "$DRIVE_C/TEST"
cp "$DOS_BUILD"/*.COM "$DRIVE_C/"
cp "$DOS_BUILD"/tests/*.COM "$DRIVE_C/TEST/"

# A program of five bytes that ends with the given code: MOV AX,4Cxxh; INT 21h.
make_exit_program() {
  printf "\\xb8\\x$(printf '%02x' "$2")\\x4c\\xcd\\x21" > "$1"
}

# C:\TEST\PUSHKEY.COM puts the key A (scan code 1Eh) into the BIOS keyboard buffer, for
# INCHAR: MOV AH,05h; MOV CX,1E41h; INT 16h; MOV AX,4C00h; INT 21h.
printf '\xb4\x05\xb9\x41\x1e\xcd\x16\xb8\x00\x4c\xcd\x21' > "$DRIVE_C/TEST/PUSHKEY.COM"

# A FAT floppy image of 160 KiB at the host path $1, made with mtools, labelled DOSTEST.
make_image() {
  rm -f "$1"
  mformat -C -i "$1" -f 160 -v DOSTEST ::
}

# Fills the image's free space with one file, FILL.BIN, so that no byte more can be written.
fill_image() {
  local free
  free=$(mdir -i "$1" :: | grep 'bytes free' | sed 's/bytes free//' | tr -d ' ')
  head -c "$free" /dev/zero > "$1.fill"
  mcopy -i "$1" "$1.fill" ::FILL.BIN
  rm -f "$1.fill"
}

# Adds lines to the batch file.
batch() {
  BATCH+=("$@")
}

# C:\TEST\MACHINE.COM writes what the machine reports of itself to C:\MACHINE.BIN: the memory
# in KiB that the BIOS gives (int 12h), then the DOS version (int 21h, 30h: major, minor).
# MOV AH,30h; INT 21h; MOV [12Ch],AX; INT 12h; MOV [12Ah],AX; MOV AH,3Ch; XOR CX,CX;
# MOV DX,12Eh; INT 21h; MOV BX,AX; MOV AH,40h; MOV CX,4; MOV DX,12Ah; INT 21h; MOV AH,3Eh;
# INT 21h; MOV AX,4C00h; INT 21h; DW 0,0; "C:\MACHINE.BIN",0.
printf '\xb4\x30\xcd\x21\xa3\x2c\x01\xcd\x12\xa3\x2a\x01\xb4\x3c\x31\xc9\xba\x2e\x01\xcd\x21\x89\xc3\xb4\x40\xb9\x04\x00\xba\x2a\x01\xcd\x21\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21\x00\x00\x00\x00C:\\MACHINE.BIN\x00' \
  > "$DRIVE_C/TEST/MACHINE.COM"

# Runs the batch once under the kernel `DOS_KERNEL`, C: and A: mounted, and waits at most
# `DOS_TIME_LIMIT` seconds: a program that hangs DOS fails the scenarios that follow it, not
# the run. `DOS_SETTINGS` holds further lines of the [dosbox] section (DOSBox-X's machine),
# `DOS_CYCLES` the processor's speed (cycles, `max` unless given).
# On DOSBox-X, `DOS_MEMORY_KB` gives the machine that much memory (its memsizekb, which takes
# effect only with memsize=0) and `DOS_VERSION` ("2 0") makes its DOS report that version
# (VER SET); the run checks that each took effect.
run_dosbox() {
  local first=()
  [ -n "${DOS_VERSION:-}" ] && first+=("VER SET $DOS_VERSION")
  [ -n "${DOS_MEMORY_KB:-}${DOS_VERSION:-}" ] && first+=('C:\TEST\MACHINE.COM')
  {
    printf '@ECHO OFF\r\n'
    [ ${#first[@]} -eq 0 ] || printf '%s\r\n' "${first[@]}"
    printf '%s\r\n' "${BATCH[@]}"
    # The emulators of the package only see the batch end by this file.
    printf 'ECHO end> C:\\DOSBOX.END\r\n'
    # Without it DOSBox never ends.
    printf 'EXIT\r\n'
  } > "$DRIVE_C/RUN.BAT"
  rm -f "$DRIVE_C/DOSBOX.END"
  local memory='memsize=4'
  [ -n "${DOS_MEMORY_KB:-}" ] && memory=$(printf 'memsize=0\nmemsizekb=%s' "$DOS_MEMORY_KB")
  cat > "$DRIVE_C/DOSBOX.CNF" <<CONF
[sdl]
output=surface
[dosbox]
$memory
${DOS_SETTINGS:-}
[cpu]
core=normal
cycles=${DOS_CYCLES:-max}
${DOS_CPU:+cputype=$DOS_CPU}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
CONF
  local started=$SECONDS status
  if [ "$DOS_KERNEL" = dosbox ]; then
    HOME=$DOS_HOME SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 "${DOS_TIME_LIMIT:-60}" \
      dosbox -conf "$DRIVE_C/DOSBOX.CNF" -c "mount c \"$DRIVE_C\"" -c "mount a \"$DRIVE_A\"" \
      -c "c:" -c "RUN.BAT" > "$DOS_HOME/DOSBOX.LOG" 2>&1
    status=$?
  else
    node "$DOS_SOURCE/tests/dosbox/emulator.js" "$DOS_KERNEL" "$DRIVE_C/DOSBOX.CNF" "$DRIVE_C" \
      "$DRIVE_A" "${DOS_TIME_LIMIT:-60}" > "$DOS_HOME/DOSBOX.LOG" 2>&1
    status=$?
  fi
  if [ $status -ne 0 ]; then
    echo "$DOS_KERNEL ended with status $status (124: over the time limit)"
    tail -5 "$DOS_HOME/DOSBOX.LOG"
  fi
  echo "$DOS_KERNEL ran for $((SECONDS - started)) s"
  if [ -n "${DOS_MEMORY_KB:-}${DOS_VERSION:-}" ]; then
    local reported
    reported=($(od -An -tu2 -N2 "$DRIVE_C/MACHINE.BIN" 2>/dev/null) \
      $(od -An -tu1 -j2 "$DRIVE_C/MACHINE.BIN" 2>/dev/null))
    if [ -n "${DOS_MEMORY_KB:-}" ]; then
      [ "${reported[0]:-}" = "$DOS_MEMORY_KB" ] && pass ||
        fail "the machine has ${reported[0]:-no} KiB, not $DOS_MEMORY_KB"
    fi
    if [ -n "${DOS_VERSION:-}" ]; then
      [ "${reported[1]:-} ${reported[2]:-}" = "$DOS_VERSION" ] && pass ||
        fail "DOS reports version ${reported[1]:-?} ${reported[2]:-?}, not $DOS_VERSION"
    fi
  fi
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
  expected=$(printf -- "$3" | od -An -c)
  if [ ! -f "$file" ]; then
    fail "$name: $file was not written"
  elif [ "$(od -An -c < "$file")" != "$expected" ]; then
    fail "$name: $(basename "$file") holds"
    od -c "$file" | head -20
    echo "  instead of"
    printf -- "$3" | od -c | head -20
  else
    pass
  fi
}

# Ends the script: the closing line that ctest's log shows, and the status.
finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ]
}

# Adds the lines that leave the last program's return code, 0 to 3 (3 meaning 3 or more), as
# the empty folder C:\RC\NAME.N. MD says nothing, so the lines need no redirection, which
# DOSBox-X mishandles (see probe-redirect.sh).
batch_return_code() {
  mkdir -p "$DRIVE_C/RC"
  batch "IF NOT ERRORLEVEL 1 MD C:\\RC\\$1.0" \
    "IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 MD C:\\RC\\$1.1" \
    "IF ERRORLEVEL 2 IF NOT ERRORLEVEL 3 MD C:\\RC\\$1.2" \
    "IF ERRORLEVEL 3 MD C:\\RC\\$1.3"
}

expect_return_code() {
  local name=$1 program=$2 code=$3 found
  found=$(cd "$DRIVE_C/RC" && ls -d "$program".* 2>/dev/null | tr '\n' ' ')
  if [ "$found" = "$program.$code " ]; then pass; else fail "$name: return code ${found:-none} instead of $code"; fi
}

# The file's bytes against those of another file.
expect_same_file() {
  if [ ! -f "$2" ]; then
    fail "$1: $2 was not written"
  elif cmp -s "$2" "$3"; then
    pass
  else
    fail "$1: $(basename "$2") differs from the expected bytes: $(cmp "$2" "$3" 2>&1)"
  fi
}
