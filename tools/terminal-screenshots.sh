#!/usr/bin/env bash
# Photographs the game in a real terminal: xterm on a virtual X server (Xvfb),
# one window per picture, each written as a PNG cropped to its window.
#
#   tools/terminal-screenshots.sh [GAME [FOLDER]]
#
# GAME defaults to build/asteroides, FOLDER to docs/terminal. Needs xterm,
# Xvfb, xwd, xwininfo, netpbm and the font DejaVu Sans Mono (Debian: xterm
# xvfb x11-apps x11-utils netpbm fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/.."

game=$(realpath "${1:-build/asteroides}")
out=${2:-docs/terminal}
mkdir -p "$out"
work=$(mktemp -d)
server=
xterms=()

cleanup() {
  for pid in "${xterms[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb refuses one in use, and the next is tried. It
# writes the number once it takes connections.
for ((n = 400 + $$ % 500; n < 420 + $$ % 500; ++n)); do
  exec 3> "$work/display"
  Xvfb ":$n" -displayfd 3 -screen 0 2600x1400x24 -nolisten tcp >/dev/null 2>&1 &
  server=$!
  exec 3>&-
  for ((i = 0; i < 100; ++i)); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$work/display" ]; then
    display=":$(head -n 1 "$work/display")"
    break
  fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
done
[ -n "$server" ] || { echo "terminal-screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=$display

# Keys for --replay, a byte a frame ('.' no key): the start-up, the title for
# a moment, then space to start the level; the keyboard (no keys) after that.
{ printf '%*s' 260 '' | tr ' ' '.'; printf ' '; } > "$work/flight.keys"

# name, position, size, font size, xterm's own options, then the game's after --
start() {
  local name=$1 position=$2 geometry=$3 size=$4
  shift 4
  local own=()
  while [ "$1" != -- ]; do
    own+=("$1")
    shift
  done
  shift
  LC_ALL=C.UTF-8 xterm -T "$name" -b 0 -bw 0 +sb -u8 "${own[@]}" -bg black -fg white \
    -fa 'DejaVu Sans Mono' -fs "$size" -geometry "$geometry$position" -e "$game" "$@" &
  xterms+=($!)
}

start title +0+0 128x49 8 --
start braille +920+0 80x24 10 -- -b braille
start sixel-title +0+720 92x36 8 -ti vt340 -- -b sixel
start sixel-flight +720+720 92x36 8 -ti vt340 -- -b sixel --replay "$work/flight.keys"

# The start-up takes about eight seconds; the flight then runs ten more.
sleep 20

for name in title braille sixel-title sixel-flight; do
  id=$(xwininfo -name "$name" | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  xwd -id "$id" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$name.png"
  echo "$out/$name.png"
done
