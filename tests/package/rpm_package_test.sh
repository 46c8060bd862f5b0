#!/bin/sh
# The RPM, packed by cpack from the build under a strict umask: rpm's own name
# for its file (not CPack's), its licence tag, the program in /usr/bin (RPM
# distributions keep games there) at 0755, and the folders it owns: its own
# alone, at 0755, never the system's, which every other package shares.
#
#   sh rpm_package_test.sh <cpack> <build folder> <version>
# Status 77 (skipped) without rpmbuild, which packs it, or rpm, which reads it.
set -u
cpack=$1
build=$2
version=$3
for program in rpmbuild rpm; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "$program not found (apt-get install rpm): the RPM cannot be built and read"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

failed() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

expect() {  # what, wanted, found
  if [ "$2" != "$3" ]; then
    failed "$1: wanted '$2', found '$3'"
  fi
}

if ! (umask 077 && "$cpack" --config "$build/CPackConfig.cmake" -G RPM -B "$work/RPM") \
  >"$work/RPM.out" 2>&1; then
  cat "$work/RPM.out"
  echo "FAILED: cpack failed"
  exit 1
fi
expect "the file" "asteroides-$version-1.$(uname -m).rpm" \
  "$(cd "$work/RPM" && ls -- *.rpm 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
package=$(find "$work/RPM" -maxdepth 1 -type f -name '*.rpm' | head -n 1)
if [ -z "$package" ]; then
  echo "FAILED: no RPM was made"
  exit 1
fi
expect "the licence" "MIT" "$(rpm -qp --qf '%{LICENSE}' "$package")"
rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$package" >"$work/RPM.list"
expect "the program" "-rwxr-xr-x /usr/bin/asteroides" \
  "$(grep ' /usr/bin/asteroides$' "$work/RPM.list")"
expect "the folders it owns" "/usr/share/doc/asteroides" \
  "$(awk '$1 ~ /^d/ { print $2 }' "$work/RPM.list" | tr '\n' ' ' | sed 's/ $//')"
expect "folders not 0755" "" "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' "$work/RPM.list")"

[ "$failures" -eq 0 ]
