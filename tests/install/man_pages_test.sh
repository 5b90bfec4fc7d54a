#!/usr/bin/env bash
# POSIX only. Renders the manual page that the build wrote for each tool of its list with man's
# warnings on: a page must render without a single warning and hold the sections a reader
# looks for, among them the usage text that the tool prints when it is run without
# arguments, line for line.
# usage: man_pages_test.sh MAN_DIRECTORY BUILD_DIR
set -euo pipefail
pages=$1
mapfile -t tools < "$2/tools.txt"

if ! command -v man > /dev/null; then
  echo "man is not installed (man-db): the pages cannot be rendered" >&2
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for tool in "${tools[@]}"; do
  rendered=$scratch/$tool.txt
  warnings=$scratch/$tool.warnings
  MANWIDTH=80 man --warnings -l "$pages/$tool.1" > "$rendered" 2> "$warnings" || failed=1
  if [[ -s $warnings ]]; then
    echo "$tool.1 renders with warnings:" >&2
    cat "$warnings" >&2
    failed=1
  fi
  for heading in NAME SYNOPSIS DESCRIPTION "THE DOS USAGE TEXT" OPTIONS \
    "THE DOS VIEW OF LINUX" ENVIRONMENT "EXIT STATUS" EXAMPLES LIMITS; do
    grep -qx "$heading" "$rendered" || { echo "$tool.1 has no section $heading" >&2; failed=1; }
  done
  for word in --help --version DOSTRACE COMSPEC 126; do
    grep -qF -- "$word" "$rendered" || { echo "$tool.1 never mentions $word" >&2; failed=1; }
  done
  while IFS= read -r line; do
    line=${line%$'\r'}
    line=${line%"${line##*[! ]}"}
    grep -qxF -- "     $line" "$rendered" ||
      { echo "$tool.1 does not show the usage line: $line" >&2; failed=1; }
  done < <("$2/$tool" < /dev/null | tr -d '\r')
done
exit $failed
