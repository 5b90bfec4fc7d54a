#!/usr/bin/env bash
# Builds both tools and runs them on the bundled sample folder.
set -euo pipefail
cd "$(dirname "$0")"
bash .ci/prerequisites
cmake --preset default >/dev/null
cmake --build --preset default --target wordhunt tellexit

bin="$PWD/build/default"
cd sample
set -x
"$bin/wordhunt" Canada in "*.TXT"
"$bin/wordhunt" Canada
"$bin/wordhunt" Canada in reports
"$bin/tellexit" ".\\exit65.sh"
