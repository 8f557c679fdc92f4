#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then configures and builds.
# Usage: scripts/setup.sh [--target=NAME]... [build-dir] [extra cmake args...]
# With --target only the named targets are built, and only the packages that
# configuring and building need are installed (not those only tests use).
# TALLISK_JOBS bounds the parallel jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
while [[ ${1:-} == --target=* ]]; do
  targets+=(--target "${1#--target=}")
  shift
done
build=${1:-$root/build}
shift || true

# To configure and build: compiler, CMake and Ninja, pkg-config (finds GMP),
# GMP (exact arithmetic), GoogleTest (the unit tests are part of the default
# configuration), flex and bison (the SMT-LIB scanner and parser are
# generated), python3 (the script, pipe and benchmark tests are registered
# only when it is found).
pkgs=(build-essential cmake ninja-build pkg-config python3 libgmp-dev libgtest-dev flex bison)
# For the tests: z3 is the reference solver that checks models and answers
# (test/regress, fuzz/random-diff.py); the JDK is for the Java binding.
if [ ${#targets[@]} -eq 0 ]; then
  pkgs+=(z3 openjdk-17-jdk-headless)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" --parallel "${TALLISK_JOBS:-$(nproc)}" "${targets[@]}"
