"""Checks the program's answer against the full search on every benchmark instance it finishes.

For each instance of bench/instances/INDEX.tsv and bench/instances/random/INDEX.tsv (or the
folders named by --index), runs the program (build/default/zoip, in a scratch folder with
dados.txt and an empty standard input) and the fast search from 2147483647 to its end
(`zoip_count --fast`, which ends with the textbook search's assignment), and compares the
program's printed result block with the block of that assignment. The full search runs under
--timeout seconds (default 120); an instance it does not finish in time is listed as skipped.
The pipeline's figures (`zoip_count`) say whether the walk found the leaf. The MPS rows of
INDEX.tsv (the larger MIPLIB 3 files, whose full search does not finish) are left out unless
--mps is given; then bench/mps.py converts them first. Exits 1 on any
difference. Run by hand, not by CI (the full search takes minutes on the largest instances):

    python3 bench/walk_check.py [--timeout S] [--only REGEX] [--zoip PATH] [--count PATH]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)


def read_index(path, with_mps=False):
    folder = os.path.dirname(path)
    with open(path) as index:
        header = index.readline().rstrip("\n").split("\t")
        for line in index:
            fields = dict(zip(header, line.rstrip("\n").split("\t")))
            file = os.path.join(folder, fields["file"])
            if not file.endswith((".mps", ".mps.gz")):
                yield fields["name"], file
            elif with_mps:
                import mps
                try:
                    yield fields["name"], os.path.join(mps.cached(file), "dados.txt")
                except mps.Refused as reason:
                    print(f"{fields['name']}: not converted: {reason}", flush=True)


def fields_of(line):
    return dict(re.findall(r"(\w+)=(\S+)", line))


def program_block(zoip, path, timeout):
    """The program's output from its result block on, or None when it did not finish."""
    with tempfile.TemporaryDirectory() as folder:
        with open(path, "rb") as source, open(os.path.join(folder, "dados.txt"), "wb") as dados:
            dados.write(source.read())
        try:
            run = subprocess.run([zoip], cwd=folder, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
    out = run.stdout.decode("ascii", "replace")
    at = out.find("\n\n[Resultado]")
    return out[at:] if at >= 0 else out


def expected_block(count_fields):
    """The result block of the full search's assignment and value."""
    if count_fields.get("x", "none") == "none":
        return "\n\n[Resultado]\n O problema nao tem solucao!\n"
    x = " ".join(count_fields["x"])
    return f"\n\n[Resultado]\n A solucao otima e X = [ {x} ]   Z = {count_fields['value']}\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--only", default="")
    parser.add_argument("--zoip", default=os.path.join(ROOT, "build", "default", "zoip"))
    parser.add_argument("--count", default=os.path.join(ROOT, "build", "default", "zoip_count"))
    parser.add_argument("--index", action="append",
                        default=None, help="an INDEX.tsv (repeatable; default: both of bench/)")
    parser.add_argument("--mps", action="store_true",
                        help="also the MPS rows of the indexes, converted by bench/mps.py")
    args = parser.parse_args()
    args.zoip, args.count = os.path.abspath(args.zoip), os.path.abspath(args.count)
    indexes = args.index or [os.path.join(HERE, "instances", "INDEX.tsv"),
                             os.path.join(HERE, "instances", "random", "INDEX.tsv")]
    differ, skipped, checked, walked = [], [], 0, 0
    for index in indexes:
        for name, path in read_index(index, args.mps):
            if args.only and not re.search(args.only, name):
                continue
            try:
                full = subprocess.run([args.count, "--fast", path], capture_output=True,
                                      text=True, timeout=args.timeout)
            except subprocess.TimeoutExpired:
                skipped.append(name)
                print(f"{name}: full search not finished in {args.timeout:g} s, skipped",
                      flush=True)
                continue
            pipeline = fields_of(subprocess.run([args.count, path], capture_output=True,
                                                text=True).stdout)
            block = program_block(args.zoip, path, args.timeout)
            want = expected_block(fields_of(full.stdout))
            checked += 1
            walked += pipeline.get("walked") == "1"
            same = block == want
            if not same:
                differ.append(name)
            print(f"{name}: {'same' if same else 'DIFFERENT'} walked={pipeline.get('walked')} "
                  f"walk_steps={pipeline.get('walk_steps')} walk_calls={pipeline.get('walk_calls')}"
                  f" full_search_nodes={fields_of(full.stdout).get('nodes')}", flush=True)
    print(f"checked {checked}, walked on {walked}, skipped {len(skipped)}"
          f"{' (' + ', '.join(skipped) + ')' if skipped else ''}, different {len(differ)}"
          f"{' (' + ', '.join(differ) + ')' if differ else ''}")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
