"""The prover alone with each of its LP codes, side by side, on every benchmark instance.

For each instance of the index files (by default bench/instances/INDEX.tsv,
bench/instances/random/INDEX.tsv and bench/instances/large/INDEX.tsv, or those named by --index,
several allowed), runs the heuristic and the prover to the end with the LP on the dense tableau
(`zoip_count --prove-tableau`) and on the sparse factorised code (`--prove-sparse`), each
--repeats times (default 3), alternating, every process under bench/timer.c, and compares the
two proofs and values with each other and with the optimum the index states. Prints one row per
instance: the proof and value, the prover's nodes (strong branching's children included), the
LP's iterations on the sparse code, the median whole-process seconds of each and their ratio
(sparse over tableau). An instance that either code does not finish within --timeout seconds
(default 60) is listed as unfinished, not compared. Exits 1 on any disagreement. Run by hand,
never by CI:

    python3 bench/prover_lp_check.py [--timeout S] [--repeats R] [--only REGEX] [--count PATH]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_INDEXES = [
    os.path.join(HERE, "instances", "INDEX.tsv"),
    os.path.join(HERE, "instances", "random", "INDEX.tsv"),
    os.path.join(HERE, "instances", "large", "INDEX.tsv"),
]


def read_index(path):
    folder = os.path.dirname(path)
    with open(path) as index:
        header = index.readline().rstrip("\n").split("\t")
        for line in index:
            fields = dict(zip(header, line.rstrip("\n").split("\t")))
            yield fields["name"], os.path.join(folder, fields["file"]), fields


def fields_of(line):
    return dict(re.findall(r"(\w+)=(\S+)", line))


def timer_path():
    """bench/timer.c compiled into build/timer/zoip_timer when missing or older than its source."""
    source = os.path.join(HERE, "timer.c")
    binary = os.path.join(ROOT, "build", "timer", "zoip_timer")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(source):
        os.makedirs(os.path.dirname(binary), exist_ok=True)
        subprocess.run(["cc", "-O2", "-o", binary, source], check=True)
    return binary


def prove(timer, count, option, path, timeout):
    """The prover's line and the whole process's seconds, or None when it did not finish."""
    output = os.path.join(ROOT, "build", "timer", "prove_output.txt")
    run = subprocess.run([timer, "--timeout", str(timeout), "--output", output, count, option,
                          path], capture_output=True, text=True)
    timing = fields_of(run.stdout)
    if timing.get("status") != "exited" or timing.get("code") != "0":
        return None
    with open(output) as result:
        line = result.readline()
    return fields_of(line), float(timing["wall_seconds"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--index", action="append", help="an INDEX.tsv (several allowed)")
    parser.add_argument("--count", default=os.path.join(ROOT, "build", "default", "zoip_count"))
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--only", help="instances whose name matches this regular expression")
    args = parser.parse_args()
    timer = timer_path()
    passed = failed = unfinished = 0
    ratios = []
    print("instance\tn\tm\tproof\tvalue\ttableau_nodes\tsparse_nodes\tsparse_iterations\t"
          "tableau_s\tsparse_s\tratio")
    for index in args.index or DEFAULT_INDEXES:
        if not os.path.exists(index):
            continue
        for name, path, fields in read_index(index):
            if args.only and not re.search(args.only, name):
                continue
            runs = {"--prove-tableau": [], "--prove-sparse": []}
            lines = {}
            for _ in range(args.repeats):
                for option in runs:
                    result = prove(timer, args.count, option, path, args.timeout)
                    if result is None:
                        runs[option] = None
                        break
                    lines[option], seconds = result
                    runs[option].append(seconds)
                if None in runs.values():
                    break
            if None in runs.values():
                unfinished += 1
                print(f"{name}\t{fields.get('n')}\t{fields.get('m')}\tunfinished within "
                      f"{args.timeout:g} s by {', '.join(o for o in runs if runs[o] is None)}")
                continue
            dense, sparse = lines["--prove-tableau"], lines["--prove-sparse"]
            stated = fields.get("stated_optimum", "")
            agrees = (dense["proof"], dense["value"]) == (sparse["proof"], sparse["value"])
            if stated not in ("", "none", "-") and dense["proof"] == "optimal":
                agrees = agrees and dense["value"] == stated
            passed += agrees
            failed += not agrees
            t_dense = statistics.median(runs["--prove-tableau"])
            t_sparse = statistics.median(runs["--prove-sparse"])
            ratios.append(t_sparse / t_dense)
            nodes = lambda f: int(f["prover_nodes"]) + int(f["probe_nodes"])
            print(f"{name}\t{fields.get('n')}\t{fields.get('m')}\t{sparse['proof']}\t"
                  f"{sparse['value']}{'' if agrees else ' DIFFERS: tableau ' + dense['value']}\t"
                  f"{nodes(dense)}\t{nodes(sparse)}\t{sparse['lp_iterations']}\t"
                  f"{t_dense:.4f}\t{t_sparse:.4f}\t{t_sparse / t_dense:.2f}", flush=True)
    if ratios:
        print(f"geometric mean of the ratios: {statistics.geometric_mean(ratios):.2f} over "
              f"{len(ratios)} instances; {unfinished} unfinished")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
