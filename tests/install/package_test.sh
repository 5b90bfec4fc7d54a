#!/usr/bin/env bash
# POSIX only. Builds the .deb and the .tar.gz from a built tree in a temporary folder, checks
# that each holds exactly the tools, their manual pages, the README and the licence, checks the
# .deb's control fields, and runs the tools unpacked from it. The tools are those of the list in
# the build folder's tools.txt.
# usage: package_test.sh BUILD_DIR VERSION BINDIR MANDIR DOCDIR
set -euo pipefail
build=$1 version=$2 bindir=$3 mandir=$4 docdir=$5

for program in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v $program > /dev/null; then
    echo "$program is not installed (dpkg-dev): the packages cannot be built" >&2
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "$*" >&2
  failed=1
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }

mapfile -t tools < "$build/tools.txt"
expected=$(
  for tool in "${tools[@]}"; do printf '%s\n' "$bindir/$tool" "$mandir/man1/$tool.1"; done
  printf '%s\n' "$docdir/LICENSE" "$docdir/README.md"
)
expected=$(sort <<< "$expected")
deb=$(echo "$scratch"/out/*.deb)
tarball=$(echo "$scratch"/out/*.tar.gz)
[[ $(basename "$deb") == wordhunt-tellexit_${version}_*.deb ]] || fail "unexpected name $deb"

# The file lists, without folders and without the prefix (/usr in the .deb, a top folder in
# the .tar.gz).
deb_files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | sort)
tar_files=$(tar -tzf "$tarball" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
[[ $deb_files == "$expected" ]] || fail "the .deb holds:"$'\n'"$deb_files"
[[ $tar_files == "$expected" ]] || fail "the .tar.gz holds:"$'\n'"$tar_files"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == wordhunt-tellexit ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Maintainer) == *"<"*@*">" ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Depends) == *libc6* ]] || fail "Depends (from the binaries): $(field Depends)"
[[ -n $(field Description) ]] || fail "no Description"

# The unpacked tools run: their version, and one search.
dpkg-deb -x "$deb" "$scratch/root"
for tool in "${tools[@]}"; do
  shown=$("$scratch/root/usr/$bindir/$tool" --version)
  [[ $shown == "$tool $version" ]] || fail "$tool --version shows: $shown"
done
mkdir "$scratch/data"
printf 'hay\nneedle\n' > "$scratch/data/A.TXT"
found=$(cd "$scratch/data" && "$scratch/root/usr/$bindir/wordhunt" needle in '*.TXT')
[[ $found == $'---------- A.TXT\nneedle' ]] || fail "the unpacked wordhunt found: $found"
exit $failed
