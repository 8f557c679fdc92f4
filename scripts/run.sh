#!/usr/bin/env bash
# Builds (through setup.sh) and runs the tallisk command on an SMT-LIB 2 file.
# Usage: scripts/run.sh FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ]; then
  echo "usage: scripts/run.sh FILE" >&2
  exit 2
fi
"$root/scripts/setup.sh" "$root/build" >/dev/null
exec "$root/build/bin/tallisk" "$1"
