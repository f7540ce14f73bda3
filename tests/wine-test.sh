#!/usr/bin/env bash
# Runs one test program under Wine in a prefix and on a desktop of its own, so that test
# programs running side by side never share a registry, a temporary folder, a Wine server or a
# screen. CTest's command for every test.
# Usage: tests/wine-test.sh TEMPLATE PREFIX PROGRAM [ARGUMENTS...]
# WINE_TEST_SCREEN sets the screen (default 1280x1024x24).
# PREFIX is made afresh as a copy of the prefix TEMPLATE and removed after the run.
set -u
template=$1 prefix=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/desktop.sh"

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=ja_JP.UTF-8

stop_wine() {
  [ -d "$prefix" ] || return 0
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
}
cleanup() {
  stop_wine
  rm -rf "$prefix"
  desktop_stop
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

[ -f "$template/system.reg" ] || { echo "wine-test: no template prefix $template" >&2; exit 1; }
stop_wine # a run that was killed may have left its server
rm -rf "$prefix"
mkdir -p "$prefix" || exit 1
# system32 holds only Wine's own images, which nothing writes: links instead of 650 MB of copies.
tar -C "$template" --exclude=./drive_c/windows/system32 -cf - . | tar -C "$prefix" -xf - || exit 1
cp -al "$template/drive_c/windows/system32" "$prefix/drive_c/windows/" || exit 1

desktop_start "${WINE_TEST_SCREEN:-1280x1024x24}" || exit 1
# Wine's services start now, detached from CTest's output pipe, which they would otherwise
# hold open after the test ends.
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
wine "$@"
exit $?
