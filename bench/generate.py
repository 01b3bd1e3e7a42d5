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


def dados_text(sense, costs, rows):
    lines = [f"n = {len(costs)};", f"m = {len(rows)};", f"{sense} z = " + " ".join(map(str, costs))]
    for row, relation, rhs in rows:
        lines.append(" ".join(map(str, row)) + f" {relation} {rhs}")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--step", type=int, default=5)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "instances", "random"))
    args = parser.parse_args()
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
