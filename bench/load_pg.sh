#!/usr/bin/env bash
# The server load figures: bench_load_pg against a throwaway PostgreSQL cluster (its psql
# makes the \copy the load is compared with).
#   bench/load_pg.sh <build dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 1 ] || { [ $# -eq 1 ] && [ ! -d "$1/bench" ]; }; then
  echo "usage: load_pg.sh [bench build folder]   (build-bench by default)" >&2
  exit 2
fi
build=${1:-$root/build-bench}
bench="$build/bench/bench_load_pg"
[ -x "$bench" ] || { echo "load_pg.sh: $bench not built" >&2; exit 1; }
if [ -z "${TARVEXA_TEST_PG:-}" ]; then
    source "$root/scripts/pg-test-cluster"
    pg_test_cluster_start >&2
fi
if [ -z "${TARVEXA_TEST_PG:-}" ]; then
    echo "load_pg.sh: no PostgreSQL; load_pg_rows_per_s and load_pg_copy_ratio not measured" >&2
    exit 0
fi
if [ -z "${TARVEXA_PSQL:-}" ] && [ -n "${PG_TEST_CLUSTER_BIN:-}" ] && [ -x "$PG_TEST_CLUSTER_BIN/psql" ]; then
    export TARVEXA_PSQL="$PG_TEST_CLUSTER_BIN/psql"
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$bench"
