#!/usr/bin/env bash
# tools/web/demo_web.sh DEMO-DIR [--web] [--fresh]: the payroll system on
# the demo office, served to browsers by qxweb (./qx demo --web). The demo
# installation is the one ./qx demo uses: made with `qxkit demo` the first
# time and kept afterwards; --fresh makes it anew. qxweb listens on
# 127.0.0.1 port 8090 (QXWEB_PORT names another); each browser tab on the
# address it prints is a station of its own. Ctrl-C stops it and ends the
# stations.
set -euo pipefail
demo=${1:?usage: tools/web/demo_web.sh DEMO-DIR [--web] [--fresh]}
shift
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
BIN="$ROOT/build/bin"

fresh=0
for arg in "$@"; do
  case "$arg" in
    --web) ;;
    --fresh) fresh=1 ;;
    *) echo "usage: ./qx demo --web [--fresh]" >&2; exit 2 ;;
  esac
done

# ./qx has built build/ by now; run on its own, build what the demo needs.
if [ ! -x "$BIN/qxweb" ] || [ ! -x "$BIN/QXALLC.EXE" ] || [ ! -x "$BIN/QXPR0902.EXE" ] ||
   [ ! -x "$BIN/qxkit" ]; then
  cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build" -j "$(nproc 2>/dev/null || echo 2)" \
    --target qxallc qxpr0902 qxkit qxweb
fi
if [ ! -f "$ROOT/build/web/node_modules/@xterm/xterm/lib/xterm.js" ]; then
  echo "qx demo --web: the page's scripts were not fetched (the build fetches them with npm;" \
       "is npm installed and the npm registry reachable?)." >&2
  exit 1
fi

if [ "$fresh" -eq 1 ] && [ -d "$demo" ]; then
  echo "qx demo --web: starting over, $demo is made anew."
  rm -rf "$demo"
fi
if [ ! -d "$demo" ]; then
  "$BIN/qxkit" demo "$demo"
fi

echo "qx demo --web: open the address below in a browser; each tab is a station. Ctrl-C stops it."
exec "$BIN/qxweb" --installation "$demo" --port "${QXWEB_PORT:-8090}"
