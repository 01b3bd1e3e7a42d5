#!/usr/bin/env python3
"""Checks bench/mps.py against enumeration of every 0/1 point on small seeded MPS files.

Each seeded model (2 <= n <= 7, rows L, G and E, some with decimal coefficients, some empty, the
file plain or gzip) is written as fixed MPS and converted; then
- the dados.txt written must read back (tests/tools/dados.py) as the rows scaled by their least
  common denominator, every coefficient kept, and must have the optimum of the model as written
  (enumeration over exact fractions);
- each peer, on the sparse file written for it, must report that optimum (or infeasibility);
- files the converter must refuse (a continuous column, a RANGES section, a bound other than
  0..1, a decimal cost, costs past the reader's bound, a row that cannot hold) are refused.
Run by hand (the peers must be installed: sh bench/install.sh): python3 bench/check_mps.py [CASES]
"""
import gzip
import itertools
import math
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mps  # noqa: E402
import run  # noqa: E402
from convert import dados  # noqa: E402

KINDS = {"<=": "L", ">=": "G", "=": "E"}
HOLDS = {"<=": lambda l, b: l <= b, ">=": lambda l, b: l >= b, "=": lambda l, b: l == b}


def random_model(rng):
    """(costs, rows): rows of (dense Fraction coefficients, relation, Fraction rhs)."""
    # n >= 2: symphony prints no answer when its preprocessing removes a lone variable
    n, m = rng.randint(2, 7), rng.randint(1, 4)
    costs = [rng.randint(-6, 6) for _ in range(n)]
    rows = []
    for i in range(m):
        denominator = rng.choice([1, 1, 2, 4, 5, 10])
        coefficients = [Fraction(rng.choice([0, 0, rng.randint(-9, 9)]), denominator)
                        for _ in range(n)]
        if not any(coefficients):
            coefficients[rng.randrange(n)] = Fraction(rng.randint(1, 9), denominator)
        rhs = Fraction(rng.randint(-4, 9), denominator)
        relation = rng.choice(list(KINDS))
        if i == m - 1 and m > 1 and rng.random() < 0.2:
            # an empty row, which holds and must be dropped
            coefficients, relation, rhs = [Fraction(0)] * n, "<=", Fraction(rng.randint(0, 3))
        rows.append((coefficients, relation, rhs))
    return costs, rows


def number(value):
    text = str(int(value)) if value.denominator == 1 else f"{float(value):.6f}".rstrip("0")
    return text if len(text) <= 12 else f"{float(value):.6g}"


def line(first, name, pairs):
    """A fixed MPS data line: field 1 at column 2, names at 5 and 15 and 40, numbers at 25, 50."""
    text = f" {first:<2} {name:<8}  "
    for k, (row, value) in enumerate(pairs):
        text += f"{row:<8}  {value:>12}" + ("   " if k == 0 else "")
    return text.rstrip()


INTORG = "    MARKER    'MARKER'                 'INTORG'\n"
INTEND = "    MARKER    'MARKER'                 'INTEND'\n"


def to_mps(costs, rows, extra=""):
    lines = ["NAME          CHECK", "ROWS", " N  COST"]
    lines += [f" {KINDS[relation]}  R{i}" for i, (_, relation, _) in enumerate(rows, 1)]
    lines += ["COLUMNS", INTORG.rstrip("\n")]
    for j, cost in enumerate(costs):
        entries = [("COST", str(cost))] + [(f"R{i}", number(row[0][j]))
                                           for i, row in enumerate(rows, 1) if row[0][j] != 0]
        for k in range(0, len(entries), 2):
            lines.append(line("", f"X{j + 1}", entries[k:k + 2]))
    lines.append(INTEND.rstrip("\n"))
    lines.append("RHS")
    lines += [line("", "RHS", [(f"R{i}", number(rhs))]) for i, (_, _, rhs) in enumerate(rows, 1)
              if rhs != 0]
    lines.append("BOUNDS")
    lines += [line("UP", "BND", [(f"X{j + 1}", "1")]) for j in range(len(costs))]
    return "\n".join(lines) + "\n" + extra + "ENDATA\n"


def optimum(costs, rows):
    best = None
    for x in itertools.product((0, 1), repeat=len(costs)):
        if all(HOLDS[r](sum(a * v for a, v in zip(row, x)), b) for row, r, b in rows):
            z = sum(c * v for c, v in zip(costs, x))
            best = z if best is None or z < best else best
    return run.INFEASIBLE if best is None else best


def scaled(rows):
    """The rows as the converter must write them: each times the least common denominator of its
    numbers, empty rows gone."""
    out = []
    for coefficients, relation, rhs in rows:
        if not any(coefficients):
            continue
        scale = 1
        for value in coefficients + [rhs]:
            scale = scale * value.denominator // math.gcd(scale, value.denominator)
        out.append(([int(a * scale) for a in coefficients], relation, int(rhs * scale)))
    return out


def write(path, text):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "wt") as file:
        file.write(text)


def check_case(case, rng, folder, peers):
    """The failures of one seeded model, as text."""
    costs, rows = random_model(rng)
    path = os.path.join(folder, "case.mps.gz" if case % 2 else "case.mps")
    write(path, to_mps(costs, rows))
    model = mps.read_mps(path)
    mps.write_all(model, folder)
    with open(os.path.join(folder, "dados.txt")) as file:
        read = dados.parse(file.read())
    failures = []
    if (read.sense, read.costs, read.rows) != ("min", costs, scaled(rows)):
        failures.append(f"case {case}: dados.txt reads {read.rows}, want {scaled(rows)}")
    want = optimum(costs, rows)
    if optimum(read.costs, read.rows) != want:
        failures.append(f"case {case}: the converted rows change the optimum")
    header = run.Header(os.path.join(folder, "model.sparse"))
    for peer, (command, parse) in run.peer_commands().items():
        if peer not in peers:
            continue
        if peer == "highs":
            command = command[:2] + ["--sparse", "model.sparse"]
        out = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT).stdout.decode("latin-1")
        try:
            got = parse(out, folder, header) if peer in ("minisat+", "symphony") else \
                parse(out, folder)
        except (ValueError, AttributeError, OSError) as fault:
            got = f"error ({fault})"
        got = got[0] if isinstance(got, tuple) else got
        if got != want:
            failures.append(f"case {case}: {peer} says {got}, enumeration {want}")
    return failures


REFUSED = {
    "a continuous column": lambda t: t.replace(INTORG, "").replace(INTEND, ""),
    "a RANGES section": lambda t: t.replace("BOUNDS", "RANGES\n    RNG       R1                 1\n"
                                            "BOUNDS"),
    "a bound of 2": lambda t: t.replace(" UP BND       X1                   1",
                                        " UP BND       X1                   2"),
    "a decimal cost": lambda t: t.replace("    X1        COST                 3",
                                          "    X1        COST               2.5"),
    "costs past the reader's bound": lambda t: t.replace(
        "    X1        COST                 3", "    X1        COST        2147483647"),
    "an empty row that cannot hold": lambda t: t.replace(" L  R1", " L  R1\n G  R9").replace(
        "RHS\n", "RHS\n    RHS       R9                   1\n"),
}


def check_refusals(folder):
    base = to_mps([3, -1], [([Fraction(1), Fraction(1)], "<=", Fraction(1))])
    failures = []
    for what, change in REFUSED.items():
        text = change(base)
        if text == base:
            failures.append(f"refusal of {what}: the fixture did not change")
            continue
        path = os.path.join(folder, "refused.mps")
        write(path, text)
        try:
            mps.read_mps(path)
            failures.append(f"{what}: not refused")
        except mps.Refused:
            pass
    write(os.path.join(folder, "base.mps"), base)
    if mps.read_mps(os.path.join(folder, "base.mps")).rows != [([0, 1], [1, 1], "<=", 1)]:
        failures.append("the refusals' fixture itself does not convert")
    return failures


def main():
    cases = int(sys.argv[1]) if len(sys.argv) > 1 else 60
    rng = random.Random(11)
    peers = [p for p in run.PEERS if p not in run.CALL_ONLY and not run.is_missing(p)]
    failures, checks = [], 0
    with tempfile.TemporaryDirectory(prefix="zoip-mps-") as folder:
        failures += check_refusals(folder)
        checks += len(REFUSED) + 1
        for case in range(cases):
            failures += check_case(case, rng, folder, peers)
            checks += 2 + len(peers)
    for failure in failures:
        print(failure)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
