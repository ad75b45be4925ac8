#!/usr/bin/env bash
# fetch_page_scripts.sh SOURCE_DIR WEB_DIR STAMP: fetches the npm packages of
# the page (the terminal and its fit add-on) and of its browser test into
# WEB_DIR/node_modules, as the lock file in SOURCE_DIR pins them, and
# touches STAMP. Without npm, or without the registry, the rest of the
# build goes on: qxweb then says that its page is missing, and the browser
# test is skipped.
set -uo pipefail
src=$1 web=$2 stamp=$3
mkdir -p "$web"
if ! command -v npm >/dev/null 2>&1; then
  echo "qxweb: npm is not installed; the page's scripts are not fetched (qxweb cannot serve its page)." >&2
  exit 0
fi
cp "$src/package.json" "$src/package-lock.json" "$web/"
# --ignore-scripts: none of these packages needs to run anything to install.
if (cd "$web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error); then
  touch "$stamp"
else
  echo "qxweb: npm could not fetch the page's scripts; the build goes on without them." >&2
fi
exit 0
