#!/usr/bin/env python3
"""Benchmark: the program against glpsol, cbc, lp_solve, minisat+, SYMPHONY and HiGHS.

For every instance (bench/instances/INDEX.tsv: real problems with stated optima;
bench/instances/random/INDEX.tsv: the seeded families of generate.py) it
- times the whole program (build/default/zoip in a temp folder holding dados.txt, stdin
  at its end at once), or with --time-with count the node counter's process instead;
- takes the nodes evaluated by the search from the node counter (zoip_count, or any command
  prefix given with --count, e.g. "build/default/zoip_count --textbook");
- times the peers on the same problem: CPLEX LP (tests/tools/dados.py) for glpsol, cbc and
  symphony (-L), lp_solve's own LP format and OPB (bench/convert.py) for lp_solve and
  minisat+, and HiGHS through scipy.optimize.milp (bench/highs.py, under /usr/bin/python3),
  timed as a whole process (highs) and as the milp call alone (highs_solve);
- times every process with bench/timer.c (build/timer/zoip_timer, compiled with cc when
  missing): the wall time of the child alone, from vfork to wait4;
- with --reuse-peers FILE.tsv takes the peers' measurements from an earlier run and measures
  only ours;
- the larger MIPLIB 3 files (--sets miplib3-large: fixed MPS rows of INDEX.tsv) are converted
  by bench/mps.py once into build/instances/ (dense dados.txt for ours, sparse files for the
  peers), with a timeout of 300 s unless --timeout says otherwise;
- with --jobs N runs N solver processes at a time, each in a folder of its own (the instances'
  solvers as separate tasks; the random families' skip after a timeout is then not applied);
- repeats every run (--repeats, median reported) under a per-run timeout (--timeout); a run
  that times out is not repeated, and in a random family a solver that timed out is not run
  on the larger n of that family (--no-skip runs them all);
- checks that every solver that finished (and the stated optimum) agrees on the optimal value,
  and marks every disagreement loudly (exit status 1).
Writes OUT.md (the tables), OUT.tsv (every measurement), OUT.gp and OUT.png (time against n
per family and solver). Run by hand: python3 bench/run.py --label before --out bench/results/before
"""
import argparse
import csv
import math
import datetime
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import convert  # noqa: E402
import mps  # noqa: E402
from convert import dados  # noqa: E402

PEERS = ["glpsol", "cbc", "lp_solve", "minisat+", "symphony", "highs", "highs_solve"]
PACKAGES = {"glpsol": "glpk-utils", "cbc": "coinor-cbc", "lp_solve": "lp-solve",
            "minisat+": "minisat+", "symphony": "coinor-symphony", "highs": "python3-scipy",
            "highs_solve": "python3-scipy", "gnuplot": "gnuplot-nox"}
# HiGHS runs once per repeat: its whole process is "highs", the milp call alone "highs_solve",
# which is shown but not counted as a peer in the ratios (no other time leaves out the start).
CALL_ONLY = ("highs_solve",)
SYSTEM_PYTHON = "/usr/bin/python3"
RANDOM_FAMILIES = ("knapsack", "knapsack10", "covering", "mixed")
INFEASIBLE = "infeasible"
COLOURS = ["#d62728", "#1f77b4", "#2ca02c", "#ff7f0e", "#9467bd"]


# ---------------------------------------------------------------- instances

def read_index(path, base):
    with open(path, newline="") as file:
        for row in csv.DictReader(file, delimiter="\t"):
            yield {"name": row["name"], "path": os.path.join(base, row["file"]),
                   "n": int(row["n"]), "m": int(row["m"]), "sense": row["sense"],
                   "family": row.get("family") or os.path.dirname(row["file"]),
                   "stated": int(row["stated_optimum"]) if row.get("stated_optimum") else None,
                   "is_mps": row["file"].endswith((".mps", ".mps.gz"))}


def load_instances(args):
    random_index = os.path.join(HERE, "instances", "random", "INDEX.tsv")
    if not os.path.exists(random_index):
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py")], check=True)
    instances = []
    real = list(read_index(os.path.join(HERE, "instances", "INDEX.tsv"),
                           os.path.join(HERE, "instances")))
    if "real" in args.sets:
        instances += [i for i in real if not i["is_mps"]]
    if "miplib3-large" in args.sets:
        instances += [i for i in real if i["is_mps"]]
    if "random" in args.sets:
        instances += list(read_index(random_index, os.path.dirname(random_index)))
    large_index = os.path.join(HERE, "instances", "large", "INDEX.tsv")
    if "large" in args.sets:
        instances += list(read_index(large_index, os.path.dirname(large_index)))
    if args.only:
        instances = [i for i in instances if re.search(args.only, i["name"])]
    if args.max_n:
        instances = [i for i in instances if i["n"] <= args.max_n]
    # families in a fixed order, each by growing n, so that a timeout can skip the larger n
    order = {f: k for k, f in enumerate(RANDOM_FAMILIES)}
    instances.sort(key=lambda i: (i["family"] in order, order.get(i["family"], -1), i["family"],
                                  i["n"], i["name"]))
    return instances


# ---------------------------------------------------------------- running

TIMER_SOURCE = os.path.join(HERE, "timer.c")
TIMER = os.path.join(ROOT, "build", "timer", "zoip_timer")
OUTPUT_FILE = "timer_output.txt"


def ensure_timer():
    """The timer of bench/timer.c, compiled with cc when it is missing or older than its source."""
    if os.path.exists(TIMER) and os.path.getmtime(TIMER) >= os.path.getmtime(TIMER_SOURCE):
        return TIMER
    os.makedirs(os.path.dirname(TIMER), exist_ok=True)
    subprocess.run(["cc", "-O2", "-std=c11", "-Wall", "-Wextra", "-o", TIMER, TIMER_SOURCE],
                   check=True)
    return TIMER


def run_timer(command, cwd, timeout):
    """The timer's report of one run (a dict of its fields) and the run's output text."""
    output = os.path.join(cwd, OUTPUT_FILE)
    # the timer kills the child at the timeout; this one only guards against a stuck timer
    done = subprocess.run([TIMER, "--timeout", f"{timeout:g}", "--output", output, "--", *command],
                          cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout + 30)
    if done.returncode != 0:
        raise OSError(f"timer failed on {command[0]}: {done.stderr.decode(errors='replace')}")
    report = dict(item.split("=", 1) for item in done.stdout.decode().split())
    with open(output, "rb") as file:
        text = file.read().decode("latin-1")
    os.remove(output)
    return report, text


def timed(command, cwd, timeout):
    """(wall seconds or None on timeout, stdout and stderr text, exit status) of one process
    run, timed by bench/timer.c: the child process alone, standard input an empty pipe."""
    report, text = run_timer(command, cwd, timeout)
    if report["status"] == "timeout":
        return None, "", None
    took = float(report["wall_seconds"])
    code = int(report["code"]) if report["status"] == "exited" else -int(report["signal"])
    return took, text, code


def integer_value(text):
    value = float(text)
    if abs(value - round(value)) > 1e-6:
        raise ValueError(f"objective {text} is not an integer")
    return int(round(value))


def parse_zoip(out, folder):
    if "nao tem solucao" in out:
        return INFEASIBLE
    match = re.search(r"\[Resultado\]\n A solucao otima e X = \[[ 01]*\]   Z = (-?\d+)", out)
    if not match:
        raise ValueError("no result block: " + out[-200:])
    return int(match.group(1))


def parse_glpsol(out, folder):
    with open(os.path.join(folder, "glpsol.out")) as file:
        text = file.read()
    status = re.search(r"Status:\s+(.*)", text).group(1).strip()
    if status == "INTEGER EMPTY":
        return INFEASIBLE
    if status != "INTEGER OPTIMAL":
        raise ValueError("glpsol status " + status)
    return integer_value(re.search(r"Objective:\s+\w+ = (\S+)", text).group(1))


def parse_cbc(out, folder):
    with open(os.path.join(folder, "cbc.sol")) as file:
        first = file.readline()
    if re.match(r"(Integer )?[Ii]nfeasible", first):
        return INFEASIBLE
    match = re.match(r"Optimal - objective value (\S+)", first)
    if not match:
        raise ValueError("cbc: " + first.strip())
    return integer_value(match.group(1))


def parse_lp_solve(out, folder):
    if "This problem is infeasible" in out:
        return INFEASIBLE
    match = re.search(r"Value of objective function: (\S+)", out)
    if not match:
        raise ValueError("lp_solve: " + out.strip()[-200:])
    return integer_value(match.group(1))


def parse_minisat(out, folder, model):
    status = re.search(r"^s (.*)$", out, re.M)
    status = status.group(1).strip() if status else "none"
    if status == "UNSATISFIABLE":
        return INFEASIBLE
    if status not in ("OPTIMUM FOUND", "SATISFIABLE") or (status == "SATISFIABLE"
                                                         and any(model.costs)):
        raise ValueError("minisat+ status " + status)
    assignment = re.search(r"^v (.*)$", out, re.M)
    true = {int(v[1:]) for v in (assignment.group(1).split() if assignment else [])
            if v.startswith("x")}
    return sum(c for j, c in enumerate(model.costs, 1) if j in true)


def parse_symphony(out, folder, model):
    if re.search(r"Infeasible", out):
        return INFEASIBLE
    match = re.search(r"Solution Cost: (\S+)", out)
    if not match or "Optimal Solution Found" not in out:
        raise ValueError("symphony: " + out.strip()[-200:])
    # symphony minimises the negated objective of a maximisation and prints that cost
    value = integer_value(match.group(1))
    return -value if model.sense == "max" else value


def parse_highs(out, folder):
    """(value, seconds of the milp call) from bench/highs.py."""
    match = re.search(r"status=(\w+)(?: value=(-?\d+))? solve_seconds=(\S+)", out)
    if not match or match.group(1) not in ("optimal", "infeasible"):
        raise ValueError("highs: " + out.strip()[-200:])
    value = INFEASIBLE if match.group(1) == "infeasible" else int(match.group(2))
    return value, float(match.group(3))


def peer_commands():
    return {
        "glpsol": (["glpsol", "--lp", "model.lp", "-o", "glpsol.out"], parse_glpsol),
        "cbc": (["cbc", "model.lp", "solve", "solu", "cbc.sol"], parse_cbc),
        "lp_solve": (["lp_solve", "-S3", "model.lps"], parse_lp_solve),
        "minisat+": (["minisat+", "-v0", "model.opb"], parse_minisat),
        "symphony": (["symphony", "-L", "model.lp"], parse_symphony),
        "highs": ([SYSTEM_PYTHON, os.path.join(HERE, "highs.py"), "dados.txt"], parse_highs),
    }


def compared(peers):
    """The peers whose times are whole processes, like ours."""
    return [p for p in peers if p not in CALL_ONLY]


def measure(command, parse, folder, args):
    """Result record of one solver on one instance: status ok/timeout/error, median, value."""
    times, values, inner = [], set(), []
    # a short run is repeated until its runs add up to --min-seconds, so that one burst of other
    # work on the machine does not make the median
    while len(times) < args.repeats or (sum(times) < args.min_seconds
                                        and len(times) < args.max_runs):
        took, out, _ = timed(command, folder, args.timeout)
        if took is None:
            return {"status": "timeout", "runs": len(times) + 1}
        try:
            value = parse(out, folder)
        except (ValueError, AttributeError, OSError) as fault:
            return {"status": "error", "message": str(fault)}
        if isinstance(value, tuple):
            value, call = value
            inner.append(call)
        values.add(value)
        times.append(took)
    if len(values) != 1:
        return {"status": "error", "message": f"values differ between runs: {values}"}
    result = {"status": "ok", "seconds": statistics.median(times), "runs": len(times),
              "value": next(iter(values))}
    if inner:
        result["call_seconds"] = statistics.median(inner)
    return result


def count_nodes(count, path, folder, args):
    took, out, _ = timed(count + [path], folder, args.timeout)
    if took is None:
        return {"status": "timeout"}
    match = re.search(r"nodes=(\d+) value=(\S+) seconds=(\S+)", out)
    if not match:
        return {"status": "error", "message": out.strip()[-200:]}
    value = INFEASIBLE if match.group(2) == "none" else int(match.group(2))
    # the phases of the pipeline, when the counter runs it
    phases = dict(re.findall(r"(prover_nodes|last_incumbent|proof)=(\S+)", out))
    return {"status": "ok", "nodes": int(match.group(1)), "value": value,
            "search_seconds": float(match.group(3)), "wall": took, **phases}


class Header:
    """The sense and costs of a converted MPS file (the first lines of its sparse listing), all
    that the readers of minisat+'s and symphony's answers need."""

    def __init__(self, path):
        with open(path) as file:
            self.sense = file.readline().split()[0]
            self.costs = [int(v) for v in file.readline().split()]


def lay_out(instance, folder):
    """Writes (or, for a converted MPS file, links) dados.txt and the peers' files into folder;
    returns the model the answers' readers take."""
    if instance["is_mps"]:
        source = mps.cached(instance["path"])
        for name in mps.FILES:
            os.symlink(os.path.join(source, name), os.path.join(folder, name))
        return Header(os.path.join(source, "model.sparse"))
    model = dados.read(instance["path"])
    shutil.copy(instance["path"], os.path.join(folder, "dados.txt"))
    with open(os.path.join(folder, "model.lp"), "w") as out:
        out.write(dados.to_lp(model))
    with open(os.path.join(folder, "model.lps"), "w") as out:
        out.write(convert.to_lpsolve(model))
    with open(os.path.join(folder, "model.opb"), "w") as out:
        out.write(convert.to_opb(model))
    return model


def is_wanted(key, solvers):
    """Whether a task of the solvers named (None: all) reports the result `key`: the node
    counter goes with every task, the milp call's time with HiGHS's."""
    return (solvers is None or key in solvers or key == "nodes"
            or (key == "highs_solve" and "highs" in solvers))


def run_instance(instance, args, skipped, solvers=None):
    """The results of every solver on the instance, or of those named in `solvers` only."""
    results = {}
    with tempfile.TemporaryDirectory(prefix="zoip-bench-") as folder:
        try:
            model = lay_out(instance, folder)
        except mps.Refused as reason:
            refused = {"status": "refused", "message": str(reason)}
            return {s: dict(refused) for s in ["zoip", "nodes", *args.peers]
                    if is_wanted(s, solvers)}
        dados_path = os.path.join(folder, "dados.txt")
        if solvers is not None and "zoip" not in solvers:
            pass
        elif "zoip" in skipped or args.without_zoip:
            status = "not run" if args.without_zoip else "skipped"
            results["zoip"] = {"status": status}
            results["nodes"] = {"status": status}
        elif args.time_with == "count":
            results["zoip"] = measure(args.count + [dados_path],
                                      lambda out, _: count_value(out), folder, args)
            results["nodes"] = (count_nodes(args.count, dados_path, folder, args)
                                if results["zoip"]["status"] == "ok" else
                                {"status": results["zoip"]["status"]})
        else:
            results["zoip"] = measure([args.zoip], parse_zoip, folder, args)
            results["nodes"] = (count_nodes(args.count, dados_path, folder, args)
                                if results["zoip"]["status"] == "ok" else
                                {"status": results["zoip"]["status"]})
        reused = args.reused.get(instance["name"], {})
        for peer, (command, parse) in peer_commands().items():
            if peer not in args.peers or (solvers is not None and peer not in solvers):
                continue
            if peer == "highs" and instance["is_mps"]:
                command = command[:2] + ["--sparse", "model.sparse"]
            if peer in reused:
                results[peer] = dict(reused[peer])
                continue
            if peer in skipped:
                results[peer] = {"status": "skipped"}
                continue
            args.peers_measured += 1
            if peer in ("minisat+", "symphony"):
                parse = (lambda p: lambda out, folder: p(out, folder, model))(parse)
            results[peer] = measure(command, parse, folder, args)
        if "highs_solve" not in args.peers or (solvers is not None and "highs" not in solvers):
            pass
        elif "highs_solve" in reused:
            results["highs_solve"] = dict(reused["highs_solve"])
        else:
            highs = results.get("highs", {"status": "skipped"})
            results["highs_solve"] = (
                {"status": "ok", "seconds": highs["call_seconds"], "runs": highs["runs"],
                 "value": highs["value"]} if "call_seconds" in highs else
                {"status": "skipped"} if highs["status"] == "ok" else dict(highs))
    return results


def count_value(out):
    match = re.search(r"nodes=\d+ value=(\S+)", out)
    if not match:
        raise ValueError("zoip_count: " + out.strip()[-200:])
    return INFEASIBLE if match.group(1) == "none" else int(match.group(1))


def agreement(instance, results):
    """The agreed optimal value, or None and a text naming who said what."""
    said = {s: r["value"] for s, r in results.items() if r.get("status") == "ok" and "value" in r}
    if instance["stated"] is not None:
        said["stated"] = instance["stated"]
    values = set(said.values())
    if len(values) <= 1:
        return (values.pop() if values else None), None
    return None, ", ".join(f"{s}={v}" for s, v in said.items())


# ---------------------------------------------------------------- report

def fmt_time(result):
    status = result["status"]
    if status == "ok":
        t = result["seconds"]
        return f"{t * 1e3:.2f} ms" if t < 0.1 else (f"{t * 1e3:.0f} ms" if t < 1 else f"{t:.2f} s")
    return {"timeout": "timeout", "skipped": "skipped", "error": "ERROR",
            "refused": "refused", "not run": "not run"}[status]


def fmt_nodes(result):
    return str(result["nodes"]) if result["status"] == "ok" else result["status"]


def best_peer(results, peers):
    done = [(results[p]["seconds"], p) for p in compared(peers)
            if results.get(p, {}).get("status") == "ok"]
    return min(done) if done else None


def ratio(results, peers, timeout):
    best = best_peer(results, peers)
    if best is None:
        return "-"
    if results["zoip"]["status"] == "ok":
        return f"{results['zoip']['seconds'] / best[0]:.2f}"
    if results["zoip"]["status"] in ("timeout", "skipped"):
        return f"> {timeout / best[0]:.0f}"
    return "-"


def machine_text():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as file:
            model = next(line.split(":", 1)[1].strip() for line in file
                         if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return f"{platform.node()}: {model}, {os.cpu_count()} cores, {platform.system()} {platform.release()}"


def versions(peers):
    if not peers:
        return "none (ours only)"
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\\n",
                          *sorted({PACKAGES[p] for p in peers})], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True).stdout
    return ", ".join(out.split("\n")[:-1])


def git_revision(folder=ROOT):
    out = subprocess.run(["git", "-C", folder, "describe", "--always", "--dirty"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout
    return out.strip() or "unknown"


def shown(path):
    """A path under the repository as written from its root."""
    relative = os.path.relpath(path, ROOT)
    return path if relative.startswith("..") else relative


def run_facts(args, command_line, reused_meta):
    """The facts of a run, written on the first line of OUT.tsv; with reused peers their
    versions and the run they come from."""
    count = " ".join([shown(args.count[0]), *args.count[1:]])
    facts = {"label": args.label, "command": command_line,
             "date": f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC",
             "revision": git_revision(), "machine": machine_text(), "peers": versions(args.peers),
             "ours": shown(args.zoip) if args.time_with == "program" else count, "count": count,
             "repeats": args.repeats, "timeout": f"{args.timeout:g}",
             "min_seconds": f"{args.min_seconds:g}", "max_runs": args.max_runs,
             "timer": "bench/timer.c",
             # the checkout the measured program was built in (another worktree, say)
             "ours_revision": git_revision(os.path.dirname(args.zoip if args.time_with == "program"
                                                           else shutil.which(args.count[0])
                                                           or args.count[0]))}
    if reused_meta is not None:
        facts["peers"] = reused_meta.get("peers", "unknown")
        facts["peers_from"] = shown(os.path.abspath(args.reuse_peers))
        facts["peers_run"] = (f"{reused_meta.get('label', '?')}, {reused_meta.get('date', '?')}, "
                              f"revision {reused_meta.get('revision', '?')}, timer "
                              f"{reused_meta.get('timer', 'subprocess.run')}, load "
                              f"{reused_meta.get('load', 'not noted')}")
    return facts


def write_markdown(path, meta, peers, rows, faults):
    timeout = float(meta["timeout"])
    lines = [f"# Benchmark: {meta['label']}", "",
             f"- Command: `{meta['command']}`",
             f"- Date: {meta['date']}; revision {meta['revision']}"
             + (f" (ours from the checkout at {meta['ours_revision']})"
                if meta.get("ours_revision", meta["revision"]) != meta["revision"] else ""),
             f"- Machine: {meta['machine']}",
             f"- Peers: {meta['peers']}"
             + (f"; their measurements taken from `{meta['peers_from']}` "
                f"({meta.get('peers_run', '')}); measured now: ours"
                + (f" and {meta['peers_measured']} peer measurements that file lacks"
                   if meta.get("peers_measured", "0") != "0" else "")
                if meta.get("peers_from") else ""),
             f"- Ours: `{meta['ours']}` (whole process, wall time); nodes from `{meta['count']}`",
             f"- Median of {meta['repeats']} runs"
             + (f" or more (a solver is run until its runs add up to {meta['min_seconds']} s, at "
                f"most {meta['max_runs']} runs)" if "min_seconds" in meta else "")
             + f", timeout {meta['timeout']} s per run; times are "
             "wall times of the whole process (reading the file included), "
             + ("measured by `bench/timer.c` (the child process alone, from vfork to wait4)"
                if meta.get("timer") else "measured around Python's subprocess.run")
             + ". \"skipped\": the solver timed out on a smaller n of the same family. Ratio: "
             "ours / fastest peer (\"> r\" when ours timed out).",
             f"- One-minute load average: {meta.get('load', 'not noted')} (other work shares "
             "the machine)", ""]
    if faults:
        lines += ["## DISAGREEMENTS", ""] + [f"- **{f}**" for f in faults] + [""]
    else:
        lines += ["Every solver that finished reported the same optimal value on every instance "
                  "(and the stated optimum where there is one).", ""]
    lines += summary_lines(rows, peers) + [""]
    head = ["instance", "family", "n", "m", "optimum", "nodes", "prover nodes", "last incumbent",
            "zoip", *peers, "ours/best"]
    lines += ["## All instances", "", "Nodes: the search's (the short search's included); prover "
              "nodes: the prover's; last incumbent: the search node that stored the reported "
              "assignment.", "", "| " + " | ".join(head) + " |",
              "|" + "|".join(["---"] * 4 + ["---:"] * (len(head) - 4)) + "|"]
    for instance, results, value, fault in rows:
        shown = "**DISAGREE**" if fault else ("-" if value is None else str(value))
        counted = results["nodes"]
        lines.append("| " + " | ".join([instance["name"], instance["family"], str(instance["n"]),
                                        str(instance["m"]), shown, fmt_nodes(counted),
                                        str(counted.get("prover_nodes", "-")),
                                        str(counted.get("last_incumbent", "-")),
                                        fmt_time(results["zoip"]),
                                        *[fmt_time(results[p]) for p in peers],
                                        ratio(results, peers, timeout)]) + " |")
    lines += ["", "## Scaling of the random families", "",
              "| family | n | m | nodes | zoip | " + " | ".join(peers) + " |",
              "|---|---:|---:|---:|---:|" + "|".join(["---:"] * len(peers)) + "|"]
    for instance, results, _, _ in rows:
        if instance["family"] in RANDOM_FAMILIES:
            lines.append("| " + " | ".join([instance["family"], str(instance["n"]),
                                            str(instance["m"]), fmt_nodes(results["nodes"]),
                                            fmt_time(results["zoip"]),
                                            *[fmt_time(results[p]) for p in peers]]) + " |")
    lines += ["", f"Plot: `{os.path.splitext(os.path.basename(path))[0]}.png` (time against n, log scale; "
              "timeouts drawn at the timeout line).", ""]
    with open(path, "w") as file:
        file.write("\n".join(lines))


def summary_lines(rows, peers):
    lines = ["## Summary", "", "| solver | solved | timeout | skipped | error | median time "
             "(solved) | max time (solved) |", "|---|---:|---:|---:|---:|---:|---:|"]
    for solver in ["zoip", *peers]:
        states = [r[solver]["status"] for _, r, _, _ in rows]
        done = [r[solver]["seconds"] for _, r, _, _ in rows if r[solver]["status"] == "ok"]
        median = fmt_time({"status": "ok", "seconds": statistics.median(done)}) if done else "-"
        top = fmt_time({"status": "ok", "seconds": max(done)}) if done else "-"
        lines.append(f"| {solver} | {states.count('ok')} / {len(rows)} | {states.count('timeout')}"
                     f" | {states.count('skipped')} | {states.count('error')} | {median} | {top} |")
    wins = [r for _, r, _, _ in rows if best_peer(r, peers) and r["zoip"]["status"] == "ok"
            and r["zoip"]["seconds"] <= best_peer(r, peers)[0]]
    lines += ["", f"- Ours no slower than the fastest peer on {len(wins)} of {len(rows)} instances."]
    aimed = [r for i, r, _, _ in rows if i["n"] <= 50 and i["family"] != "mixed"]
    aimed_wins = [r for r in aimed if any(r is w for w in wins)]
    real = [r for i, r, _, _ in rows if i["family"] not in RANDOM_FAMILIES and i["n"] <= 60]
    fast = [r for r in real if r["zoip"]["status"] == "ok" and r["zoip"]["seconds"] < 1]
    lines += band_lines(rows, peers)
    lines += [f"- Knapsack and covering families and real instances with n <= 50: ours no slower "
              f"than the fastest peer on {len(aimed_wins)} of {len(aimed)}.",
              f"- Real instances with n <= 60 solved by ours in under one second: {len(fast)} of "
              f"{len(real)}."]
    return lines


def band_lines(rows, peers):
    """Per band of n: instances where ours is no slower than the fastest peer, and the
    geometric mean of ours / fastest over the instances ours solved."""
    lines = ["", "| n | no slower than the fastest peer | geometric mean of ours / fastest |",
             "|---|---:|---:|"]
    for low, high in ((0, 30), (31, 50), (51, 70), (71, 10 ** 9)):
        band = [r for i, r, _, _ in rows if low <= i["n"] <= high and best_peer(r, peers)]
        if not band:
            continue
        wins = sum(1 for r in band if r["zoip"]["status"] == "ok"
                   and r["zoip"]["seconds"] <= best_peer(r, peers)[0])
        logs = [math.log(r["zoip"]["seconds"] / best_peer(r, peers)[0])
                for r in band if r["zoip"]["status"] == "ok"]
        mean = f"{math.exp(sum(logs) / len(logs)):.2f}" if logs else "-"
        name = f"<= {high}" if low == 0 else (f"> {low - 1}" if high > 10 ** 8 else
                                              f"{low}-{high}")
        lines.append(f"| {name} | {wins} / {len(band)} | {mean} (solved by ours) |")
    return lines + [""]


def write_tsv(path, rows, solvers, meta, reused=None):
    """Every measurement of the run; the peers' taken from an earlier run (reused) stay in the
    file they came from, named by the facts' peers_from, and read_tsv takes them from there."""
    reused = reused or {}
    with open(path, "w") as file:
        file.write("# " + "\t".join(f"{k}={v}" for k, v in meta.items()) + "\n")
        file.write("instance\tfamily\tn\tm\tsolver\tstatus\tseconds\truns\tvalue\tnodes"
                   "\tprover_nodes\tlast_incumbent\n")
        for instance, results, _, _ in rows:
            counted = results["nodes"]
            for solver in solvers:
                if solver in reused.get(instance["name"], {}):
                    continue
                r = results[solver]
                ours = solver == "zoip"
                file.write("\t".join(str(v) for v in [
                    instance["name"], instance["family"], instance["n"], instance["m"], solver,
                    r["status"], repr(r["seconds"]) if "seconds" in r else "",
                    r.get("runs", ""), r.get("value", ""),
                    counted.get("nodes", "") if ours else "",
                    counted.get("prover_nodes", "") if ours else "",
                    counted.get("last_incumbent", "") if ours else ""]) + "\n")


def read_tsv(path, instances):
    """The rows and run facts of an earlier run, from its OUT.tsv."""
    by_name = {i["name"]: i for i in instances}
    with open(path) as file:
        meta = dict(item.split("=", 1) for item in file.readline()[2:].rstrip("\n").split("\t"))
        records = list(csv.DictReader(file, delimiter="\t"))
    # The peers of a run that reused them are stored once, in the file they came from.
    if meta.get("peers_from"):
        source = os.path.join(ROOT, meta["peers_from"])
        have = {(r["instance"], r["solver"]) for r in records}
        names = {r["instance"] for r in records}
        with open(source) as file:
            file.readline()
            records += [r for r in csv.DictReader(file, delimiter="\t")
                        if r["instance"] in names and (r["instance"], r["solver"]) not in have
                        and r["solver"] != "zoip"]
    rows, seen = [], {}
    for record in records:
        if record["instance"] not in seen:
            instance = by_name.get(record["instance"]) or {
                "name": record["instance"], "family": record["family"], "n": int(record["n"]),
                "m": int(record["m"]), "stated": None}
            seen[record["instance"]] = (instance, {"nodes": {"status": "skipped"}})
            rows.append(seen[record["instance"]])
        results = seen[record["instance"]][1]
        r = {"status": record["status"]}
        if record["seconds"]:
            r["seconds"] = float(record["seconds"])
        if record["runs"]:
            r["runs"] = int(record["runs"])
        if record["value"]:
            r["value"] = record["value"] if record["value"] == INFEASIBLE else int(record["value"])
        results[record["solver"]] = r
        if record["solver"] == "zoip":
            results["nodes"] = ({"status": "ok", "nodes": int(record["nodes"])} if record["nodes"]
                                else {"status": "timeout" if r["status"] == "ok" else r["status"]})
            for key in ("prover_nodes", "last_incumbent"):
                if record.get(key):
                    results["nodes"][key] = record[key]
    out = []
    for instance, results in rows:
        value, fault = agreement(instance, {k: v for k, v in results.items() if k != "nodes"})
        out.append((instance, results, value, fault))
    return out, meta


def write_plot(out, rows, solvers, timeout):
    """Gnuplot script and PNG: one panel per random family, time (log) against n per solver."""
    families = [f for f in RANDOM_FAMILIES if any(i["family"] == f for i, _, _, _ in rows)]
    if not families:
        return None
    script = [f"set terminal pngcairo size {480 * len(families)},560 font 'sans,11'",
              f"set output '{os.path.basename(out)}.png'",
              f"set multiplot layout 1,{len(families)} title 'Wall time against n "
              f"(median; timeout {timeout:g} s drawn at the dashed line)'",
              "set logscale y", "set format y '10^{%L}'", "set grid", "set key below horizontal",
              "set xlabel 'n (variables)'", "set ylabel 'seconds'",
              f"set yrange [1e-3:{timeout * 3:g}]"]
    for family in families:
        blocks = []
        for solver in solvers:
            points = [(i["n"], r[solver]["seconds"] if r[solver]["status"] == "ok" else timeout)
                      for i, r, _, _ in rows
                      if i["family"] == family and r[solver]["status"] in ("ok", "timeout")]
            name = f"$d_{family}_{solvers.index(solver)}"
            script += [f"{name} << EOD"] + [f"{n} {t:.6g}" for n, t in points] + ["EOD"]
            if points:
                k = solvers.index(solver)
                blocks.append(f"{name} using 1:2 with linespoints lw 2 pt {k + 4} "
                              f"lc rgb '{COLOURS[k % len(COLOURS)]}' title '{solver}' noenhanced")
        script += [f"set title '{family}'",
                   "plot " + ", ".join(blocks + [f"{timeout:g} with lines dt 2 lc 'black' "
                                                 "notitle"])]
    script.append("unset multiplot")
    with open(out + ".gp", "w") as file:
        file.write("\n".join(script) + "\n")
    subprocess.run(["gnuplot", os.path.basename(out) + ".gp"], cwd=os.path.dirname(out) or ".",
                   check=True)
    return out + ".png"


# ---------------------------------------------------------------- main

def is_missing(tool):
    if tool in ("highs", "highs_solve"):
        return subprocess.run([SYSTEM_PYTHON, "-c", "import scipy.optimize"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0
    return shutil.which(tool) is None


def ensure_tools(peers):
    missing = [t for t in peers + ["gnuplot"] if is_missing(t)]
    if missing:
        print(f"missing {', '.join(missing)}: installing with bench/install.sh (apt-get)",
              file=sys.stderr)
        subprocess.run(["sh", os.path.join(HERE, "install.sh")], check=True)


def main():
    parser = argparse.ArgumentParser(description="Benchmark zoip against the peer solvers.")
    parser.add_argument("--zoip", default=os.path.join(ROOT, "build", "default", "zoip"),
                        help="the program whose whole run is timed")
    parser.add_argument("--count", default=os.path.join(ROOT, "build", "default", "zoip_count"),
                        help="node counter command prefix, e.g. 'build/default/zoip_count --textbook'")
    parser.add_argument("--time-with", choices=("program", "count"), default="program",
                        help="time the program (default) or the node counter command")
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--timeout", type=float,
                        help="seconds per run (default 10, 300 with --sets miplib3-large)")
    parser.add_argument("--jobs", type=int, default=1,
                        help="solver processes run at a time (each instance's solvers as "
                        "separate tasks)")
    parser.add_argument("--without-zoip", action="store_true",
                        help="measure the peers only (ours and the node counter skipped)")
    parser.add_argument("--min-seconds", type=float, default=0.25,
                        help="repeat a short run past --repeats until its runs add up to this")
    parser.add_argument("--max-runs", type=int, default=100,
                        help="most runs of a solver on an instance under --min-seconds")
    parser.add_argument("--peers", help="comma-separated peers (default: every one, or with "
                        "--reuse-peers those of its file)")
    parser.add_argument("--reuse-peers", metavar="FILE.tsv",
                        help="take the peers' measurements from an earlier run's OUT.tsv and "
                        "measure only ours (peers it lacks for an instance are measured)")
    parser.add_argument("--sets", default="real,random",
                        help="real, random, large (generate.py --large), miplib3-large (the "
                        "MPS files of INDEX.tsv) or a list of them")
    parser.add_argument("--only", help="regular expression on the instance names")
    parser.add_argument("--max-n", type=int)
    parser.add_argument("--no-skip", action="store_true",
                        help="run every solver on every n even after a timeout in the family")
    parser.add_argument("--callgrind", default="",
                        help="comma-separated dados files whose instructions per node are counted "
                        "with valgrind (the node counter of --count) into OUT.md")
    parser.add_argument("--report-only", action="store_true",
                        help="measure nothing: write OUT.md and the plot again from OUT.tsv")
    parser.add_argument("--label", default="run")
    parser.add_argument("--out", default=os.path.join(HERE, "results", "run"),
                        help="output path prefix: OUT.md, OUT.tsv, OUT.gp, OUT.png")
    args = parser.parse_args()
    args.sets = args.sets.split(",")
    if args.timeout is None:
        args.timeout = 300.0 if "miplib3-large" in args.sets else 10.0
    command_line = "python3 bench/run.py " + " ".join(shlex.quote(a) for a in sys.argv[1:])
    args.count = shlex.split(args.count)
    # the runs happen in temp folders: a program named by a path is found from here
    args.count[0] = os.path.abspath(args.count[0]) if os.sep in args.count[0] else args.count[0]
    args.zoip = os.path.abspath(args.zoip)
    args.reused, reused_meta, args.peers_measured = {}, None, 0
    if args.reuse_peers and not args.report_only:
        rows, reused_meta = read_tsv(args.reuse_peers, load_instances(args))
        args.reused = {i["name"]: {s: r for s, r in results.items() if s in PEERS}
                       for i, results, _, _ in rows}
        if args.peers is None:
            args.peers = ",".join(p for p in PEERS if any(p in r for r in args.reused.values()))
    args.peers = [p for p in (",".join(PEERS) if args.peers is None else args.peers).split(",")
                  if p]
    args.out = os.path.abspath(args.out)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    ensure_tools(args.peers)
    if not args.report_only:
        ensure_timer()
    for binary in [] if args.report_only or args.without_zoip else (
            ([args.zoip] if args.time_with == "program" else []) + args.count[:1]):
        if not os.access(binary, os.X_OK):
            sys.exit(f"{binary} not found: build it first "
                     "(cmake --preset default && cmake --build --preset default)")

    if args.report_only:
        rows, meta = read_tsv(args.out + ".tsv", load_instances(args))
        solvers = [s for s in ["zoip", *PEERS] if all(s in r for _, r, _, _ in rows)]
        faults = [f"{i['name']}: {s} failed" for i, r, _, _ in rows for s in solvers
                  if r[s]["status"] == "error"]
        faults += [f"{i['name']}: values differ: {f}" for i, _, _, f in rows if f]
    else:
        meta = run_facts(args, command_line, reused_meta)
        loads = [os.getloadavg()[0]]
        rows, faults = measure_all(args, loads)
        loads.append(os.getloadavg()[0])
        if args.reuse_peers:
            meta["peers_measured"] = str(args.peers_measured)
        meta["load"] = (f"{loads[0]:.2f} at the start, {loads[-1]:.2f} at the end, "
                        f"{min(loads):.2f} to {max(loads):.2f} over the run")
        solvers = ["zoip", *args.peers]
        write_tsv(args.out + ".tsv", rows, solvers, meta, args.reused)
    plot = write_plot(args.out, rows, solvers, float(meta["timeout"]))
    write_markdown(args.out + ".md", meta, solvers[1:], rows, faults)
    if args.callgrind:
        import instructions
        lines = ["", "## Instructions per node (valgrind --tool=callgrind)", "",
                 *instructions.table(meta["count"], args.callgrind.split(",")), ""]
        with open(args.out + ".md", "a") as file:
            file.write("\n".join(lines))
    print(f"wrote {args.out}.md, {args.out}.tsv" + (f", {plot}" if plot else ""))
    for fault in faults:
        print("DISAGREEMENT OR FAILURE: " + fault, file=sys.stderr)
    return 1 if faults else 0


def guarded(instance, args, skipped, solvers=None):
    try:
        return run_instance(instance, args, skipped, solvers)
    except (OSError, ValueError) as fault:
        failed = {"status": "error", "message": f"{type(fault).__name__}: {fault}"}
        return {s: dict(failed) for s in ["zoip", "nodes", *args.peers]
                if is_wanted(s, solvers)}


def results_in_parallel(instances, args, loads):
    """The results of every instance, its solvers run as separate tasks, args.jobs at a time
    (the node counter with ours)."""
    import concurrent.futures
    tasks = [(k, s) for k in range(len(instances))
             for s in ["zoip", *[p for p in args.peers if p not in CALL_ONLY]]]
    merged = [{} for _ in instances]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(guarded, instances[k], args, set(), [s]): (k, s)
                   for k, s in tasks}
        for future in concurrent.futures.as_completed(futures):
            k, solver = futures[future]
            for key, value in future.result().items():
                if key != "nodes" or solver == "zoip":
                    merged[k][key] = value
            loads.append(os.getloadavg()[0])
            print(f"  {instances[k]['name']}: {solver} done", flush=True)
    return merged


def measure_all(args, loads):
    """The rows of every instance and the faults found; `loads` gets the one-minute load average
    before each instance."""
    rows, faults, timed_out = [], [], {}
    instances = load_instances(args)
    parallel = results_in_parallel(instances, args, loads) if args.jobs > 1 else None
    for k, instance in enumerate(instances, 1):
        loads.append(os.getloadavg()[0])
        family = instance["family"]
        skipped = set()
        if family in RANDOM_FAMILIES and not args.no_skip:
            skipped = {s for s, n in timed_out.items() if n[0] == family}
        results = parallel[k - 1] if parallel else guarded(instance, args, skipped)
        for solver, r in results.items():
            if r["status"] == "timeout" and family in RANDOM_FAMILIES and solver != "nodes":
                timed_out.setdefault(solver, (family, instance["n"]))
            if r["status"] == "error":
                faults.append(f"{instance['name']}: {solver} failed: {r.get('message')}")
        nodes = results["nodes"]
        if nodes["status"] == "ok" and results["zoip"]["status"] == "ok" \
                and nodes["value"] != results["zoip"]["value"]:
            faults.append(f"{instance['name']}: zoip printed {results['zoip']['value']}, "
                          f"the node counter {nodes['value']}")
        value, fault = agreement(instance, {k2: v for k2, v in results.items() if k2 != "nodes"})
        if fault:
            faults.append(f"{instance['name']}: values differ: {fault}")
        rows.append((instance, results, value, fault))
        print(f"[{k}/{len(instances)}] {instance['name']} n={instance['n']}: "
              + " ".join(f"{s}={fmt_time(results[s])}" for s in ["zoip", *args.peers])
              + f" nodes={fmt_nodes(nodes)} value={value}" + (f" DISAGREE {fault}" if fault else ""),
              flush=True)
    return rows, faults


if __name__ == "__main__":
    sys.exit(main())
