#!/usr/bin/env bash
# Builds the tallisk command alone (through setup.sh, which installs only the
# packages the build needs) and runs it on an SMT-LIB 2 file.
# Usage: scripts/run.sh FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ]; then
  echo "usage: scripts/run.sh FILE" >&2
  exit 2
fi
"$root/scripts/setup.sh" --target=tallisk_cmd "$root/build" >/dev/null
exec "$root/build/bin/tallisk" "$1"
