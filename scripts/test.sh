#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test with CTest twice: in the dev
# preset (AddressSanitizer + UBSan) and in the optimised build that users run, with the
# release flags. Widgets run on the offscreen platform, the credential store against a real
# gnome-keyring Secret Service in a private D-Bus session that this script starts. Fails if
# either build or either run fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/deps.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
for preset in dev optimised; do
    cmake --preset "$preset" -DTAVRIN_WERROR="$werror" >/dev/null
    cmake --build --preset "$preset" -j"$(nproc)"
done

# A throw-away home keeps the test keyring and settings away from the real user's.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME" && mkdir -m700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen TAVRIN_REQUIRE_KEYRING=1
unset DISPLAY WAYLAND_DISPLAY

dbus-run-session -- bash -c '
    echo -n test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    status=0
    for preset in dev optimised; do
        echo "== tests of the $preset build =="
        ctest --preset "$preset" -j2 "$@" || status=1
    done
    exit $status
' ctest "$@"
