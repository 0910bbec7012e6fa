#!/bin/sh
# Makes the Wine prefix that the Windows build runs in, puts a copy of the program there, and
# keeps a wineserver alive for the test run ("start"); or stops it and removes the prefix,
# some 700 MB ("stop"). Wine is never run as root: as root, the prefix belongs to "nobody",
# who runs the program.
#   prefix.sh start WINE64 PREFIX ZAMTIK.EXE [ZAMTIK32.EXE]
#   prefix.sh stop WINE64 PREFIX
# The 32-bit program, where given, is put there as zamtik32.exe (Wine runs it where wine32
# is installed).
set -eu
action=$1 wine=$2 prefix=$3
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX="$prefix" HOME="$prefix" WINEDEBUG=-all

as() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}

case $action in
start)
  mkdir -p "$prefix"
  cp "$4" "$prefix/zamtik.exe"
  chmod 755 "$prefix/zamtik.exe"
  if [ $# -ge 5 ]; then
    cp "$5" "$prefix/zamtik32.exe"
    chmod 755 "$prefix/zamtik32.exe"
  fi
  [ "$(id -u)" = 0 ] && chown 65534:65534 "$prefix"
  # What stays behind must not hold the test runner's output open.
  as "$wineserver" -p </dev/null >/dev/null 2>&1 || true # one may be running already
  if ! as "$wine" wineboot -i </dev/null >"$prefix.log" 2>&1; then
    cat "$prefix.log"
    exit 1
  fi
  ;;
stop)
  as "$wineserver" -k || true
  as "$wineserver" -w 2>/dev/null || true
  rm -rf "$prefix" "$prefix.log"
  ;;
esac
