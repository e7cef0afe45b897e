#!/usr/bin/env bash
# Times --into against the load script, side by side in one run, on the same
# table (bench/make_table, SIZE_MB of it) and with the same database settings:
# each path loads into a new database of 16 KB pages with forced writes off
# and 50,000 cache pages (--into sets them on the database it makes; the
# script's database gets them from gfix). Runs alternate between the paths.
# Prints, for each path, the median wall time and rows/s; for the script's
# path also the tool's conversion alone; for --into the tool's own part
# (the same conversion into /dev/null on one thread) and its peak memory.
#
# Usage: bench/into.sh [SIZE_MB]     (default 100)
# Environment: RUNS (default 5), BENCH_DIR (default /tmp/dbfext-into), SEED (default 1).
# Needs isql-fb, gfix and Firebird 3's root folder (firebird3.0-server, firebird3.0-utils).
set -euo pipefail
cd "$(dirname "$0")/.."
mb=${1:-100}
runs=${RUNS:-5}
work=${BENCH_DIR:-/tmp/dbfext-into}
seed=${SEED:-1}
root=""
for r in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
  [ -f "$r/firebird.msg" ] && root=$r && break
done
[ -n "$root" ] && command -v isql-fb >/dev/null && command -v gfix >/dev/null ||
  { echo "isql-fb, gfix and Firebird 3 are needed" >&2; exit 1; }

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dbfext make_table >/dev/null
rm -rf "$work"
mkdir -p "$work/lock"
cp -rL "$root" "$work/fbroot"
rm -f "$work/fbroot/firebird.conf"
echo "ExternalFileAccess = Restrict $work" >"$work/fbroot/firebird.conf"
export FIREBIRD="$work/fbroot" FIREBIRD_LOCK="$work/lock"

./build/make_table "$work/plain.dbf" "$mb" "$seed"
cat "$work/plain.dbf" >/dev/null
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
count() {
  echo "SELECT COUNT(*) FROM \"PLAIN\";" >"$work/count.sql"
  isql-fb -q -i "$work/count.sql" "$1" | awk 'NF { n = $1 } END { print n }'
}

convert=() script=() into=() own=()
for ((i = 0; i < runs; i++)); do
  # The script's path: the data file and script, then isql into a new database.
  rm -f "$work/script.fdb" "$work/plain.dat" "$work/plain.sql"
  echo "CREATE DATABASE '$work/script.fdb' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;" >"$work/create.sql"
  isql-fb -q -i "$work/create.sql" >/dev/null
  gfix -write async "$work/script.fdb"
  gfix -buffers 50000 "$work/script.fdb"
  sync
  start=$(date +%s%N)
  ./build/dbfext --load PLAIN "$work/plain.dbf" "$work/plain.dat" "$work/plain.sql" >/dev/null 2>&1
  convert+=("$(ms "$start")")
  start=$(date +%s%N)
  isql-fb -q -b -ch DOS866 -i "$work/plain.sql" "$work/script.fdb" >/dev/null
  script+=("$(ms "$start")")
  # --into: a new database the tool makes, set back and synced at the end.
  rm -f "$work/into.fdb"
  sync
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" ./build/dbfext --into "$work/into.fdb" --quiet "$work/plain.dbf" >/dev/null 2>&1
  into+=("$(ms "$start")")
  # The tool's own part: reading and encoding the same records, on one thread, into /dev/null.
  start=$(date +%s%N)
  ./build/dbfext --threads 1 --load PLAIN "$work/plain.dbf" /dev/null "$work/own.sql" >/dev/null 2>&1
  own+=("$(ms "$start")")
done
rows=$(count "$work/into.fdb")
script_rows=$(count "$work/script.fdb")
[ "$rows" = "$script_rows" ] || { echo "row counts differ: --into $rows, script $script_rows" >&2; exit 1; }
c=$(printf '%s\n' "${convert[@]}" | median)
s=$(printf '%s\n' "${script[@]}" | median)
t=$(printf '%s\n' "${into[@]}" | median)
o=$(printf '%s\n' "${own[@]}" | median)
echo "machine: $(nproc) cores, $(date -u +%F); a table of $mb MB, $rows rows; medians of $runs runs"
echo
echo "| path | s | rows/s |"
echo "|---|---|---|"
awk -v c="$c" -v s="$s" -v t="$t" -v o="$o" -v r="$rows" -v m="$(cat "$work/rss")" 'BEGIN {
  printf "| script: isql running the --load script (forced writes off, 50,000 pages) | %.2f | %.0f |\n", s / 1000, r * 1000 / s
  printf "| script: dbfext --load before it (data file and script) | %.2f | |\n", c / 1000
  printf "| script: both | %.2f | %.0f |\n", (c + s) / 1000, r * 1000 / (c + s)
  printf "| --into embedded (a database it makes: forced writes off, 50,000 pages, set back and synced) | %.2f | %.0f |\n", t / 1000, r * 1000 / t
  printf "\n--into / isql alone: %.2fx the rows/s; --into / both: %.2fx\n", s / t, (c + s) / t
  printf "the tool'\''s own part (reading and encoding on one thread): %.2f s, %.0f%% of --into\n", o / 1000, 100 * o / t
  printf "--into peak memory: %.0f MB\n", m / 1024
}'
