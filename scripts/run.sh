#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it on the bundled sample
# flipcharts (they are copied beside the executable, the default data directory).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target OrvaVuzode samples
exec build/release/bin/OrvaVuzode
