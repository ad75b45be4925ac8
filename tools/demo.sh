#!/usr/bin/env bash
# ./qx demo [--fresh] [--web]: the payroll system on a demo office, in this
# terminal (or, with --web, in browser tabs served by qxweb).
#
# The demo installation lives in demo/ at the top of the tree. It is made
# with `qxkit demo demo/` the first time and kept afterwards, so what a
# clerk entered is still there next time; --fresh throws it away and makes
# a new one. The system is started the way a station of a real
# installation is: AUSER and AFILES name the installation directory,
# APROGS the directory of the executables, TERMNO the station, and the
# current directory is the installation (some files are opened by their
# bare names). Printer 1 writes to demo/printer1.txt unless QXPRINTER1
# names another device, file or "|command".
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BIN="$ROOT/build/bin"
DEMO="$ROOT/demo"

# --web: the same office served to browser tabs, each tab a station.
case " $* " in *" --web "*) exec "$ROOT/tools/web/demo_web.sh" "$DEMO" "$@" ;; esac

fresh=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    *) echo "usage: ./qx demo [--fresh] [--web]" >&2; exit 2 ;;
  esac
done

# ./qx has built build/ by now; run on its own, build what the demo needs.
if [ ! -x "$BIN/QXALLC.EXE" ] || [ ! -x "$BIN/QXPR0902.EXE" ] || [ ! -x "$BIN/qxkit" ]; then
  cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build" -j "$(nproc 2>/dev/null || echo 2)" --target qxallc qxpr0902 qxkit
fi

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "qx demo: the demo runs in a terminal; standard input and output must be one." >&2
  exit 1
fi
# The screens are 80 columns by 24 rows, and the terminal needs a row more
# so that writing the last one does not scroll the screen.
read -r rows columns < <(stty size 2>/dev/null || echo "0 0")
if [ "${rows:-0}" -lt 25 ] || [ "${columns:-0}" -lt 80 ]; then
  echo "qx demo: this terminal is ${columns:-?} columns by ${rows:-?} rows;" \
       "the system needs at least 80 by 25. Make the window larger and try again." >&2
  exit 1
fi

if [ "$fresh" -eq 1 ] && [ -d "$DEMO" ]; then
  echo "qx demo: starting over, demo/ is made anew."
  rm -rf "$DEMO"
fi
if [ ! -d "$DEMO" ]; then
  "$BIN/qxkit" demo "$DEMO"
fi

export AUSER="$DEMO/"
export AFILES="$DEMO/"
export APROGS="$BIN/"
export TERMNO="${TERMNO:-0}"
export QXPRINTER1="${QXPRINTER1:-$DEMO/printer1.txt}"
cd "$DEMO"
# The launcher starts with the payroll menu (the module menu QXPR0002).
exec "$BIN/QXALLC.EXE" QXPR0002.EXE QXPR0002.OVR
