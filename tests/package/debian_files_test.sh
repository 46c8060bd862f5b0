#!/bin/sh
# The generators of the package's Debian changelog and copyright file, on
# small fixtures: what they write, and the changelogs they refuse.
#
#   sh debian_files_test.sh <awk> <cmake folder>
set -u
awk=$1
scripts=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

failed() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

changelog() {  # version, markdown file; writes $work/changelog
  rm -f "$work/changelog"
  "$awk" -v package=demo -v version="$1" -v maintainer='Demo Maintainers <demo@example.org>' \
    -v out="$work/changelog" -f "$scripts/debian-changelog.awk" "$2" 2>"$work/err"
}

# Unreleased left out; items joined across lines, back quotes dropped and
# wrapped to 78 columns (the long item's first line is 78 exactly, its second
# would be 79 with "here."); groups a blank line apart; each entry's trailer
# from its date, weekdays across a leap day and century years.
cat >"$work/in.md" <<'EOF'
# Changelog

Text before the first version is the file's own.

## [Unreleased]

### Added

- Not in any package yet.

## [2.0] - 2024-02-29

### Added

- `--fast` makes it fast.
- An item long enough to be wrapped: the quick brown fox jumps over the lazy dog, and then
  it goes on over a second line of the Markdown, and ends here.

### Fixed

- A word of 74 letters stays whole:
  abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv

## [1.10] - 2000-03-01

### Added

- The first version.

## [1.0] - 1999-01-01

### Changed

- An older one.
EOF
cat >"$work/want" <<'EOF'
demo (2.0) unstable; urgency=medium

  Added:
  * --fast makes it fast.
  * An item long enough to be wrapped: the quick brown fox jumps over the lazy
    dog, and then it goes on over a second line of the Markdown, and ends
    here.

  Fixed:
  * A word of 74 letters stays whole:
    abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv

 -- Demo Maintainers <demo@example.org>  Thu, 29 Feb 2024 00:00:00 +0000

demo (1.10) unstable; urgency=medium

  Added:
  * The first version.

 -- Demo Maintainers <demo@example.org>  Wed, 01 Mar 2000 00:00:00 +0000

demo (1.0) unstable; urgency=medium

  Changed:
  * An older one.

 -- Demo Maintainers <demo@example.org>  Fri, 01 Jan 1999 00:00:00 +0000
EOF
if ! changelog 2.0 "$work/in.md"; then
  failed "changelog: status $?: $(cat "$work/err")"
elif ! diff -u "$work/want" "$work/changelog"; then
  failed "changelog: not the expected text"
fi

# The weekday of a date in each month, every weekday among them, across
# the end of a leap February.
dates="2025-12-31 Wed, 31 Dec 2025
2025-11-30 Sun, 30 Nov 2025
2025-10-14 Tue, 14 Oct 2025
2025-09-04 Thu, 04 Sep 2025
2025-08-31 Sun, 31 Aug 2025
2025-07-04 Fri, 04 Jul 2025
2025-06-30 Mon, 30 Jun 2025
2025-05-03 Sat, 03 May 2025
2025-04-30 Wed, 30 Apr 2025
2025-03-31 Mon, 31 Mar 2025
2024-02-28 Wed, 28 Feb 2024
2024-01-31 Wed, 31 Jan 2024"
n=13
echo "$dates" | while read -r date want; do
  n=$((n - 1))
  printf '## [1.%d] - %s\n\n### Added\n\n- A change.\n\n' "$n" "$date"
done >"$work/months.md"
echo "$dates" | sed 's/^[^ ]* \(.*\)/\1 00:00:00 +0000/' >"$work/want"
if ! changelog 1.12 "$work/months.md"; then
  failed "weekdays: status $?: $(cat "$work/err")"
elif ! sed -n 's/^ -- .*>  //p' "$work/changelog" | diff -u "$work/want" -; then
  failed "weekdays: not the expected dates"
fi

# Changelogs refused, each for its reason: version, markdown, the message.
refuse() {
  printf '%s\n' "$2" >"$work/bad.md"
  if changelog "$1" "$work/bad.md"; then
    failed "refuse '$3': accepted"
  elif ! grep -qF "$3" "$work/err"; then
    failed "refuse '$3': said $(cat "$work/err")"
  fi
}
refuse 1.1 '## [1.0] - 2026-12-15
### Added
- x' "the newest version is 1.0, the project's 1.1"
refuse 1.1 '## [Unreleased]
- x
## [1.0] - 2026-12-15
- x' "the newest version is 1.0, the project's 1.1"
refuse 1.0 '## [1.0] - 2026-12-15
### Added
## [0.9] - 2026-12-14
- x' "version 1.0 has no items"
refuse 1.0 '## [1.0] - 2026-12-15
- x
## [0.9] - 2026-12-15
- y' "version 0.9 is dated 2026-12-15, not before the newer 1.0 (2026-12-15)"
refuse 1.0 '## [1.0] - 2026-13-01
- x' "no such date: 2026-13-01"
refuse 1.0 '## 1.0 - 2026-12-15
- x' 'expected "## [X.Y] - YYYY-MM-DD"'
refuse 1.0 '## [1.0] - 2026-12-15
Some loose text.' 'expected a "### " heading'
refuse 1.0 '## [1.0] - 2026-12-15
- abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc' "longer than 80 columns"
refuse 1.0 '# Changelog' "no version section"

# The copyright file: the holder from the Copyright line, the text indented
# under License: Expat with "." for blank lines, trailing blank lines gone.
printf 'MIT License\n\nCopyright (c) 2026 The demo authors\n\nFirst paragraph,\ntwo lines.\n\nSecond.\n\n' >"$work/LICENSE"
cat >"$work/want" <<'EOF'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: demo

Files: *
Copyright: 2026 The demo authors
License: Expat
 First paragraph,
 two lines.
 .
 Second.
EOF
if ! "$awk" -v package=demo -v out="$work/copyright" -f "$scripts/debian-copyright.awk" \
  "$work/LICENSE" 2>"$work/err"; then
  failed "copyright: status $?: $(cat "$work/err")"
elif ! diff -u "$work/want" "$work/copyright"; then
  failed "copyright: not the expected text"
fi
printf 'BSD License\n\nCopyright (c) 2026 X\n\nText.\n' >"$work/LICENSE"
if "$awk" -v package=demo -v out="$work/copyright" -f "$scripts/debian-copyright.awk" \
  "$work/LICENSE" 2>/dev/null; then
  failed "copyright: a licence other than MIT accepted"
fi

[ "$failures" -eq 0 ]
