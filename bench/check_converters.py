#!/usr/bin/env python3
"""Checks the peers' input files and output readers against enumeration of every 0/1 point.

Small seeded models (n <= 7, every relation, both senses, signs mixed, zero rows and all-zero
objectives among them) are written as CPLEX LP, lp_solve LP and OPB; each peer must report the
optimum, or infeasibility, that the enumeration finds. Run by hand: python3 bench/check_converters.py
"""
import itertools
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convert  # noqa: E402
import run  # noqa: E402
from convert import dados  # noqa: E402

HOLDS = {"<=": lambda l, b: l <= b, "<": lambda l, b: l < b, "=": lambda l, b: l == b,
         ">": lambda l, b: l > b, ">=": lambda l, b: l >= b}


def random_model(rng, case):
    n, m = rng.randint(1, 7), rng.randint(0, 4)
    costs = [rng.randint(-5, 5) if case % 10 else 0 for _ in range(n)]
    rows = [([rng.choice([0, 0, rng.randint(-4, 4)]) for _ in range(n)],
             rng.choice(dados.RELATIONS), rng.randint(-4, 6)) for _ in range(m)]
    return dados.Model(rng.choice(["min", "max"]), costs, rows)


def enumerate_optimum(model):
    best = None
    for x in itertools.product((0, 1), repeat=model.n):
        if all(HOLDS[r](sum(a * v for a, v in zip(row, x)), b) for row, r, b in model.rows):
            z = sum(c * v for c, v in zip(model.costs, x))
            if best is None or (z < best if model.sense == "min" else z > best):
                best = z
    return run.INFEASIBLE if best is None else best


def main():
    rng = random.Random(7)
    failures = 0
    cases = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    with tempfile.TemporaryDirectory(prefix="zoip-convert-") as folder:
        for case in range(cases):
            model = random_model(rng, case)
            want = enumerate_optimum(model)
            for name, text in (("model.lp", dados.to_lp(model)),
                               ("model.lps", convert.to_lpsolve(model)),
                               ("model.opb", convert.to_opb(model))):
                with open(os.path.join(folder, name), "w") as out:
                    out.write(text)
            for peer, (command, parse) in run.peer_commands().items():
                out = subprocess.run(command, cwd=folder, input=b"", stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT).stdout.decode("latin-1")
                try:
                    got = parse(out, folder, model) if peer == "minisat+" else parse(out, folder)
                except (ValueError, AttributeError, OSError) as fault:
                    got = f"error ({fault})"
                if got != want:
                    failures += 1
                    print(f"case {case}: {peer} says {got}, enumeration {want}")
    print(f"{cases * len(run.PEERS) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
