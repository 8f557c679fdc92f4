#!/usr/bin/env bash
# Sets up and builds like setup.sh, then runs every fast test.
# Usage: scripts/test.sh [build-dir] [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
"$root/scripts/setup.sh" "$build" "$@"
# TALLISK_CTEST_LABELS_EXCLUDE narrows the run further (CI's sanitizer pass skips the benchmarks).
ctest --test-dir "$build" --output-on-failure --parallel "${TALLISK_JOBS:-$(nproc)}" -LE "${TALLISK_CTEST_LABELS_EXCLUDE:-slow}"
