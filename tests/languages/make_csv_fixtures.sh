#!/usr/bin/env bash
# Builds the reference fixtures of the CSV tests with tools of the build machine (installed by
# scripts/setup.sh): npm's csv-spectrum from the dependency cache, Python's csv and datetime modules,
# Debian's python3-wcwidth and distro-info-data. See tests/languages/fixtures/csv_reference.py.
#   make_csv_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
deps=${ORVANE_DEPS:-/var/cache/orvane-deps}
# Debian's own Python, which has the Debian modules (another python3 may come first on PATH).
py=/usr/bin/python3
[ -x "$py" ] || py=python3
rm -rf "$out"
"$py" "$here/fixtures/csv_reference.py" "$out" "$deps/npm/csv-spectrum-2.0.0/node_modules/csv-spectrum" \
  /usr/share/distro-info
