#!/usr/bin/python3
"""HiGHS through scipy.optimize.milp on one dados.txt model, for the benchmark.

With --sparse FILE it reads the sparse listing of bench/mps.py (model.sparse) instead: the large
converted instances, whose dense rows would cost the interpreter more than the solve.
Prints one line: "status=optimal value=V solve_seconds=S" or "status=infeasible solve_seconds=S",
S being the time of the milp call alone (the benchmark also times the whole process: the
interpreter, the scipy import and the reading of the file). Strict rows become "<= b-1" /
">= b+1" as for the other peers. Usage: highs.py dados.txt | highs.py --sparse model.sparse
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
import dados  # noqa: E402
import numpy  # noqa: E402
from scipy.optimize import Bounds, LinearConstraint, milp  # noqa: E402


def limits(relation, rhs):
    relation, rhs = dados.as_integer_row(relation, rhs)
    return (rhs if relation in (">=", "=") else -numpy.inf,
            rhs if relation in ("<=", "=") else numpy.inf)


def dense_problem(path):
    """(sense, costs, constraints) of a dados.txt model."""
    model = dados.read(path)
    constraints = []
    if model.rows:
        bounds = [limits(relation, rhs) for _, relation, rhs in model.rows]
        constraints = [LinearConstraint(numpy.array([r[0] for r in model.rows], dtype=float),
                                        [b[0] for b in bounds], [b[1] for b in bounds])]
    return model.sense, model.costs, constraints


def sparse_problem(path):
    """(sense, costs, constraints) of bench/mps.py's sparse listing."""
    from scipy.sparse import csr_matrix
    with open(path) as file:
        sense, n, m = file.readline().split()
        n, m = int(n), int(m)
        costs = [int(v) for v in file.readline().split()]
        data, columns, starts, low, high = [], [], [0], [], []
        for _ in range(m):
            items = file.readline().split()
            k = int(items[2])
            columns += [int(v) for v in items[3:3 + 2 * k:2]]
            data += [float(v) for v in items[4:4 + 2 * k:2]]
            starts.append(len(columns))
            bounds = limits(items[0], int(items[1]))
            low.append(bounds[0])
            high.append(bounds[1])
    matrix = csr_matrix((data, columns, starts), shape=(m, n))
    return sense, costs, [LinearConstraint(matrix, low, high)] if m else []


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--sparse":
        sense, costs, constraints = sparse_problem(sys.argv[2])
    elif len(sys.argv) == 2:
        sense, costs, constraints = dense_problem(sys.argv[1])
    else:
        sys.exit("usage: highs.py dados.txt | highs.py --sparse model.sparse")
    sign = -1.0 if sense == "max" else 1.0
    costs = numpy.array([sign * c for c in costs], dtype=float)
    start = time.perf_counter()
    result = milp(costs, constraints=constraints, integrality=numpy.ones(len(costs)),
                  bounds=Bounds(0, 1))
    took = time.perf_counter() - start
    if result.status == 2:
        print(f"status=infeasible solve_seconds={took:.6f}")
    elif result.status == 0:
        print(f"status=optimal value={round(sign * result.fun)} solve_seconds={took:.6f}")
    else:
        print(f"status=failed message={result.message!r} solve_seconds={took:.6f}")


if __name__ == "__main__":
    main()
