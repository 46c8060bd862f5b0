#!/bin/sh
# Where the packages put things, packed by cpack from the build under a strict
# umask: the Debian package has the program in /usr/games, as Debian keeps
# games, and nothing in /usr/bin; the tarball keeps bin/, as `cmake --install`
# does. Every folder of both is 0755 and the program 0755.
#
#   sh package_layout_test.sh <cpack> <build folder>
# Status 77 (skipped) without dpkg-deb, which reads the Debian package.
set -u
cpack=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

failed() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "dpkg-deb not found (dpkg): the Debian package cannot be read"
  exit 77
fi

pack() {  # generator; the package's listing as "mode path" lines in $work/$1.list
  if ! (umask 077 && "$cpack" --config "$build/CPackConfig.cmake" -G "$1" -B "$work/$1") \
    >"$work/$1.out" 2>&1; then
    cat "$work/$1.out"
    failed "$1: cpack failed"
    return 1
  fi
  package=$(find "$work/$1" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.tar.gz' \))
  case $1 in
    DEB) dpkg-deb -c "$package" ;;
    TGZ) tar -tvzf "$package" ;;
  esac | awk '{ print $1, $NF }' | sed 's| \./| /|; s| [^/]*/| /|' >"$work/$1.list"
}

# The paths of "mode path" lines whose path matches $2, in $work/$1.list.
paths() {
  awk -v pattern="$2" '$2 ~ pattern { print $2 }' "$work/$1.list"
}

expect() {  # generator, what, wanted, found
  if [ "$3" != "$4" ]; then
    failed "$1: $2: wanted '$3', found '$4'"
  fi
}

if pack DEB; then
  expect DEB "the program" "-rwxr-xr-x /usr/games/asteroides" \
    "$(grep ' /usr/games/asteroides$' "$work/DEB.list")"
  expect DEB "in /usr/bin" "" "$(paths DEB '^/usr/bin/')"
  expect DEB "in /usr/games" "/usr/games/ /usr/games/asteroides" \
    "$(paths DEB '^/usr/games/' | tr '\n' ' ' | sed 's/ $//')"
fi
if pack TGZ; then
  expect TGZ "the program" "-rwxr-xr-x /bin/asteroides" \
    "$(grep ' /bin/asteroides$' "$work/TGZ.list")"
  expect TGZ "in games/" "" "$(paths TGZ '^/games/')"
fi
for generator in DEB TGZ; do
  [ -f "$work/$generator.list" ] || continue
  expect "$generator" "folders not 0755" "" \
    "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' "$work/$generator.list")"
done

[ "$failures" -eq 0 ]
