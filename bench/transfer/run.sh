#!/usr/bin/env bash
# Transfer benchmark: a file (1 GiB; VESTRIGAL_BENCH_TRANSFER_MIB to change) downloaded and
# uploaded through the client's block API in 1024-byte blocks and, in the same run, with curl,
# against a local pyftpdlib server (tests/support/ftpserver.py: sendfile for downloads, 1 MiB
# receive chunks for uploads). Three runs; the medians are printed.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
MIB="${VESTRIGAL_BENCH_TRANSFER_MIB:-1024}"
RUNS="${VESTRIGAL_BENCH_RUNS:-3}"

work="$(mktemp -d "${TMPDIR:-/tmp}/bench-transfer-XXXXXX")"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/root" "$work/local"
head -c "$((MIB * 1048576))" /dev/urandom >"$work/root/big.bin"

/usr/bin/python3 "$ROOT/tests/support/ftpserver.py" "$work/root" bench bench-pw 0 >"$work/port" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do grep -q '^PORT ' "$work/port" && break; sleep 0.1; done
port="$(awk '/^PORT /{print $2}' "$work/port")"
[ -n "$port" ] || { echo "transfer: the FTP server did not start" >&2; exit 1; }
url="ftp://bench:bench-pw@127.0.0.1:$port"

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
: >"$work/results"
for run in $(seq "$RUNS"); do
  # Every transfer starts after a sync, so that none pays for the write-back of another's file.
  sync
  curl_down="$(curl -sS -o "$work/local/curl.bin" -w '%{speed_download}' "$url/big.bin")"
  rm -f "$work/local/curl.bin"
  sync
  ours="$("$BUILD/bench/transfer/bench_transfer" 127.0.0.1 "$port" bench bench-pw big.bin "$work/local")"
  cmp -s "$work/root/big.bin" "$work/local/down.bin" || { echo "transfer: download differs" >&2; exit 1; }
  cmp -s "$work/root/big.bin" "$work/root/big.bin.up" || { echo "transfer: upload differs" >&2; exit 1; }
  rm -f "$work/root/big.bin.up"
  sync
  curl_up="$(curl -sS -T "$work/local/down.bin" -w '%{speed_upload}' "$url/curl.up")"
  rm -f "$work/root/curl.up" "$work/local/down.bin"
  down="$(awk '/^ftp_download_MBps/{print $2}' <<<"$ours")"
  up="$(awk '/^ftp_upload_MBps/{print $2}' <<<"$ours")"
  rss="$(awk '/^ftp_download_peak_rss_MiB/{print $2}' <<<"$ours")"
  echo "run $run: ours down $down up $up MB/s, rss $rss MiB; curl down $curl_down up $curl_up B/s" >&2
  awk -v d="$down" -v u="$up" -v r="$rss" -v cd="$curl_down" -v cu="$curl_up" \
    'BEGIN {printf "%s %s %s %.4f %.4f\n", d, u, r, d * 1e6 / cd, u * 1e6 / cu}' >>"$work/results"
done

printf 'ftp_download_MBps %s MB/s\n' "$(cut -d' ' -f1 "$work/results" | median)"
printf 'ftp_upload_MBps %s MB/s\n' "$(cut -d' ' -f2 "$work/results" | median)"
printf 'ftp_download_vs_curl %.2f ratio\n' "$(cut -d' ' -f4 "$work/results" | median)"
printf 'ftp_upload_vs_curl %.2f ratio\n' "$(cut -d' ' -f5 "$work/results" | median)"
printf 'ftp_download_peak_rss_MiB %s MiB\n' "$(cut -d' ' -f3 "$work/results" | sort -g | tail -1)"
