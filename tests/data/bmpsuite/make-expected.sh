#!/usr/bin/env bash
# Writes ImageMagick's decoding of the suite's pictures as expected/NAME.pam (8 bits a channel,
# RGB or RGB with alpha), the pixels the BMP conformance test compares the decoder against.
# Each picture is decoded from the one file named here; the other files that show the same
# picture are compared against it (tests/unit/bmp_decoder_test.cpp).
#
#   make-expected.sh [FOLDER]    FOLDER: where expected/ is written (default: beside this script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}/expected

pictures=(
  pal1:g/pal1.bmp
  pal1p1:q/pal1p1.bmp
  pal4:g/pal4.bmp
  pal4rletrns-0:q/pal4rletrns.bmp  # skipped pixels as colour-table entry 0
  pal8:g/pal8.bmp
  pal8gs:g/pal8gs.bmp
  pal8rletrns-0:q/pal8rletrns.bmp  # skipped pixels as colour-table entry 0
  pal8w124:g/pal8w124.bmp
  pal8w126:g/pal8w126.bmp
  pal8nonsquare:g/pal8nonsquare.bmp
  rgb16:g/rgb16.bmp                # 5-bit channels widened by bit replication
  rgb16-565:g/rgb16-565.bmp        # the same
  rgb16-880:b/rgb16-880.bmp
  rgb24:g/rgb24.bmp
  rgba32:q/rgba32-1.bmp
)

command -v convert >/dev/null || { echo "make-expected.sh: ImageMagick's convert is not installed" >&2; exit 77; }
mkdir -p "$out"
for entry in "${pictures[@]}"; do
  name=${entry%%:*} file=${entry#*:}
  # -strip: no comment or time stamp in the output, so that the same input gives the same bytes.
  convert "$here/$file" -strip -depth 8 "pam:$out/$name.pam"
done
