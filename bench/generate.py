"""Seeded random instance families for the benchmark, written as dados.txt files.

Families (one instance per n; the same seed always writes the same files):
- knapsack: multi-dimensional knapsack, max, 5 rows "<=", profits 10-100, weights 5-60,
  each capacity half its row sum; n = 10..60, 70, 80, 100.
- knapsack10: the same with 10 rows; n = 60, 70, 80, 100.
- covering: set covering, min, n/2 rows ">= 1" of about 20% density (each row gets at least one
  1), costs 1-20; n = 10..80, 100.
- mixed: costs and coefficients of both signs, min or max, about n/3 rows mixing "<=", "<", "=",
  ">" and ">=" (at least one "="); every right-hand side is set from a hidden 0/1 point so that
  each instance has a solution; n = 10..30.
Usage: generate.py [--seed S] [--step K] [--out DIR]; writes DIR/<family>/<name>.txt and
DIR/INDEX.tsv (name, file, n, m, sense, family, seed).

generate.py --large [--out DIR] writes the larger families instead (default DIR:
instances/large), two seeds (1 and 2) per size, named <family>_<n>_s<seed>:
- large_knapsack (5 rows) n = 150, 200, 300 and large_knapsack10 (10 rows) n = 200, 300, as
  above;
- large_covering n = 200, 400, as covering above;
- setpartition: set partitioning, min, n/8 rows "= 1", each column over 1 to 3 rows, costs 1-20 (a
  hidden partition's columns among them, so that each instance has a solution); n = 200, 400;
- assignment: k workers to k tasks, min, rows "= 1", costs 1-50; n = k^2 = 225, 400;
- gap: generalized assignment, min, each job to exactly one agent ("= 1"), each agent's
  weights (5-25) within 80% of its share of the total, costs 10-50; agents x jobs = 5 x 30,
  5 x 40, 10 x 30 (n = 150, 200, 300).
"""
import argparse
import os
import random

# family: (first n, last n of the steps, further n past them)
FAMILIES = {"knapsack": (10, 60, [70, 80, 100]), "knapsack10": (60, 60, [70, 80, 100]),
            "covering": (10, 80, [100]), "mixed": (10, 30, [])}


def knapsack(rng, n, m=5):
    costs = [rng.randint(10, 100) for _ in range(n)]
    rows = []
    for _ in range(m):
        weights = [rng.randint(5, 60) for _ in range(n)]
        rows.append((weights, "<=", sum(weights) // 2))
    return "max", costs, rows


def knapsack10(rng, n):
    return knapsack(rng, n, 10)


def covering(rng, n):
    costs = [rng.randint(1, 20) for _ in range(n)]
    rows = []
    for _ in range(n // 2):
        row = [1 if rng.random() < 0.2 else 0 for _ in range(n)]
        if not any(row):
            row[rng.randrange(n)] = 1
        rows.append((row, ">=", 1))
    return "min", costs, rows


def mixed(rng, n):
    sense = rng.choice(("min", "max"))
    costs = [rng.randint(-20, 20) for _ in range(n)]
    hidden = [rng.randint(0, 1) for _ in range(n)]
    m = max(3, n // 3)
    relations = ["="] + [rng.choice(("<=", "<", "=", ">", ">=")) for _ in range(m - 1)]
    rows = []
    for relation in relations:
        row = [rng.randint(-10, 10) for _ in range(n)]
        lhs = sum(a * x for a, x in zip(row, hidden))
        slack = rng.randint(0, 5)
        rhs = {"<=": lhs + slack, "<": lhs + slack + 1, "=": lhs,
               ">": lhs - slack - 1, ">=": lhs - slack}[relation]
        rows.append((row, relation, rhs))
    return sense, costs, rows


def setpartition(rng, n):
    m = n // 8
    hidden, row_order = [], list(range(m))
    rng.shuffle(row_order)
    at = 0
    while at < m:  # the hidden partition: blocks of 1 to 3 rows
        size = min(rng.randint(1, 3), m - at)
        hidden.append(set(row_order[at:at + size]))
        at += size
    columns = hidden + [set(rng.sample(range(m), rng.randint(1, 3))) for _ in range(n - len(hidden))]
    rng.shuffle(columns)
    costs = [rng.randint(1, 20) for _ in range(n)]
    rows = [([1 if i in column else 0 for column in columns], "=", 1) for i in range(m)]
    return "min", costs, rows


def assignment(rng, n):
    k = int(round(n ** 0.5))
    costs = [rng.randint(1, 50) for _ in range(k * k)]
    rows = [([1 if j // k == w else 0 for j in range(k * k)], "=", 1) for w in range(k)]
    rows += [([1 if j % k == t else 0 for j in range(k * k)], "=", 1) for t in range(k)]
    return "min", costs, rows


GAP_SHAPES = {150: (5, 30), 200: (5, 40), 300: (10, 30)}


def gap(rng, n):
    agents, jobs = GAP_SHAPES[n]
    costs = [rng.randint(10, 50) for _ in range(agents * jobs)]
    weights = [rng.randint(5, 25) for _ in range(agents * jobs)]
    rows = []
    for a in range(agents):  # variable a * jobs + t: job t to agent a
        row = [weights[j] if j // jobs == a else 0 for j in range(agents * jobs)]
        rows.append((row, "<=", int(0.8 * sum(row) / agents)))
    for t in range(jobs):
        rows.append(([1 if j % jobs == t else 0 for j in range(agents * jobs)], "=", 1))
    return "min", costs, rows


# family: (generator, sizes) of --large
LARGE_FAMILIES = {"large_knapsack": (knapsack, [150, 200, 300]),
                  "large_knapsack10": (knapsack10, [200, 300]),
                  "large_covering": (covering, [200, 400]),
                  "setpartition": (setpartition, [200, 400]),
                  "assignment": (assignment, [225, 400]),
                  "gap": (gap, [150, 200, 300])}


# A family's seeds are drawn from its name; set partitioning was first written out under a
# shorter name, which its seeds keep, so that its files stay the ones measured.
SEED_NAMES = {"setpartition": "setpart"}


def dados_text(sense, costs, rows):
    lines = [f"n = {len(costs)};", f"m = {len(rows)};", f"{sense} z = " + " ".join(map(str, costs))]
    for row, relation, rhs in rows:
        lines.append(" ".join(map(str, row)) + f" {relation} {rhs}")
    return "\n".join(lines) + "\n"


DEFAULT_OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "instances", "random")


def write_large(out):
    index = ["name\tfile\tn\tm\tsense\tfamily\tseed"]
    for family, (make, sizes) in LARGE_FAMILIES.items():
        os.makedirs(os.path.join(out, family), exist_ok=True)
        for n in sizes:
            for seed in (1, 2):
                rng = random.Random(f"{SEED_NAMES.get(family, family)}-{n}-{seed}")
                sense, costs, rows = make(rng, n)
                name = f"{family}_{n}_s{seed}"
                path = os.path.join(family, name + ".txt")
                with open(os.path.join(out, path), "w") as file:
                    file.write(dados_text(sense, costs, rows))
                index.append(f"{name}\t{path}\t{len(costs)}\t{len(rows)}\t{sense}\t{family}\t{seed}")
    with open(os.path.join(out, "INDEX.tsv"), "w") as file:
        file.write("\n".join(index) + "\n")
    print(f"wrote {len(index) - 1} instances into {out}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--step", type=int, default=5)
    parser.add_argument("--out", default=DEFAULT_OUT)
    parser.add_argument("--large", action="store_true",
                        help="the larger families (default --out: instances/large)")
    args = parser.parse_args()
    if args.large:
        write_large(args.out if args.out != DEFAULT_OUT else
                    os.path.join(os.path.dirname(DEFAULT_OUT), "large"))
        return
    index = ["name\tfile\tn\tm\tsense\tfamily\tseed"]
    for family, (low, high, further) in FAMILIES.items():
        os.makedirs(os.path.join(args.out, family), exist_ok=True)
        for n in list(range(low, high + 1, args.step)) + further:
            rng = random.Random(f"{family}-{n}-{args.seed}")
            sense, costs, rows = globals()[family](rng, n)
            name = f"{family}_{n:02d}"
            path = os.path.join(family, name + ".txt")
            with open(os.path.join(args.out, path), "w") as out:
                out.write(dados_text(sense, costs, rows))
            index.append(f"{name}\t{path}\t{n}\t{len(rows)}\t{sense}\t{family}\t{args.seed}")
    with open(os.path.join(args.out, "INDEX.tsv"), "w") as out:
        out.write("\n".join(index) + "\n")
    print(f"wrote {len(index) - 1} instances into {args.out}")


if __name__ == "__main__":
    main()
