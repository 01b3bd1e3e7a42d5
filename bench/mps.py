#!/usr/bin/env python3
"""Converts a pure 0-1 program in fixed MPS (plain or gzip) to dados.txt and the peers' files.

Accepted: one objective row (N, minimised; other N rows are free rows and are dropped), rows
L, G and E, integer columns between MARKER INTORG / INTEND lines, each bounded to 0..1 (UP 1 or
BV; a lower bound of 0 may be stated), right-hand sides; nothing else (no RANGES, no
continuous column, no other bound, no objective constant). Every coefficient is kept: a row
whose coefficients or right-hand side are decimals is multiplied by the least common
denominator of them all and must then be integral; the objective must be integral as it
stands (scaling it would change the optimum). A file the program's reader would refuse for its
magnitudes (the sum of the costs' absolute values past 2147483646, or the rows' sums past it,
counted as the reader counts them) is refused here with that reason.

dados.txt is dense (n x m numbers); the peers get sparse files: CPLEX LP (glpsol, cbc,
symphony), lp_solve's LP, OPB (minisat+) and a plain sparse listing for HiGHS (highs.py
--sparse). `cached(path)` converts once into build/instances/NAME/, again only when the source
file or this converter changes.

    python3 bench/mps.py FILE.mps.gz OUT_FOLDER   # writes dados.txt and the peers' files there
"""
import gzip
import hashlib
import math
import os
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CACHE = os.path.join(ROOT, "build", "instances")
SUM_LIMIT = 2147483646
# Fixed MPS: the columns (0-based, end excluded) of the six fields of a data line.
FIELDS = ((1, 3), (4, 12), (14, 22), (24, 36), (39, 47), (49, 61))
RELATIONS = {"L": "<=", "G": ">=", "E": "="}
FILES = ("dados.txt", "model.lp", "model.lps", "model.opb", "model.sparse")


class Refused(ValueError):
    """The file is not a pure 0-1 program this converter keeps exactly."""


class SparseModel:
    """A 0-1 program kept by its non-zeros: rows of (columns, values, relation, rhs), columns
    0-based, relation one of "<=", ">=", "=", every number an int."""

    def __init__(self, name, sense, costs, rows, notes):
        self.name = name
        self.sense = sense
        self.costs = costs
        self.rows = rows
        self.notes = notes

    @property
    def n(self):
        return len(self.costs)

    @property
    def m(self):
        return len(self.rows)


def fields_of(line, number):
    if len(line.rstrip()) > FIELDS[-1][1]:
        raise Refused(f"line {number}: text past column {FIELDS[-1][1]}")
    return [line[a:b].strip() for a, b in FIELDS]


def number_of(text, where):
    try:
        return int(text) if text.lstrip("+-").isdigit() else Fraction(text)
    except ValueError:
        raise Refused(f"{where}: [{text}] is not a number") from None


def pairs(fields):
    """The (name, value) pairs of fields 3-6 of a COLUMNS, RHS or BOUNDS line."""
    out = [(fields[2], fields[3])]
    if fields[4]:
        out.append((fields[4], fields[5]))
    return out


class Reader:
    """The sections of one file, read line by line."""

    def __init__(self):
        self.name = ""
        self.objective = None
        self.free_rows = set()
        self.row_index = {}  # row name -> position in self.relations
        self.relations = []
        self.column_index = {}
        self.columns = []  # column names in the file's order
        self.entries = {}  # (row position, column position) -> value
        self.costs = {}
        self.rhs = {}
        self.upper = {}
        self.is_integer = False
        self.integer = set()
        self.notes = []

    def section(self, line, number):
        words = line.split()
        if words[0] == "NAME":
            self.name = words[1] if len(words) > 1 else ""
        elif words[0] not in ("ROWS", "COLUMNS", "RHS", "BOUNDS", "ENDATA"):
            raise Refused(f"line {number}: section {words[0]} is not kept")
        return words[0]

    def row(self, fields, number):
        kind, name = fields[0], fields[1]
        if kind == "N":
            if self.objective is None:
                self.objective = name
            else:
                self.free_rows.add(name)
            return
        if kind not in RELATIONS:
            raise Refused(f"line {number}: row type {kind}")
        if name in self.row_index:
            raise Refused(f"line {number}: row {name} twice")
        self.row_index[name] = len(self.relations)
        self.relations.append(RELATIONS[kind])

    def column(self, fields, number):
        if fields[2] == "'MARKER'":
            marker = fields[4]
            if marker not in ("'INTORG'", "'INTEND'"):
                raise Refused(f"line {number}: marker {marker}")
            self.is_integer = marker == "'INTORG'"
            return
        name = fields[1]
        if name not in self.column_index:
            self.column_index[name] = len(self.columns)
            self.columns.append(name)
        j = self.column_index[name]
        if not self.is_integer:
            raise Refused(f"line {number}: column {name} is continuous")
        self.integer.add(j)
        for row, text in pairs(fields):
            value = number_of(text, f"line {number}")
            if row == self.objective:
                self.costs[j] = value
            elif row in self.row_index:
                if value != 0:
                    self.entries[(self.row_index[row], j)] = value
            elif row not in self.free_rows:
                raise Refused(f"line {number}: row {row} was not declared")

    def right_hand_side(self, fields, number):
        for row, text in pairs(fields):
            value = number_of(text, f"line {number}")
            if row == self.objective:
                if value != 0:
                    raise Refused(f"line {number}: the objective has a constant term")
            elif row in self.row_index:
                self.rhs[self.row_index[row]] = value
            elif row not in self.free_rows:
                raise Refused(f"line {number}: row {row} was not declared")

    def bound(self, fields, number):
        kind, column = fields[0], fields[2]
        if column not in self.column_index:
            raise Refused(f"line {number}: bound on column {column}, which has no entry")
        j = self.column_index[column]
        value = number_of(fields[3], f"line {number}") if fields[3] else None
        if kind == "BV" or (kind == "UP" and value == 1):
            self.upper[j] = 1
        elif kind == "LO" and value == 0:
            pass
        else:
            raise Refused(f"line {number}: bound {kind} {fields[3]} on {column}: not 0..1")

    def read(self, lines):
        section = None
        handlers = {"ROWS": self.row, "COLUMNS": self.column, "RHS": self.right_hand_side,
                    "BOUNDS": self.bound}
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("*"):
                continue
            if not line[0].isspace():
                section = self.section(line, number)
                if section == "ENDATA":
                    return
                continue
            if section not in handlers:
                raise Refused(f"line {number}: data outside a section")
            handlers[section](fields_of(line, number), number)
        raise Refused("no ENDATA line")


def least_common_denominator(values):
    lcd = 1
    for value in values:
        if isinstance(value, Fraction):
            lcd = lcd * value.denominator // math.gcd(lcd, value.denominator)
    return lcd


def model_of(reader):
    """The SparseModel of what the reader read: rows scaled to integers, empty rows dropped."""
    n = len(reader.columns)
    if reader.objective is None:
        raise Refused("no objective row")
    missing = [reader.columns[j] for j in range(n) if reader.upper.get(j) != 1]
    if missing:
        raise Refused(f"{len(missing)} columns without the bound 0..1 (first {missing[0]})")
    costs = []
    for j in range(n):
        cost = reader.costs.get(j, 0)
        if cost != int(cost):
            raise Refused(f"cost of {reader.columns[j]} is {cost}, not an integer")
        costs.append(int(cost))
    by_row = [([], []) for _ in reader.relations]
    for (i, j), value in sorted(reader.entries.items()):
        by_row[i][0].append(j)
        by_row[i][1].append(value)
    names = {i: name for name, i in reader.row_index.items()}
    rows, notes, scaled = [], [], []
    for i, (columns, values) in enumerate(by_row):
        relation, rhs = reader.relations[i], reader.rhs.get(i, 0)
        scale = least_common_denominator(values + [rhs])
        if scale != 1:
            values = [value * scale for value in values]
            rhs = rhs * scale
            scaled.append(f"row {names[i]} multiplied by {scale}")
        if not columns:
            holds = {"<=": 0 <= rhs, ">=": 0 >= rhs, "=": rhs == 0}[relation]
            if not holds:
                raise Refused(f"empty row {names[i]} cannot hold (0 {relation} {rhs})")
            notes.append(f"empty row {names[i]} (0 {relation} {rhs}) dropped")
            continue
        rows.append((columns, [int(value) for value in values], relation, int(rhs)))
    if reader.free_rows:
        notes.append(f"free rows dropped: {', '.join(sorted(reader.free_rows))}")
    if len(scaled) > 6:
        notes.append(f"{len(scaled)} rows multiplied by the least common denominator of their "
                     f"numbers (first: {scaled[0]})")
    else:
        notes += scaled
    model = SparseModel(reader.name, "min", costs, rows, notes)
    check_magnitudes(model)
    return model


def check_magnitudes(model):
    """The reader's bounds (problem/read.cpp): the costs' absolute values add up to at most
    SUM_LIMIT, and so do the rows' weights, |rhs| + 3 sum |a| each, an "=" row twice."""
    cost_sum = sum(abs(c) for c in model.costs)
    if cost_sum > SUM_LIMIT:
        raise Refused(f"the sum of the costs' absolute values is {cost_sum}, past {SUM_LIMIT}: "
                      "the program's reader refuses it")
    weight = 0
    for _, values, relation, rhs in model.rows:
        row = abs(rhs) + 3 * sum(abs(v) for v in values)
        weight += 2 * row if relation == "=" else row
    if weight > SUM_LIMIT:
        raise Refused(f"the rows' sums reach {weight}, past {SUM_LIMIT}: the program's reader "
                      "refuses them")


def read_mps(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="latin-1") as file:
        reader = Reader()
        reader.read(file)
    return model_of(reader)


# ---------------------------------------------------------------- writers

def write_dados(model, out):
    """dados.txt: every coefficient of every row, zeros included."""
    out.write(f"n = {model.n};\nm = {model.m};\n")
    out.write(f"{model.sense} z = " + " ".join(map(str, model.costs)) + "\n")
    for columns, values, relation, rhs in model.rows:
        dense = ["0"] * model.n
        for j, value in zip(columns, values):
            dense[j] = str(value)
        out.write(" ".join(dense) + f" {relation} {rhs}\n")


def wrapped(terms, indent=" ", per_line=12):
    return "\n".join(indent + " ".join(terms[k:k + per_line])
                     for k in range(0, len(terms), per_line)) or indent


def signed_terms(columns, values):
    return [f"{'+' if v >= 0 else '-'} {abs(v)} x{j + 1}" for j, v in zip(columns, values)]


def to_lp(model):
    """CPLEX LP, non-zeros only, long rows on continuation lines."""
    nonzero = [(j, c) for j, c in enumerate(model.costs) if c != 0] or [(0, 0)]
    lines = ["Maximize" if model.sense == "max" else "Minimize",
             " obj:\n" + wrapped(signed_terms(*zip(*nonzero))), "Subject To"]
    for i, (columns, values, relation, rhs) in enumerate(model.rows, 1):
        lines.append(f" r{i}:\n" + wrapped(signed_terms(columns, values)) + f"\n {relation} {rhs}")
    if not model.rows:
        lines.append(" r0: 0 x1 >= 0")
    lines += ["Binary", wrapped([f"x{j}" for j in range(1, model.n + 1)]), "End"]
    return "\n".join(lines) + "\n"


def to_lpsolve(model):
    """lp_solve's LP format; every row named so that a one-variable row stays a row."""
    nonzero = [(j, c) for j, c in enumerate(model.costs) if c != 0] or [(0, 0)]
    lines = [f"{model.sense}:\n" + wrapped(signed_terms(*zip(*nonzero))) + ";"]
    for i, (columns, values, relation, rhs) in enumerate(model.rows, 1):
        lines.append(f"r{i}:\n" + wrapped(signed_terms(columns, values)) + f"\n {relation} {rhs};")
    lines.append("bin\n" + wrapped([f"x{j}" for j in range(1, model.n + 1)], per_line=1)
                 .replace("\n", ",\n") + ";")
    return "\n".join(lines) + "\n"


def to_opb(model):
    """OPB for minisat+: ">=" and "=" rows only ("<=" rows negated), the objective minimised
    (negated for a maximisation), one row a line."""
    sign = -1 if model.sense == "max" else 1

    def terms(columns, values):
        return " ".join(f"{'+' if v >= 0 else '-'}{abs(v)} x{j + 1}"
                        for j, v in zip(columns, values))

    lines = [f"* #variable= {model.n} #constraint= {max(model.m, 1)}"]
    nonzero = [(j, sign * c) for j, c in enumerate(model.costs) if c != 0]
    if nonzero:
        lines.append(f"min: {terms(*zip(*nonzero))} ;")
    for columns, values, relation, rhs in model.rows:
        if relation == "<=":
            values, relation, rhs = [-v for v in values], ">=", -rhs
        lines.append(f"{terms(columns, values)} {relation} {rhs} ;")
    return "\n".join(lines) + "\n"


def to_sparse(model):
    """highs.py --sparse: "sense n m", the costs, then per row "relation rhs k j v j v ..."
    with k non-zeros, columns 0-based."""
    lines = [f"{model.sense} {model.n} {model.m}", " ".join(map(str, model.costs))]
    for columns, values, relation, rhs in model.rows:
        items = " ".join(f"{j} {v}" for j, v in zip(columns, values))
        lines.append(f"{relation} {rhs} {len(columns)} {items}")
    return "\n".join(lines) + "\n"


def write_all(model, folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "dados.txt"), "w") as out:
        write_dados(model, out)
    for name, write in (("model.lp", to_lp), ("model.lps", to_lpsolve), ("model.opb", to_opb),
                        ("model.sparse", to_sparse)):
        with open(os.path.join(folder, name), "w") as out:
            out.write(write(model))


def digest(path):
    hasher = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            hasher.update(block)
    return hasher.hexdigest()


def cached(path, cache=CACHE):
    """The folder of build/instances/ holding FILES for the MPS file `path`, converted when it
    is missing or stale (the source or this converter changed). Raises Refused."""
    name = os.path.basename(path).split(".")[0]
    folder = os.path.join(cache, name)
    stamp = f"{digest(path)} {digest(os.path.abspath(__file__))}\n"
    stamp_path = os.path.join(folder, "stamp")
    if os.path.exists(stamp_path) and all(os.path.exists(os.path.join(folder, f)) for f in FILES):
        with open(stamp_path) as file:
            if file.read() == stamp:
                return folder
    model = read_mps(path)
    write_all(model, folder)
    with open(stamp_path, "w") as file:
        file.write(stamp)
    return folder


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: mps.py FILE.mps[.gz] OUT_FOLDER")
    try:
        model = read_mps(sys.argv[1])
    except Refused as reason:
        sys.exit(f"{sys.argv[1]}: refused: {reason}")
    write_all(model, sys.argv[2])
    nonzeros = sum(len(r[0]) for r in model.rows)
    print(f"{model.name}: n={model.n} m={model.m} nonzeros={nonzeros}"
          + "".join(f"; {note}" for note in model.notes))


if __name__ == "__main__":
    main()
