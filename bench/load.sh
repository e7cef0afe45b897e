#!/usr/bin/env bash
# Times loads into Firebird 3 through its embedded engine.
#
# 1. The load script against Firebird's own floor: for the benchmark's table
#    (bench/make_table, shape bench) and the same table with blanks in every
#    column (shape blanks), isql running the `dbfext --load` script into a new
#    UTF8 database, and isql filling the same staging table and the same
#    permanent table with a bare INSERT INTO T SELECT <columns> FROM T_EXT
#    (no NULL tests, nothing else), taken from the script's own declarations.
#    The two run in turn, RUNS pairs, each into a database of its own; the
#    medians of the wall time and of the processor time (user + system) of
#    each, and their ratios, are printed. The processor time is the steadier
#    figure on a shared machine: the wall time holds the disk's waits (the
#    databases write their pages through to the disk).
# 2. A table with a memo field (records with a memo of 2 to 4 KB each,
#    bench/make_memo_table): the median wall time of `dbfext --load` and the
#    wall time of isql running its script.
#
# Usage: bench/load.sh [SIZE_MB]     (default 50)
# Environment: RUNS (default 5), BENCH_DIR (default /tmp/dbfext-load), SEED
# (default 1), DBFEXT (default build/dbfext: another build to time).
# Needs isql-fb and Firebird 3's root folder (firebird3.0-server, firebird3.0-utils),
# GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
mb=${1:-50}
runs=${RUNS:-5}
work=${BENCH_DIR:-/tmp/dbfext-load}
seed=${SEED:-1}
root=""
for r in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
  [ -f "$r/firebird.msg" ] && root=$r && break
done
[ -n "$root" ] && command -v isql-fb >/dev/null || { echo "isql-fb and Firebird 3 are needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed: apt-get install time" >&2; exit 1; }

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dbfext make_table make_memo_table >/dev/null
tool=${DBFEXT:-./build/dbfext}
rm -rf "$work"
mkdir -p "$work/lock"
# A private copy of the engine's root, links resolved, with a firebird.conf of
# its own (the installed one is a link into /etc).
cp -rL "$root" "$work/fbroot"
rm -f "$work/fbroot/firebird.conf"
echo "ExternalFileAccess = Restrict $work" >"$work/fbroot/firebird.conf"
export FIREBIRD="$work/fbroot" FIREBIRD_LOCK="$work/lock"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
new_database() {
  rm -f "$1"
  echo "CREATE DATABASE '$1' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;" >"$work/create.sql"
  isql-fb -q -i "$work/create.sql" >/dev/null
}
# timed SQL DATABASE: runs isql, appends "wall_ms cpu_s" to stdout.
timed() {
  sync
  local start
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S" -o "$work/cpu" isql-fb -q -b -ch DOS866 -i "$1" "$2" >/dev/null
  echo "$(ms "$start") $(awk '{ print $1 + $2 }' "$work/cpu")"
}

# The bare load from a load script: its staging table, its permanent table
# (from the CREATE TABLE it executes), and one INSERT ... SELECT of the
# columns as the staging table holds them. A logical staged as SMALLINT
# (older builds) is compared with 1, the least a BOOLEAN column takes.
bare_script() {
  tr -d '\r' <"$1" | awk -v q="'" '
    /^Create table "/ { ext = 1 }
    ext { print; if ($0 ~ /^  "/) { split($0, a, "\""); staged[a[2]] = $0 }
          if ($0 ~ /^\);/) { ext = 0; print "COMMIT;" } ; next }
    /EXECUTE STATEMENT .CREATE TABLE/ { perm = 1; sub(/^ *EXECUTE STATEMENT ./, "") }
    perm {
      line = $0; gsub(q q, q, line)
      if (line ~ /^\)/) { print ");"; print "COMMIT;"; perm = 0; next }
      print line
      if (line ~ /^CREATE TABLE/) { split(line, t, "\""); table = t[2]; next }
      split(line, a, "\""); name = "\"" a[2] "\""
      if (line ~ /BOOLEAN/ && staged[a[2]] ~ /SMALLINT/) name = name " = 1"
      cols = cols (cols == "" ? "" : ", ") name
    }
    END { print "INSERT INTO \"" table "\" SELECT " cols " FROM \"" table "_EXT\";"; print "COMMIT;" }'
}

echo "machine: $(nproc) cores ($(lscpu | awk -F: '/Model name/ { gsub(/^ +/, "", $2); print $2; exit }')), $(date -u +%F); tables of $mb MB; $runs pairs, in turn"
echo
echo "| table | rows | script wall (s) | bare wall (s) | wall ratio | script cpu (s) | bare cpu (s) | cpu ratio |"
echo "|---|---|---|---|---|---|---|---|"
for shape in bench blanks; do
  ./build/make_table "$work/$shape.dbf" "$mb" "$seed" "$shape"
  cat "$work/$shape.dbf" >/dev/null
  "$tool" --load "${shape^^}" "$work/$shape.dbf" "$work/$shape.dat" "$work/$shape.sql" >/dev/null 2>&1
  bare_script "$work/$shape.sql" >"$work/$shape-bare.sql"
  : >"$work/script.times"
  : >"$work/bare.times"
  for ((i = 0; i < runs; i++)); do
    new_database "$work/script.fdb"
    timed "$work/$shape.sql" "$work/script.fdb" >>"$work/script.times"
    new_database "$work/bare.fdb"
    timed "$work/$shape-bare.sql" "$work/bare.fdb" >>"$work/bare.times"
  done
  echo "SELECT COUNT(*) FROM \"${shape^^}\";" >"$work/count.sql"
  rows=$(isql-fb -q -i "$work/count.sql" "$work/script.fdb" | awk 'NF { n = $1 } END { print n }')
  bare_rows=$(isql-fb -q -i "$work/count.sql" "$work/bare.fdb" | awk 'NF { n = $1 } END { print n }')
  [ "$rows" = "$bare_rows" ] || echo "rows differ: script $rows, bare $bare_rows" >&2
  sw=$(cut -d' ' -f1 "$work/script.times" | median)
  bw=$(cut -d' ' -f1 "$work/bare.times" | median)
  sc=$(cut -d' ' -f2 "$work/script.times" | median)
  bc=$(cut -d' ' -f2 "$work/bare.times" | median)
  awk -v n="$shape" -v r="$rows" -v sw="$sw" -v bw="$bw" -v sc="$sc" -v bc="$bc" \
    'BEGIN { printf "| %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", n, r, sw / 1000, bw / 1000, sw / bw, sc, bc, sc / bc }'
  rm -f "$work/script.fdb" "$work/bare.fdb"
done

echo
echo "| table | dbfext --load (s, median of $runs) | data files (MB) | isql load (s) | rows |"
echo "|---|---|---|---|---|"
./build/make_memo_table "$work/memo" "$mb" "$seed"
cat "$work/memo".* >/dev/null
times=()
for ((i = 0; i < runs; i++)); do
  sync
  start=$(date +%s%N)
  "$tool" --load MEMO "$work/memo.dbf" "$work/memo.dat" "$work/memo.sql" >/dev/null 2>&1
  times+=("$(ms "$start")")
done
took=$(printf '%s\n' "${times[@]}" | median)
size=$(( $(stat -c %s "$work/memo.dat") + $(stat -c %s "$work/memo.dat.memo") ))
new_database "$work/memo.fdb"
load=$(timed "$work/memo.sql" "$work/memo.fdb" | cut -d' ' -f1)
echo "SELECT COUNT(*) FROM \"MEMO\";" >"$work/count.sql"
rows=$(isql-fb -q -i "$work/count.sql" "$work/memo.fdb" | awk 'NF { n = $1 } END { print n }')
awk -v t="$took" -v l="$load" -v s="$size" -v r="$rows" \
  'BEGIN { printf "| memo | %.3f | %.0f | %.1f | %s |\n", t / 1000, s / 1e6, l / 1000, r }'
