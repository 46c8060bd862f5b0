#!/bin/bash
# Held keys in a Wine console: the program in a wineconsole window on a
# virtual X server, its keys pressed and released with xdotool, its
# recording read back (a byte a frame: the key or chord that frame took).
#   held_keys.sh PROGRAM.exe [held|interrupt]
# held: a d held 1.5 s steers in (nearly) every frame and in none after its
# release; w held with a makes the chord (C); q ends the run with status 0.
# interrupt: with the picture on the console, Ctrl-C ends the run as the
# console ends a program (STATUS_CONTROL_C_EXIT). (Not in a batch file: cmd
# would ask whether to end the batch too.)
# What a focus change does is not checked here: Wine's console (Wine 8)
# sends no FOCUS_EVENT, and once the X focus has gone elsewhere it gives the
# program no key again.
set -euo pipefail
[ -n "${ASTEROIDES_TRACE:-}" ] && set -x
program=$1
mode=${2:-held}
for tool in Xvfb xdotool wineconsole wineserver python3; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
xvfb=
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A prefix of its own, copied from the shared one (wine.sh makes it).
"$(dirname "$0")/wine.sh" cmd /c exit 0 >/dev/null 2>&1 || true
cp -a "${ASTEROIDES_WINE_PREFIX:-${TMPDIR:-/tmp}/asteroides-wine-$(id -u)}" "$work/prefix"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

cp "$program" "$work/asteroides.exe"
cd "$work"
# The picture goes to NUL: frames then take their 15 ms, not the time Wine's
# console takes to draw them, and the console's keys are read as ever.
printf 'asteroides.exe --record rec.keys > NUL\r\necho %%ERRORLEVEL%% > status.txt\r\n' >run.bat
if [ "$mode" = interrupt ]; then
  wineconsole asteroides.exe --record rec.keys >/dev/null 2>&1 &
else
  wineconsole cmd /c run.bat >/dev/null 2>&1 &
fi
console=$!
for _ in $(seq 300); do [ -s rec.keys ] && break; sleep 0.1; done
[ -s rec.keys ] || { echo "the game did not start in the console"; exit 1; }
game=$(xdotool search --name '(cmd|asteroides)\.exe' | head -1)
xdotool windowfocus --sync "$game"
sleep 0.5

if [ "$mode" = interrupt ]; then
  sleep 1
  xdotool key ctrl+c
  set +e
  timeout 20 tail --pid="$console" -f /dev/null
  if kill -0 "$console" 2>/dev/null; then
    echo "the run goes on 20 s after Ctrl-C"
    exit 1
  fi
  wait "$console"
  status=$?
  set -e
  # STATUS_CONTROL_C_EXIT (0xC000013A), of which Wine's exit status keeps the
  # low byte.
  echo "status $status after Ctrl-C"
  [ "$status" = 58 ] || { echo "Ctrl-C did not end the run as the console would"; exit 1; }
  exit 0
fi

xdotool keydown d; sleep 1.5; xdotool keyup d; sleep 0.5
xdotool keydown w; xdotool keydown a; sleep 0.5; xdotool keyup a; xdotool keyup w; sleep 0.5
xdotool key q
for _ in $(seq 100); do [ -s status.txt ] && break; sleep 0.1; done
if [ ! -s status.txt ]; then
  echo "q did not end the run; its frames: $(cat rec.keys)"
  exit 1
fi
wait "$console" 2>/dev/null || true

python3 - rec.keys status.txt <<'CHECK'
import sys
frames = open(sys.argv[1], 'rb').read().decode('latin-1')
status = open(sys.argv[2]).read().strip() if len(sys.argv) > 2 else ''
print('frames:', frames)
problems = []
def span(text, key):
    first, last = text.find(key), text.rfind(key)
    return (first, last) if first >= 0 else (None, None)
d0, d1 = span(frames, 'd')
c0, c1 = span(frames, 'C')
if d0 is None or c0 is None:
    problems.append('a held key never counted')
else:
    held = frames[d0:d1 + 1]
    if len(held) < 20 or held.count('d') < 0.9 * len(held):
        problems.append(f'd held 1.5 s counted in {held.count("d")} frames of {len(held)}')
    between = frames[d1 + 1:c0]
    if len(between) < 5 or set(between) - set('.wa'):
        problems.append(f'after the release of d: {between!r}')
    chord = frames[c0:c1 + 1]
    if len(chord) < 10 or chord.count('C') < 0.9 * len(chord):
        problems.append(f'w with a made the chord in {chord.count("C")} frames of {len(chord)}')
    after = frames[c1 + 1:]
    if len(after) < 5 or not after.endswith('q') or set(after[:-1]) - set('.wa'):
        problems.append(f'after the release of w and a: {after!r}')
if status != '0':
    problems.append(f'status {status!r}, not 0')
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
CHECK
