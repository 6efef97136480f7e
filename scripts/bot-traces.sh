#!/bin/bash
# The bot's traces of story levels 1-10 x seeds 1-3, each from a fresh save, for comparing two
# builds byte for byte (a change meant to be invisible must leave every .jsonl identical):
#   scripts/bot-traces.sh build/sableops /tmp/before   # on the old build
#   scripts/bot-traces.sh build/sableops /tmp/after    # on the new one
#   diff -r -x '*.out' /tmp/before /tmp/after          # .out files hold wall times
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 SABLEOPS OUTDIR" >&2
    exit 2
fi
exe=$1
out=$2
[ -x "$exe" ] || { echo "$0: $exe: not an executable" >&2; exit 2; }
mkdir -p "$out" || exit 1
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
for seed in 1 2 3; do
    for level in $(seq 1 10); do
        name=l${level}_s${seed}
        mkdir -p "$tmp/$name"
        "$exe" play --headless --mission Mission_1 --level "$level" --unlocked --seed "$seed" \
            --data-dir "$tmp/$name" --trace "$out/$name.jsonl" >"$out/$name.out" 2>&1 &
    done
    for job in $(jobs -p); do wait "$job" || status=1; done
done
exit $status
