#!/usr/bin/env bash
# Times dbfext against a plain copy of the same table (dd bs=1M), in turn, on
# seeded tables, and prints the median wall times, their ratio to the copy's
# and the peak resident memory: the default layout and --aligned, each with
# one thread and with all, and each with the outputs of the previous run in
# place (as when a user runs the tool again) and with them removed first.
# pgdbf and ogr2ogr are timed too when installed.
#
# Usage: bench/run.sh [[SHAPE:]SIZE_MB ...]     (default: 100 300 1000 narrow:100)
# SHAPE is a table shape of bench/make_table: bench (the default) or narrow
# (32 narrow fields: 19 C, 10 N, 3 D). With the outputs removed first (fresh
# outputs) the ratios to the copy are the ones a first run of the tool sees.
# The input is read from the page cache; a sync before each run keeps one
# command from paying for another's dirty pages.
# Environment: RUNS (default 7), BENCH_DIR (default /tmp/dbfext-bench), SEED (default 1),
# DBFEXT (default build/dbfext: another build to time).
# Needs bash, GNU time (/usr/bin/time), dd, cmake and a C++ compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 300 1000 narrow:100)
runs=${RUNS:-7}
work=${BENCH_DIR:-/tmp/dbfext-bench}
seed=${SEED:-1}
[ -x /usr/bin/time ] || { echo "GNU time is needed: apt-get install time" >&2; exit 1; }

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dbfext make_table >/dev/null
tool=${DBFEXT:-./build/dbfext}
mkdir -p "$work"
cores=$(nproc)

# run NAME KEEP COMMAND...: one timed run; appends "milliseconds kilobytes" to
# $work/NAME.times. KEEP=existing leaves the previous outputs in place.
run() {
  local name=$1 keep=$2
  shift 2
  [ "$keep" = existing ] || rm -f "$work/out-$name".*
  sync
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(cat "$work/rss")" >>"$work/$name.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "machine: $cores cores ($(lscpu | awk -F: '/Model name/ { gsub(/^ +/, "", $2); print $2; exit }')), $(free -g | awk '/Mem:/ { print $2 }') GiB, $(g++ --version | head -1), $(date -u +%F)"
echo
echo "| table | outputs | command | median wall (s) | median / copy | peak RSS (MiB) |"
echo "|---|---|---|---|---|---|"
for entry in "${sizes[@]}"; do
  shape=bench
  mb=$entry
  [[ $entry == *:* ]] && shape=${entry%%:*} && mb=${entry#*:}
  table="$work/table-$shape-$mb.dbf"
  [ -f "$table" ] || ./build/make_table "$table" "$mb" "$seed" "$shape"
  cat "$table" >/dev/null  # warm the page cache: every command reads it from memory
  label_table="$mb MB"
  [ "$shape" = bench ] || label_table="$mb MB $shape"
  for keep in existing removed; do
    names=(copy default-1 default-all aligned-1 aligned-all load-all)
    rm -f "$work"/*.times "$work"/out-*
    for ((i = 0; i < runs; i++)); do
      run copy "$keep" dd if="$table" of="$work/out-copy.dat" bs=1M
      for layout in default aligned; do
        option=()
        [ "$layout" = aligned ] && option=(--aligned)
        run "$layout-1" "$keep" "$tool" "${option[@]}" --threads 1 "$table" "$work/out-$layout-1.dat" "$work/out-$layout-1.sql"
        run "$layout-all" "$keep" "$tool" "${option[@]}" "$table" "$work/out-$layout-all.dat" "$work/out-$layout-all.sql"
      done
      run load-all "$keep" "$tool" --load T "$table" "$work/out-load-all.dat" "$work/out-load-all.sql"
    done
    # The reference tools, three runs each: they are slower by far.
    if [ "$keep" = removed ]; then
      for ((i = 0; i < 3; i++)); do
        if command -v pgdbf >/dev/null; then run pgdbf removed sh -c "pgdbf '$table' > '$work/out-pgdbf.sql'"; fi
        if command -v ogr2ogr >/dev/null; then run ogr2ogr removed ogr2ogr -f CSV "$work/out-ogr2ogr.csv" "$table"; fi
      done
      command -v pgdbf >/dev/null && names+=(pgdbf)
      command -v ogr2ogr >/dev/null && names+=(ogr2ogr)
    fi
    copy=$(cut -d' ' -f1 "$work/copy.times" | median)
    for name in "${names[@]}"; do
      wall=$(cut -d' ' -f1 "$work/$name.times" | median)
      rss=$(cut -d' ' -f2 "$work/$name.times" | sort -n | tail -1)
      case $name in
        copy) label="dd bs=1M (copy)" ;;
        default-1) label="dbfext --threads 1" ;;
        default-all) label="dbfext ($cores threads)" ;;
        aligned-1) label="dbfext --aligned --threads 1" ;;
        aligned-all) label="dbfext --aligned ($cores threads)" ;;
        load-all) label="dbfext --load ($cores threads)" ;;
        pgdbf) label="pgdbf (reference)" ;;
        ogr2ogr) label="ogr2ogr -f CSV (reference)" ;;
      esac
      awk -v t="$label_table" -v k="$keep" -v l="$label" -v w="$wall" -v c="$copy" -v r="$rss" \
        'BEGIN { printf "| %s | %s | %s | %.3f | %.2f | %.1f |\n", t, k, l, w / 1000, w / c, r / 1024 }'
    done
  done
done
rm -f "$work"/out-* "$work"/*.times
