#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (AddressSanitizer + UBSan) and runs every
# test with CTest: widgets on the offscreen platform, the credential store against a real
# gnome-keyring Secret Service in a private D-Bus session that this script starts.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/deps.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset dev -DTAVRIN_WERROR="$werror" >/dev/null
cmake --build --preset dev -j"$(nproc)"

# A throw-away home keeps the test keyring and settings away from the real user's.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME" && mkdir -m700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen TAVRIN_REQUIRE_KEYRING=1
unset DISPLAY WAYLAND_DISPLAY

dbus-run-session -- bash -c '
    echo -n test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    ctest --preset dev -j2 "$@"
' ctest "$@"
