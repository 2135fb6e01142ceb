#!/usr/bin/env bash
# Listing benchmark: a remote folder of 10,000 files listed through the main window (three runs,
# each with a fresh program folder), and curl's LIST of the same folder in the same run.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
FILES="${VESTRIGAL_BENCH_LISTING_FILES:-10000}"

work="$(mktemp -d "${TMPDIR:-/tmp}/bench-listing-XXXXXX")"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/root/many"
(cd "$work/root/many" && for i in $(seq "$FILES"); do : >"file$i.$((i % 7)).txt"; done)

/usr/bin/python3 "$ROOT/tests/support/ftpserver.py" "$work/root" bench bench-pw 0 >"$work/port" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do grep -q '^PORT ' "$work/port" && break; sleep 0.1; done
port="$(awk '/^PORT /{print $2}' "$work/port")"
[ -n "$port" ] || { echo "listing: the FTP server did not start" >&2; exit 1; }

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
curl_s="$(for _ in 1 2 3; do
  curl -sS -o /dev/null -w '%{time_total}\n' "ftp://bench:bench-pw@127.0.0.1:$port/many/"
done | median)"
ours="$(QT_QPA_PLATFORM=offscreen "$BUILD/bench/listing/bench_listing" 127.0.0.1 "$port" bench bench-pw /many/ 3)"
echo "curl LIST: $curl_s s" >&2
printf 'remote_list_10k_s %.3f s\n' "$ours"
awk -v o="$ours" -v c="$curl_s" 'BEGIN {printf "remote_list_10k_vs_curl %.2f ratio\n", o / c}'
