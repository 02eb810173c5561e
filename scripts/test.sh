#!/usr/bin/env bash
# Builds everything and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KOVA_BUILD_DIR:-build}
# The tests and benchmarks are switched on here: the program's own script shares this
# folder and switches them off.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DKOVA_WERROR=${KOVA_WERROR:-OFF} \
  -DKOVA_EXIGE_POPPLER=${KOVA_EXIGE_POPPLER:-OFF} -DKOVA_BUILD_TESTS=ON -DKOVA_BUILD_BENCH=ON
cmake --build "$BUILD" -j "$(nproc)"
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -j "$(nproc)"
