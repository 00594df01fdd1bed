#!/bin/sh
# Pages per second of `ovilen read --jobs N` for N = 1, 2, 4, ... up to the
# cores (or MAX_JOBS), its speed-up over one process and that speed-up
# divided by N, each the fastest of three runs; every run must print what
# one process prints. The pages
# given are read REPEAT times over (default 4).
#   bench/read_jobs.sh PAGE...
#   e.g. build/tools/eval/ovilen-eval-pages --pages 2 --no-tesseract --keep build/pages
#        bench/read_jobs.sh build/pages/*.png
set -eu
ovilen=${OVILEN:-$(dirname "$0")/../build/tools/cli/ovilen}
repeat=${REPEAT:-4}
max=${MAX_JOBS:-$(nproc)}
[ $# -gt 0 ] || { echo "usage: bench/read_jobs.sh PAGE..." >&2; exit 2; }
pages=""
for r in $(seq "$repeat"); do pages="$pages $*"; done
count=$(( $# * repeat ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fastest of three runs with --jobs $1.
seconds() {
    for run in 1 2 3; do
        start=$(date +%s.%N)
        # shellcheck disable=SC2086
        "$ovilen" read --jobs "$1" $pages > "$work/out-$1.txt"
        awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }'
    done | sort -g | head -n 1
}

one=$(seconds 1)
echo "ovilen read: $count pages ($# pages, $repeat times), --jobs N: seconds, pages/s, speed-up, speed-up / N"
row() {  # N seconds
    awk -v n="$1" -v t="$2" -v one="$one" -v count="$count" \
        'BEGIN { printf "  %4d %8.3f %8.2f %6.2f %6.2f\n", n, t, count / t, one / t, one / t / n }'
}
row 1 "$one"
n=2
while :; do
    [ "$n" -ge "$max" ] && n=$max
    t=$(seconds "$n")
    cmp -s "$work/out-1.txt" "$work/out-$n.txt" || { echo "--jobs $n printed something else"; exit 1; }
    row "$n" "$t"
    [ "$n" -ge "$max" ] && break
    n=$(( n * 2 ))
done
