#!/usr/bin/env bash
# Sets up the machine, builds everything (benchmarks included, so they keep
# compiling) and runs every test. GUI tests use Qt's offscreen platform, so no
# display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev "$@"
