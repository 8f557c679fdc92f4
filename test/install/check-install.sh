#!/usr/bin/env bash
# Installs the built library into a scratch prefix, compiles every installed
# header on its own against the package, and builds and runs the examples
# against it, comparing each one's output with examples/<name>.expected (a
# script examples/<name>.smt2 runs through the installed tallisk command).
# Usage: check-install.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${TALLISK_INSTALL_CHECK_JOBS:-4}
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# Configure quietly, but show the log when something fails.
quiet() {
  if ! "$@" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "failed: $*" >&2
    exit 1
  fi
}

quiet cmake -S "$src/test/install/headers" -B "$work/headers" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DTALLISK_HEADER_ROOT="$prefix/include/tallisk"
quiet cmake --build "$work/headers" --parallel "$jobs"
echo "$(find "$prefix/include/tallisk" -name '*.h' | wc -l) installed headers compile on their own"

quiet cmake -S "$src/examples" -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
quiet cmake --build "$work/examples" --parallel "$jobs"
export LD_LIBRARY_PATH="$prefix/lib:$prefix/lib64:${LD_LIBRARY_PATH:-}"
failed=0
for expected in "$src"/examples/*.expected; do
  name=$(basename "$expected" .expected)
  if [ -f "$src/examples/$name.smt2" ]; then
    run=("$prefix/bin/tallisk" "$src/examples/$name.smt2")
  else
    run=("$work/examples/$name")
  fi
  if ! "${run[@]}" >"$work/$name.out" 2>&1; then
    echo "example $name failed:"
    cat "$work/$name.out"
    failed=1
  elif ! diff -u "$expected" "$work/$name.out"; then
    echo "example $name: output differs from examples/$name.expected"
    failed=1
  else
    echo "example $name: output as expected"
  fi
done
# The README shows examples/uf.cc whole.
if ! diff -u <(sed -n '/^```cpp$/,/^```$/p' "$src/README.md" | sed '1d;$d') "$src/examples/uf.cc"; then
  echo "README.md: the C++ example differs from examples/uf.cc"
  failed=1
fi
exit $failed
