#!/usr/bin/env bash
# Times parsing and asserting alone: generates one large script of asserted
# terms without a check-sat (bench/gen-parse-bench.py) and runs tallisk and z3
# on it in turn, RUNS times each, under /usr/bin/time. Prints the median, min
# and max of wall and CPU (user + system) seconds and the peak memory of each,
# and tallisk's median CPU time over z3's (target: at most 1.0).
#
# Usage: bench/parse-bench.sh [TALLISK_BINARY]
#   TALLISK_BINARY defaults to build/bin/tallisk.
# Environment: MB (size of the script, default 100), LOGIC (QF_UF or QF_LRA,
# default QF_UF), SEED (default 1), RUNS (default 5), TIMEOUT (seconds per
# run, default 600), KEEP=1 keeps the generated script and prints its path.
# Needs: python3, z3 (apt-get install -y z3), GNU time (apt-get install -y time).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tallisk=${1:-$here/../build/bin/tallisk}
mb=${MB:-100}
logic=${LOGIC:-QF_UF}
seed=${SEED:-1}
runs=${RUNS:-5}
timeout_s=${TIMEOUT:-600}

case $runs in '' | *[!0-9]* | 0) echo "RUNS must be a positive integer" >&2; exit 2 ;; esac
case $timeout_s in '' | *[!0-9]* | 0) echo "TIMEOUT must be a positive integer" >&2; exit 2 ;; esac
[ -x "$tallisk" ] || { echo "tallisk binary not found: $tallisk" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 not found" >&2; exit 2; }
command -v z3 >/dev/null || { echo "z3 not found (apt-get install -y z3)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found (apt-get install -y time)" >&2; exit 2; }

dir=$(mktemp -d)
if [ "${KEEP:-0}" = 1 ]; then
    trap 'rm -f "$dir"/*.out "$dir"/*.time' EXIT
else
    trap 'rm -rf "$dir"' EXIT
fi
file=$dir/parse-$logic-${mb}mb.smt2

echo "generating $logic, about $mb MB (seed $seed) ..."
python3 "$here/gen-parse-bench.py" --logic "$logic" --mb "$mb" --seed "$seed" -o "$file"
echo "$(du -h "$file" | cut -f1) $(grep -c '^(assert' "$file") assertions, $(grep -c '^(declare-fun' "$file") declarations"
[ "${KEEP:-0}" = 1 ] && echo "script kept: $file"

# One run: appends "wall user sys maxrss_kb exit" to $dir/NAME.time. The script
# has no query, so anything printed is an error: the first run shows it.
run() {
    local name=$1
    shift
    local rc=0
    /usr/bin/time -f '%e %U %S %M' -o "$dir/one.time" \
        timeout -s KILL "$timeout_s" "$@" "$file" >"$dir/$name.out" 2>&1 || rc=$?
    echo "$(tail -n 1 "$dir/one.time") $rc" >>"$dir/$name.time"
    if [ -s "$dir/$name.out" ] || [ "$rc" -ne 0 ]; then
        echo "$name: exit $rc, output:" >&2
        head -c 400 "$dir/$name.out" >&2
        echo >&2
        return 1
    fi
}

ok=1
for i in $(seq "$runs"); do
    echo "run $i/$runs"
    run tallisk "$tallisk" || ok=0
    run z3 z3 -smt2 || ok=0
    [ $ok = 1 ] || break
done

python3 - "$dir" "$ok" <<'EOF'
import statistics, sys
d, ok = sys.argv[1], sys.argv[2] == "1"
res = {}
for name in ("tallisk", "z3"):
    rows = [l.split() for l in open("%s/%s.time" % (d, name)) if l.strip()]
    wall = [float(r[0]) for r in rows]
    cpu = [float(r[1]) + float(r[2]) for r in rows]
    mem = max(int(r[3]) for r in rows) / 1024
    res[name] = statistics.median(cpu)
    print("%-8s wall s: median %.2f (min %.2f, max %.2f)  cpu s: median %.2f "
          "(min %.2f, max %.2f)  peak %.0f MB  runs %d" % (
              name, statistics.median(wall), min(wall), max(wall),
              statistics.median(cpu), min(cpu), max(cpu), mem, len(rows)))
if not ok:
    print("a run failed: the figures above are not comparable")
    sys.exit(1)
r = res["tallisk"] / res["z3"] if res["z3"] > 0 else float("inf")
print("tallisk/z3 median cpu: %.2f (target: at most 1.00, %s)"
      % (r, "met" if r <= 1.0 else "NOT met"))
EOF
