#!/bin/sh
# Runs a Windows program under Wine (wine.sh) with LOCALAPPDATA a folder of
# this system, or unset for "-":
#   local_app_data.sh FOLDER|- PROGRAM.exe [ARGUMENT...]
# Wine sets LOCALAPPDATA from its prefix's profile for every program started
# from outside, whatever the environment says; a program started by cmd
# inherits cmd's, so cmd sets it. (Arguments go through cmd's command line:
# none of the tests' has a space or a character cmd reads.)
set -eu
here=$(dirname "$0")
folder=$1
program=$2
shift 2
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
if [ "$folder" = - ]; then
  set="set LOCALAPPDATA="
else
  set="set LOCALAPPDATA=$(windows "$folder")"
fi
exec "$here/wine.sh" cmd /c "$set&& $(windows "$program") $*"
