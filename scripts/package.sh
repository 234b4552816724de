#!/usr/bin/env bash
# Builds the release (build/release, without the tests, the stand-in services or the
# benchmarks) and makes the Debian package build/release/tavrin_<version>_amd64.deb with
# CPack, its Depends computed from the binaries by dpkg-shlibdeps; then lintian looks at it.
#
#   scripts/package.sh                   # the addresses build/release already has
#   scripts/package.sh -DTAVRIN_LOGIN_SERVICE_HOST=https://login.example.com ...
#
# The service addresses are what the deployment configured in build/release (README, "A
# deployment build") or passes here; this script never sets them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/deps.sh packages-package.txt
build=build/release

cmake --preset release -DTAVRIN_BUILD_DEV_SERVICES=OFF -DTAVRIN_BUILD_BENCH=OFF -DTAVRIN_FUZZ=OFF \
    -DTAVRIN_SANITIZE=OFF "$@" >/dev/null
# An extra CA is for a local try-out against the stand-in services: a package must trust the
# system's CAs only.
extra_ca="$(sed -n 's/^TAVRIN_EXTRA_CA_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")"
if [ -n "$extra_ca" ]; then
    echo "build/release trusts an extra CA ($extra_ca): configure it with -DTAVRIN_EXTRA_CA_FILE= to package it." >&2
    exit 1
fi
cmake --build --preset release -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
package="$build/tavrin_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { echo "CPack made no $package" >&2; exit 1; }
echo "== lintian"
lintian --fail-on error "$package"
echo "Package: $package"
echo "Install it with: sudo apt install ./$package"
