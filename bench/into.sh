#!/usr/bin/env bash
# Times --into against the load script, side by side in one run, on the same
# tables (bench/make_table, and bench/make_memo_table's table with a memo of
# 2 to 4 KB a record; SIZE_MB each) and with the same database settings:
# each path loads into a new database of 16 KB pages with forced writes off
# and 256 cache pages (--into sets them on the database it makes; the
# script's database gets them from gfix). Runs alternate between the paths.
# Prints, for each path, the median wall time and rows/s; for the script's
# path also the tool's conversion alone and the making of its database (which
# --into's time holds); for --into also its time into a database made as the
# script's was (the same start for both); for --into the tool's own part
# (the same conversion on one thread into /dev/null, memos into a file) and
# its peak memory.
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
cmake --build build -j"$(nproc)" --target dbfext make_table make_memo_table >/dev/null
rm -rf "$work"
mkdir -p "$work/lock"
cp -rL "$root" "$work/fbroot"
rm -f "$work/fbroot/firebird.conf"
echo "ExternalFileAccess = Restrict $work" >"$work/fbroot/firebird.conf"
export FIREBIRD="$work/fbroot" FIREBIRD_LOCK="$work/lock"

./build/make_table "$work/plain.dbf" "$mb" "$seed"
./build/make_memo_table "$work/memo" "$mb" "$seed"
cat "$work"/plain.* "$work"/memo.* >/dev/null
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
count() {
  echo "SELECT COUNT(*) FROM \"$2\";" >"$work/count.sql"
  isql-fb -q -i "$work/count.sql" "$1" | awk 'NF { n = $1 } END { print n }'
}

echo "machine: $(nproc) cores, $(date -u +%F); tables of $mb MB (table and memo file together); medians of $runs runs"
echo
echo "| table | path | s | rows/s |"
echo "|---|---|---|---|"
for name in plain memo; do
  table=${name^^}
  convert=() script=() into=() own=() made=() premade=()
  for ((i = 0; i < runs; i++)); do
    # The script's path: the data file and script, then isql into a new database.
    rm -f "$work/script.fdb" "$work/$name.dat" "$work/$name.dat.memo" "$work/$name.sql"
    echo "CREATE DATABASE '$work/script.fdb' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;" >"$work/create.sql"
    start=$(date +%s%N)
    isql-fb -q -i "$work/create.sql" >/dev/null
    gfix -write async "$work/script.fdb"
    gfix -buffers 256 "$work/script.fdb"
    made+=("$(ms "$start")")
    sync
    start=$(date +%s%N)
    ./build/dbfext --load "$table" "$work/$name.dbf" "$work/$name.dat" "$work/$name.sql" >/dev/null 2>&1
    convert+=("$(ms "$start")")
    start=$(date +%s%N)
    isql-fb -q -b -ch DOS866 -i "$work/$name.sql" "$work/script.fdb" >/dev/null
    script+=("$(ms "$start")")
    # --into: a new database the tool makes, set back and synced at the end.
    rm -f "$work/into.fdb"
    sync
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/rss" ./build/dbfext --into "$work/into.fdb" --quiet "$work/$name.dbf" >/dev/null 2>&1
    into+=("$(ms "$start")")
    # --into into a database made as the script's was, before its clock starts:
    # the two paths from the same start.
    rm -f "$work/premade.fdb"
    sed "s|script.fdb|premade.fdb|" "$work/create.sql" >"$work/premade.sql"
    isql-fb -q -i "$work/premade.sql" >/dev/null
    gfix -write async "$work/premade.fdb"
    gfix -buffers 256 "$work/premade.fdb"
    sync
    start=$(date +%s%N)
    ./build/dbfext --into "$work/premade.fdb" --quiet "$work/$name.dbf" >/dev/null 2>&1
    premade+=("$(ms "$start")")
    # The tool's own part: reading and encoding the same records on one thread,
    # into /dev/null (a table with memos writes its memos into a pieces file
    # beside its data file, which must be a file: an upper bound then).
    own_data=/dev/null
    [ "$name" = memo ] && own_data="$work/own.dat"
    start=$(date +%s%N)
    ./build/dbfext --threads 1 --load "$table" "$work/$name.dbf" "$own_data" "$work/own.sql" >/dev/null 2>&1
    own+=("$(ms "$start")")
  done
  rows=$(count "$work/into.fdb" "$table")
  script_rows=$(count "$work/script.fdb" "$table")
  [ "$rows" = "$script_rows" ] || { echo "row counts differ: --into $rows, script $script_rows" >&2; exit 1; }
  c=$(printf '%s\n' "${convert[@]}" | median)
  s=$(printf '%s\n' "${script[@]}" | median)
  t=$(printf '%s\n' "${into[@]}" | median)
  o=$(printf '%s\n' "${own[@]}" | median)
  d=$(printf '%s\n' "${made[@]}" | median)
  p=$(printf '%s\n' "${premade[@]}" | median)
  awk -v n="$name" -v c="$c" -v s="$s" -v t="$t" -v o="$o" -v d="$d" -v p="$p" -v r="$rows" -v m="$(cat "$work/rss")" 'BEGIN {
    printf "| %s, %s rows | isql running the --load script | %.2f | %.0f |\n", n, r, s / 1000, r * 1000 / s
    printf "| %s | dbfext --load before it | %.2f | |\n", n, c / 1000
    printf "| %s | its database made (isql, gfix) before that | %.2f | |\n", n, d / 1000
    printf "| %s | --into, embedded | %.2f | %.0f |\n", n, t / 1000, r * 1000 / t
    printf "| %s | --into, embedded, into a database made as the script'\''s | %.2f | %.0f |\n", n, p / 1000, r * 1000 / p
    printf "| %s | --into / isql alone: %.2fx; / the conversion and isql: %.2fx; / the database made too: %.2fx; into a database made as the script'\''s / the conversion and isql: %.2fx; tool'\''s own part %.0f%%; peak memory %.0f MB | | |\n", \
      n, s / t, (c + s) / t, (d + c + s) / t, (c + s) / p, 100 * o / t, m / 1024
  }'
done

# Through a server on this machine: a private server process (its own port on
# the loopback address, its own security database with SYSDBA's password set
# here, the private root), loading the table without memos both ways into
# new databases with the same settings.
security=/var/lib/firebird/3.0/system/security3.fdb
if [ -x /usr/sbin/firebird ] && [ -r "$security" ]; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cp "$security" "$work/fbroot/security3.fdb"
  printf 'ExternalFileAccess = Restrict %s\nRemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s\nServerMode = Super\n' \
    "$work" "$port" "$work/fbroot/security3.fdb" >"$work/fbroot/firebird.conf"
  echo "CREATE OR ALTER USER SYSDBA PASSWORD 'bench' USING PLUGIN Srp; COMMIT;" >"$work/user.sql"
  isql-fb -q -i "$work/user.sql" "$work/fbroot/security3.fdb" >/dev/null
  /usr/sbin/firebird &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  for ((i = 0; i < 100; i++)); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
  export ISC_USER=SYSDBA ISC_PASSWORD=bench
  script=() into=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$work/script.fdb" "$work/into.fdb"
    echo "CREATE DATABASE 'localhost/$port:$work/script.fdb' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;" >"$work/create.sql"
    isql-fb -q -i "$work/create.sql" >/dev/null
    ./build/dbfext --load PLAIN "$work/plain.dbf" "$work/plain.dat" "$work/plain.sql" >/dev/null 2>&1
    sync
    start=$(date +%s%N)
    isql-fb -q -b -ch DOS866 -i "$work/plain.sql" "localhost/$port:$work/script.fdb" >/dev/null
    script+=("$(ms "$start")")
    sync
    start=$(date +%s%N)
    ./build/dbfext --into "localhost/$port:$work/into.fdb" --create --quiet "$work/plain.dbf" >/dev/null 2>&1
    into+=("$(ms "$start")")
  done
  rows=$(count "localhost/$port:$work/into.fdb" PLAIN)
  script_rows=$(count "localhost/$port:$work/script.fdb" PLAIN)
  [ "$rows" = "$script_rows" ] || { echo "row counts differ: --into $rows, script $script_rows" >&2; exit 1; }
  s=$(printf '%s\n' "${script[@]}" | median)
  t=$(printf '%s\n' "${into[@]}" | median)
  awk -v s="$s" -v t="$t" -v r="$rows" 'BEGIN {
    printf "| plain, through a server on the loopback | isql running the --load script | %.2f | %.0f |\n", s / 1000, r * 1000 / s
    printf "| plain, through a server on the loopback | --into --create, 100 rows a call | %.2f | %.0f |\n", t / 1000, r * 1000 / t
    printf "| plain, through a server | --into / isql: %.2fx | | |\n", s / t
  }'
fi
