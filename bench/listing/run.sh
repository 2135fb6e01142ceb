#!/usr/bin/env bash
# Listing benchmark: a remote folder of 10,000 files listed through the main window (three runs,
# each with a fresh program folder), and curl's LIST of the same folder in the same run. Then,
# from the transfer benchmarks' server (vsftpd), that folder listed in one window idle and while
# the queue downloads a 1 GiB file on its own connection, in turn (five runs, VESTRIGAL_BENCH_RUNS;
# VESTRIGAL_BENCH_LISTING_MIB changes the size): the medians' ratio. The client is not pinned to a
# core there: its listing and its transfer thread run on the cores the server leaves.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/local-ftp.sh"
bench_session "$0" "$@"
FILES="${VESTRIGAL_BENCH_LISTING_FILES:-10000}"
MIB="${VESTRIGAL_BENCH_LISTING_MIB:-1024}"
RUNS="${VESTRIGAL_BENCH_RUNS:-5}"

place="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ "$(df -Pm /dev/shm | awk 'NR==2 {print $4}')" -gt $((MIB * 3)) ]; then place=/dev/shm; fi
work="$(mktemp -d "$place/bench-listing-XXXXXX")"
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

stop_local_ftp
head -c "$((MIB * 1048576))" /dev/urandom >"$work/root/big.bin"
mkdir -p "$work/local"
start_bench_ftp "$work/root" "$work"
unpinned=()
[ -z "$PIN_NICE" ] || unpinned=(nice -n "$PIN_NICE")
read -r idle during < <(QT_QPA_PLATFORM=offscreen "${unpinned[@]}" \
  "$BUILD/bench/listing/bench_listing" 127.0.0.1 "$LOCAL_FTP_PORT" "$BENCH_USER" "$BENCH_PASSWORD" /many/ "$RUNS" \
  big.bin "$work/local")
[ -n "${during:-}" ] || { echo "listing: no figures during the download" >&2; exit 1; }
echo "listing from $BENCH_SERVER: idle $idle s, during a download $during s" >&2
awk -v i="$idle" -v d="$during" 'BEGIN {printf "remote_list_10k_during_transfer_ratio %.2f ratio\n", d / i}'
