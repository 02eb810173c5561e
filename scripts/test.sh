#!/usr/bin/env bash
# Builds everything and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KOVA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_WERROR=${KOVA_WERROR:-OFF} \
  -DKOVA_EXIGE_POPPLER=${KOVA_EXIGE_POPPLER:-OFF}
cmake --build "$BUILD" -j "$(nproc)"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
