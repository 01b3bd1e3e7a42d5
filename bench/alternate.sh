#!/bin/bash
# Times two builds of the program alternately on the named benchmark instances: 9 rounds, the
# order of the two swapped every round, each run the whole process under bench/timer.c (built
# by run.py), and prints per instance the median wall seconds of each and their ratio:
#     bench/alternate.sh OLD_ZOIP NEW_ZOIP NAME...
# NAME is an instance's name in bench/instances/INDEX.tsv, random/INDEX.tsv or large/INDEX.tsv
# (an MPS file of INDEX.tsv is converted by bench/mps.py first).
# Run from the repository root. Both builds meet the same load, so the ratio is fair on a busy
# machine where times of separate runs are not. With CPU=1 in the environment it takes the
# child's user plus system seconds instead of the wall's, which waits for a core less on a
# machine loaded past its cores.
set -e
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
timer=$(realpath build/timer/zoip_timer)
rounds=9
median() { printf "%s\n" "$@" | sort -g | sed -n "$(((rounds + 1) / 2))p"; }
wall() {
    if [ "${CPU:-0}" = 1 ]; then
        (cd "$1" && "$timer" --timeout 120 -- "$2") |
            awk '{for (i = 1; i <= NF; ++i) { split($i, f, "="); v[f[1]] = f[2] }
                  printf "%.6f\n", v["user_seconds"] + v["system_seconds"]}'
    else
        (cd "$1" && "$timer" --timeout 120 -- "$2") | grep -o 'wall_seconds=[0-9.]*' | cut -d= -f2
    fi
}
printf "instance\told_seconds\tnew_seconds\tnew/old\n"
for name in "$@"; do
    file=""
    for index in bench/instances/INDEX.tsv bench/instances/random/INDEX.tsv \
        bench/instances/large/INDEX.tsv; do
        [ -f "$index" ] || continue
        row=$(awk -F'\t' -v n="$name" '$1 == n {print $2}' "$index")
        [ -n "$row" ] && file="$(dirname "$index")/$row" && break
    done
    [ -n "$file" ] || { echo "$name: not in the indexes" >&2; exit 2; }
    folder=$(mktemp -d)
    case "$file" in
    *.mps | *.mps.gz) # converted once by bench/mps.py into build/instances/
        file="$(python3 -c 'import sys; sys.path.insert(0, "bench"); import mps
print(mps.cached(sys.argv[1]))' "$file")/dados.txt" ;;
    esac
    cp "$file" "$folder/dados.txt"
    a=()
    b=()
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) = 1 ]; then
            a+=("$(wall "$folder" "$old")")
            b+=("$(wall "$folder" "$new")")
        else
            b+=("$(wall "$folder" "$new")")
            a+=("$(wall "$folder" "$old")")
        fi
    done
    rm -rf "$folder"
    x=$(median "${a[@]}")
    y=$(median "${b[@]}")
    printf "%s\t%s\t%s\t%s\n" "$name" "$x" "$y" "$(awk -v x="$x" -v y="$y" 'BEGIN {printf "%.3f", y / x}')"
done
