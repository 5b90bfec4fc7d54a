#!/usr/bin/env bash
# POSIX only. Builds the .deb and the .tar.gz from a built tree in a temporary folder, checks
# that each holds exactly the tools, their compressed manual pages and their documents, checks
# the .deb's control fields, has lintian check the .deb where it is installed, checks that the
# tools are hardened, and runs the tools unpacked from it. The tools are those of the list in
# the build folder's tools.txt.
# usage: package_test.sh BUILD_DIR VERSION BINDIR MANDIR DOCDIR HARDENING
# HARDENING is OFF when the build was asked for no hardening, CHECKED when it checks string and
# memory calls too (an optimised build without the sanitizers), ON otherwise.
set -euo pipefail
build=$1 version=$2 bindir=$3 mandir=$4 docdir=$5 hardening=$6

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
  for tool in "${tools[@]}"; do printf '%s\n' "$bindir/$tool" "$mandir/man1/$tool.1.gz"; done
  printf '%s\n' "$docdir/LICENSE" "$docdir/README.md" "$docdir/copyright" "$docdir/changelog.gz"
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
# The summary and the long description tell of every tool of the list.
for tool in "${tools[@]}"; do
  summary=$(field Description | head -1)
  [[ ${summary,,} == *"$tool"* ]] || fail "the Description's summary does not name $tool"
  [[ $(field Description | tail -n +2) == *"$tool "* ]] ||
    fail "the long Description does not tell of $tool"
done

# What distributions ask of a package: no error and no warning from lintian.
if command -v lintian > /dev/null; then
  lintian "$deb" > "$scratch/lintian.log" 2>&1 || true
  if grep -E '^[EW]: ' "$scratch/lintian.log" > "$scratch/lintian.found"; then
    fail "lintian reports:"$'\n'"$(cat "$scratch/lintian.found")"
  fi
else
  echo "lintian is not installed: the .deb is not checked by it" >&2
fi

dpkg-deb -x "$deb" "$scratch/root"
# Hardened binaries: position-independent, relocations read-only and bound at start, a stack
# protector, and checked string and memory calls where the build has them.
for tool in "${tools[@]}"; do
  [[ $hardening == OFF ]] && break
  binary=$scratch/root/usr/$bindir/$tool
  [[ $(readelf -hW "$binary") =~ Type:\ *DYN ]] || fail "$tool is not position-independent"
  [[ $(readelf -lW "$binary") == *GNU_RELRO* ]] || fail "$tool has no read-only relocations"
  [[ $(readelf -dW "$binary") =~ BIND_NOW|FLAGS_1.*\ NOW ]] || fail "$tool is not bound at start"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q __stack_chk_fail <<< "$symbols" || fail "$tool has no stack protector"
  if [[ $hardening == CHECKED ]] && ! grep -qE '__[a-z]+_chk\b' <<< "$symbols"; then
    fail "$tool calls no checked string or memory function"
  fi
done

# The unpacked tools run: their version, and one search.
for tool in "${tools[@]}"; do
  shown=$("$scratch/root/usr/$bindir/$tool" --version)
  [[ $shown == "$tool $version" ]] || fail "$tool --version shows: $shown"
done
mkdir "$scratch/data"
printf 'hay\nneedle\n' > "$scratch/data/A.TXT"
found=$(cd "$scratch/data" && "$scratch/root/usr/$bindir/wordhunt" needle in '*.TXT')
[[ $found == $'---------- A.TXT\nneedle' ]] || fail "the unpacked wordhunt found: $found"
exit $failed
