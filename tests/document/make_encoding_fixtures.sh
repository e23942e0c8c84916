#!/usr/bin/env bash
# Builds the reference fixtures of the encoding tests with glibc's iconv on the build machine:
# tests/document/fixtures/iconv_fixtures.c is compiled natively and run on tests/data/document/sample.txt.
#   make_encoding_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
${HOST_CC:-cc} -O2 -o "$out/iconv_fixtures" "$here/fixtures/iconv_fixtures.c"
"$out/iconv_fixtures" "$here/../data/document/sample.txt" "$out"
