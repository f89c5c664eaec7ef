#!/usr/bin/env bash
# Summary build over 1,000,000 calls of 1,000 phones against the sqlite3 shell's grouping of
# the same file, in the same run. $1: the benchmark build folder.
set -euo pipefail
build=${1:?usage: summary.sh <bench build folder>}
bin="$build/bench/bench_summary_build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin" generate "$work"
file="$work/bench.sqlite"

now() { date +%s.%N; }
t0=$(now)
sqlite3 "$file" "SELECT PhoneNum, ServicePrep, Direction, local_MG_roum, count(*), sum(Duration), sum(Cost) FROM Detail GROUP BY 1,2,3,4" >/dev/null
t1=$(now)
sqlite_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')

ours=$("$bin" build "$work")
echo "$ours"
ours_s=$(echo "$ours" | awk '/^summary_ours_s:/ { print $2 }')
echo "summary_sqlite3_s: $sqlite_s s"
awk -v o="$ours_s" -v s="$sqlite_s" 'BEGIN { printf "summary_ratio: %.2f x\n", o / s }'
