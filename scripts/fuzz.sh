#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, ASan + UBSan, build/fuzz) and runs each
# one for the given number of seconds, one after the other, then checks compressCode's
# running time against input size. Not part of the default build or test run.
#
#   scripts/fuzz.sh          # 600 s per target: the full run
#   scripts/fuzz.sh 60       # a short run
#
# Corpora grow in build/fuzz/corpus/<target> (seeded from fuzz/corpus/<target>); crashes,
# hangs and sanitizer reports land in build/fuzz/artifacts/<target>. Keep each finding as a
# regression case in fuzz/regressions/<target>/ once fixed; test_fuzz_regressions replays them.
set -euo pipefail
seconds="${1:-600}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/scripts/deps.sh" packages-fuzz.txt
cmake --preset fuzz >/dev/null
mapfile -t targets < <(awk '!/^[[:space:]]*(#|$)/ {print $1}' fuzz/targets.txt)
cmake --build --preset fuzz --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
    corpus="build/fuzz/corpus/$target"
    artifacts="build/fuzz/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$artifacts/")
    # compressCode must stay linear on big inputs: longer inputs, big seeds (made here rather
    # than kept in the repository) and a tight per-input limit.
    if [ "$target" = fuzz_compress_code ]; then
        options+=(-max_len=1048576 -timeout=5)
        python3 "$root/fuzz/scaling_check.py" --seeds "$corpus"
    fi
    [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
    echo "== $target for ${seconds}s"
    if ! ASAN_OPTIONS=detect_leaks=0 "build/fuzz/fuzz/$target" "${options[@]}" "$corpus" "fuzz/corpus/$target" \
        2>"build/fuzz/$target.log"; then
        failed+=("$target")
    fi
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' \
        "build/fuzz/$target.log" || true
done

echo "== compressCode scaling"
python3 "$root/fuzz/scaling_check.py" "build/fuzz/fuzz/fuzz_compress_code" || failed+=("compressCode scaling")

if [ ${#failed[@]} -ne 0 ]; then
    echo "Failed: ${failed[*]} (logs in build/fuzz/<target>.log)"
    exit 1
fi
echo "All targets ran ${seconds}s with nothing found."
