#!/usr/bin/env bash
# Listing benchmark: a remote folder of 10,000 files listed through the main window (three runs,
# each with a fresh program folder), and curl's LIST of the same folder in the same run.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/local-ftp.sh"
FILES="${VESTRIGAL_BENCH_LISTING_FILES:-10000}"

work="$(mktemp -d "${TMPDIR:-/tmp}/bench-listing-XXXXXX")"
cleanup() {
  stop_local_ftp
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/root/many"
(cd "$work/root/many" && for i in $(seq "$FILES"); do : >"file$i.$((i % 7)).txt"; done)

start_local_ftp "$work/root" bench bench-pw "$work"
port="$LOCAL_FTP_PORT"

curl_s="$(for _ in 1 2 3; do
  curl -sS -o /dev/null -w '%{time_total}\n' "ftp://bench:bench-pw@127.0.0.1:$port/many/"
done | median)"
ours="$(QT_QPA_PLATFORM=offscreen "$BUILD/bench/listing/bench_listing" 127.0.0.1 "$port" bench bench-pw /many/ 3)"
echo "curl LIST: $curl_s s" >&2
printf 'remote_list_10k_s %.3f s\n' "$ours"
awk -v o="$ours" -v c="$curl_s" 'BEGIN {printf "remote_list_10k_vs_curl %.2f ratio\n", o / c}'
