#!/usr/bin/env bash
# Installs every Debian package that building, running, testing, benchmarking
# and packaging need (the desktop-file and metainfo validators run as tests;
# dpkg-dev's dpkg-shlibdeps finds the package's dependencies; the PDF tests
# read exported pages back with poppler-utils' pdftotext and pdftoppm).
# Idempotent: when everything is present it only runs dpkg-query and returns.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libpugixml-dev libjpeg62-turbo-dev libgif-dev
    libbenchmark-dev
    desktop-file-utils appstream dpkg-dev
    poppler-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
