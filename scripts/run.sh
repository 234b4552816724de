#!/usr/bin/env bash
# Installs what is missing, builds a release for a local try-out and starts Tavrin beside the
# stand-in login and image services (tools/dev-services) on loopback; they stop when Tavrin ends.
# The try-out build lives in build/tryout, so build/release keeps the addresses a deployment sets.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/deps.sh

login_port=8443
image_port=8080
build=build/tryout
# Fixed, so the build can name the CA file before the stand-in makes it on its first start.
state="${XDG_DATA_HOME:-$HOME/.local/share}/Tavrin-dev-services"
mkdir -p "$state"
chmod 700 "$state"

cmake --preset release -B "$build" -DTAVRIN_BUILD_DEV_SERVICES=ON \
    -DTAVRIN_LOGIN_SERVICE_HOST="https://127.0.0.1:$login_port" \
    -DTAVRIN_IMAGE_UPLOAD_SERVER="http://127.0.0.1:$image_port" \
    -DTAVRIN_WEB_SITE="http://127.0.0.1:$image_port/" \
    -DTAVRIN_EXTRA_CA_FILE="$state/ca.pem" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavrin tavrin-dev-services

log="$state/dev-services.log"
"$build/tools/dev-services/tavrin-dev-services" --state-dir "$state" \
    --login-port "$login_port" --image-port "$image_port" >"$log" 2>&1 &
services=$!
trap 'kill "$services" 2>/dev/null || true; wait "$services" 2>/dev/null || true' EXIT

# The first start makes the certificates; Tavrin reads the CA file only once it exists.
for _ in $(seq 300); do
    grep -qx ready "$log" && break
    kill -0 "$services" 2>/dev/null || break
    sleep 0.1
done
if ! grep -qx ready "$log"; then
    echo "The stand-in services did not start (is port $login_port or $image_port taken?):" >&2
    cat "$log" >&2
    exit 1
fi
echo "Stand-in services on 127.0.0.1:$login_port (login) and 127.0.0.1:$image_port (images); log: $log"
sed -n 's/^account: /Try-out account (phone \/ password): /p' "$log"

"$build/src/tavrin" "$@"
