#!/usr/bin/env bash
# README's table of the slider's exit statuses and the man page's EXIT STATUS list say the same:
# the same statuses, in the same order, with the same words.
#   exit_status_docs_test.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?the source folder}

# "STATUS<tab>TEXT" lines from README's table: the rows under the header "| status | meaning |".
readme_rows() {
  awk -F'|' '
    /^\| status \| meaning \|$/ { inside = 1; next }
    inside && /^\|---/ { next }
    inside && /^\|/ { gsub(/^ +| +$/, "", $2); gsub(/^ +| +$/, "", $3); print $2 "\t" $3; next }
    inside { exit }
  ' "$source_dir/README.md"
}

# The same from the man page: each ".TP" / ".B STATUS" / text entry of its EXIT STATUS section.
man_rows() {
  awk '
    /^\.SH / { inside = ($0 == ".SH EXIT STATUS"); next }
    !inside { next }
    /^\.TP$/ { expect = "status"; next }
    expect == "status" && /^\.B / { status = $2; expect = "text"; next }
    expect == "text" { gsub(/\\-/, "-"); print status "\t" $0; expect = "" }
  ' "$source_dir/packaging/quenbrel.1"
}

readme=$(readme_rows)
man=$(man_rows)
[ -n "$readme" ] || { echo "FAIL: README has no exit status table" >&2; exit 1; }
[ -n "$man" ] || { echo "FAIL: the man page lists no exit status" >&2; exit 1; }
if [ "$readme" != "$man" ]; then
  echo "FAIL: README's exit statuses and the man page's differ:" >&2
  diff <(echo "$readme") <(echo "$man") >&2 || true
  exit 1
fi
echo "ok: $(wc -l <<<"$readme") exit statuses, the same in README and the man page"
