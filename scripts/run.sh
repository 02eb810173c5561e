#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KOVA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DKOVA_BUILD_TESTS=OFF -DKOVA_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$(nproc)" --target kova
exec "$BUILD/src/app/kova" "$@"
