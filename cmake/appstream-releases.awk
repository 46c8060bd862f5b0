# Turns CHANGELOG.md into the <releases> element of the AppStream metadata:
#
#   awk -v version=1.1 -v out=releases.xml -f appstream-releases.awk CHANGELOG.md
#
# Each "## [X.Y] - YYYY-MM-DD" section becomes a <release> of that version and
# day, newest first as the file has them; the "## [Unreleased]" section is
# left out, since no package has it yet. A "### Added" (and the like) group
# becomes <p>Added:</p> and a <ul> of its "- " items, each item's lines
# joined, escaped for XML, and its `back-quoted` words in <code>. Refuses
# (status 1, the reason on standard error) a newest version other than
# `version`, a version with no items, a bad date or one not before the newer
# version's, a line it cannot place, or an unpaired back quote.

function fail(message) {
  printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
  failed = 1
  exit 1
}

function emit(line) {
  print line > out
}

function escape(text) {
  gsub(/&/, "\\&amp;", text)
  gsub(/</, "\\&lt;", text)
  gsub(/>/, "\\&gt;", text)
  return text
}

# Escaped text, each pair of back quotes around a <code> element.
function markup(text,    result, open) {
  text = escape(text)
  result = ""
  open = 0
  while (match(text, /`/)) {
    result = result substr(text, 1, RSTART - 1) (open ? "</code>" : "<code>")
    text = substr(text, RSTART + 1)
    open = !open
  }
  if (open) {
    fail("an item with an unpaired back quote")
  }
  return result text
}

function flushItem() {
  if (item != "") {
    emit("          <li>" markup(item) "</li>")
    item = ""
  }
}

function closeGroup() {
  flushItem()
  if (inList) {
    emit("        </ul>")
  }
  inList = 0
}

function closeEntry() {
  closeGroup()
  if (entry != "") {
    if (items == 0) {
      fail("version " entry " has no items")
    }
    emit("      </description>")
    emit("    </release>")
  }
  entry = ""
}

BEGIN {
  if (version == "" || out == "") {
    print "appstream-releases.awk needs version and out" > "/dev/stderr"
    failed = 1
    exit 1
  }
}

/^## / {
  closeEntry()
  if ($0 ~ /^## \[Unreleased\]$/) {
    skipping = 1
    next
  }
  if ($0 !~ /^## \[[0-9]+(\.[0-9]+)+\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/) {
    fail("expected \"## [X.Y] - YYYY-MM-DD\" or \"## [Unreleased]\"")
  }
  skipping = 0
  entry = substr($2, 2, length($2) - 2)
  if (entries == 0 && entry != version) {
    fail("the newest version is " entry ", the project's " version)
  }
  split($4, day, "-")
  if (day[2] + 0 < 1 || day[2] + 0 > 12 || day[3] + 0 < 1 || day[3] + 0 > 31) {
    fail("no such date: " $4)
  }
  # Software centres sort by date as well as by version.
  if (entries > 0 && $4 >= lastDay) {
    fail("version " entry " is dated " $4 ", not before the newer " lastEntry " (" lastDay ")")
  }
  lastDay = $4
  lastEntry = entry
  if (entries == 0) {
    emit("  <releases>")
  }
  emit("    <release version=\"" entry "\" date=\"" $4 "\">")
  emit("      <description>")
  entries++
  items = 0
  next
}

skipping || entries == 0 {
  next
}

/^### / {
  closeGroup()
  emit("        <p>" markup(substr($0, 5)) ":</p>")
  next
}

/^- / {
  flushItem()
  if (!inList) {
    emit("        <ul>")
    inList = 1
  }
  item = substr($0, 3)
  items++
  next
}

/^  +[^ ]/ && item != "" {
  line = $0
  sub(/^ +/, "", line)
  item = item " " line
  next
}

/^$/ {
  flushItem()
  next
}

{
  fail("expected a \"### \" heading, a \"- \" item or its indented continuation")
}

END {
  if (failed) {
    exit 1
  }
  closeEntry()
  if (entries == 0) {
    fail("no version section")
  }
  emit("  </releases>")
}
