#!/usr/bin/env bash
# Queue benchmark: a 1 GiB download and a 1 GiB upload through the main window's queue with the
# default settings, curl doing the same transfers in the same run; and a tree of 1,000 files in
# 100 folders downloaded through the queue (a process of its own, next to lftp's run), against
# lftp's mirror of the same tree, and that tree
# again with 4 simultaneous transfers against lftp's mirror --parallel=4; with the tree, the busy time
# of the server's core while ours moved, over lftp's time (no client work could take the tree's ratio
# below it). Once, after the runs, a
# tree of 20,000 files in 20 folders is queued without moving it: the growth of the peak memory per
# entry queued; and a download the server cuts at half, queued again and resumed: the bytes moved
# over the file's size. The server is
# vsftpd on 127.0.0.1 (start_bench_ftp; VESTRIGAL_BENCH_SERVER=pyftpdlib for the tests' server), on
# a core of its own with the clients on the other; files are kept in /dev/shm when it has room.
# Seven runs (VESTRIGAL_BENCH_RUNS), ours and the peers' in alternating order, each printed on
# stderr; the medians are printed (the peak memory: the largest), and for uploads the slowest run's
# ratio as well.
# VESTRIGAL_BENCH_QUEUE_MIB changes the size of the large file; VESTRIGAL_BENCH_QUEUE_ENTRIES the
# number of files of the large tree; VESTRIGAL_BENCH_BLOCK the block size
# (the configuration window's buffer sizes) of our transfers.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/local-ftp.sh"
bench_session "$0" "$@"
MIB="${VESTRIGAL_BENCH_QUEUE_MIB:-1024}"
RUNS="${VESTRIGAL_BENCH_RUNS:-7}"
ENTRIES="${VESTRIGAL_BENCH_QUEUE_ENTRIES:-20000}"

place="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ "$(df -Pm /dev/shm | awk 'NR==2 {print $4}')" -gt $((MIB * 7)) ]; then place=/dev/shm; fi
work="$(mktemp -d "$place/bench-queue-XXXXXX")"
cleanup() {
  stop_local_ftp
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/root" "$work/local"
head -c "$((MIB * 1048576))" /dev/urandom >"$work/root/big.bin"
cp "$work/root/big.bin" "$work/local/source.bin"
for d in $(seq 100); do
  mkdir -p "$work/root/tree/d$d"
  for f in $(seq 10); do head -c "$(((d * 10 + f) * 37 % 20000 + 100))" /dev/urandom >"$work/root/tree/d$d/f$f.dat"; done
done
for d in $(seq 20); do
  mkdir -p "$work/root/many/d$d"
  (cd "$work/root/many/d$d" && for f in $(seq $((ENTRIES / 20))); do : >"file$f.$((f % 7)).dat"; done)
done

start_bench_ftp "$work/root" "$work"
port="$LOCAL_FTP_PORT"
url="ftp://$BENCH_USER:$BENCH_PASSWORD@127.0.0.1:$port"
uploaded="$work/root/$BENCH_UP"

# Writing into memory this machine has handed back to its host costs several times what writing
# into memory just freed does, and the machine hands freed memory back soon: the same 1 GiB upload
# took 0.5 s or 7 s by that alone, the server's copy into its pages taking the time. Before each
# timed large transfer, what it will write is written on the server's core and removed, so that
# ours and curl's write into memory in the same state.
warm() {
  local core=()
  [ -z "$PIN_SERVER_CORE" ] || core=(taskset -c "$PIN_SERVER_CORE")
  "${core[@]}" head -c "$(($1 * MIB * 1048576))" /dev/zero >"$work/warm"
  rm -f "$work/warm"
}
curl_down() {
  sync
  warm 1
  curl_down_s="$("${CLIENT_PIN[@]}" curl -sS -o "$work/local/curl.bin" -w '%{time_total}' "$url/big.bin")"
  rm -f "$work/local/curl.bin"
}
curl_up() {
  sync
  warm 1
  curl_up_s="$("${CLIENT_PIN[@]}" curl -sS -T "$work/local/source.bin" -w '%{time_total}' "$url/${BENCH_UP}curl.up")"
  rm -f "$uploaded/curl.up"
}
rss=0
peak() { rss="$(awk -v a="$rss" -v b="$1" 'BEGIN {print (a > b ? a : b)}')"; } # the largest in the run
# Each large transfer in a process of its own, next to curl's, after the same warming.
ours_down() {
  sync
  warm 1
  local down_rss
  read -r down _ _ down_rss _ < <(VESTRIGAL_BENCH_LARGE=down QT_QPA_PLATFORM=offscreen "${CLIENT_PIN[@]}" \
    "$BUILD/bench/queue/bench_queue" 127.0.0.1 "$port" "$BENCH_USER" "$BENCH_PASSWORD" big.bin - "$work/local")
  # Compared and removed at once: files kept longer would make the next transfers wait while the
  # machine frees memory for them.
  cmp -s "$work/root/big.bin" "$work/local/down.bin" || { echo "queue: download differs" >&2; exit 1; }
  rm -f "$work/local/down.bin"
  peak "$down_rss"
}
ours_up() {
  sync
  warm 1
  local up_rss
  read -r _ up _ up_rss _ < <(VESTRIGAL_BENCH_LARGE=up QT_QPA_PLATFORM=offscreen "${CLIENT_PIN[@]}" \
    "$BUILD/bench/queue/bench_queue" 127.0.0.1 "$port" "$BENCH_USER" "$BENCH_PASSWORD" big.bin - "$work/local" \
    "${BENCH_UP}big.bin.up")
  cmp -s "$work/local/source.bin" "$uploaded/big.bin.up" || { echo "queue: upload differs" >&2; exit 1; }
  rm -f "$uploaded/big.bin.up"
  peak "$up_rss"
}
# The tree alone with our defaults, in a process of its own as lftp's runs, next to lftp's run (its
# transfer connections log in within the time, as lftp's does).
ours_tree() {
  local tree_rss
  read -r _ _ tree tree_rss _ tree_server _ < <(VESTRIGAL_BENCH_SERVER_CORE="$PIN_SERVER_CORE" \
    QT_QPA_PLATFORM=offscreen "${CLIENT_PIN[@]}" \
    "$BUILD/bench/queue/bench_queue" 127.0.0.1 "$port" "$BENCH_USER" "$BENCH_PASSWORD" - tree "$work/local")
  diff -r "$work/root/tree" "$work/local/tree" >/dev/null || { echo "queue: tree differs" >&2; exit 1; }
  rm -rf "$work/local/tree"
  peak "$tree_rss"
}
# The tree alone, with 4 simultaneous transfers.
ours_parallel() {
  read -r _ _ tree4 _ _ < <(VESTRIGAL_BENCH_SIMULTANEOUS=4 QT_QPA_PLATFORM=offscreen "${CLIENT_PIN[@]}" \
    "$BUILD/bench/queue/bench_queue" 127.0.0.1 "$port" "$BENCH_USER" "$BENCH_PASSWORD" - tree "$work/local")
  diff -r "$work/root/tree" "$work/local/tree" >/dev/null || { echo "queue: tree differs" >&2; exit 1; }
  rm -rf "$work/local/tree"
}
# The seconds the server's core has been busy since boot (user, nice, system, irq, softirq); 0 when
# the server has no core of its own.
server_busy() {
  if [ -z "$PIN_SERVER_CORE" ]; then echo 0; return; fi
  awk -v cpu="cpu$PIN_SERVER_CORE" -v hz="$(getconf CLK_TCK)" '$1 == cpu {print ($2 + $3 + $4 + $7 + $8) / hz}' /proc/stat
}
# mirror VAR [OPTIONS]: the tree with lftp's mirror; its seconds in VAR, the seconds the server's
# core was busy meanwhile in lftp_server.
mirror_into() {
  local var="$1" start busy
  shift
  busy="$(server_busy)"
  start="$(date +%s.%N)"
  "${CLIENT_PIN[@]}" lftp -c "set ftp:passive-mode on; open -u $BENCH_USER,$BENCH_PASSWORD -p $port 127.0.0.1; mirror $* /tree $work/local/lftp" >/dev/null
  printf -v "$var" '%s' "$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {print e - s}')"
  lftp_server="$(awk -v a="$busy" -v b="$(server_busy)" 'BEGIN {print b - a}')"
  diff -r "$work/root/tree" "$work/local/lftp" >/dev/null || { echo "queue: lftp's tree differs" >&2; exit 1; }
  rm -rf "$work/local/lftp"
}
lftp_s="" lftp4_s="" lftp_server=0 lftp1_server=0
mirror() {
  mirror_into lftp_s
  lftp1_server="$lftp_server"
}
mirror_parallel() { mirror_into lftp4_s --parallel=4; }

# One round of each first, not timed: the first pays for memory the machine must find for the
# files and for the server's first sessions, and whichever client went first would carry that.
curl_down
curl_up
ours_down 2>/dev/null
ours_up 2>/dev/null

: >"$work/results"
for run in $(seq "$RUNS"); do
  rss=0
  if [ $((run % 2)) -eq 1 ]; then
    curl_down; ours_down; curl_up; ours_up; mirror; ours_tree; ours_parallel; mirror_parallel
  else
    mirror_parallel; ours_parallel; ours_tree; mirror; ours_up; curl_up; ours_down; curl_down
  fi
  echo "run $run: ours down $down up $up tree $tree tree at 4 $tree4 s, rss $rss MiB;" \
    "curl down $curl_down_s up $curl_up_s s; lftp $lftp_s at 4 $lftp4_s s;" \
    "server core busy during our tree $tree_server s, during lftp's $lftp1_server s" >&2
  # Ratios of speeds for the transfers (higher is better), of times for the tree (lower is better).
  # The server's busy time for our tree over lftp's time: the least the tree's ratio could be with
  # the work the server does for it, had the client cost nothing.
  awk -v d="$down" -v u="$up" -v t="$tree" -v r="$rss" -v cd="$curl_down_s" -v cu="$curl_up_s" -v l="$lftp_s" \
    -v t4="$tree4" -v l4="$lftp4_s" -v ts="$tree_server" \
    'BEGIN {printf "%.6f %.6f %.6f %s %.6f %.6f\n", cd / d, cu / u, t / l, r, t4 / l4, ts / l}' >>"$work/results"
  awk -v run="$run" '{printf "run %d ratios: download %.2f, upload %.2f, tree %.2f (server bound %.2f), tree at 4 %.2f\n",
    run, $1, $2, $3, $6, $5}' \
    <(tail -1 "$work/results") >&2
done

# The large tree queued, not moved: what each entry adds to the peak memory.
read -r _ _ queued_s _ entry_kib < <(VESTRIGAL_BENCH_QUEUE_ONLY=1 QT_QPA_PLATFORM=offscreen "${CLIENT_PIN[@]}" \
  "$BUILD/bench/queue/bench_queue" 127.0.0.1 "$port" "$BENCH_USER" "$BENCH_PASSWORD" - many "$work/local")
echo "$ENTRIES entries queued in $queued_s s" >&2

# The large file from a server that cuts its first download at half (the tests' server can), queued
# again until whole: what all attempts moved over the file's size.
stop_local_ftp
start_local_ftp "$work/root" resume resume-pw "$work" --drop-retr-after "$((MIB * 1048576 / 2))"
read -r resume_ratio attempts < <(VESTRIGAL_BENCH_RESUME=1 QT_QPA_PLATFORM=offscreen "${CLIENT_PIN[@]}" \
  "$BUILD/bench/queue/bench_queue" 127.0.0.1 "$LOCAL_FTP_PORT" resume resume-pw big.bin - "$work/local")
cmp -s "$work/root/big.bin" "$work/local/down.bin" || { echo "queue: resumed download differs" >&2; exit 1; }
echo "resumed download: $attempts attempts" >&2

printf 'queue_download_vs_curl %.2f ratio\n' "$(cut -d' ' -f1 "$work/results" | median)"
printf 'queue_upload_vs_curl %.2f ratio\n' "$(cut -d' ' -f2 "$work/results" | median)"
printf 'queue_upload_vs_curl_min %.2f ratio\n' "$(cut -d' ' -f2 "$work/results" | sort -g | head -1)"
printf 'queue_peak_rss_MiB %s MiB\n' "$(cut -d' ' -f4 "$work/results" | sort -g | tail -1)"
printf 'queue_tree_1000_vs_lftp %.2f ratio\n' "$(cut -d' ' -f3 "$work/results" | median)"
printf 'queue_tree_1000_vs_lftp_parallel %.2f ratio\n' "$(cut -d' ' -f5 "$work/results" | median)"
[ -z "$PIN_SERVER_CORE" ] ||
  printf 'queue_tree_1000_server_bound %.2f ratio\n' "$(cut -d' ' -f6 "$work/results" | median)"
printf 'queue_%dk_entry_KiB %.2f KiB\n' "$((ENTRIES / 1000))" "$entry_kib"
printf 'resume_bytes_ratio %.3f ratio\n' "$resume_ratio"
