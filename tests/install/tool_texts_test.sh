#!/usr/bin/env bash
# POSIX only. A tool's texts as cmake/tool_texts.cmake hands them on, for a fixture tool whose
# texts hold what the C++ code and mdoc would take for something else: backslashes, quotes,
# semicolons and an unbalanced bracket (which CMake lists would change), lines that begin with
# a dot or an apostrophe (mdoc requests) and blanks at a line's end. The C++ strings must give
# back the texts byte for byte, and the manual page must show them without a warning.
# usage: tool_texts_test.sh SOURCE_ROOT CXX_COMPILER
set -euo pipefail
source_root=$1
compiler=$2

if ! command -v man > /dev/null; then
  echo "man is not installed (man-db): the page cannot be rendered" >&2
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/probe"
printf '%s\n' '.starts with a dot; and a semicolon ' "'starts with an apostrophe [unbalanced" \
  'back\slash "quoted" \n is no line end  ' > "$scratch/probe/dos_usage.txt"
printf '%s\n' 'ARG [OPTIONAL]' > "$scratch/probe/synopsis.txt"
printf '%s\n' '.A line that starts with a dot, C:\DIR\FILE; [open' "'quoted' text \"here\"" '' \
  '  .shown as it is \x41' 'after the display' > "$scratch/probe/summary.txt"

cat > "$scratch/write.cmake" <<'SCRIPT'
set(CMAKE_CURRENT_SOURCE_DIR ${FIXTURE})
set(CMAKE_CURRENT_BINARY_DIR ${FIXTURE}/build)
include(${SOURCE_ROOT}/cmake/tool_texts.cmake)
write_tool_texts(probe)
file(WRITE ${FIXTURE}/build/probe.1 ".Dd January 1, 2026
.Dt PROBE 1
.Os Linux
.Sh NAME
.Nm probe
.Nd a tool whose texts are hard to carry
.Sh SYNOPSIS
${probe_MAN_SYNOPSIS}
.Sh DESCRIPTION
${probe_MAN_SUMMARY}
.Sh USAGE
${probe_MAN_DOS_USAGE}
")
SCRIPT
cmake -DFIXTURE="$scratch" -DSOURCE_ROOT="$source_root" -P "$scratch/write.cmake"

cat > "$scratch/print.cpp" <<'PROGRAM'
#include <cstdio>
const char* const kLines[] = {
#include "probe/dos_usage.inc"
};
const char* const kHelp =
#include "probe/help.inc"
    ;
int main() {
  for (const char* line : kLines) std::printf("%s\n", line);
  std::printf("--\n%s", kHelp);
}
PROGRAM
"$compiler" -std=c++20 -I "$scratch/build/generated" -o "$scratch/print" "$scratch/print.cpp"
{
  cat "$scratch/probe/dos_usage.txt"
  printf -- '--\nusage: probe ARG [OPTIONAL]\n       probe --help | --version\n\n'
  cat "$scratch/probe/summary.txt"
} > "$scratch/expected"
failed=0
"$scratch/print" | diff -u "$scratch/expected" - || { echo "the C++ strings differ" >&2; failed=1; }

MANWIDTH=80 man --warnings -l "$scratch/build/probe.1" > "$scratch/rendered" 2> "$scratch/warnings"
if [[ -s $scratch/warnings ]]; then
  echo "the page renders with warnings:" >&2
  cat "$scratch/warnings" >&2
  failed=1
fi
while IFS= read -r line; do
  grep -qxF -- "$line" "$scratch/rendered" || { echo "the page lacks the line: $line" >&2; failed=1; }
done << 'LINES'
     probe ARG [OPTIONAL]
     probe --help | --version
     .A line that starts with a dot, C:\DIR\FILE; [open 'quoted' text "here"
           .shown as it is \x41
     after the display
     .starts with a dot; and a semicolon
     'starts with an apostrophe [unbalanced
     back\slash "quoted" \n is no line end
LINES
exit $failed
