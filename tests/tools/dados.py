"""Reads a dados.txt model and writes it in other solvers' formats.

The model is kept as the file states it: sense 'min' or 'max', costs, and rows of
(coefficients, relation word, right-hand side). Only well-formed files are expected here
(blank-separated items); the program's own reader is the judge of everything else.
"""
import re
import sys

RELATIONS = ("<=", "<", "=", ">", ">=")


class Model:
    def __init__(self, sense, costs, rows):
        self.sense = sense   # 'min' or 'max'
        self.costs = costs   # list of n ints
        self.rows = rows     # list of (coefficients, relation, rhs)

    @property
    def n(self):
        return len(self.costs)

    @property
    def m(self):
        return len(self.rows)


def parse(text):
    header = re.match(r"n\s*=\s*([+-]?\d+);\s*m\s*=\s*([+-]?\d+);", text)
    if not header:
        raise ValueError("bad header")
    n, m = int(header.group(1)), int(header.group(2))
    words = text[header.end():].split()
    sense_word = words[0]
    if sense_word not in ("min", "MIN", "max", "MAX"):
        raise ValueError("bad sense")
    rest = " ".join(words[1:])
    rest = re.sub(r"^z\s*=\s*", "", rest)
    items = rest.split()
    pos = 0
    costs = [int(v) for v in items[pos:pos + n]]
    pos += n
    rows = []
    for _ in range(m):
        coefficients = [int(v) for v in items[pos:pos + n]]
        relation = items[pos + n]
        rhs = int(items[pos + n + 1])
        if relation not in RELATIONS:
            raise ValueError("bad relation " + relation)
        rows.append((coefficients, relation, rhs))
        pos += n + 2
    return Model(sense_word.lower(), costs, rows)


def read(path):
    with open(path, encoding="latin-1") as file:
        return parse(file.read())


def as_integer_row(relation, rhs):
    """The relation and right-hand side with strict rows made non-strict (integer data)."""
    if relation == "<":
        return "<=", rhs - 1
    if relation == ">":
        return ">=", rhs + 1
    return relation, rhs


def linear(coefficients):
    terms = [f"{'+' if v >= 0 else '-'} {abs(v)} x{j}" for j, v in enumerate(coefficients, 1)]
    text = " ".join(terms)
    return text[2:] if text.startswith("+ ") else text


def to_lp(model):
    """CPLEX LP text of the model, every variable binary."""
    lines = ["Maximize" if model.sense == "max" else "Minimize", " obj: " + linear(model.costs),
             "Subject To"]
    for i, (coefficients, relation, rhs) in enumerate(model.rows, 1):
        relation, rhs = as_integer_row(relation, rhs)
        lines.append(f" r{i}: {linear(coefficients)} {relation} {rhs}")
    if not model.rows:
        lines.append(" r0: 0 x1 >= 0")
    lines.append("Binary")
    lines.append(" " + " ".join(f"x{j}" for j in range(1, model.n + 1)))
    lines.append("End")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: dados.py dados.txt out.lp")
    with open(sys.argv[2], "w") as out:
        out.write(to_lp(read(sys.argv[1])))
