#!/usr/bin/env bash
# Builds the platform, hash, ZIP and editor tests (and the ZIP fuzz targets' seed replays)
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs them. The tests are
# chosen by label, which every test takes from the folder that declares it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KOVA_SANITIZE_BUILD_DIR:-build-asan}
# -O1: the sanitizers need no more, and the build takes much less time than -O2.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DKOVA_SANITIZE=ON \
  -DKOVA_WERROR=${KOVA_WERROR:-OFF} -DKOVA_BUILD_BENCH=OFF
LABELS='^(platform|hash|ziparchive|editor)$'
mapfile -t tests < <(ctest --test-dir "$BUILD" -N -L "$LABELS" | sed -n 's/^ *Test *#[0-9]*: //p')
# Each unit test's target has the test's name; the seed replays are fuzz_X_replay.
targets=("${tests[@]}")
for f in scan inflate legacy; do
  tests+=("fuzz_${f}_seeds")
  targets+=("fuzz_${f}_replay")
done
cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}"
# Qt and the font libraries keep memory until exit on purpose: leaks are not
# reported; every other finding stops the test that makes it.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" -R "$regex"
