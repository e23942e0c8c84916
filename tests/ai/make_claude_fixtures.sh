#!/usr/bin/env bash
# Builds the reference fixtures of the Claude client's tests with tools of the build machine: the data
# payloads that npm's eventsource-parser (from the dependency cache) finds in each stream of
# tests/data/ai/event_streams.json, and the URL, headers and body of each request of
# tests/data/ai/requests.json as Python's json module writes them.
#   make_claude_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../data/ai
out=$1
deps=${ORVANE_DEPS:-/var/cache/orvane-deps}
rm -rf "$out"
mkdir -p "$out"
node "$here/event_stream_reference.js" "$data/event_streams.json" "$out/event_payloads.json" \
  "$deps/npm/eventsource-parser-3.0.8/node_modules/eventsource-parser"
python3 "$here/claude_request_reference.py" "$data/requests.json" "$out/requests.json"
