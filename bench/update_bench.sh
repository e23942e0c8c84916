#!/usr/bin/env bash
# The download of a new version's setup: update::Download of a 1 GiB file from a loopback server under
# Wine (hashed while written, read back and hashed again), beside curl -o followed by sha256sum of the same
# file natively, in one run, with the program's peak memory. Runs outside CI.
#   bench/update_bench.sh [MiB]      (default 1024)
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
MIB=${1:-1024}
bash "$ROOT/scripts/setup.sh"
bench_needs=()
command -v curl >/dev/null || bench_needs+=(curl)
command -v bc >/dev/null || bench_needs+=(bc)
if [ ${#bench_needs[@]} -gt 0 ]; then
  echo "[bench] installing ${bench_needs[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${bench_needs[@]}" >/dev/null
fi
configure_and_build ON --target update_bench >/dev/null
need_kib=$(( (3 * MIB + 256) * 1024 ))
free_kib=$(df -Pk "$BUILD" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "update bench: $(( free_kib / 1024 )) MiB free beside the build, $(( need_kib / 1024 )) MiB needed: skipped" >&2
  exit 1
fi
start_display_and_wine
DATA=$(mktemp -d "$BUILD/update-bench.XXXXXX")
SERVER=
trap '[ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null; rm -rf "$DATA"; stop_display_and_wine' EXIT
mkdir -p "$DATA/served"
head -c $(( MIB * 1048576 )) /dev/urandom > "$DATA/served/setup.exe"
bytes=$(stat -c %s "$DATA/served/setup.exe")
sha=$(sha256sum "$DATA/served/setup.exe" | cut -d' ' -f1)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$DATA/served" "$port" >/dev/null 2>&1 &
SERVER=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
url="http://127.0.0.1:$port/setup.exe"

secs() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
curl_s=$(secs curl -s -o "$DATA/native.exe" "$url")
sum_s=$(secs sha256sum "$DATA/native.exe")
[ "$(sha256sum "$DATA/native.exe" | cut -d' ' -f1)" = "$sha" ] || { echo "curl's download differs" >&2; exit 1; }
native_s=$(echo "$curl_s + $sum_s" | bc -l)
rm -f "$DATA/native.exe"
out=$(wine "$BUILD/bench/update_bench.exe" "$url" "$bytes" "$sha" "$(winepath -w "$DATA/ours.exe")" | tr -d '\r')
ours_s=$(echo "$out" | awk '/^seconds/ { print $2 }')
peak=$(echo "$out" | awk '/^peak_bytes/ { print $2 }')
base=$(echo "$out" | awk '/^base_bytes/ { print $2 }')
verified=$(echo "$out" | awk '/^verified/ { print $2 }')
[ "$verified" = yes ] || { echo "the download failed: $out" >&2; exit 1; }

get() { echo "$out" | awk -v k="$1" '$1 == k { print $2 }'; }
ratio=$(echo "$ours_s / $native_s" | bc -l)
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 2 ? "ok" : "SLOWER") }')

printf 'file: %d MiB of random bytes over loopback HTTP (verified by size and SHA-256: %s)\n' "$MIB" "$verified"
printf 'curl -o FILE && sha256sum FILE      : %.3f s (curl %.3f s, sha256sum %.3f s)\n' "$native_s" "$curl_s" "$sum_s"
printf 'update::Download (hash, re-read, hash): %.3f s  (%.2f x curl + sha256sum; target <= 2: %s)\n' "$ours_s" \
  "$ratio" "$verdict"
printf 'peak memory                         : %.1f MiB (%.1f MiB before the download; %.4f x the file size)\n' \
  "$(echo "$peak / 1048576" | bc -l)" "$(echo "$base / 1048576" | bc -l)" "$(echo "$peak / $bytes" | bc -l)"
printf 'where the time goes, each step alone: receive %.3f s (%d pieces from the HTTP client), write %.3f s\n' \
  "$(get receive_seconds)" "$(get pieces)" "$(get write_seconds)"
printf '  (1 MiB writes, flushed), SHA-256 twice %.3f s, read back %.3f s (1 MiB reads); the download receives\n' \
  "$(get hash_seconds)" "$(get read_seconds)"
printf '  while it writes and hashes, then reads back and hashes again\n'
[ "$verdict" = ok ]
