#!/usr/bin/env bash
# Real DOS. The scenario table that every platform runs alike (tests/scenarios/table.txt), under
# DOSBox: the tools run in C:\WORK with FIND.COM along PATH, each case's output captured whole.
source "$(dirname "$0")/dosbox.sh"

TABLE="$DOS_SOURCE/tests/scenarios/table.txt"
mkdir -p "$DRIVE_C/WORK/BIN" "$DRIVE_C/DOS"
mv "$DRIVE_C/FIND.COM" "$DRIVE_C/DOS/"

# The fields of a table line; the last is everything behind the fourth separator.
split_fields() {
  local line=$1
  FIELDS=()
  while [[ "$line" == *" | "* ]]; do
    FIELDS+=("${line%% | *}")
    line=${line#* | }
  done
  FIELDS+=("$line")
}

NAMES=()
OUTPUTS=()
LINE_KINDS=()
number=0
while IFS= read -r line; do
  split_fields "$line"
  case "${FIELDS[0]}" in
    file)
      path=$(printf -- "${FIELDS[1]}" | tr '\\' /)
      mkdir -p "$(dirname "$DRIVE_C/WORK/$path")"
      printf -- "${FIELDS[2]}" > "$DRIVE_C/WORK/$path"
      ;;
    program)
      make_exit_program "$DRIVE_C/WORK/BIN/${FIELDS[1]}.COM" "${FIELDS[2]}"
      ;;
    case)
      number=$((number + 1))
      NAMES+=("${FIELDS[1]}")
      LINE_KINDS+=("${FIELDS[2]}")
      OUTPUTS+=("${FIELDS[5]}")
      tail=$(printf -- "${FIELDS[4]}" | sed 's/^ *//')
      tool=$(printf '%s' "${FIELDS[3]}" | tr a-z A-Z)
      # A tool that the build does not make would leave the case to DOS's "Bad command".
      if [[ " ${TOOLS//$'\n'/ } " != *" $tool "* || "${FIELDS[3]}" != "${tool,,}" ]]; then
        echo "the table names \"${FIELDS[3]}\", which is no tool of ours"
        exit 1
      fi
      batch "C:\\TEST\\CAPTURE C:\\CASE$number.TXT C:\\$tool.COM $tail"
      ;;
  esac
done < "$TABLE"

batch 'SET PATH=Z:\;C:\DOS' 'CD WORK'
# The setting of PATH and the change of directory come first.
BATCH=("${BATCH[@]: -2}" "${BATCH[@]:0:${#BATCH[@]}-2}")
run_dosbox

for ((i = 0; i < ${#NAMES[@]}; i++)); do
  file="$DRIVE_C/CASE$((i + 1)).TXT"
  # FIND's lines end as DOS text lines do; the table gives them as the other platforms do.
  if [ "${LINE_KINDS[$i]}" = find ] && [ -f "$file" ]; then
    sed -i 's/\r$//' "$file"
  fi
  expect_bytes "under DOSBox: ${NAMES[$i]}" "$file" "${OUTPUTS[$i]}"
done
finish
