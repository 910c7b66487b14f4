#!/usr/bin/env bash
# Download of a 200 MB bundle from songs-devserver over loopback: HttpClient (streamed to disk,
# XXH3-128 checked) against `curl -o` of the same file from the same server, alternating, three
# runs each; then peak memory, and the bundle-open benchmark.
# Usage: bench/http/run.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
work="$(mktemp -d "${TMPDIR:-/tmp}/songs-http-bench.XXXXXX")"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/publish" "$work/out"
head -c $((200 << 20)) /dev/urandom > "$work/publish/bundle"
hash="$(xxhsum -H2 "$work/publish/bundle" | cut -d' ' -f1)"

"$build/tools/devserver/songs-devserver" --port 0 --root "$work/publish" > "$work/server.log" &
server_pid=$!
for _ in $(seq 50); do grep -q "serving" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
url="$(grep -o 'http://[^ ]*' "$work/server.log")bundle"

median() { sort -n | sed -n 2p; }
curl_times=(); ours=(); ours_nosync=()
for _ in 1 2 3; do
  rm -f "$work/out/"*
  curl_times+=("$(curl -s -o "$work/out/curl" -w '%{time_total}' "$url")")
  rm -f "$work/out/"*
  ours+=("$("$build/bench/http/http_download_bench" "$url" "$work/out/ours" "$hash" | sed 's/.*seconds=\([0-9.]*\).*/\1/')")
  rm -f "$work/out/"*
  ours_nosync+=("$("$build/bench/http/http_download_bench" "$url" "$work/out/ours" "$hash" --no-sync | sed 's/.*seconds=\([0-9.]*\).*/\1/')")
done
c="$(printf '%s\n' "${curl_times[@]}" | median)"
o="$(printf '%s\n' "${ours[@]}" | median)"
n="$(printf '%s\n' "${ours_nosync[@]}" | median)"
echo "curl -o:                 ${curl_times[*]} s (median $c s)"
echo "HttpClient (fsync):      ${ours[*]} s (median $o s)  ratio to curl $(echo "$c / $o" | bc -l | cut -c1-5)"
echo "HttpClient (no fsync):   ${ours_nosync[*]} s (median $n s)  ratio to curl $(echo "$c / $n" | bc -l | cut -c1-5)"

rm -f "$work/out/"*
line="$("$build/bench/http/http_download_bench" "$url" "$work/out/ours" "$hash")"
idle="$(sed 's/.*idle_rss_kib=\([0-9]*\).*/\1/' <<<"$line")"; peak="$(sed 's/.*peak_rss_kib=\([0-9]*\).*/\1/' <<<"$line")"
echo "memory: idle ${idle} KiB, peak ${peak} KiB, growth $(( (peak - idle) / 1024 )) MiB (goal <= 32)"
rm -f "$work/out/"*
echo "frame-driven at 60 Hz:   $("$build/bench/http/http_download_bench" "$url" "$work/out/ours" "$hash" --frames 60)"

"$build/bench/http/bundle_open_bench"
