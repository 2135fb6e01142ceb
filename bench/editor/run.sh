#!/usr/bin/env bash
# Editor benchmark: a 20 MB text file of 400,000 lines (200,000 of them with the word "foo")
# loaded into the editor from a local server and, in the same run, fetched by curl in the same
# (ASCII) mode; then Replace all of "foo". Medians of a few runs, ours and curl's alternating.
#
# run.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/local-ftp.sh"
RUNS="${VESTRIGAL_BENCH_RUNS:-3}"

work="$(mktemp -d "${TMPDIR:-/tmp}/bench-editor-XXXXXX")"
cleanup() {
  stop_local_ftp
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/root"
awk 'BEGIN {
  for (i = 0; i < 400000; i++) {
    word = (i % 2 == 0) ? "foo" : "qux";
    printf "line %06d %s lorem ipsum dolor sit amet, consec\n", i, word
  }
}' >"$work/root/big.txt"
echo "text file: $(wc -c <"$work/root/big.txt") bytes, $(wc -l <"$work/root/big.txt") lines" >&2

start_local_ftp "$work/root" bench bench-pw "$work"
port="$LOCAL_FTP_PORT"

ours_load=() ours_replace=() theirs=()
for _ in $(seq "$RUNS"); do
  read -r load replace < <(QT_QPA_PLATFORM=offscreen "$BUILD/bench/editor/bench_editor" 127.0.0.1 "$port" bench bench-pw big.txt 1)
  ours_load+=("$load")
  ours_replace+=("$replace")
  theirs+=("$(curl -sS -o /dev/null -w '%{time_total}' "ftp://bench:bench-pw@127.0.0.1:$port/big.txt;type=A")")
done
m() { printf '%s\n' "$@" | median; }
load="$(m "${ours_load[@]}")" replace="$(m "${ours_replace[@]}")" curl_s="$(m "${theirs[@]}")"
echo "curl (ASCII): $curl_s s" >&2
printf 'editor_load_20MB_s %.3f s\n' "$load"
awk -v o="$load" -v c="$curl_s" 'BEGIN {printf "editor_load_vs_curl %.2f ratio\n", o / c}'
printf 'editor_replace_all_200k_s %.3f s\n' "$replace"
