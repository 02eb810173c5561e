#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks use (clang
# and its sanitizer runtime for scripts/sanitize.sh and the fuzzers).
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
PKGS=(build-essential cmake ninja-build ccache lld clang libclang-rt-dev
      qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
      libcurl4-openssl-dev
      libsqlite3-dev zlib1g-dev libdeflate-dev libcrypto++-dev libbenchmark-dev
      python3 python3-pyftpdlib poppler-utils zip unzip php-cli
      cups-daemon cups-client cups-ipp-utils printer-driver-cups-pdf
      fonts-liberation2 fonts-dejavu-core qt6-translations-l10n clang-format strace)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
