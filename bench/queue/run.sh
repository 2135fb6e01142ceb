#!/usr/bin/env bash
# Queue benchmark: a 1 GiB download and a 1 GiB upload through the main window's queue with the
# default settings, curl doing the same transfers in the same run; and a tree of 1,000 files in
# 100 folders downloaded through the queue, against lftp's mirror of the same tree. Three runs;
# the medians are printed (the peak memory: the largest).
# VESTRIGAL_BENCH_QUEUE_MIB changes the size of the large file; VESTRIGAL_BENCH_BLOCK the block size
# (the configuration window's buffer sizes) of our transfers.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/local-ftp.sh"
MIB="${VESTRIGAL_BENCH_QUEUE_MIB:-1024}"
RUNS="${VESTRIGAL_BENCH_RUNS:-3}"

work="$(mktemp -d "${TMPDIR:-/tmp}/bench-queue-XXXXXX")"
cleanup() {
  stop_local_ftp
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/root" "$work/local"
head -c "$((MIB * 1048576))" /dev/urandom >"$work/root/big.bin"
for d in $(seq 100); do
  mkdir -p "$work/root/tree/d$d"
  for f in $(seq 10); do head -c "$(((d * 10 + f) * 37 % 20000 + 100))" /dev/urandom >"$work/root/tree/d$d/f$f.dat"; done
done

start_local_ftp "$work/root" bench bench-pw "$work"
port="$LOCAL_FTP_PORT"
url="ftp://bench:bench-pw@127.0.0.1:$port"

: >"$work/results"
for run in $(seq "$RUNS"); do
  sync
  curl_down="$(curl -sS -o "$work/local/curl.bin" -w '%{time_total}' "$url/big.bin")"
  rm -f "$work/local/curl.bin"
  sync
  ours="$(QT_QPA_PLATFORM=offscreen "$BUILD/bench/queue/bench_queue" 127.0.0.1 "$port" bench bench-pw big.bin tree "$work/local")"
  cmp -s "$work/root/big.bin" "$work/local/down.bin" || { echo "queue: download differs" >&2; exit 1; }
  cmp -s "$work/root/big.bin" "$work/root/big.bin.up" || { echo "queue: upload differs" >&2; exit 1; }
  diff -r "$work/root/tree" "$work/local/tree" >/dev/null || { echo "queue: tree differs" >&2; exit 1; }
  rm -rf "$work/root/big.bin.up" "$work/local/tree"
  sync
  curl_up="$(curl -sS -T "$work/local/down.bin" -w '%{time_total}' "$url/curl.up")"
  rm -f "$work/root/curl.up" "$work/local/down.bin"
  start="$(date +%s.%N)"
  lftp -c "set ftp:passive-mode on; open -u bench,bench-pw -p $port 127.0.0.1; mirror /tree $work/local/lftp" >/dev/null
  lftp_s="$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {print e - s}')"
  rm -rf "$work/local/lftp"
  read -r down up tree rss <<<"$ours"
  echo "run $run: ours down $down up $up tree $tree s, rss $rss MiB; curl down $curl_down up $curl_up s; lftp $lftp_s s" >&2
  # Ratios of speeds for the transfers (higher is better), of times for the tree (lower is better).
  awk -v d="$down" -v u="$up" -v t="$tree" -v r="$rss" -v cd="$curl_down" -v cu="$curl_up" -v l="$lftp_s" \
    'BEGIN {printf "%.4f %.4f %.4f %s\n", cd / d, cu / u, t / l, r}' >>"$work/results"
done

printf 'queue_download_vs_curl %.2f ratio\n' "$(cut -d' ' -f1 "$work/results" | median)"
printf 'queue_upload_vs_curl %.2f ratio\n' "$(cut -d' ' -f2 "$work/results" | median)"
printf 'queue_peak_rss_MiB %s MiB\n' "$(cut -d' ' -f4 "$work/results" | sort -g | tail -1)"
printf 'queue_tree_1000_vs_lftp %.2f ratio\n' "$(cut -d' ' -f3 "$work/results" | median)"
