#!/usr/bin/env bash
# Transfer benchmark: a file (1 GiB; VESTRIGAL_BENCH_TRANSFER_MIB to change) downloaded and
# uploaded through the client's block API in 1024-byte blocks and, in the same run, with curl,
# against a local pyftpdlib server (tests/support/ftpserver.py: sendfile for downloads, 1 MiB
# receive chunks for uploads). Each run pairs our transfer with curl's, in alternating order, and
# every transfer starts after a sync so that none pays for another's write-back. The files are kept
# in /dev/shm when it has room. Five runs; the
# medians are printed (the ratios are the medians of the per-run ratios), and for uploads the
# slowest run's ratio as well.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/local-ftp.sh"
MIB="${VESTRIGAL_BENCH_TRANSFER_MIB:-1024}"
RUNS="${VESTRIGAL_BENCH_RUNS:-5}"
BENCH="$BUILD/bench/transfer/bench_transfer"

# Files live in memory (/dev/shm) when there is room, so that the disk's write-back, which swings
# widely on a shared machine, is not what decides the figures.
place="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ "$(df -Pm /dev/shm | awk 'NR==2 {print $4}')" -gt $((MIB * 7)) ]; then place=/dev/shm; fi
work="$(mktemp -d "$place/bench-transfer-XXXXXX")"
cleanup() {
  stop_local_ftp
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/root" "$work/local"
head -c "$((MIB * 1048576))" /dev/urandom >"$work/root/big.bin"
cp "$work/root/big.bin" "$work/local/source.bin"

start_local_ftp "$work/root" bench bench-pw "$work"
port="$LOCAL_FTP_PORT"
url="ftp://bench:bench-pw@127.0.0.1:$port"
login=(127.0.0.1 "$port" bench bench-pw)

ours_down() { sync; "$BENCH" down "${login[@]}" big.bin "$work/local/ours.bin" >"$work/down.txt"; }
curl_down() { sync; curl -sS -o "$work/local/curl.bin" -w '%{speed_download}' "$url/big.bin" >"$work/curl_down.txt"; }
ours_up() { sync; "$BENCH" up "${login[@]}" ours.up "$work/local/source.bin" >"$work/up.txt"; }
curl_up() { sync; curl -sS -T "$work/local/source.bin" -w '%{speed_upload}' "$url/curl.up" >"$work/curl_up.txt"; }
check() { cmp -s "$work/root/big.bin" "$1" || { echo "transfer: $1 differs" >&2; exit 1; }; }

: >"$work/results"
for run in $(seq "$RUNS"); do
  if [ $((run % 2)) -eq 1 ]; then ours_down; curl_down; curl_up; ours_up; else curl_down; ours_down; ours_up; curl_up; fi
  check "$work/local/ours.bin"
  check "$work/root/ours.up"
  rm -f "$work/local/ours.bin" "$work/local/curl.bin" "$work/root/ours.up" "$work/root/curl.up"
  down="$(awk '/^ftp_download_MBps/{print $2}' "$work/down.txt")"
  up="$(awk '/^ftp_upload_MBps/{print $2}' "$work/up.txt")"
  rss="$(awk '/^ftp_download_peak_rss_MiB/{print $2}' "$work/down.txt")"
  cd_="$(cat "$work/curl_down.txt")"
  cu="$(cat "$work/curl_up.txt")"
  echo "run $run: ours down $down up $up MB/s, rss $rss MiB; curl down $cd_ up $cu B/s" >&2
  awk -v d="$down" -v u="$up" -v r="$rss" -v cd="$cd_" -v cu="$cu" \
    'BEGIN {printf "%s %s %s %.4f %.4f\n", d, u, r, d * 1e6 / cd, u * 1e6 / cu}' >>"$work/results"
done

printf 'ftp_download_MBps %s MB/s\n' "$(cut -d' ' -f1 "$work/results" | median)"
printf 'ftp_upload_MBps %s MB/s\n' "$(cut -d' ' -f2 "$work/results" | median)"
printf 'ftp_download_vs_curl %.2f ratio\n' "$(cut -d' ' -f4 "$work/results" | median)"
printf 'ftp_upload_vs_curl %.2f ratio\n' "$(cut -d' ' -f5 "$work/results" | median)"
printf 'ftp_upload_vs_curl_min %.2f ratio\n' "$(cut -d' ' -f5 "$work/results" | sort -g | head -1)"
printf 'ftp_download_peak_rss_MiB %s MiB\n' "$(cut -d' ' -f3 "$work/results" | sort -g | tail -1)"
