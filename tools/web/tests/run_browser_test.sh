#!/usr/bin/env bash
# run_browser_test.sh BUILD_DIR SOURCE_DIR: the browser test of qxweb, run
# by ctest. It needs Node, the npm packages the build fetched and Debian's
# chromium; without one of them it says which and is skipped (exit 77),
# since the rest of the suite does not depend on them.
set -uo pipefail
build=$(cd "$1" 2>/dev/null && pwd || echo "$1") src=$(cd "$2" && pwd)
skip() { echo "SKIPPED: the browser test of qxweb: $*"; exit 77; }

command -v node >/dev/null 2>&1 || skip "node is not installed"
[ -d "$build/web/node_modules/puppeteer-core" ] ||
  skip "the npm packages were not fetched into $build/web (no npm, or no registry, at build time)"
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || skip "Debian's chromium is not installed (./qx test installs it)"
for program in qxweb qxkit QXALLC.EXE QXPR0902.EXE; do
  [ -x "$build/bin/$program" ] || { echo "the browser test of qxweb: $build/bin/$program is not built"; exit 1; }
done

export QXWEB_BIN_DIR="$build/bin" QXWEB_WEB_DIR="$build/web" QXWEB_CHROMIUM="$chromium"
exec node --test --test-reporter=spec "$src/tools/web/tests/browser_test.mjs"
