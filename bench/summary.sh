#!/usr/bin/env bash
# Summary build over 1,000,000 calls of 1,000 phones against the sqlite3 shell's grouping of
# the same file, in the same run, the grouping sorting with the build's helper threads and page
# cache (summary_peer_threads): the build's own time (summary_ratio) and whole processes
# alternated three times, medians (summary_e2e_ratio); then the peak memory of builds over
# 4,000,000 calls of 1,000 phones and 1,000,000 calls of 100,000 phones. Two more shapes against
# the grouping of their own file, each the median of five alternated pairs of the build's own
# time and the grouping, with the largest peak of the builds: 1,000,000 calls of 1,000 phones
# with every counterpart distinct (summary_distinct_ratio, summary_distinct_peak_mb) and of
# 100,000 phones (summary_phones_ratio, summary_phones_peak_mb). The summary report
# window opened over the same detail (every grid filled) against the build alone in the same
# process (warmed up once, then the fastest of five of each, alternated), the median of three
# processes, by the wall clock (svod_window_ratio) and by CPU time (svod_window_cpu_ratio).
# The builds run in an engine-only binary (no window library loaded), the window in its own.
# $1: the benchmark build folder.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1/bench" ]; then
  echo "usage: summary.sh <bench build folder>   (the folder bench/run builds, holding bench/)" >&2
  exit 2
fi
build=$1
bin="$build/bench/bench_summary_build"
window_bin="$build/bench/bench_summary_window"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin" generate "$work"
file="$work/bench.sqlite"
# The peer sorts with the same help as the build's stream: its helper threads and cache size.
peer_pragmas=$("$bin" pragmas)

now() { date +%s.%N; }
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
group_by() { # [file]
  sqlite3 "${1:-$file}" "$peer_pragmas" "SELECT PhoneNum, ServicePrep, Direction, local_MG_roum, count(*), sum(Duration), sum(Cost) FROM Detail GROUP BY 1,2,3,4" >/dev/null
}
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }

ours_runs=()
peer_runs=()
inner_runs=()
for round in 1 2 3; do
  t0=$(now)
  out=$("$bin" build "$work" 2>/dev/null)
  t1=$(now)
  ours_runs+=("$(span "$t0" "$t1")")
  inner_runs+=("$(echo "$out" | awk '/^summary_ours_s:/ { print $2 }')")
  [ "$round" = 1 ] && peak=$(echo "$out" | awk '/^summary_peak_mb:/ { print $2 }')
  t0=$(now)
  group_by
  t1=$(now)
  peer_runs+=("$(span "$t0" "$t1")")
done
ours_s=$(median "${inner_runs[@]}")
ours_e2e_s=$(median "${ours_runs[@]}")
sqlite_s=$(median "${peer_runs[@]}")
echo "summary_ours_s: $ours_s s"
echo "summary_peak_mb: $peak MB"
echo "summary_sqlite3_s: $sqlite_s s"
echo "summary_peer_threads: $(echo "$peer_pragmas" | sed -n 's/.*threads=\([0-9]*\).*/\1/p')"
awk -v o="$ours_s" -v s="$sqlite_s" 'BEGIN { printf "summary_ratio: %.2f x\n", o / s }'
echo "summary_e2e_ours_s: $ours_e2e_s s"
awk -v o="$ours_e2e_s" -v s="$sqlite_s" 'BEGIN { printf "summary_e2e_ratio: %.2f x\n", o / s }'

window_runs=()
window_cpu_runs=()
for round in 1 2 3; do
  out=$("$window_bin" window "$work" 2>/dev/null)
  window_runs+=("$(echo "$out" | awk '/^svod_window_ratio:/ { print $2 }')")
  window_cpu_runs+=("$(echo "$out" | awk '/^svod_window_cpu_ratio:/ { print $2 }')")
done
echo "svod_window_ratio: $(median "${window_runs[@]}") x"
echo "svod_window_cpu_ratio: $(median "${window_cpu_runs[@]}") x"

peak_of() { # calls phones
  rm -rf "$work/peak"
  "$bin" generate "$work/peak" "$1" "$2"
  "$bin" build "$work/peak" 2>/dev/null | awk '/^summary_peak_mb:/ { print $2 }'
}
echo "summary_4m_peak_mb: $(peak_of 4000000 1000) MB"

shape() { # name calls phones [distinct]: the pairs over a detail of that shape
  local name=$1 dir="$work/$1" ratios=() top=0 out inner peer t0 t1 p
  rm -rf "$dir"
  "$bin" generate "$dir" "$2" "$3" ${4:-}
  for round in 1 2 3 4 5; do
    out=$("$bin" build "$dir" 2>/dev/null)
    inner=$(echo "$out" | awk '/^summary_ours_s:/ { print $2 }')
    p=$(echo "$out" | awk '/^summary_peak_mb:/ { print $2 }')
    top=$(awk -v a="$top" -v b="$p" 'BEGIN { print (b > a ? b : a) }')
    t0=$(now)
    group_by "$dir/bench.sqlite"
    t1=$(now)
    peer=$(span "$t0" "$t1")
    ratios+=("$(awk -v o="$inner" -v s="$peer" 'BEGIN { printf "%.3f", o / s }')")
  done
  echo "summary_${name}_ratio: $(printf '%s\n' "${ratios[@]}" | sort -n | sed -n 3p) x"
  echo "summary_${name}_peak_mb: $top MB"
  [ "$name" = phones ] && echo "summary_100k_phones_peak_mb: $top MB"
  rm -rf "$dir"
}
shape distinct 1000000 1000 distinct
shape phones 1000000 100000
