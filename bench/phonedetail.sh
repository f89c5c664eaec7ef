#!/usr/bin/env bash
# The call-detail window on "TOTAL" over 1,000,000 calls of 1,000 phones (the detail of
# bench/summary.sh) against the summary build of the same detail, in the same run:
# call_detail_total_ratio. $1: the benchmark build folder.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1/bench" ]; then
  echo "usage: phonedetail.sh <bench build folder>   (the folder bench/run builds, holding bench/)" >&2
  exit 2
fi
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_summary_build" generate "$work"
"$build/bench/bench_phonedetail_total" "$work"
