#!/usr/bin/env bash
# Times a load into Firebird 3 through its embedded engine: a table with a
# memo field (records with a memo of 2 to 4 KB each, bench/make_memo_table)
# and one without (bench/make_table), of the same total size. Prints, for
# each, the median wall time of `dbfext --load` and the wall time of isql
# running its script into a new database.
#
# Usage: bench/load.sh [SIZE_MB]     (default 100)
# Environment: RUNS (default 5), BENCH_DIR (default /tmp/dbfext-load), SEED (default 1).
# Needs isql-fb and Firebird 3's root folder (firebird3.0-server, firebird3.0-utils).
set -euo pipefail
cd "$(dirname "$0")/.."
mb=${1:-100}
runs=${RUNS:-5}
work=${BENCH_DIR:-/tmp/dbfext-load}
seed=${SEED:-1}
root=""
for r in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
  [ -f "$r/firebird.msg" ] && root=$r && break
done
[ -n "$root" ] && command -v isql-fb >/dev/null || { echo "isql-fb and Firebird 3 are needed" >&2; exit 1; }

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dbfext make_table make_memo_table >/dev/null
rm -rf "$work"
mkdir -p "$work/lock"
# A private copy of the engine's root, links resolved, with a firebird.conf of
# its own (the installed one is a link into /etc).
cp -rL "$root" "$work/fbroot"
rm -f "$work/fbroot/firebird.conf"
echo "ExternalFileAccess = Restrict $work" >"$work/fbroot/firebird.conf"

./build/make_table "$work/plain.dbf" "$mb" "$seed"
./build/make_memo_table "$work/memo" "$mb" "$seed"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

echo "machine: $(nproc) cores, $(date -u +%F); tables of $mb MB (table and memo file together)"
echo
echo "| table | dbfext --load (s, median of $runs) | data files (MB) | isql load (s) | rows |"
echo "|---|---|---|---|---|"
for name in plain memo; do
  cat "$work/$name".* >/dev/null
  times=()
  for ((i = 0; i < runs; i++)); do
    sync
    start=$(date +%s%N)
    ./build/dbfext --load "${name^^}" "$work/$name.dbf" "$work/$name.dat" "$work/$name.sql" >/dev/null 2>&1
    times+=("$(ms "$start")")
  done
  tool=$(printf '%s\n' "${times[@]}" | median)
  size=$(stat -c %s "$work/$name.dat")
  [ -f "$work/$name.dat.memo" ] && size=$((size + $(stat -c %s "$work/$name.dat.memo")))
  echo "CREATE DATABASE '$work/$name.fdb' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;" >"$work/create.sql"
  FIREBIRD="$work/fbroot" FIREBIRD_LOCK="$work/lock" isql-fb -q -i "$work/create.sql" >/dev/null
  sync
  start=$(date +%s%N)
  FIREBIRD="$work/fbroot" FIREBIRD_LOCK="$work/lock" isql-fb -q -b -ch DOS866 -i "$work/$name.sql" "$work/$name.fdb" >/dev/null
  load=$(ms "$start")
  echo "SELECT COUNT(*) FROM \"${name^^}\";" >"$work/count.sql"
  rows=$(FIREBIRD="$work/fbroot" FIREBIRD_LOCK="$work/lock" isql-fb -q -i "$work/count.sql" "$work/$name.fdb" | awk 'NF { n = $1 } END { print n }')
  awk -v t="$tool" -v l="$load" -v s="$size" -v r="$rows" -v n="$name" \
    'BEGIN { printf "| %s | %.3f | %.0f | %.1f | %s |\n", n, t / 1000, s / 1e6, l / 1000, r }'
done
