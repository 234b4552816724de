#!/bin/sh
# Runs the panel benchmark on the offscreen platform against a Release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_BENCH=ON
#   ninja -C build/release bench_panels
#   bench/panels/run_panel_benchmarks.sh build/release [--files 100000] [--prompt-mb 20] [--runs 7]
# The generated folder of files and the large prompt are kept in --data (default under /tmp)
# so later runs skip making them.
set -eu
build=${1:?usage: run_panel_benchmarks.sh BUILD_DIR [options]}
shift
program=$(find "$build" -name bench_panels -type f -perm -u+x | head -n 1)
[ -n "$program" ] || { echo "bench_panels not built in $build" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen exec "$program" "$@"
