# Turns CHANGELOG.md into the Debian changelog the package carries:
#
#   awk -v package=asteroides -v version=1.1 -v maintainer='Name <mail>' \
#       -v out=changelog -f debian-changelog.awk CHANGELOG.md
#
# Each "## [X.Y] - YYYY-MM-DD" section becomes an entry dated that day, its
# "### Added" (and the like) groups and "- " items wrapped to 78 columns; the
# "## [Unreleased]" section is left out, since no package has it yet. Refuses
# (status 1, the reason on standard error) a newest version other than
# `version`, a version with no items, a bad date or one not before the newer
# version's, a line it cannot place, or an item with a word too long to wrap.

function fail(message) {
  printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
  failed = 1
  exit 1
}

# Every line but the trailer, whose form is fixed, fits in 80 columns.
function emit(line) {
  if (length(line) > 80 && line !~ /^ -- /) {
    fail("a line of the Debian changelog is longer than 80 columns: " line)
  }
  print line > out
}

# Words of `text` after `first`, then after `rest` on every further line.
function wrap(first, rest, text,    n, words, i, line, bare) {
  n = split(text, words, " ")
  line = first
  bare = 1
  for (i = 1; i <= n; i++) {
    if (!bare && length(line) + 1 + length(words[i]) > 78) {
      emit(line)
      line = rest words[i]
    } else {
      line = line (bare ? "" : " ") words[i]
    }
    bare = 0
  }
  emit(line)
}

function flushItem() {
  if (item != "") {
    gsub(/`/, "", item)
    wrap("  * ", "    ", item)
    item = ""
  }
}

# 0 for Sunday; Sakamoto's method for the Gregorian calendar.
function weekday(y, m, d,    t) {
  split("0 3 2 5 0 3 5 1 4 6 2 4", t, " ")
  if (m < 3) {
    y--
  }
  return (y + int(y / 4) - int(y / 100) + int(y / 400) + t[m] + d) % 7
}

# "2026-12-16" as "Wed, 16 Dec 2026 00:00:00 +0000".
function debianDate(date,    p, y, m, d, days, months) {
  split(date, p, "-")
  y = p[1] + 0
  m = p[2] + 0
  d = p[3] + 0
  if (m < 1 || m > 12 || d < 1 || d > 31) {
    fail("no such date: " date)
  }
  split("Sun Mon Tue Wed Thu Fri Sat", days, " ")
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", months, " ")
  return sprintf("%s, %02d %s %04d 00:00:00 +0000", days[weekday(y, m, d) + 1], d, months[m], y)
}

function closeEntry() {
  flushItem()
  if (entry != "") {
    if (items == 0) {
      fail("version " entry " has no items")
    }
    emit("")
    emit(" -- " maintainer "  " date)
  }
  entry = ""
}

BEGIN {
  if (package == "" || version == "" || maintainer == "" || out == "") {
    print "debian-changelog.awk needs package, version, maintainer and out" > "/dev/stderr"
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
  # Two entries of the same day would give two packages the same
  # SOURCE_DATE_EPOCH: each version is dated after the one before it.
  if (entries > 0 && $4 >= lastDay) {
    fail("version " entry " is dated " $4 ", not before the newer " lastEntry " (" lastDay ")")
  }
  lastDay = $4
  lastEntry = entry
  date = debianDate($4)
  if (entries > 0) {
    emit("")
  }
  emit(package " (" entry ") unstable; urgency=medium")
  emit("")
  entries++
  items = 0
  groups = 0
  next
}

skipping || entries == 0 {
  next
}

/^### / {
  flushItem()
  if (groups > 0) {
    emit("")
  }
  emit("  " substr($0, 5) ":")
  groups++
  next
}

/^- / {
  flushItem()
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
}
