#!/usr/bin/env bash
# The whole load of a prepared text of 1,000,000 calls (file to catalogue row, one process)
# against the sqlite3 shell's import of the same rows from a tab-separated file into the same
# schema, alternated three times; medians. $1: the benchmark build folder.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1/bench" ]; then
  echo "usage: load_e2e.sh <bench build folder>   (the folder bench/run builds, holding bench/)" >&2
  exit 2
fi
build=$1
bin="$build/bench/bench_load"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin" prepare "$work"
now() { date +%s.%N; }
ours_runs=()
peer_runs=()
for round in 1 2 3; do
  cp "$work/empty.sqlite" "$work/ours.sqlite"
  t0=$(now)
  "$bin" e2e "$work" 2>/dev/null
  t1=$(now)
  ours_runs+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
  if [ "$round" = 1 ]; then
    # The peer's rows: exactly what our load stored, autonumber included.
    sqlite3 -separator $'\t' "$work/ours.sqlite" "select * from Detail" >"$work/rows.tsv"
  fi
  cp "$work/empty.sqlite" "$work/peer.sqlite"
  t0=$(now)
  sqlite3 "$work/peer.sqlite" ".mode tabs" ".import $work/rows.tsv Detail"
  t1=$(now)
  peer_runs+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
done
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
ours_s=$(median "${ours_runs[@]}")
peer_s=$(median "${peer_runs[@]}")
rows=$(sqlite3 "$work/peer.sqlite" "select count(*) from Detail")
[ "$rows" = 1000000 ] || { echo "load_e2e: the peer imported $rows rows" >&2; exit 1; }
echo "load_e2e_ours_s: $ours_s s"
echo "load_e2e_sqlite3_import_s: $peer_s s"
awk -v o="$ours_s" -v s="$peer_s" 'BEGIN { printf "load_e2e_ratio: %.2f x\n", o / s }'
