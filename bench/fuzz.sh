#!/usr/bin/env bash
# bench/fuzz.sh [seconds]: builds the fuzz targets with clang's libFuzzer and the address and
# undefined-behaviour sanitizers in build/fuzz, then fuzzes each for the given time (60 s),
# starting from the committed hostile and workbook inputs. New crashing inputs are left in
# build/fuzz/findings/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir="$root/build/fuzz"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEXA_TESTS=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
fi
cmake --build "$dir" --parallel "${JOBS:-3}" --target fuzz_prepared_text fuzz_workbook
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
for t in prepared_text workbook; do
  mkdir -p "$dir/findings/$t" "$dir/corpus/$t"
  "$dir/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -artifact_prefix="$dir/findings/$t/" \
    "$dir/corpus/$t" "$root/tests/fixtures/hostile" "$root/tests/fixtures/excel"
done
