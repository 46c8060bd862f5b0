#!/bin/sh
# The AppStream metadata the build made, as the software centres' own checker
# sees it: no error and no warning (its infos and pedantic notes are allowed).
# Skipped, status 77, where appstreamcli is not installed.
#
#   sh metainfo_test.sh <metainfo file>
set -u
if ! command -v appstreamcli >/dev/null; then
  echo "appstreamcli not found (appstream): the metadata is not checked"
  exit 77
fi
status=0
out=$(appstreamcli validate --no-net "$1" 2>&1) || status=$?
echo "$out"
if [ "$status" -ne 0 ] || echo "$out" | grep -q '^[EW]:'; then
  echo "FAILED: appstreamcli validate finds errors or warnings in $1"
  exit 1
fi
