#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts Tavrel on the sample level-editor folder.
# Extra arguments are passed to Tavrel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

exec build/default/bin/tavrel "$@"
