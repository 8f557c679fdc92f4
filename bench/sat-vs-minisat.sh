#!/usr/bin/env bash
# Runs a small ladder of generated CNF instances through bench_SatBench and
# through the system's minisat, checks that the answers agree, and prints per
# instance and in total our time over minisat's and our propagations per
# second.
#
# Usage: bench/sat-vs-minisat.sh [BENCH_BINARY] [-- extra bench arguments]
#   BENCH_BINARY defaults to build/bench/bench_SatBench.
# Needs: python3 (the generators), minisat (apt-get install minisat).
# Times are CPU seconds (user + system) of the whole process, reading
# included, for both solvers (wall-clock seconds when /usr/bin/time is
# missing). An instance that takes more than TIMEOUT seconds (default
# 300) in either solver counts as a timeout.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bench/bench_SatBench}
shift || true
[ "${1:-}" = "--" ] && shift
extra=("$@")
timeout_s=${TIMEOUT:-300}

command -v minisat >/dev/null || { echo "minisat not found (apt-get install -y minisat)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 not found" >&2; exit 1; }
[ -x "$bench" ] || { echo "benchmark binary not found: $bench" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

cat >"$dir/gen.py" <<'EOF'
import random, sys
def php(n):
    # n + 1 pigeons into n holes
    v = lambda p, h: p * n + h + 1
    cl = [[v(p, h) for h in range(n)] for p in range(n + 1)]
    for h in range(n):
        for p in range(n + 1):
            for q in range(p + 1, n + 1):
                cl.append([-v(p, h), -v(q, h)])
    return (n + 1) * n, cl
def rand3(nv, ratio, seed):
    r = random.Random(seed)
    cl = []
    for _ in range(int(round(nv * ratio))):
        vs = r.sample(range(1, nv + 1), 3)
        cl.append([x if r.random() < 0.5 else -x for x in vs])
    return nv, cl
def xor_chain(xs, parity, nextv, cl):
    # t_i = t_(i-1) xor x_i; the last t equals the parity
    t = xs[0]
    for x in xs[1:]:
        u = nextv[0]; nextv[0] += 1
        cl += [[-u, t, x], [-u, -t, -x], [u, -t, x], [u, t, -x]]
        t = u
    cl.append([t] if parity else [-t])
def parity(n, seed):
    # the same inputs with parity 1 and, in shuffled order, parity 0: unsat
    r = random.Random(seed)
    xs = list(range(1, n + 1))
    nextv = [n + 1]
    cl = []
    xor_chain(xs, 1, nextv, cl)
    ys = xs[:]; r.shuffle(ys)
    xor_chain(ys, 0, nextv, cl)
    return nextv[0] - 1, cl
def write(path, nv, cl):
    with open(path, "w") as f:
        f.write("p cnf %d %d\n" % (nv, len(cl)))
        for c in cl: f.write(" ".join(map(str, c)) + " 0\n")
d = sys.argv[1]
for n in (7, 8, 9):
    write("%s/php%02d.cnf" % (d, n), *php(n))
for nv, seed in ((200, 1), (200, 2), (250, 1), (250, 2), (300, 2), (300, 3)):
    write("%s/rand3-%d-s%d.cnf" % (d, nv, seed), *rand3(nv, 4.26, seed))
for n in (20, 24, 28, 32):
    write("%s/parity%d.cnf" % (d, n), *parity(n, 7))
EOF
python3 "$dir/gen.py" "$dir"

now() { date +%s.%N; }
# Runs a command under the timeout; its CPU seconds go to the file $1.
timed() {
    local out=$1
    shift
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f '%U %S' -o "$out" timeout "$timeout_s" "$@"
    else
        local t0 t1 rc
        t0=$(now)
        rc=0
        timeout "$timeout_s" "$@" || rc=$?
        t1=$(now)
        echo "$t0 $t1" | awk '{ print $2 - $1, 0 }' >"$out"
        return $rc
    fi
}
seconds_of() { tail -1 "$1" | awk '{ printf "%.3f", $1 + $2 }'; }
answer() { case $1 in 10) echo sat ;; 20) echo unsat ;; 124) echo timeout ;; *) echo "error($1)" ;; esac; }

printf '%-22s %-7s %9s %9s %7s %12s %12s\n' instance answer ours_s minisat_s ratio ours_prop/s minisat_prop/s
total_ours=0
total_ms=0
total_props=0
total_solve=0
fail=0
for f in "$dir"/*.cnf; do
    name=$(basename "$f" .cnf)
    set +e
    out=$(timed "$dir/t_ours" "$bench" "${extra[@]}" "$f")
    rc_ours=$?
    ms_out=$(timed "$dir/t_ms" minisat -verb=1 "$f" /dev/null 2>&1)
    rc_ms=$?
    set -e
    a_ours=$(answer $rc_ours)
    a_ms=$(answer $rc_ms)
    ours=$(seconds_of "$dir/t_ours")
    ms=$(seconds_of "$dir/t_ms")
    props=$(echo "$out" | sed -n 's/^propagations: \([0-9]*\).*/\1/p; s/.* propagations: \([0-9]*\).*/\1/p' | head -1)
    solve=$(echo "$out" | sed -n 's/^solve time: \([0-9.]*\).*/\1/p')
    pps=$(echo "$out" | sed -n 's/^propagations\/s: \([0-9]*\).*/\1/p')
    ms_pps=$(echo "$ms_out" | sed -n 's/^propagations *: [0-9]* *(\([0-9]*\) \/sec).*/\1/p')
    shown=$a_ours
    if [ "$a_ours" != "$a_ms" ]; then
        shown="$a_ours/$a_ms"
        fail=1
    fi
    printf '%-22s %-7s %9.3f %9.3f %7.2f %12s %12s\n' "$name" "$shown" "$ours" "$ms" "$(echo "$ours / $ms" | bc -l)" \
        "${pps:-?}" "${ms_pps:-?}"
    total_ours=$(echo "$total_ours + $ours" | bc -l)
    total_ms=$(echo "$total_ms + $ms" | bc -l)
    total_props=$(echo "$total_props + ${props:-0}" | bc -l)
    total_solve=$(echo "$total_solve + ${solve:-0}" | bc -l)
done
printf '%-22s %-7s %9.3f %9.3f %7.2f %12.0f\n' TOTAL "" "$total_ours" "$total_ms" "$(echo "$total_ours / $total_ms" | bc -l)" \
    "$(echo "$total_props / $total_solve" | bc -l)"
if [ $fail -ne 0 ]; then
    echo "ANSWERS DIFFER" >&2
    exit 1
fi
