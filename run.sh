#!/usr/bin/env bash
# Installs what is missing, builds the editor (Release, incremental) and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/dependencies.sh"
quillon_install_missing
quillon_environment
cmake -S "$here" -B "$here/build-release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-release" -j2 --target quillon
exec "$here/build-release/bin/quillon" "$@"
