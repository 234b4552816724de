#!/bin/sh
# Runs the panel benchmark on the offscreen platform against a Release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_BENCH=ON
#   ninja -C build/release bench_panels
#   bench/panels/run_panel_benchmarks.sh build/release [--files 100000] [--prompt-mb 20] [--runs 7]
# The generated folder of files and the large prompt are kept in --data (default under /tmp)
# so later runs skip making them.
#
# To compare with another build (an older commit, say), name its folder in BASELINE: both
# programs run one after the other on the same data, and each row shows the baseline's
# figure before this build's.
#   BASELINE=build/bench-old bench/panels/run_panel_benchmarks.sh build/release --runs 7
set -eu
build=${1:?usage: [BASELINE=DIR] run_panel_benchmarks.sh BUILD_DIR [options]}
shift
find_program() {
    program=$(find "$1" -name bench_panels -type f -perm -u+x | head -n 1)
    [ -n "$program" ] || { echo "bench_panels not built in $1" >&2; exit 1; }
    echo "$program"
}
program=$(find_program "$build")
if [ -z "${BASELINE:-}" ]; then
    QT_QPA_PLATFORM=offscreen exec "$program" "$@"
fi
baseline=$(find_program "$BASELINE")
before=$(mktemp)
after=$(mktemp)
trap 'rm -f "$before" "$after"' EXIT
QT_QPA_PLATFORM=offscreen "$baseline" "$@" > "$before"
QT_QPA_PLATFORM=offscreen "$program" "$@" > "$after"
# Rows are matched by their label, the first 58 characters; a row only one build has shows
# "-" for the other.
awk -v baselineName="$BASELINE" -v buildName="$build" '
    FNR == 1 { header = $0; next }
    FILENAME == ARGV[1] { before[substr($0, 1, 58)] = $0; next }
    {
        label = substr($0, 1, 58)
        rest = substr($0, 59)
        split(rest, fields, " ")
        old = (label in before) ? substr(before[label], 59) : "-"
        split(old, oldFields, " ")
        target = rest
        sub(/^ *[^ ]+ */, "", target)
        rows[++count] = sprintf("%s %9s %9s  %s", label, oldFields[1], fields[1], target)
    }
    END {
        print header
        printf "%-58s %9s %9s\n", "", "before", "after"
        for (i = 1; i <= count; ++i)
            print rows[i]
        printf "before: %s, after: %s\n", baselineName, buildName
    }
' "$before" "$after"
