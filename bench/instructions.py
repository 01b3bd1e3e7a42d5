#!/usr/bin/env python3
"""Instructions per node of the search, counted by valgrind's callgrind.

For each instance it runs the node counter under callgrind twice: once counting the whole
process, once counting only inside solve_problem (normal form and search, no reading or start-up),
and prints both counts divided by the nodes the search evaluated, as a Markdown table.
Usage: instructions.py [--count 'build/default/zoip_count --textbook'] [--function PATTERN] FILE...
"""
import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def callgrind(command, extra):
    with tempfile.TemporaryDirectory(prefix="zoip-callgrind-") as folder:
        done = subprocess.run(["valgrind", "--tool=callgrind",
                               f"--callgrind-out-file={folder}/callgrind.out", *extra, *command],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              check=True)
    collected = int(re.search(r"Collected : (\d+)", done.stderr).group(1))
    nodes = int(re.search(r"nodes=(\d+)", done.stdout).group(1))
    return collected, nodes


def table(count_text, files, function="zoip::solve_problem*"):
    """Markdown lines: nodes and instructions (whole process, solve_problem alone) per instance."""
    if shutil.which("valgrind") is None:
        print("valgrind missing: installing with bench/install.sh (apt-get)", file=sys.stderr)
        subprocess.run(["sh", os.path.join(ROOT, "bench", "install.sh")], check=True)
    count = shlex.split(count_text)
    lines = [f"Counted with `python3 bench/instructions.py --count '{count_text}' {' '.join(files)}`,"
             f" which runs for each file `valgrind --tool=callgrind {count_text} FILE` (whole "
             f"process) and `valgrind --tool=callgrind --collect-atstart=no "
             f"'--toggle-collect={function}' {count_text} FILE` (that function alone); the nodes "
             "are the counter's own count.", "",
             f"| instance | nodes | instructions (process) | per node | instructions in "
             f"{function.rstrip('*')} | per node |", "|---|---:|---:|---:|---:|---:|"]
    for path in files:
        total, nodes = callgrind(count + [path], [])
        inner, _ = callgrind(count + [path], ["--collect-atstart=no",
                                              f"--toggle-collect={function}"])
        inner_text = f"{inner} | {inner / max(nodes, 1):.0f}" if inner else "- (not called) | -"
        lines.append(f"| {os.path.splitext(os.path.basename(path))[0]} | {nodes} | {total} | "
                     f"{total / max(nodes, 1):.0f} | {inner_text} |")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", default=os.path.relpath(
        os.path.join(ROOT, "build", "default", "zoip_count")))
    parser.add_argument("--function", default="zoip::solve_problem*",
                        help="callgrind pattern of the function counted on its own")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    print("\n".join(table(args.count, args.files, args.function)))


if __name__ == "__main__":
    main()
