#!/usr/bin/env bash
# Download of a 200 MB bundle from songs-devserver over loopback, in the running application's
# mode (http_download_bench: frames at 60 Hz, XXH3-128 checked while the bytes arrive) against two
# peers fetching the same file from the same server: `curl -o`, and `curl -o` followed by
# `xxhsum -H2` (the same work: fetch and hash, digest compared). Every contender runs as a whole
# fresh process, timed from outside, under /usr/bin/time for its peak resident size; the order
# rotates each run. Prints every run, the medians, each ratio as ours / peer (below 1 is faster):
# the median of the ratios of the same run, so a drift of the machine's load falls on both sides,
# and every contender's peak memory.
# Usage: bench/http/run.sh [BUILD_DIR] [RUNS] [MIB]   (default build/default, 7 runs, 200 MiB)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
runs="${2:-7}"
mib="${3:-200}"
work="$(mktemp -d "${TMPDIR:-/tmp}/songs-http-bench.XXXXXX")"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/publish" "$work/out"
head -c $((mib << 20)) /dev/urandom > "$work/publish/bundle"
hash="$(xxhsum -H2 "$work/publish/bundle" 2>/dev/null | cut -d' ' -f1)"

"$build/tools/devserver/songs-devserver" --port 0 --root "$work/publish" --accounts "$work/accounts.sqlite" > "$work/server.log" &
server_pid=$!
for _ in $(seq 50); do grep -q "serving" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
url="$(grep -o 'http://[^ ]*' "$work/server.log")bundle"

now() { date +%s.%N; }
# Runs a command under /usr/bin/time, its peak resident size (KiB) left in $work/peak-$1.
measured() { local who="$1"; shift; /usr/bin/time -f %M -o "$work/peak-$who" "$@"; }
fmt() { printf '%.3f' "$1"; }
# Each runner prints its wall time in seconds, or fails.
run_ours() {
  local start line; start="$(now)"
  line="$(measured ours "$build/bench/http/http_download_bench" "$url" "$work/out/ours" "$hash")"
  echo "$(now) - $start" | bc -l
  sed 's/.*idle_rss_kib=\([0-9]*\).*/\1/; s/^/idle /' <<<"$line" > "$work/idle"
}
run_curl() {
  local start; start="$(now)"
  measured curl curl -sf -o "$work/out/curl" "$url"
  echo "$(now) - $start" | bc -l
}
run_curl_xxhsum() {
  local start digest; start="$(now)"
  measured curl_xxhsum curl -sf -o "$work/out/curl" "$url"
  digest="$(measured xxhsum xxhsum -H2 "$work/out/curl" 2>/dev/null | cut -d' ' -f1)"
  [ "$digest" = "$hash" ] || { echo "xxhsum digest $digest is not $hash" >&2; exit 1; }
  echo "$(now) - $start" | bc -l
}

declare -A times=([ours]="" [curl]="" [curl_xxhsum]="")
declare -A peaks=([ours]=0 [curl]=0 [curl_xxhsum]=0 [xxhsum]=0)
declare -A this_run
ratios_curl=""; ratios_curl_xxhsum=""
contenders=(ours curl curl_xxhsum)
idle_at_peak=0
for run in $(seq "$runs"); do
  # Rotate the order: every contender runs first, second and last equally often.
  shift_by=$(( (run - 1) % 3 ))
  order=("${contenders[@]:$shift_by}" "${contenders[@]:0:$shift_by}")
  line="run $run:"
  for who in "${order[@]}"; do
    rm -f "$work/out/"*
    sync
    t="$("run_$who")"
    t="$(printf '%.3f' "$t")"
    times[$who]+="$t "
    this_run[$who]="$t"
    line+=" $who $t s"
    for measured_one in "$who" xxhsum; do
      [ -f "$work/peak-$measured_one" ] || continue
      p="$(tail -1 "$work/peak-$measured_one")"; rm -f "$work/peak-$measured_one"
      if [ "$p" -gt "${peaks[$measured_one]}" ]; then
        peaks[$measured_one]="$p"
        [ "$measured_one" = ours ] && idle_at_peak="$(cut -d' ' -f2 "$work/idle")"
      fi
    done
  done
  ratios_curl+="$(echo "${this_run[ours]} / ${this_run[curl]}" | bc -l) "
  ratios_curl_xxhsum+="$(echo "${this_run[ours]} / ${this_run[curl_xxhsum]}" | bc -l) "
  echo "$line"
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
o="$(median <<<"${times[ours]}")"; c="$(median <<<"${times[curl]}")"; x="$(median <<<"${times[curl_xxhsum]}")"
echo "HttpClient, 60 Hz frames, hash checked: ${times[ours]}s  median $(fmt "$o") s ($(fmt "$(echo "$mib / $o" | bc -l)") MiB/s)"
echo "curl -o:                                ${times[curl]}s  median $(fmt "$c") s ($(fmt "$(echo "$mib / $c" | bc -l)") MiB/s)"
echo "curl -o + xxhsum -H2:                   ${times[curl_xxhsum]}s  median $(fmt "$x") s ($(fmt "$(echo "$mib / $x" | bc -l)") MiB/s)"
echo "ours / curl -o:            $(fmt "$(median <<<"$ratios_curl")")  (median of the runs' ratios; below 1 is faster; goal <= 1.11)"
echo "ours / curl -o + xxhsum:   $(fmt "$(median <<<"$ratios_curl_xxhsum")")"
echo "peak memory (/usr/bin/time): ours ${peaks[ours]} KiB (idle ${idle_at_peak} KiB, growth $(( (peaks[ours] - idle_at_peak) / 1024 )) MiB, goal <= 32)  curl ${peaks[curl]} KiB  xxhsum ${peaks[xxhsum]} KiB"

"$build/bench/http/bundle_open_bench"
