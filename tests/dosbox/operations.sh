#!/usr/bin/env bash
# Real DOS. The 8086 translation keeps the meaning of each class of operation: OPERATE.COM
# writes the results of one class (tests/dosbox/programs/operations.cpp) for each, and every
# file must hold the bytes that the same code writes on the host (build/dos/host/operations).
source "$(dirname "$0")/dosbox.sh"

mkdir -p "$DRIVE_C/OPS"
CLASSES=$("$DOS_BUILD/host/operations")
for class in $CLASSES; do
  batch "C:\\TEST\\OPERATE.COM $class C:\\OPS\\$class.OUT"
  batch_return_code "$class"
done
run_dosbox

for class in $CLASSES; do
  "$DOS_BUILD/host/operations" "$class" > "$DOS_HOME/$class.expected"
  # DOS gives file names in capitals.
  expect_same_file "the $class operations" "$DRIVE_C/OPS/${class^^}.OUT" "$DOS_HOME/$class.expected"
  expect_return_code "OPERATE $class" "${class^^}" 0
done
finish
