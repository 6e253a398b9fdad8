#!/usr/bin/env bash
# The expected pictures of the BMP conformance test are ImageMagick's decoding of the suite's
# files: make-expected.sh, run again, gives the same bytes. Skipped (77) without ImageMagick.
#   bmpsuite_expected_test.sh SUITE_FOLDER
set -uo pipefail
suite=${1:?the folder of the suite files}
work=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-bmpsuite.XXXXXX") || exit 1
trap '[ "$BASHPID" = "$$" ] && rm -rf -- "$work"' EXIT  # in this shell only, not a child
bash "$suite/make-expected.sh" "$work"
status=$?
[ "$status" -eq 0 ] || exit "$status"
if ! differing=$(diff -rq "$suite/expected" "$work/expected"); then
  echo "FAIL: ImageMagick now decodes differently: $differing" >&2
  exit 1
fi
if ! (cd "$suite" && sha256sum --quiet -c SHA256SUMS); then
  echo "FAIL: the suite files differ from their SHA256SUMS" >&2
  exit 1
fi
echo "ok: $(ls "$work/expected" | wc -l) expected pictures are ImageMagick's decoding"
