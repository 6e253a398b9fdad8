#!/usr/bin/env bash
# The performance targets' table from one run of scripts/bench: reads the run's outputs in
# OUT_DIR (benchmarks.json, footprint.md, drag.txt, start.txt) and prints each figure with its
# target, as docs/performance.md keeps them.
#
#   targets.sh OUT_DIR
set -euo pipefail
out=${1:?usage: targets.sh OUT_DIR}

# median NAME: a Google Benchmark median's CPU time in ms, from the run's JSON.
median() {
  python3 - "$out/benchmarks.json" "$1" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
for b in data["benchmarks"]:
    if b.get("run_name") == sys.argv[2] and b.get("aggregate_name") == "median":
        print(b["cpu_time"] * scale[b.get("time_unit", "ns")])
        break
EOF
}
# line TEXT: the number at the end of tables.sh's line that starts with TEXT.
line() { local v; v=$(grep -F -- "- $1" "$out/footprint.md" | head -n 1 | sed 's/.*: //'); echo "${v:--}"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
# start_median NAME FIELD: the median over the rounds of start.txt's field (3: first frame).
start_median() {
  awk -v n="$1" -v f="$2" '$1 == n && $f ~ /^[0-9]+$/ {print $f}' "$out/start.txt" | sort -n |
    awk '{v[NR] = $1} END {if (NR == 0) print ""; else if (NR % 2) print v[(NR + 1) / 2];
         else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

turn=$(median "QuarterTurn/rgb24/4096x4096/quenbrel_turn_rows")
copy=$(median "QuarterTurn/rgb24/4096x4096/memcpy")
first_builtin=$(start_median builtin 3)
first_huge=$(start_median huge 3)
delays=$(line "change to pixels, median / 90th percentile:")

echo "| figure | this run | target |"
echo "|---|---|---|"
echo "| CPU per change at 10 changes/s / single-thread floor | $(line "CPU under load, quenbrel / floor (one thread):") | ≤ 1.15 |"
echo "| wake-ups per change / single-thread floor | $(line "wake-ups under load, quenbrel / floor (one thread):") | ≤ 1.1 |"
echo "| CPU per real drag step / single-thread drag floor | $(grep -F "quenbrel / single-thread drag floor:" "$out/drag.txt" | sed 's/.*: //') | ≤ 1.15 |"
echo "| CPU per change, 8192x64 skin / built-in skin | $(line "CPU under load, quenbrel with an 8192x64 skin / with the built-in skin:") | ≤ 1.5 |"
echo "| first frame, 4096x4096 skin / built-in skin | $(ratio "$first_huge" "$first_builtin") ($first_huge / $first_builtin ms) | ≤ 4 |"
echo "| quarter turn / memcpy (4096x4096, 24 bits) | $(ratio "$turn" "$copy") | ≤ 3 |"
echo "| change→pixels median / p90 | ${delays:--} | ≤ the single-thread floor's + 0.5 ms |"
