#!/bin/sh
# The generator of the AppStream metadata's releases, on small fixtures: what
# it writes, and the changelogs it refuses.
#
#   sh appstream_releases_test.sh <awk> <cmake folder>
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

releases() {  # version, markdown file; writes $work/releases
  rm -f "$work/releases"
  "$awk" -v version="$1" -v out="$work/releases" -f "$scripts/appstream-releases.awk" "$2" \
    2>"$work/err"
}

# Unreleased left out; newest first; items joined across lines, with &, <
# and > escaped and back-quoted words in <code>; each group a paragraph and
# a list, a blank line between items keeping the list whole.
cat >"$work/in.md" <<'MD'
# Changelog

Text before the first version is the file's own.

## [Unreleased]

### Added

- Not in any package yet.

## [2.0] - 2024-02-29

### Added

- `--fast` makes it fast & <loud>, where `a<b && c>d`.
- An item over two lines
  of the Markdown.

- After a blank line, in the same list.

### Fixed & tidied

- One fix.

## [1.10] - 2000-03-01

### Added

- The first version.
MD
cat >"$work/want" <<'XML'
  <releases>
    <release version="2.0" date="2024-02-29">
      <description>
        <p>Added:</p>
        <ul>
          <li><code>--fast</code> makes it fast &amp; &lt;loud&gt;, where <code>a&lt;b &amp;&amp; c&gt;d</code>.</li>
          <li>An item over two lines of the Markdown.</li>
          <li>After a blank line, in the same list.</li>
        </ul>
        <p>Fixed &amp; tidied:</p>
        <ul>
          <li>One fix.</li>
        </ul>
      </description>
    </release>
    <release version="1.10" date="2000-03-01">
      <description>
        <p>Added:</p>
        <ul>
          <li>The first version.</li>
        </ul>
      </description>
    </release>
  </releases>
XML
if ! releases 2.0 "$work/in.md"; then
  failed "releases: status $?: $(cat "$work/err")"
elif ! diff -u "$work/want" "$work/releases"; then
  failed "releases: not the expected text"
fi

# Changelogs refused, each for its reason: version, markdown, the message.
refuse() {
  printf '%s\n' "$2" >"$work/bad.md"
  if releases "$1" "$work/bad.md"; then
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
refuse 1.0 '## [1.0] - 2026-00-10
- x' "no such date: 2026-00-10"
refuse 1.0 '## [1.0] - 2026-12-32
- x' "no such date: 2026-12-32"
refuse 1.0 '## 1.0 - 2026-12-15
- x' 'expected "## [X.Y] - YYYY-MM-DD"'
refuse 1.0 '## [1.0] - 2026-12-15
Some loose text.' 'expected a "### " heading'
refuse 1.0 '## [1.0] - 2026-12-15
- `--fast makes it fast.' "an unpaired back quote"
refuse 1.0 '# Changelog' "no version section"

[ "$failures" -eq 0 ]
