#!/bin/sh
# Runs the go-to-file benchmark on the offscreen platform against a Release build:
#   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=ON
#   ninja -C build/bench bench_file_search
#   bench/file_search/run_file_search_benchmark.sh build/bench [--files 100000] [--runs 7]
# The generated project is kept in --data (default under /tmp) so later runs skip making it.
set -eu
build=${1:?usage: run_file_search_benchmark.sh BUILD_DIR [options]}
shift
program=$(find "$build" -name bench_file_search -type f -perm -u+x | head -n 1)
[ -n "$program" ] || { echo "bench_file_search not built in $build" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen exec "$program" "$@"
