"""Differential test: the program's optimum against glpsol's on the same problems.

Seeded random problems (n from 15 to 28, all five relations, both senses, mixed signs, some
infeasible) and every instance listed in tests/data/instances/INDEX.tsv are solved by the
built program and, written as CPLEX LP, by glpsol. The optimal values and infeasibility must
agree, the program's assignment must satisfy every row as the file states it and give the
value it reports, and an instance's value must equal the optimum its source states.

Exits 77 (skipped) when glpsol is not installed.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools"))
import dados  # noqa: E402

SKIPPED = 77
RELATIONS = ("<=", "<", "=", ">", ">=")
RESULT = re.compile(r"A solucao otima e X = \[ ((?:[01] )*)\]   Z = (-?\d+)\n")
NO_SOLUTION = " O problema nao tem solucao!\n"


def holds(lhs, relation, rhs):
    return {"<=": lhs <= rhs, "<": lhs < rhs, "=": lhs == rhs, ">": lhs > rhs,
            ">=": lhs >= rhs}[relation]


def is_feasible(model, x):
    return all(holds(sum(a * v for a, v in zip(coefficients, x)), relation, rhs)
               for coefficients, relation, rhs in model.rows)


def value_of(model, x):
    return sum(c * v for c, v in zip(model.costs, x))


def dados_text(model):
    lines = [f"n = {model.n};", f"m = {model.m};",
             f"{model.sense} z = " + " ".join(map(str, model.costs))]
    for coefficients, relation, rhs in model.rows:
        lines.append(" ".join(map(str, coefficients)) + f" {relation} {rhs}")
    return "\n".join(lines) + "\n"


def random_model(rng):
    """A random problem; about one in four is built with a row that no assignment meets."""
    n = rng.randint(15, 28)
    m = rng.randint(1, 6)
    sense = rng.choice(("min", "max"))
    costs = [rng.randint(-30, 30) for _ in range(n)]
    point = [rng.randint(0, 1) for _ in range(n)]
    rows = []
    for _ in range(m):
        coefficients = [rng.randint(-12, 12) if rng.random() < 0.8 else 0 for _ in range(n)]
        relation = rng.choice(RELATIONS)
        lhs = sum(a * v for a, v in zip(coefficients, point))
        slack = rng.randint(0, 10)
        # The random point meets the row, so these problems are feasible.
        rhs = {"<=": lhs + slack, "<": lhs + 1 + slack, "=": lhs, ">": lhs - 1 - slack,
               ">=": lhs - slack}[relation]
        rows.append((coefficients, relation, rhs))
    if rng.random() < 0.25:
        rows[rng.randrange(m)] = infeasible_row(rng, n)
    return dados.Model(sense, costs, rows)


def infeasible_row(rng, n):
    """A row no 0/1 assignment meets, but whose violation the tests cannot see at the root."""
    if rng.random() < 0.5:
        # Even coefficients against an odd right-hand side; few of them, since a branch and
        # bound on the linear relaxation cannot see parity and enumerates their combinations.
        coefficients = [2 * rng.randint(-6, 6) if rng.random() < 0.4 else 0 for _ in range(n)]
        return coefficients, "=", 2 * rng.randint(-5, 5) + 1
    # The right-hand side just beyond what the row can reach.
    coefficients = [rng.randint(-12, 12) for _ in range(n)]
    highest = sum(a for a in coefficients if a > 0)
    return coefficients, rng.choice((">", ">=")), highest + (1 if rng.random() < 0.5 else 0)


def run_zoip(zoip, text, timeout):
    """(feasible, value, assignment) as the program reports them."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "dados.txt"), "w") as file:
            file.write(text)
        run = subprocess.run([zoip], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=timeout)
    if run.returncode != 0 or run.stderr:
        raise AssertionError(f"zoip: status {run.returncode}, stderr {run.stderr!r}, "
                             f"output ends {run.stdout[-200:]!r}")
    if run.stdout.endswith(NO_SOLUTION):
        return False, None, None
    found = RESULT.search(run.stdout)
    if not found or found.end() != len(run.stdout):
        raise AssertionError(f"zoip: no result block in {run.stdout[-300:]!r}")
    return True, int(found.group(2)), [int(v) for v in found.group(1).split()]


def run_glpsol(model, timeout):
    """(feasible, value) as glpsol finds them."""
    with tempfile.TemporaryDirectory() as folder:
        lp = os.path.join(folder, "model.lp")
        solution = os.path.join(folder, "solution.txt")
        with open(lp, "w") as file:
            file.write(dados.to_lp(model))
        run = subprocess.run(["glpsol", "--lp", lp, "-w", solution], capture_output=True,
                             text=True, timeout=timeout)
        if run.returncode != 0:
            raise AssertionError(f"glpsol: status {run.returncode}: {run.stdout[-500:]}")
        with open(solution) as file:
            status = re.search(r"^s mip \d+ \d+ (\w) (\S+)$", file.read(), re.M)
    if not status:
        raise AssertionError("glpsol: no MIP status line")
    if status.group(1) == "o":
        return True, int(round(float(status.group(2))))
    if status.group(1) == "n" or "PROBLEM HAS NO PRIMAL FEASIBLE SOLUTION" in run.stdout:
        return False, None
    raise AssertionError(f"glpsol: status {status.group(1)}: {run.stdout[-500:]}")


def compare(name, model, text, zoip, timeout, stated=None):
    """(error, feasible): error is None when the program, glpsol and the stated optimum agree."""
    try:
        feasible, value, x = run_zoip(zoip, text, timeout)
        reference_feasible, reference_value = run_glpsol(model, timeout)
    except (AssertionError, subprocess.TimeoutExpired) as error:
        return f"{name}: {error}", None
    if feasible != reference_feasible:
        return f"{name}: zoip feasible={feasible}, glpsol feasible={reference_feasible}", None
    return check_value(name, model, value, x, reference_value, stated), feasible


def check_value(name, model, value, x, reference_value, stated):
    if value is None:
        return None
    if len(x) != model.n or not is_feasible(model, x):
        return f"{name}: zoip's assignment {x} violates a row"
    if value_of(model, x) != value:
        return f"{name}: zoip reports Z = {value} for an assignment worth {value_of(model, x)}"
    if value != reference_value:
        return f"{name}: zoip {value}, glpsol {reference_value}"
    if stated is not None and value != stated:
        return f"{name}: zoip {value}, stated optimum {stated}"
    return None


def timed(function):
    def wrapper(*args):
        start = time.monotonic()
        result = function(*args)
        print(f"{function.__name__} {time.monotonic() - start:.3f} s -> {result[:2]}")
        return result
    return wrapper


def instances(folder):
    with open(os.path.join(folder, "INDEX.tsv")) as file:
        header = file.readline().rstrip("\n").split("\t")
        for line in file:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            yield row["name"], os.path.join(folder, row["file"]), int(row["stated_optimum"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zoip", required=True, help="the built program")
    parser.add_argument("--instances", required=True, help="folder with INDEX.tsv")
    parser.add_argument("--random", type=int, default=400, help="number of random problems")
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--verbose", action="store_true", help="print each solver run's time")
    parser.add_argument("--timeout", type=float, default=60, help="seconds per solver run")
    args = parser.parse_args()
    args.zoip = os.path.abspath(args.zoip)
    if shutil.which("glpsol") is None:
        print("glpsol not installed: skipped")
        return SKIPPED

    if args.verbose:
        global run_zoip, run_glpsol
        run_zoip, run_glpsol = timed(run_zoip), timed(run_glpsol)
    failures = []
    compared = infeasible = 0
    rng = random.Random(args.seed)
    for k in range(args.random):
        model = random_model(rng)
        error, feasible = compare(f"random {k}", model, dados_text(model), args.zoip,
                                  args.timeout)
        compared += 1
        infeasible += feasible is False
        if error:
            failures.append(error + "\n" + dados_text(model))
    for name, path, stated in instances(args.instances):
        with open(path, encoding="latin-1") as file:
            text = file.read()
        error, _ = compare(name, dados.parse(text), text, args.zoip, args.timeout, stated)
        compared += 1
        if error:
            failures.append(error)

    for failure in failures:
        print("FAIL", failure)
    print(f"compared {compared} problems with glpsol ({args.random} random, {infeasible} of them "
          f"infeasible; {compared - args.random} instances); {len(failures)} disagreements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
