#!/usr/bin/python3
"""HiGHS through scipy.optimize.milp on one dados.txt model, for the benchmark.

Prints one line: "status=optimal value=V solve_seconds=S" or "status=infeasible solve_seconds=S",
S being the time of the milp call alone (the benchmark also times the whole process: the
interpreter, the scipy import and the reading of the file). Strict rows become "<= b-1" /
">= b+1" as for the other peers. Usage: highs.py dados.txt
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
import dados  # noqa: E402
import numpy  # noqa: E402
from scipy.optimize import Bounds, LinearConstraint, milp  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: highs.py dados.txt")
    model = dados.read(sys.argv[1])
    sign = -1.0 if model.sense == "max" else 1.0
    costs = numpy.array([sign * c for c in model.costs], dtype=float)
    constraints = []
    if model.rows:
        matrix, low, high = [], [], []
        for coefficients, relation, rhs in model.rows:
            relation, rhs = dados.as_integer_row(relation, rhs)
            matrix.append(coefficients)
            low.append(rhs if relation in (">=", "=") else -numpy.inf)
            high.append(rhs if relation in ("<=", "=") else numpy.inf)
        constraints = [LinearConstraint(numpy.array(matrix, dtype=float), low, high)]
    start = time.perf_counter()
    result = milp(costs, constraints=constraints, integrality=numpy.ones(model.n),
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
