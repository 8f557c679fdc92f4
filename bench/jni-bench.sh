#!/usr/bin/env bash
# Builds and checks the same small QF_LRA formulas through the Java entries
# (bench/jni/JniBench.java, in a JVM) and through the C++ interface
# (bench/JniBenchCpp.cc), and prints both times and their ratio. The target
# is a Java time of at most twice the C++ time.
# Usage: bench/jni-bench.sh [build-dir] [formulas] [rounds]   (build, 10000, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
formulas=${2:-10000}
rounds=${3:-3}
lib=$build/src/jni/libtallisk_jni.so
classes=$build/bench/jni-classes
if [ ! -f "$lib" ] || [ ! -d "$classes" ] || [ ! -x "$build/bench/bench_JniBenchCpp" ]; then
  echo "build the binding and the benchmarks first (a JDK is needed): cmake --build $build" >&2
  exit 1
fi
cpp=$("$build/bench/bench_JniBenchCpp" "$formulas" "$rounds")
java=$(java -cp "$classes" org.kavo_lab.nimbexa.solvers.tallisk.bench.JniBench "$lib" "$formulas" "$rounds")
echo "$cpp"
echo "$java"
read -r _ _ _ _ cpp_sat _ cpp_ms <<<"$cpp"
read -r _ _ _ _ java_sat _ java_ms <<<"$java"
if [ "$cpp_sat" != "$java_sat" ]; then
  echo "the two halves disagree on the number of sat answers" >&2
  exit 1
fi
awk -v j="$java_ms" -v c="$cpp_ms" -v n="$formulas" 'BEGIN {
  printf "%d formulas: C++ %.1f ms (%.1f us each), Java %.1f ms (%.1f us each), Java/C++ %.2f\n",
         n, c, 1000 * c / n, j, 1000 * j / n, j / c }'
