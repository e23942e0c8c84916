#!/usr/bin/env bash
# Hash Files (CRC-32, MD5, SHA-1 and SHA-256 of a file in one pass) on a 1 GiB file under Wine, beside
# sha256sum on the same file natively, with the program's peak memory.
#   bench/hash_bench.sh [MiB]      (default 1024)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MIB=${1:-$(smoke_or 1024 1)}
bench_build hash_bench
mkdir -p "$ORVANE_BUILD"
need_kib=$(( (MIB + 256) * 1024 ))
free_kib=$(df -Pk "$ORVANE_BUILD" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "hash bench: $(( free_kib / 1024 )) MiB free beside the build, $(( need_kib / 1024 )) MiB needed: skipped" >&2
  exit 1
fi
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/hash-bench.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT
file="$DATA/big.bin"
head -c $(( MIB * 1048576 )) /dev/urandom > "$file"
bytes=$(stat -c %s "$file")

# Both read the file from the page cache: it was just written, and sha256sum runs first.
secs() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
sha256sum "$file" > "$DATA/native.sum"
native_s=$(secs sha256sum "$file")
out=$(bench_wine "$ORVANE_BUILD/bench/hash_bench.exe" "$(windows_path "$file")" | tr -d '\r')
ours_s=$(echo "$out" | awk '/^seconds/ { print $2 }')
peak=$(echo "$out" | awk '/^peak_bytes/ { print $2 }')
base=$(echo "$out" | awk '/^base_bytes/ { print $2 }')
[ "$(echo "$out" | awk '/^sha256/ { print $2 }')" = "$(cut -d' ' -f1 "$DATA/native.sum")" ] && same=yes || same=NO

printf 'file: %d MiB of random bytes (SHA-256 agrees with sha256sum: %s)\n' "$MIB" "$same"
printf 'sha256sum FILE                        : %.3f s\n' "$native_s"
printf 'Hash Files (CRC-32, MD5, SHA-1, SHA-256): %.3f s  (%.2f x sha256sum)\n' "$ours_s" \
  "$(echo "$ours_s / $native_s" | bc -l)"
printf 'peak memory                           : %.1f MiB (%.1f MiB before the command; %.3f x the file size)\n' \
  "$(echo "$peak / 1048576" | bc -l)" "$(echo "$base / 1048576" | bc -l)" "$(echo "$peak / $bytes" | bc -l)"
summary "Hash Files (4 digests), $MIB MiB" "$(printf '%.3f s' "$ours_s")" "$(printf 'sha256sum %.3f s' "$native_s")" \
  "$(printf '%.2f' "$(echo "$ours_s / $native_s" | bc -l)")" - "$([ "$same" = yes ] || echo "SHA-256 DIFFERS")"
# A digest that differs from sha256sum's is a wrong result.
[ "$same" = yes ]
