#!/usr/bin/env bash
# Transfer benchmark: a file (1 GiB; VESTRIGAL_BENCH_TRANSFER_MIB to change) downloaded and
# uploaded through the client's block API in 1024-byte blocks and, in the same run, with curl.
# The server is vsftpd on 127.0.0.1 (start_bench_ftp; VESTRIGAL_BENCH_SERVER=pyftpdlib for the
# tests' server), on a core of its own with the clients on the other. Each run pairs our transfer
# with curl's, in alternating order, and every transfer starts after a sync so that none pays for
# another's write-back. The files are kept in /dev/shm when it has room. Nine runs
# (VESTRIGAL_BENCH_RUNS), each printed on stderr; the medians are printed (the ratios are the medians
# of the per-run ratios), and for uploads the slowest run's ratio as well.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/local-ftp.sh"
MIB="${VESTRIGAL_BENCH_TRANSFER_MIB:-1024}"
RUNS="${VESTRIGAL_BENCH_RUNS:-9}"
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

start_bench_ftp "$work/root" "$work"
port="$LOCAL_FTP_PORT"
url="ftp://$BENCH_USER:$BENCH_PASSWORD@127.0.0.1:$port"
login=(127.0.0.1 "$port" "$BENCH_USER" "$BENCH_PASSWORD")
uploaded="$work/root/$BENCH_UP"

ours_down() { sync; "${CLIENT_PIN[@]}" "$BENCH" down "${login[@]}" big.bin "$work/local/ours.bin" >"$work/down.txt"; }
curl_down() { sync; "${CLIENT_PIN[@]}" curl -sS -o "$work/local/curl.bin" -w '%{speed_download}' "$url/big.bin" >"$work/curl_down.txt"; }
ours_up() { sync; "${CLIENT_PIN[@]}" "$BENCH" up "${login[@]}" "${BENCH_UP}ours.up" "$work/local/source.bin" >"$work/up.txt"; }
curl_up() { sync; "${CLIENT_PIN[@]}" curl -sS -T "$work/local/source.bin" -w '%{speed_upload}' "$url/${BENCH_UP}curl.up" >"$work/curl_up.txt"; }
check() { cmp -s "$work/root/big.bin" "$1" || { echo "transfer: $1 differs" >&2; exit 1; }; }

: >"$work/results"
for run in $(seq "$RUNS"); do
  if [ $((run % 2)) -eq 1 ]; then ours_down; curl_down; curl_up; ours_up; else curl_down; ours_down; ours_up; curl_up; fi
  check "$work/local/ours.bin"
  check "$uploaded/ours.up"
  check "$uploaded/curl.up"
  rm -f "$work/local/ours.bin" "$work/local/curl.bin" "$uploaded/ours.up" "$uploaded/curl.up"
  down="$(awk '/^ftp_download_MBps/{print $2}' "$work/down.txt")"
  up="$(awk '/^ftp_upload_MBps/{print $2}' "$work/up.txt")"
  rss="$(awk '/^ftp_download_peak_rss_MiB/{print $2}' "$work/down.txt")"
  up_cpu="$(awk '/^ftp_upload_cpu_s/{print $2}' "$work/up.txt")"
  cd_="$(cat "$work/curl_down.txt")"
  cu="$(cat "$work/curl_up.txt")"
  awk -v d="$down" -v u="$up" -v r="$rss" -v cd="$cd_" -v cu="$cu" \
    'BEGIN {printf "%s %s %s %.4f %.4f\n", d, u, r, d * 1e6 / cd, u * 1e6 / cu}' >>"$work/results"
  awk -v run="$run" -v cd="$cd_" -v cu="$cu" -v c="$up_cpu" '{
    printf "run %d: download ours %s curl %.1f MB/s (%.2f); upload ours %s curl %.1f MB/s (%.2f), our CPU %s s of %.3f s; rss %s MiB\n",
      run, $1, cd / 1e6, $4, $2, cu / 1e6, $5, c, '"$MIB"' * 1.048576 / $2, $3 }' <(tail -1 "$work/results") >&2
done

printf 'ftp_download_MBps %s MB/s\n' "$(cut -d' ' -f1 "$work/results" | median)"
printf 'ftp_upload_MBps %s MB/s\n' "$(cut -d' ' -f2 "$work/results" | median)"
printf 'ftp_download_vs_curl %.2f ratio\n' "$(cut -d' ' -f4 "$work/results" | median)"
printf 'ftp_upload_vs_curl %.2f ratio\n' "$(cut -d' ' -f5 "$work/results" | median)"
printf 'ftp_upload_vs_curl_min %.2f ratio\n' "$(cut -d' ' -f5 "$work/results" | sort -g | head -1)"
printf 'ftp_download_peak_rss_MiB %s MiB\n' "$(cut -d' ' -f3 "$work/results" | sort -g | tail -1)"
