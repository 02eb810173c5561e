#!/usr/bin/env bash
# Builds every test (and the fuzz targets' seed replays) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them all, every label.
#
# CI has 2 cores and 45 minutes for the whole of .ci/run, starting with no compiler
# cache. What keeps this run inside that: clang, which builds it faster than gcc; -O1,
# all the sanitizers need; line tables only for debug information (-g1), enough for a
# finding's stack to name file and line while compiling and linking much less; the
# libraries' Qt headers precompiled (which pays under clang); and neither the
# benchmarks nor the program itself, which no test runs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KOVA_SANITIZE_BUILD_DIR:-build-asan}
# The compiler is chosen when the folder is first configured; an existing folder keeps its own.
export CC=${KOVA_SANITIZE_CC:-clang} CXX=${KOVA_SANITIZE_CXX:-clang++}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DKOVA_SANITIZE=ON -DKOVA_WERROR=${KOVA_WERROR:-OFF} \
  -DKOVA_EXIGE_POPPLER=${KOVA_EXIGE_POPPLER:-OFF} -DKOVA_BUILD_TESTS=ON -DKOVA_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$(nproc)"
# Qt and the font libraries keep memory until exit on purpose: leaks are not
# reported; every other finding stops the test that makes it.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -j "$(nproc)"
