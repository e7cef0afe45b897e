#!/usr/bin/env bash
# Writes src/text/codepage_assigned.cpp: the codes of the double-byte pages
# (932, 936, 949, 950) that Firebird has a character for, as Firebird's own
# character sets CP943C, GBK, KSC_5601 and BIG_5 assign them.
#
# What it probes: the embedded engine (isql-fb, a scratch database in a
# temporary folder, a private copy of the engine's root) runs one EXECUTE
# BLOCK a character set. It takes every byte 0x80-0xFF alone, and every pair
# of a byte 0x80-0xFF and a byte 0x40-0xFF, and does with it what a load does
# with a table's text: puts the bytes into a variable of the set (the server's
# check of well-formed text), turns them into UTF8 and back into the set, and
# trims them as the load's INSERT does (TRIM(TRAILING FROM ...)). A code
# counts as assigned when every step succeeds and the UTF8 text is one
# character; any error (WHEN ANY) marks it unassigned. A pair that reads as
# two characters (932's half-width katakana and the byte after it) is no
# double-byte code.
#
# Rerun after a change of the Firebird version the tool targets:
#   scripts/codepage_assigned.sh [OUTPUT]   (default: src/text/codepage_assigned.cpp)
# Environment: FIREBIRD_ROOT, the engine's root folder (found when unset).
# Needs isql-fb and awk; writes nothing outside OUTPUT and a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-src/text/codepage_assigned.cpp}

isql=$(command -v isql-fb) || { echo "isql-fb is missing (apt-get install firebird3.0-utils)" >&2; exit 1; }
root=${FIREBIRD_ROOT:-}
if [ -z "$root" ]; then
  for p in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0 \
           /opt/firebird; do
    [ -f "$p/firebird.msg" ] && { root=$p; break; }
  done
fi
[ -n "$root" ] || { echo "Firebird's root folder is not found: set FIREBIRD_ROOT" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private root, copied with links resolved, with a configuration of its own
# (the installed firebird.conf is a link into /etc).
cp -rL "$root" "$work/root"
rm -f "$work/root/firebird.conf"
: > "$work/root/firebird.conf"
mkdir "$work/lock"
export FIREBIRD="$work/root" FIREBIRD_LOCK="$work/lock"
database="$work/probe.fdb"
echo "CREATE DATABASE '$database' USER 'SYSDBA' DEFAULT CHARACTER SET NONE;" > "$work/create.sql"
"$isql" -q -b -i "$work/create.sql"
version=$(echo "SET HEADING OFF; SELECT rdb\$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb\$database;" |
          "$isql" -q -b "$database" | awk 'NF { print $1; exit }')

# Prints "S byte" for each assigned single byte, "D lead trail" for each
# assigned pair: decimal numbers.
probe() {
  local charset=$1
  cat > "$work/probe.sql" <<EOF
SET HEADING OFF;
SET TERM ^;
EXECUTE BLOCK RETURNS (line VARCHAR(20)) AS
  DECLARE lead INTEGER = 128;
  DECLARE trail INTEGER;
  DECLARE bytes VARCHAR(2) CHARACTER SET OCTETS;
  DECLARE s VARCHAR(2) CHARACTER SET $charset;
  DECLARE back VARCHAR(2) CHARACTER SET $charset;
  DECLARE u VARCHAR(8) CHARACTER SET UTF8;
  DECLARE ok SMALLINT;
BEGIN
  WHILE (lead < 256) DO
  BEGIN
    trail = -1;  -- the byte alone
    WHILE (trail < 256) DO
    BEGIN
      bytes = ASCII_CHAR(lead);
      IF (trail >= 0) THEN bytes = bytes || ASCII_CHAR(trail);
      ok = 1;
      BEGIN
        s = bytes;
        u = s;
        back = u;
        back = TRIM(TRAILING FROM s);
        IF (CHAR_LENGTH(u) <> 1) THEN ok = 0;
        WHEN ANY DO ok = 0;
      END
      IF (ok = 1) THEN
      BEGIN
        line = CASE WHEN trail < 0 THEN 'S ' || lead ELSE 'D ' || lead || ' ' || trail END;
        SUSPEND;
      END
      trail = CASE WHEN trail < 0 THEN 64 ELSE trail + 1 END;
    END
    lead = lead + 1;
  END
END^
SET TERM ;^
EOF
  "$isql" -q -b -i "$work/probe.sql" "$database" | awk '$1 == "S" || $1 == "D"'
}

# The C++ table of one page from the probe's lines: 64-bit words, bit
# (trail - 0x40) of row (lead - first) set for an assigned pair.
table() {
  local page=$1 charset=$2
  probe "$charset" | awk -v page="$page" -v charset="$charset" '
    function hex8(v,  h, i) { h = ""; for (i = 0; i < 8; ++i) { h = substr("0123456789ABCDEF", v % 16 + 1, 1) h; v = int(v / 16) } return h }
    # A 64-bit word of `set` whose bit b is set[row, base + b], in 32-bit
    # halves (awk counts in doubles).
    function word(set, row, base,  b, hi, lo) {
      hi = 0; lo = 0
      for (b = 31; b >= 0; --b) { hi = hi * 2 + ((row, base + 32 + b) in set); lo = lo * 2 + ((row, base + b) in set) }
      return "0x" hex8(hi) hex8(lo)
    }
    $1 == "S" { single[0, $2] = 1; ++singles }
    $1 == "D" { pair[$2, $3] = 1; ++pairs; if (first == "" || $2 < first) first = $2; if ($2 > last) last = $2 }
    END {
      printf "// Code page %s, Firebird'"'"'s %s: %d double-byte codes, leads 0x%02X-0x%02X; %d single bytes.\n", \
             page, charset, pairs, first, last, singles
      printf "constexpr uint64_t kRows%s[][3] = {\n", page
      for (lead = first; lead <= last; ++lead)
        printf "    {%s, %s, %s},  // %02X\n", word(pair, lead, 64), word(pair, lead, 128), word(pair, lead, 192), lead
      printf "};\n"
      printf "constexpr DoubleByteCodes kCodes%s = {0x%02X, %d, kRows%s, {%s, %s}, %d};\n\n", \
             page, first, last - first + 1, page, word(single, 0, 128), word(single, 0, 192), pairs
    }
  '
}

{
  cat <<EOF
// Generated by scripts/codepage_assigned.sh from Firebird $version: the codes of
// the double-byte pages that the server has a character for. Rerun the script
// rather than edit this file.
#include "text/codepage_assigned.h"

namespace {

EOF
  table 932 CP943C
  table 936 GBK
  table 949 KSC_5601
  table 950 BIG_5
  cat <<'EOF'
}  // namespace

const DoubleByteCodes* DoubleByteCodesOf(unsigned page) {
  switch (page) {
    case 932: return &kCodes932;
    case 936: return &kCodes936;
    case 949: return &kCodes949;
    case 950: return &kCodes950;
    default: return nullptr;
  }
}
EOF
} > "$work/out.cpp"
mv "$work/out.cpp" "$output"
echo "wrote $output (Firebird $version)" >&2
