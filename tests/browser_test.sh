#!/usr/bin/env bash
# Opens the HTML pages zoip-explain writes for three runs in headless Chromium: the page must
# load to its end without a script or console error, the browser must parse the inline SVG
# into as many node shapes as the search has nodes (capped: the kept nodes, and boxes holding
# exactly the rest), and a screenshot must come out. Then browser_drive.py steps through each
# page as a teacher would: opened at #no=K, forward and back by keys and a button, the node
# highlighted in the tree and its row in the table; every leaf names its reason in words; the
# page printed to PDF with the whole tree on one landscape page; a grayscale screenshot
# (OUT_DIR/NAME-cinza.png). Exit 77 (skipped) without chromium or dot.
#   browser_test.sh ZOIP_EXPLAIN ZOIP_COUNT SOURCE_DIR OUT_DIR
set -uo pipefail
explain=$1
count=$2
source_dir=$3
out_dir=$4

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ] || ! command -v dot >/dev/null; then
    echo "chromium or dot missing: skipped"
    exit 77
fi
rm -rf "$out_dir"
mkdir -p "$out_dir"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The textbook search's node count, from the benchmark's counter, not from zoip-explain.
textbook_nodes() {
    "$count" --textbook "$1" | sed -n 's/^nodes=\([0-9]*\) .*/\1/p'
}

# check NAME DATA_FILE MAX_NODES START_NODE
check() {
    local name=$1 data=$2 cap=$3 start=$4
    local page="$out_dir/$name.html" profile="$out_dir/$name-profile"
    if ! "$explain" --max-nodes "$cap" --html "$page" "$data" >"$out_dir/$name.txt"; then
        fail "$name: zoip-explain failed"
        return
    fi
    local flags=(--headless --disable-gpu --disable-quic --no-first-run
                 --disable-background-networking --disable-component-update --disable-sync
                 --user-data-dir="$profile" --enable-logging=stderr --v=0)
    [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
    timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$page" \
        >"$out_dir/$name.dom" 2>"$out_dir/$name.dom.log"
    local status=$?
    timeout 120 "$browser" "${flags[@]}" --window-size=1280,1600 \
        --screenshot="$out_dir/$name.png" "file://$page" >/dev/null 2>"$out_dir/$name.png.log"
    [ "$status" -eq 0 ] || fail "$name: chromium exited with $status"
    rm -rf "$profile"

    # Loaded to its end, with no error of the page's own.
    grep -q 'id="resultado"' "$out_dir/$name.dom" || fail "$name: the page did not load to its end"
    if grep -E 'CONSOLE|Uncaught|Failed to load resource|ERR_FILE' "$out_dir/$name.dom.log"; then
        fail "$name: the page logged errors"
    fi
    local png_head
    png_head=$(head -c 8 "$out_dir/$name.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')
    [ "$png_head" = "89504e470d0a1a0a" ] || fail "$name: no screenshot"

    local total kept boxes shapes left
    total=$(textbook_nodes "$data")
    kept=$((total < cap ? total : cap))
    shapes=$(grep -oE 'class="node tree( atual)?"' "$out_dir/$name.dom" | wc -l)
    boxes=$(grep -o 'class="node omitted"' "$out_dir/$name.dom" | wc -l)
    left=$(grep -oE '>\+[0-9]+ nos?<' "$out_dir/$name.dom" | tr -dc '0-9\n' | awk '{s += $1} END {print s + 0}')
    echo "$name: $total nodes, $shapes node shapes, $boxes boxes holding $left nodes"
    [ "$shapes" -eq "$kept" ] || fail "$name: $shapes node shapes, expected $kept"
    [ "$left" -eq $((total - kept)) ] || fail "$name: the boxes hold $left nodes, expected $((total - kept))"
    if [ "$total" -gt "$cap" ] && [ "$boxes" -eq 0 ]; then
        fail "$name: no box for the nodes past the cap"
    fi

    if ! timeout 200 python3 "$source_dir/tests/browser_drive.py" "$browser" "$page" \
        "$out_dir/$name" "$start" >"$out_dir/$name.drive.txt" 2>&1; then
        fail "$name: stepping through the page:"
        grep -v '^ok' "$out_dir/$name.drive.txt"
    fi
    echo "$name: $(grep -c '^ok' "$out_dir/$name.drive.txt") checks of the stepping passed"
}

example=$(find "$source_dir/examples" -name dados.txt | sort | head -n 1)
[ -n "$example" ] || fail "no bundled example"
check example "$example" 500 3
check orcamento_de_capital "$source_dir/examples/orcamento_de_capital/dados.txt" 500 9
check criptoaritmetica "$source_dir/examples/criptoaritmetica/dados.txt" 500 120
check mknap1_02 "$source_dir/bench/instances/orlib_mknap1/mknap1_02.txt" 20 5

[ "$failures" -eq 0 ] || exit 1
echo "ok"
