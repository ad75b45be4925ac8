#!/usr/bin/env bash
# Takes the screens README.md shows from the real programs again: builds
# the executables, the kit and the capture test in build/, and runs the
# test in its update mode, which writes docs/captures/*.txt and the
# README's copies of them. `./qx test` fails while they are stale.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" \
  --target e2e_readme_captures_test qxallc qxpr0902 qxkit
QX_UPDATE_CAPTURES=1 build/tests/e2e_readme_captures_test
git --no-pager diff --stat -- README.md docs/captures 2>/dev/null || true
