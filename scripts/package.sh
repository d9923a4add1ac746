#!/usr/bin/env bash
# Sets up the machine, builds a release of what the package installs and makes
# the Debian package build/package/orva-vuzode_<version>_<arch>.deb from the
# same install rules as "cmake --install". Install it with
#   sudo apt-get install ./build/package/orva-vuzode_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset package >/dev/null
cmake --build --preset package
cpack --preset deb
ls -1 build/package/*.deb
