#!/usr/bin/env python3
"""Instructions per node of the search, counted by valgrind's callgrind.

For each instance it runs the node counter under callgrind twice: once counting the whole
process, once counting only inside solve_problem (normal form and search, no reading or start-up),
and prints both counts divided by the nodes the search evaluated, as a Markdown table.
Usage: instructions.py [--count 'build/default/zoip_count --plain'] FILE...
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", default=os.path.join(ROOT, "build", "default", "zoip_count"))
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        print("valgrind missing: installing with bench/install.sh (apt-get)", file=sys.stderr)
        subprocess.run(["sh", os.path.join(ROOT, "bench", "install.sh")], check=True)
    count = shlex.split(args.count)
    print(f"Counter: `{args.count}`\n")
    print("| instance | nodes | instructions (process) | per node | instructions in "
          "solve_problem | per node |")
    print("|---|---:|---:|---:|---:|---:|")
    for path in args.files:
        total, nodes = callgrind(count + [path], [])
        inner, _ = callgrind(count + [path], ["--collect-atstart=no",
                                              "--toggle-collect=zoip::solve_problem*"])
        print(f"| {os.path.splitext(os.path.basename(path))[0]} | {nodes} | {total} | "
              f"{total / nodes:.0f} | {inner} | {inner / nodes:.0f} |", flush=True)


if __name__ == "__main__":
    main()
