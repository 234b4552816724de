#!/usr/bin/env bash
# Installs what is missing, builds a release and starts Tavrin.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec build/release/src/tavrin "$@"
