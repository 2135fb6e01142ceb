#!/usr/bin/env bash
# Transfer benchmark: a file (1 GiB; VESTRIGAL_BENCH_TRANSFER_MIB to change) downloaded and
# uploaded through the client's block API in 1024-byte blocks and, in the same run, with curl.
# The server is vsftpd on 127.0.0.1 (start_bench_ftp; VESTRIGAL_BENCH_SERVER=pyftpdlib for the
# tests' server), on a core of its own with the clients on the other. Each run moves the file twice
# with our client and twice with curl each way, in the order ours, curl, curl, ours (the reverse in
# the next run), and every transfer starts after a sync so that none pays for another's write-back.
# The files are kept in /dev/shm when it has room. Nine runs (VESTRIGAL_BENCH_RUNS), each printed on
# stderr with every transfer's time; the medians are printed (the ratios are the medians of the
# per-run ratios), and for uploads the slowest run's ratio as well.
#
# With VESTRIGAL_BENCH_TLS=1 (bench/ftps) every transfer runs over TLS: the server requires it for the
# login and the data (and, vsftpd, that data connections resume the control connection's session),
# our client is told to require it (ftpes://) and curl gets --ssl-reqd; the figures are named ftps_*.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/local-ftp.sh"
bench_session "$0" "$@"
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

name=ftp
curl_tls=()
if [ "${VESTRIGAL_BENCH_TLS:-0}" = 1 ]; then
  name=ftps
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=bench \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  export LOCAL_FTP_TLS_CERT="$work/cert.pem" LOCAL_FTP_TLS_KEY="$work/key.pem"
  # Our client trusts this certificate as a user who chose "Always trust" would.
  export VESTRIGAL_BENCH_SECURITY=explicit
  VESTRIGAL_BENCH_TRUST="$(openssl x509 -in "$work/cert.pem" -noout -fingerprint -sha256 | sed 's/.*=//; s/://g')"
  export VESTRIGAL_BENCH_TRUST
  curl_tls=(--ssl-reqd --insecure)
fi
start_bench_ftp "$work/root" "$work"
port="$LOCAL_FTP_PORT"
url="ftp://$BENCH_USER:$BENCH_PASSWORD@127.0.0.1:$port"
login=(127.0.0.1 "$port" "$BENCH_USER" "$BENCH_PASSWORD")
uploaded="$work/root/$BENCH_UP"

bytes=$((MIB * 1048576))
# Each appends "seconds [client CPU seconds]" to $work/times. Ours' files are compared with the
# original and removed right after the transfer, curl's removed: files kept for the end of the run
# would make the later transfers wait while the machine frees memory for them.
ours_down() {
  sync
  "${CLIENT_PIN[@]}" "$BENCH" down "${login[@]}" big.bin "$work/local/ours.bin" >"$work/ours.txt"
  check "$work/local/ours.bin"
  awk -v b="$bytes" '/^ftp_download_MBps/ {printf "%.4f ", b / ($2 * 1e6)} /^ftp_download_cpu_s/ {c = $2}
    /^ftp_download_peak_rss_MiB/ {r = $2} END {print c, r}' "$work/ours.txt" >>"$work/times"
}
curl_down() {
  sync
  "${CLIENT_PIN[@]}" curl -sS "${curl_tls[@]}" -o "$work/local/curl.bin" -w '%{time_total}\n' "$url/big.bin" >>"$work/times"
  rm -f "$work/local/curl.bin"
}
ours_up() {
  sync
  "${CLIENT_PIN[@]}" "$BENCH" up "${login[@]}" "${BENCH_UP}ours.up" "$work/local/source.bin" >"$work/ours.txt"
  check "$uploaded/ours.up"
  awk -v b="$bytes" '/^ftp_upload_MBps/ {printf "%.4f ", b / ($2 * 1e6)} /^ftp_upload_cpu_s/ {c = $2} END {print c}' \
    "$work/ours.txt" >>"$work/times"
}
curl_up() {
  sync
  "${CLIENT_PIN[@]}" curl -sS "${curl_tls[@]}" -T "$work/local/source.bin" -w '%{time_total}\n' "$url/${BENCH_UP}curl.up" >>"$work/times"
  rm -f "$uploaded/curl.up"
}
check() {
  cmp -s "$work/root/big.bin" "$1" || { echo "transfer: $1 differs" >&2; exit 1; }
  rm -f "$1"
}

# One transfer each way with each client first, not timed: the first pays for memory the machine
# must find for the files and for the server's first sessions, and whichever went first would carry that.
curl_down; ours_down; curl_up; ours_up

# A run is two of ours and two of curl's per direction, in the order ABBA (BAAB in the next run):
# a drift in the machine's load then weighs on both alike, and the run's ratio is of the summed
# times. The results hold per run: download MB/s, upload MB/s, peak RSS, download ratio, upload ratio.
: >"$work/results"
for run in $(seq "$RUNS"); do
  : >"$work/times"
  if [ $((run % 2)) -eq 1 ]; then
    ours_down; curl_down; curl_down; ours_down; ours_up; curl_up; curl_up; ours_up
  else
    curl_down; ours_down; ours_down; curl_down; curl_up; ours_up; ours_up; curl_up
  fi
  # times: 8 lines in the order run; ours' carry the CPU time (and the download the RSS).
  awk -v run="$run" -v odd=$((run % 2)) -v b="$bytes" -v results="$work/results" '
    { t[NR] = $1; c[NR] = $2; if ($3 != "") rss = rss > $3 ? rss : $3 }
    END {
      # Which of the 8 lines are ours: ABBA in odd runs, BAAB in even ones.
      for (i = 1; i <= 8; i++) { k = (i - 1) % 4; mine[i] = odd ? (k == 0 || k == 3) : (k == 1 || k == 2) }
      for (d = 0; d < 2; d++) {
        o[d] = 0; p[d] = 0; cpu[d] = 0; s[d] = ""
        for (i = 4 * d + 1; i <= 4 * d + 4; i++) {
          if (mine[i]) { o[d] += t[i]; cpu[d] += c[i]; s[d] = s[d] sprintf(" ours %.3f", t[i]) }
          else { p[d] += t[i]; s[d] = s[d] sprintf(" curl %.3f", t[i]) }
        }
      }
      printf "run %d: download%s s (ratio %.2f); upload%s s (ratio %.2f, our CPU %.3f of %.3f s); rss %s MiB\n",
        run, s[0], p[0] / o[0], s[1], p[1] / o[1], cpu[1], o[1], rss > "/dev/stderr"
      printf "%.1f %.1f %s %.6f %.6f\n", 2 * b / 1e6 / o[0], 2 * b / 1e6 / o[1], rss, p[0] / o[0], p[1] / o[1] >> results
    }' "$work/times"
done

printf '%s_download_MBps %s MB/s\n' "$name" "$(cut -d' ' -f1 "$work/results" | median)"
printf '%s_upload_MBps %s MB/s\n' "$name" "$(cut -d' ' -f2 "$work/results" | median)"
printf '%s_download_vs_curl %.2f ratio\n' "$name" "$(cut -d' ' -f4 "$work/results" | median)"
printf '%s_upload_vs_curl %.2f ratio\n' "$name" "$(cut -d' ' -f5 "$work/results" | median)"
printf '%s_upload_vs_curl_min %.2f ratio\n' "$name" "$(cut -d' ' -f5 "$work/results" | sort -g | head -1)"
printf '%s_download_peak_rss_MiB %s MiB\n' "$name" "$(cut -d' ' -f3 "$work/results" | sort -g | tail -1)"
