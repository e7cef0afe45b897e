#!/usr/bin/env bash
# Times builds of dbfext against each other and against a plain copy of the
# same table (dd bs=1M), in turn within each round, with fresh outputs (removed
# before each run, a sync before each), and prints for each build and layout
# (packed and --aligned, all threads) the median wall time, its ratio to the
# copy's, and the median user and system times. Alternating the builds keeps a
# change of the machine's load from falling on one build only.
#
# Usage: bench/alternate.sh TABLE BUILD...   (e.g. /tmp/dbfext-before build/dbfext)
# TABLE is a table of bench/make_table. Environment: RUNS (default 9),
# BENCH_DIR (default /tmp/dbfext-bench). Needs bash, GNU time, dd.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 TABLE BUILD..." >&2; exit 2; }
table=$1
shift
runs=${RUNS:-9}
work=${BENCH_DIR:-/tmp/dbfext-bench}/alternate
mkdir -p "$work"
rm -f "$work"/*.times "$work"/out.*

# timed NAME COMMAND...: appends "microseconds user system" to $work/NAME.times.
timed() {
  local name=$1
  shift
  rm -f "$work"/out.*
  sync
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S" -o "$work/cpu" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat "$work/cpu")" >>"$work/$name.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cat "$table" >/dev/null  # every command reads the table from the page cache
names=(copy)
for ((i = 0; i < runs; i++)); do
  timed copy dd if="$table" of="$work/out.copy" bs=1M
  n=0
  for build in "$@"; do
    n=$((n + 1))
    timed "build$n-packed" "$build" "$table" "$work/out.dat" "$work/out.sql"
    timed "build$n-aligned" "$build" --aligned "$table" "$work/out.dat" "$work/out.sql"
  done
done
rm -f "$work"/out.*
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| build | layout | median wall (s) | median / copy | median user (s) | median system (s) |"
echo "|---|---|---|---|---|---|"
copy=$(cut -d' ' -f1 "$work/copy.times" | median)
awk -v w="$copy" -v u="$(cut -d' ' -f2 "$work/copy.times" | median)" -v s="$(cut -d' ' -f3 "$work/copy.times" | median)" \
  'BEGIN { printf "| dd bs=1M (copy) | | %.3f | 1.00 | %.2f | %.2f |\n", w / 1e6, u, s }'
n=0
for build in "$@"; do
  n=$((n + 1))
  for layout in packed aligned; do
    f="$work/build$n-$layout.times"
    awk -v b="$build" -v l="$layout" -v w="$(cut -d' ' -f1 "$f" | median)" -v c="$copy" \
      -v u="$(cut -d' ' -f2 "$f" | median)" -v s="$(cut -d' ' -f3 "$f" | median)" \
      'BEGIN { printf "| %s | %s | %.3f | %.2f | %.2f | %.2f |\n", b, l, w / 1e6, w / c, u, s }'
  done
done
