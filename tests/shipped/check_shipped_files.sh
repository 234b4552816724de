#!/usr/bin/env bash
# Checks of the files the package ships, beside what desktop-file-validate and appstreamcli
# check. Each check is one CTest test (tests/shipped/CMakeLists.txt).
#
#   check_shipped_files.sh man PAGE...                    each page renders, without a warning
#   check_shipped_files.sh options PROGRAM PAGE COMPLETION
#                                                         every option and mode of PROGRAM --help
#                                                         is in the page and the completion
#   check_shipped_files.sh layout BUILD_DIR EXPECTED      cmake --install puts exactly the files
#                                                         of EXPECTED in place, icons at their size
set -euo pipefail
export LC_ALL=C.UTF-8 MANWIDTH=80

check_man() {
    for page in "$@"; do
        local text warnings
        warnings="$(mktemp)"
        text="$(man --warnings -E UTF-8 -l "$page" 2>"$warnings")"
        if [ -s "$warnings" ]; then
            echo "$page: warnings while rendering:" >&2
            cat "$warnings" >&2
            rm -f "$warnings"
            return 1
        fi
        rm -f "$warnings"
        grep -q '^NAME' <<<"$text" || { echo "$page: no NAME section in the rendered page" >&2; return 1; }
    done
}

check_options() {
    local program="$1" page="$2" completion="$3" usage manual failed=0
    usage="$("$program" --help)"
    # The source rather than the rendered page, where a long word may be hyphenated.
    manual="$(sed 's/\\-/-/g' "$page")"
    bash -n "$completion"
    mapfile -t options < <(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u)
    [ ${#options[@]} -gt 5 ] || { echo "no options found in $program --help" >&2; return 1; }
    mapfile -t modes < <(sed -n 's/.*\[--\(mode\|send\) \([^] ]*\)\].*/\2/p' <<<"$usage" | tr '|' '\n')
    [ ${#modes[@]} -gt 2 ] || { echo "no modes found in $program --help" >&2; return 1; }
    for option in "${options[@]}"; do
        grep -qF -- "$option" <<<"$manual" || { echo "the manual lacks $option" >&2; failed=1; }
        grep -qE -- "(^|[ '])$option( |$)" "$completion" || { echo "the completion lacks $option" >&2; failed=1; }
    done
    for mode in "${modes[@]}"; do
        grep -qF -- "$mode" <<<"$manual" || { echo "the manual lacks the mode $mode" >&2; failed=1; }
    done
    return $failed
}

check_layout() {
    local build="$1" expected="$2" root
    root="$(mktemp -d)"
    trap 'rm -rf "$root"' RETURN
    cmake --install "$build" --prefix "$root/usr" >/dev/null
    if ! diff -u "$expected" <(cd "$root/usr" && find . -type f | sed 's|^\./||' | sort); then
        echo "the installed files differ from $expected (- expected, + installed)" >&2
        return 1
    fi
    local icon size width height
    for icon in "$root"/usr/share/icons/hicolor/*x*/apps/*.png; do
        size="$(basename "$(dirname "$(dirname "$icon")")")"
        read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$icon")
        [ "${width}x${height}" = "$size" ] || { echo "$icon is ${width}x${height}" >&2; return 1; }
    done
    [ -x "$root/usr/bin/tavrin" ] && [ -x "$root/usr/bin/tavrin-prompt" ]
}

command="$1"
shift
"check_$command" "$@"
