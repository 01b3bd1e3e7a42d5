#!/usr/bin/env bash
# The README's set-up on a fresh minimal Debian 12. Makes a `debootstrap --variant=minbase`
# chroot, copies this source tree into it (the files git tracks, as they are in the working
# tree), and runs the command lines of README.md's "Set-up" section (but the test command) and
# "The first hour", from the apt line to the one that ends with `man zoip`, one after the other
# in one shell, as a new user types them.
# Then it checks what they left: the bundled example's output equal to its saida.txt, the tree
# drawn as SVG and the page, no new file among the examples, and the manual page shown.
#
# Usage, as root with debootstrap installed (apt-get install debootstrap):
#
#     bash tests/fresh_machine.sh [MIRROR]
#
# MIRROR is the Debian mirror to make the chroot from; by default the first Debian archive of
# this machine's apt sources (one-line or deb822 format, the security archive left aside).
# ZOIP_KEEP_CHROOT=1 keeps the chroot afterwards (its path is printed). Exit status 0 when every
# line ran and every check passed.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "tests/fresh_machine.sh: needs root (debootstrap, chroot, mount)" >&2
    exit 1
fi
if ! command -v debootstrap >/dev/null; then
    echo "tests/fresh_machine.sh: needs debootstrap (apt-get install debootstrap)" >&2
    exit 1
fi

mirror_from_apt_sources() {
    local files=()
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && files+=("$file")
    done
    [ "${#files[@]}" -gt 0 ] || return 0
    awk '/^[[:space:]]*#/ { next }
         $1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }
         $1 == "URIs:" { for (i = 2; i <= NF; i++) print $i }' "${files[@]}" |
        awk '!/-security/ { print; exit }'
}
mirror=${1:-$(mirror_from_apt_sources)}
if [ -z "$mirror" ]; then
    echo "tests/fresh_machine.sh: no Debian mirror in the apt sources; name one as argument" >&2
    exit 1
fi

# The lines to run: the indented lines of the Set-up section but the test command (the suite
# is CI's), then those of the first hour, up to the one with `man zoip`.
lines=$(awk '/^## / { in_setup = ($0 == "## Set-up" || $0 == "## The first hour"); next }
             in_setup && /^    [^ ]/ && !/--preset ci$/ {
                 sub(/^    /, ""); print; if ($0 ~ /man zoip$/) exit }' \
            "$source_dir/README.md")
if ! grep -q 'man zoip$' <<<"$lines" || ! grep -q '^apt-get' <<<"$lines"; then
    echo "tests/fresh_machine.sh: README.md's Set-up has no apt line or no line ending in 'man zoip'" >&2
    exit 1
fi

root=$(mktemp -d /var/tmp/zoip-fresh.XXXXXX)
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    if [ "${ZOIP_KEEP_CHROOT:-0}" = 1 ]; then
        echo "fresh_machine: chroot kept in $root"
    else
        rm -rf --one-file-system "$root"
    fi
}
trap cleanup EXIT

echo "fresh_machine: debootstrap --variant=minbase bookworm into $root"
started=$(date +%s)
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 20 "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
echo "fresh_machine: chroot made in $(($(date +%s) - started)) s"
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"

mkdir -p "$root/root/zoip"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z | tar --null --ignore-failed-read -T - -cf -) |
        tar -xf - -C "$root/root/zoip"
else
    tar -C "$source_dir" --exclude=./build -cf - . | tar -xf - -C "$root/root/zoip"
fi

# One shell for every line, as in one terminal; each line is shown and timed.
{
    echo 'set -euo pipefail'
    echo 'cd /root/zoip'
    echo 'find examples -type f | sort >/root/examples_before.txt'
    while IFS= read -r line; do
        printf 'echo; echo %q\n' "\$ $line"
        echo 'step_start=$(date +%s)'
        printf '%s\n' "$line"
        echo 'echo "(line took $(($(date +%s) - step_start)) s)"'
    done <<<"$lines"
    cat <<'CHECKS'
echo; echo "checks:"
(cd examples/orcamento_de_capital && ../../build/default/zoip </dev/null | cmp - saida.txt)
echo "  the example prints its saida.txt"
grep -q '<svg' "$explicado/arvore.svg" && grep -q '<svg' "$explicado/pagina.html"
echo "  zoip-explain drew the tree ($explicado/arvore.svg) and the page"
find examples -type f | sort | cmp - /root/examples_before.txt
echo "  no new file among the examples"
man zoip 2>/dev/null | grep -q '^NOME'
echo "  man zoip shows the manual"
test "$(command -v zoip)" = /usr/bin/zoip
echo "  zoip runs from PATH"
CHECKS
} >"$root/root/setup.sh"

echo "fresh_machine: running the README's lines (mirror from ${1:+the argument}${1:-the apt sources})"
started=$(date +%s)
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive bash /root/setup.sh
echo "fresh_machine: passed; the README's lines and the checks took $(($(date +%s) - started)) s"
