# Turns LICENSE into the package's copyright file, in Debian's
# machine-readable format:
#
#   awk -v package=asteroides -v out=copyright -f debian-copyright.awk LICENSE
#
# LICENSE is the MIT licence, which Debian calls Expat: a title, the
# "Copyright (c) YEAR HOLDER" line, then the text, which follows the License
# field indented one space, with "." for its blank lines.

function fail(message) {
  printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
  failed = 1
  exit 1
}

BEGIN {
  if (package == "" || out == "") {
    print "debian-copyright.awk needs package and out" > "/dev/stderr"
    failed = 1
    exit 1
  }
}

FNR == 1 {
  if ($0 != "MIT License") {
    fail("expected the MIT licence, titled \"MIT License\"")
  }
  next
}

!holder && /^Copyright \(c\) / {
  holder = substr($0, 15)
  next
}

!holder {
  next
}

# The text, without the blank lines before it.
text != "" || $0 != "" {
  text = text ($0 == "" ? " ." : " " $0) "\n"
}

END {
  if (failed) {
    exit 1
  }
  if (!holder || text == "") {
    fail("no \"Copyright (c)\" line, or no text after it")
  }
  sub(/( \.\n)+$/, "", text)
  printf "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n" > out
  printf "Upstream-Name: %s\n\n", package > out
  printf "Files: *\nCopyright: %s\nLicense: Expat\n%s", holder, text > out
}
