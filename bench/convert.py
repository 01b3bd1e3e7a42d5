"""Writes a dados.txt model for the peer solvers that do not read CPLEX LP.

The model comes from tests/tools/dados.py (the one parser of the format outside the program):
- OPB (pseudo-Boolean, for minisat+): only ">=" and "=" rows, so "<=" rows are negated and
  strict rows first become "<= b-1" / ">= b+1"; a maximisation becomes the minimisation of the
  negated objective, and the objective line is left out when every cost is 0.
- lp_solve's own LP format: glpsol and cbc read the CPLEX LP of dados.py, lp_solve does not.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
import dados  # noqa: E402


def _opb_terms(coefficients):
    return " ".join(f"{'+' if v >= 0 else '-'}{abs(v)} x{j}"
                    for j, v in enumerate(coefficients, 1) if v != 0)


def to_opb(model):
    """OPB text; minisat+'s objective is the file's objective (negated for a maximisation)."""
    sign = -1 if model.sense == "max" else 1
    lines = [f"* #variable= {model.n} #constraint= {max(model.m, 1)}"]
    if any(model.costs):
        lines.append(f"min: {_opb_terms([sign * v for v in model.costs])} ;")
    for coefficients, relation, rhs in model.rows:
        relation, rhs = dados.as_integer_row(relation, rhs)
        if relation == "<=":
            coefficients, relation, rhs = [-v for v in coefficients], ">=", -rhs
        terms = _opb_terms(coefficients)
        if not terms:
            holds = rhs == 0 if relation == "=" else rhs <= 0
            if holds:
                continue
            # an empty row that cannot hold: keep the model infeasible in a form OPB accepts
            terms, relation, rhs = "+1 x1", ">=", 2
        lines.append(f"{terms} {relation} {rhs} ;")
    return "\n".join(lines) + "\n"


def _lps_terms(coefficients):
    return " ".join(f"{'+' if v >= 0 else '-'}{abs(v)} x{j}" for j, v in enumerate(coefficients, 1))


def to_lpsolve(model):
    """lp_solve LP text. Every row is named, so that a one-variable row stays a row (not a bound)."""
    lines = [f"{model.sense}: {_lps_terms(model.costs)};"]
    for i, (coefficients, relation, rhs) in enumerate(model.rows, 1):
        relation, rhs = dados.as_integer_row(relation, rhs)
        lines.append(f"r{i}: {_lps_terms(coefficients)} {relation} {rhs};")
    lines.append("bin " + ", ".join(f"x{j}" for j in range(1, model.n + 1)) + ";")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("opb", "lpsolve"):
        sys.exit("usage: convert.py opb|lpsolve dados.txt out")
    model = dados.read(sys.argv[2])
    with open(sys.argv[3], "w") as out:
        out.write(to_opb(model) if sys.argv[1] == "opb" else to_lpsolve(model))
