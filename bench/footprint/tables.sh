#!/usr/bin/env bash
# Turns footprint.sh's lines into Markdown tables: medians over the rounds per program, the
# change-to-pixels delays over every change of every round, and quenbrel's ratios to the floor
# and to the lightest peer.
#
#   tables.sh FOOTPRINT_FILE
set -euo pipefail

awk '
function median(list, n,   sorted, i, j, t) {
  if (n == 0) return "-"
  for (i = 1; i <= n; i++) sorted[i] = list[i]
  for (i = 2; i <= n; i++) { t = sorted[i]; for (j = i - 1; j > 0 && sorted[j] > t; j--) sorted[j + 1] = sorted[j]; sorted[j + 1] = t }
  return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
}
function pct(list, n, p,   sorted, i, j, t, k) {
  if (n == 0) return "-"
  for (i = 1; i <= n; i++) sorted[i] = list[i]
  for (i = 2; i <= n; i++) { t = sorted[i]; for (j = i - 1; j > 0 && sorted[j] > t; j--) sorted[j + 1] = sorted[j]; sorted[j + 1] = t }
  k = int(p * n + 0.999999); if (k < 1) k = 1; if (k > n) k = n
  return sorted[k]
}
{
  name = $1
  if (!(name in seen)) { seen[name] = 1; order[++names] = name }
  r = ++rounds[name]
  for (f = 3; f <= 9; f++) if ($f != "-") { c = ++count[name, f]; val[name, f, c] = $f }
  for (f = 10; f <= NF; f++) if ($f != "-") { d = ++delays[name]; delay[name, d] = $f / 1000 } else missed[name]++
}
END {
  split("start_ms pss_kb dirty_kb idle_cpu_ms idle_wakeups load_cpu_ms load_wakeups", label, " ")
  print "| program | first frame (ms) | PSS (kB) | private dirty (kB) | CPU idle (ms) | wake-ups idle | CPU under load (ms) | wake-ups under load |"
  print "|---|---|---|---|---|---|---|---|"
  for (i = 1; i <= names; i++) {
    n = order[i]; line = "| " n
    for (f = 3; f <= 9; f++) {
      c = count[n, f]; delete tmp
      for (k = 1; k <= c; k++) tmp[k] = val[n, f, k]
      m[n, f] = median(tmp, c); line = line " | " m[n, f]
    }
    print line " |"
  }
  print ""
  print "| program | changes seen | not seen | min (ms) | median (ms) | 90th percentile (ms) | max (ms) |"
  print "|---|---|---|---|---|---|---|"
  for (i = 1; i <= names; i++) {
    n = order[i]; c = delays[n] + 0; delete tmp
    for (k = 1; k <= c; k++) tmp[k] = delay[n, k]
    med[n] = median(tmp, c); p90[n] = pct(tmp, c, 0.9)
    printf "| %s | %d | %d | %s | %s | %s | %s |\n", n, c, missed[n] + 0, pct(tmp, c, 0), med[n], pct(tmp, c, 0.9), pct(tmp, c, 1)
  }
  print ""
  lightest = ""; fastest = ""
  for (i = 1; i <= names; i++) {
    n = order[i]; if (n ~ /^quenbrel/ || n ~ /^floor/) continue
    if (lightest == "" || m[n, 4] < m[lightest, 4]) lightest = n
    if (fastest == "" || m[n, 3] < m[fastest, 3]) fastest = n
  }
  if ("quenbrel" in seen && "floor" in seen && m["floor", 8] > 0)
    printf "- CPU under load, quenbrel / floor (one thread): %.2f\n", m["quenbrel", 8] / m["floor", 8]
  if ("quenbrel" in seen && "floor" in seen && m["floor", 9] > 0)
    printf "- wake-ups under load, quenbrel / floor (one thread): %.2f\n", m["quenbrel", 9] / m["floor", 9]
  if ("quenbrel" in seen && "floor-threaded" in seen && m["floor-threaded", 8] > 0)
    printf "- CPU under load, quenbrel / floor-threaded: %.2f\n", m["quenbrel", 8] / m["floor-threaded", 8]
  if ("quenbrel" in seen && "floor" in seen && delays["floor"] > 0)
    printf "- change to pixels, median / 90th percentile: quenbrel %s / %s ms, floor (one thread) %s / %s ms\n", med["quenbrel"], p90["quenbrel"], med["floor"], p90["floor"]
  if ("quenbrel-wide" in seen && m["quenbrel", 8] > 0)
    printf "- CPU under load, quenbrel with an 8192x64 skin / with the built-in skin: %.2f\n", m["quenbrel-wide", 8] / m["quenbrel", 8]
  if (lightest != "" && m[lightest, 4] > 0)
    printf "- PSS, quenbrel / lightest peer (%s): %.3f\n", lightest, m["quenbrel", 4] / m[lightest, 4]
  if (fastest != "" && m[fastest, 3] > 0)
    printf "- first frame, quenbrel / fastest peer (%s): %.3f\n", fastest, m["quenbrel", 3] / m[fastest, 3]
  if (lightest != "" && m[lightest, 8] > 0)
    printf "- CPU under load, quenbrel / lightest peer by memory (%s): %.2f\n", lightest, m["quenbrel", 8] / m[lightest, 8]
}' "$1"
