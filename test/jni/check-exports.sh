#!/usr/bin/env bash
# The binding library exports exactly one dynamic symbol per entry of the
# table (minus the pending ones), under the host class's prefix with every
# '_' of the entry name written "_1"; the core library exports none.
# Usage: check-exports.sh BINDING-LIB CORE-LIB ENTRIES-TABLE PENDING-LIST
set -euo pipefail
binding=$1 core=$2 table=$3 pending=$4
prefix=Java_org_kavo_1lab_nimbexa_solvers_tallisk_api_TlskNativeJNI_
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names() { { grep -v '^#' "$1" || true; } | awk 'NF { print $1 }'; }
names "$table" | sort >"$work/table"
names "$pending" | sort >"$work/pending"
if ! comm -13 "$work/table" "$work/pending" | diff /dev/null - >/dev/null; then
  echo "pending entries missing from the table:"; comm -13 "$work/table" "$work/pending"; exit 1
fi
comm -23 "$work/table" "$work/pending" | sed -e 's/_/_1/g' -e "s/^/$prefix/" | sort >"$work/expected"

nm -D --defined-only "$binding" | awk '{ print $NF }' | grep "^$prefix" | sort >"$work/exported" || true
if [ "$(uniq -d "$work/exported" | wc -l)" -ne 0 ]; then
  echo "symbols exported twice:"; uniq -d "$work/exported"; exit 1
fi
if ! diff -u "$work/expected" "$work/exported"; then
  echo "the exported entries differ from the table (- missing, + not in the table)"
  exit 1
fi
core_count=$(nm -D --defined-only "$core" | awk '{ print $NF }' | grep -c "^Java_" || true)
if [ "$core_count" -ne 0 ]; then
  echo "the core library exports $core_count Java entries"; exit 1
fi
echo "$(wc -l <"$work/exported") entries exported ($(wc -l <"$work/table") in the table, $(wc -l <"$work/pending") pending)"
