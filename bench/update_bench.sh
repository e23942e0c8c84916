#!/usr/bin/env bash
# The download of a new version's setup: update::Download of a 1 GiB file from a loopback server under
# Wine (hashed while written, read back and hashed again), beside curl -o followed by sha256sum of the same
# file natively, in one run, with the program's peak memory. Beside them the floor of the system's HTTP
# stack under Wine, measured in the same run: a minimal Windows program (bench/winhttp_floor.c) that only
# receives the same body through WinHTTP into one buffer, and the same through a plain socket. Each is run
# RUNS times (default 3) in turns, and the fastest of each counts.
#   bench/update_bench.sh [MiB]      (default 1024)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MIB=${1:-$(smoke_or 1024 1)}
RUNS=${RUNS:-$(smoke_or 3 1)}
bench_build update_bench winhttp_floor
with_curl=yes
bench_tool curl || with_curl=no
bench_tool bc
need_kib=$(( (3 * MIB + 256) * 1024 ))
free_kib=$(df -Pk "$ORVANE_BUILD" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "update bench: $(( free_kib / 1024 )) MiB free beside the build, $(( need_kib / 1024 )) MiB needed: skipped" >&2
  exit 1
fi
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/update-bench.XXXXXX")
SERVER=
trap '[ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null; rm -rf "$DATA"; bench_stop' EXIT
mkdir -p "$DATA/served"
head -c $(( MIB * 1048576 )) /dev/urandom > "$DATA/served/setup.exe"
bytes=$(stat -c %s "$DATA/served/setup.exe")
sha=$(sha256sum "$DATA/served/setup.exe" | cut -d' ' -f1)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$DATA/served" "$port" >/dev/null 2>&1 &
SERVER=$!
# The server answers once its port takes connections.
for _ in $(seq 100); do
  python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' "$port" \
    2>/dev/null && break
  sleep 0.1
done
url="http://127.0.0.1:$port/setup.exe"

secs() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
get() { echo "$2" | awk -v k="$1" '$1 == k { print $2 }'; }
floor_run() {   # floor_run read|socket -> seconds, after checking that the whole body came
  local line
  line=$(bench_wine "$ORVANE_BUILD/bench/winhttp_floor.exe" "$url" "$1" 1048576 | tr -d '\r')
  [ "$(echo "$line" | awk '{ print $4 }')" = "$bytes" ] || { echo "the floor ($1) failed: $line" >&2; exit 1; }
  echo "$line" | awk '{ print $2 }'
}

native_s= curl_s= sum_s= ours_s= received_s= floor_s= socket_s= loads=
for run in $(seq "$RUNS"); do
  if [ "$with_curl" = yes ]; then
    c=$(secs curl -s -o "$DATA/native.exe" "$url")
    s=$(secs sha256sum "$DATA/native.exe")
    [ "$(sha256sum "$DATA/native.exe" | cut -d' ' -f1)" = "$sha" ] || { echo "curl's download differs" >&2; exit 1; }
    rm -f "$DATA/native.exe"
    if [ -z "$native_s" ] || [ "$(echo "$c + $s < $native_s" | bc -l)" = 1 ]; then
      native_s=$(echo "$c + $s" | bc -l) curl_s=$c sum_s=$s
    fi
  fi
  floor_s=$(min "$floor_s" "$(floor_run read)")
  socket_s=$(min "$socket_s" "$(floor_run socket)")
  last=$([ "$run" = "$RUNS" ] && echo steps || true)
  out=$(bench_wine "$ORVANE_BUILD/bench/update_bench.exe" "$url" "$bytes" "$sha" "$(windows_path "$DATA/ours.exe")" $last | tr -d '\r')
  [ "$(get verified "$out")" = yes ] || { echo "the download failed: $out" >&2; exit 1; }
  rm -f "$DATA/ours.exe"
  if [ -z "$ours_s" ] || [ "$(echo "$(get seconds "$out") < $ours_s" | bc -l)" = 1 ]; then
    ours_s=$(get seconds "$out") received_s=$(get received_seconds "$out")
    peak=$(get peak_bytes "$out") base=$(get base_bytes "$out")
  fi
  loads="$loads $(cut -d' ' -f1 /proc/loadavg)"
done

if [ "$with_curl" = no ]; then
  printf 'update::Download (hash, re-read, hash): %6.3f s of %d MiB, verified; WinHTTP alone %.3f s, sockets alone %.3f s\n' \
    "$ours_s" "$MIB" "$floor_s" "$socket_s"
  printf '(curl is not installed: no reference)\n'
  summary "update download, $MIB MiB" "$(printf '%.3f s' "$ours_s")" - - "<=2"
  exit 0
fi
ratio=$(echo "$ours_s / $native_s" | bc -l)
floor_ratio=$(echo "$floor_s / $native_s" | bc -l)
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 2 ? "ok" : "SLOWER") }')
[ "$verdict" = ok ] || [ "$(echo "$floor_s / $native_s > 2" | bc -l)" = 0 ] || verdict="SLOWER, as the floor alone"
x() { echo "$1 / $native_s" | bc -l; }

printf 'file: %d MiB of random bytes over loopback HTTP from python3 -m http.server (verified by size and SHA-256);\n' "$MIB"
printf '  the fastest of %d runs of each, in turns; load average after each run:%s\n' "$RUNS" "$loads"
printf 'curl -o FILE && sha256sum FILE        : %6.3f s (curl %.3f s, sha256sum %.3f s)\n' "$native_s" "$curl_s" "$sum_s"
printf 'update::Download (hash, re-read, hash): %6.3f s  (%.2f x curl + sha256sum; target <= 2: %s)\n' "$ours_s" \
  "$ratio" "$verdict"
printf 'floor: WinHTTP alone under Wine       : %6.3f s  (%.2f x; WinHttpReadData of 1 MiB into one buffer, nothing else)\n' \
  "$floor_s" "$floor_ratio"
printf '  Wine'"'"'s sockets alone, no WinHTTP    : %6.3f s  (%.2f x; recv of 1 MiB)\n' "$socket_s" "$(x "$socket_s")"
printf '  (Wine'"'"'s WinHTTP reads the socket through an 8 KiB buffer whatever the read asks for, %d reads here,\n' \
  $(( bytes / 8192 ))
printf '  each a round trip to the one Wine server; the floor program, the same request, only reads into memory)\n'
printf 'update::Download above the floor      : %6.3f s  (body received, written and hashed at %.3f s, %+.3f s on\n' \
  "$(echo "$ours_s - $floor_s" | bc -l)" "$received_s" "$(echo "$received_s - $floor_s" | bc -l)"
printf '  the floor; then the last flush, the re-read and its hash %.3f s)\n' "$(echo "$ours_s - $received_s" | bc -l)"
printf 'peak memory                           : %.1f MiB (%.1f MiB before the download; %.4f x the file size)\n' \
  "$(echo "$peak / 1048576" | bc -l)" "$(echo "$base / 1048576" | bc -l)" "$(echo "$peak / $bytes" | bc -l)"
printf 'each step alone (last run): receive %.3f s (%d pieces from the HTTP client), write %.3f s (1 MiB writes),\n' \
  "$(get receive_seconds "$out")" "$(get pieces "$out")" "$(get write_seconds "$out")"
printf '  flush %.3f s, SHA-256 %.3f s, read back %.3f s (1 MiB reads); the download receives while it writes,\n' \
  "$(get flush_seconds "$out")" "$(get hash_seconds "$out")" "$(get read_seconds "$out")"
printf '  hashes and flushes, then reads back and hashes again\n'
summary "update download, $MIB MiB" "$(printf '%.3f s' "$ours_s")" "$(printf 'curl + sha256sum %.3f s' "$native_s")" \
  "$(printf '%.2f' "$ratio")" "<=2" "$([ "$verdict" != "SLOWER, as the floor alone" ] || echo "MISSED, as the floor alone")"
summary "update download: WinHTTP floor alone" "$(printf '%.3f s' "$floor_s")" \
  "$(printf 'curl + sha256sum %.3f s' "$native_s")" "$(printf '%.2f' "$floor_ratio")" -
failed=0
[ "$verdict" = ok ] || missed
exit "$failed"
