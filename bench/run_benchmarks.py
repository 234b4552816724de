#!/usr/bin/env python3
"""Compares Tavrin's prompt composition with plain tools on the same input, in one run.

    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_BENCH=ON
    ninja -C build/release tavrin-prompt bench_compress_code
    python3 bench/run_benchmarks.py --build build/release

It makes a deterministic synthetic project (once; kept in --data) and measures:
  1. a prompt of all its text files, original send mode, against cat of the same files
  2. the same, compressed and anonymised with 20 rules, against cat
  3. compressCode on a 5 MB file against the JavaScript reference run by Node.js
  4. the folder tree of the project and of /usr against find -mindepth 1 -maxdepth 3 -type d
  5. peak memory of composing a copy of /usr/include, against the document's size
Times are medians of --runs runs after one warm-up run; outputs go to files on disk. Ratios
are of wall times; the processor times beside them help to read a run on a busy machine.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REFERENCE_JS = HERE.parent / "tests" / "prompt" / "compress_code_reference.js"

TEXT_EXTENSIONS = [".c", ".h", ".cpp", ".py", ".js", ".ts", ".md", ".txt", ".json", ".java", ".go", ".rs", ""]
BINARY_EXTENSIONS = [".png", ".bin", ".o"]
RULE_NAMES = ["AcmeCorp", "widgetFactory", "InternalBilling", "zephyrToken", "ledgerSync", "HydraClient",
              "orionQueue", "PhoenixStore", "mercuryCache", "atlasRouter", "NimbusAuth", "vegaMetrics",
              "CobaltWorker", "quartzIndex", "TitanGateway", "emberScheduler", "SolsticeApi", "lyraParser",
              "KestrelBus", "onyxVault"]
WORDS = ["int", "return", "value", "result", "if", "else", "for", "const", "auto", "string", "count", "index",
         "buffer", "name", "data", "self", "this", "None", "true", "false", "=", "+", "(", ")", "{", "}", ";",
         "计算结果", "数据", "données", "naïve", "über"] + RULE_NAMES


def line_of_code(rng):
    indent = " " * (4 * rng.randrange(0, 5)) if rng.random() < 0.9 else "\t" * rng.randrange(1, 3)
    body = " ".join(rng.choice(WORDS) for _ in range(rng.randrange(1, 12)))
    if rng.random() < 0.1:
        body = "// " + body
    trailing = " " * rng.randrange(1, 4) if rng.random() < 0.15 else ""
    return indent + body + trailing


def source_text(rng, size):
    lines = []
    total = 0
    while total < size:
        if rng.random() < 0.08:
            lines.extend([""] * rng.randrange(1, 5))  # blank-line runs, sometimes with spaces
            if rng.random() < 0.3:
                lines.append("   ")
        line = line_of_code(rng)
        lines.append(line)
        total += len(line.encode()) + 1
    return lines


def make_project(root: Path):
    """About 3,000 text files and 30 MB in nested, partly hidden and non-ASCII folders."""
    rng = random.Random(317)
    if (root / ".complete").exists():
        return
    if root.exists():
        shutil.rmtree(root)
    names = ["src", "lib", "docs", "tests", "tools", "include", "模块", "données", "core", "net", "ui", "util"]
    folders = [root]
    for _ in range(400):
        parent = rng.choice(folders)
        if len(parent.relative_to(root).parts) >= 6:
            continue
        folder = parent / (rng.choice(names) + str(rng.randrange(100)))
        folders.append(folder)
    for hidden in [".git/objects/ab", ".git/refs/heads", ".vscode", ".qzr_prompts", "src0/.cache/deep"]:
        folders.append(root / hidden)
    for folder in folders:
        folder.mkdir(parents=True, exist_ok=True)
    visible = [f for f in folders if not any(p.startswith(".") for p in f.relative_to(root).parts)]
    for i in range(3000):
        folder = rng.choice(visible)
        extension = rng.choice(TEXT_EXTENSIONS)
        size = int(min(600_000, rng.lognormvariate(8.6, 1.1)))
        lines = source_text(rng, size)
        newline = "\r\n" if rng.random() < 0.3 else "\n"
        text = newline.join(lines) + (newline if rng.random() < 0.8 else "")
        prefix = "\ufeff" if rng.random() < 0.02 else ""
        (folder / f"file{i}{extension}").write_text(prefix + text, encoding="utf-8", newline="")
    for i in range(200):
        folder = rng.choice(folders)
        (folder / f"blob{i}{rng.choice(BINARY_EXTENSIONS)}").write_bytes(rng.randbytes(rng.randrange(100, 50_000)))
    (root / ".complete").write_text("")


def text_files(root: Path):
    """What the window would select: every text file outside hidden folders."""
    files = []
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith("."))
        for name in sorted(names):
            stem, dot, extension = name.rpartition(".")
            ext = "" if not dot or not stem else "." + extension.lower()
            if ext in TEXT_EXTENSIONS and not name.startswith("."):
                files.append(os.path.join(folder, name))
    return files


def all_files(root: Path):
    return [os.path.join(folder, name) for folder, _, names in os.walk(root) for name in sorted(names)]


class Timing:
    """Medians of the wall time and of the processor time (user + system) in seconds."""

    def __init__(self, wall, cpu):
        self.wall = wall
        self.cpu = cpu

    def __str__(self):
        return f"{self.wall * 1e3:.1f} ms ({self.cpu * 1e3:.0f} cpu)"


def timed(command, output: Path, runs: int):
    """`command` with standard output into `output`, run once to warm up and then `runs` times."""
    walls = []
    cpus = []
    for run in range(runs + 1):
        with open(output, "wb") as out:
            start = time.perf_counter()
            process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(process.pid, 0)
            elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit(f"failed: {command[:3]}")
        if run > 0:
            walls.append(elapsed)
            cpus.append(usage.ru_utime + usage.ru_stime)
    return Timing(statistics.median(walls), statistics.median(cpus))


def peak_memory(command, output: Path):
    """Peak resident memory in bytes of `command`, standard output into `output`."""
    with open(output, "wb") as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"failed: {command[:3]}")
    return usage.ru_maxrss * 1024


def find_program(build: Path, name: str):
    for path in sorted(build.rglob(name)):
        if path.is_file() and os.access(path, os.X_OK):
            return path
    sys.exit(f"{name} not found under {build}; build it first")


def report(rows):
    width = max(len(row[0]) for row in rows)
    print()
    for label, ours, theirs, ratio, target, ok in rows:
        print(f"{label:<{width}}  {ours:>22}  {theirs:>22}  ratio {ratio:>6.2f}  target {target:<10} "
              f"{'ok' if ok else 'MISSED'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, required=True, help="a Release build with TAVRIN_BUILD_BENCH=ON")
    parser.add_argument("--data", type=Path, default=None, help="where the inputs are made (default BUILD/bench-data)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--skip-usr-include", action="store_true", help="leave out the memory measurement")
    args = parser.parse_args()

    build = args.build.resolve()
    data = (args.data or build / "bench-data").resolve()
    data.mkdir(parents=True, exist_ok=True)
    prompt = str(find_program(build, "tavrin-prompt"))
    bench_program = str(find_program(build, "bench_compress_code"))
    node = shutil.which("node")
    if not node:
        sys.exit("Node.js (node) is needed for the compressCode comparison")

    project = data / "project"
    print(f"making the synthetic project in {project} ...", flush=True)
    make_project(project)
    files = text_files(project)
    size = sum(os.path.getsize(f) for f in files)
    print(f"{len(files)} text files, {size / 1e6:.1f} MB", flush=True)
    out = data / "out.txt"
    rows = []

    cat = timed(["cat", *files], out, args.runs)
    original = timed([prompt, "--root", str(project), "--question", "q", *files], out, args.runs)
    rows.append(("prompt, original vs cat", str(original), str(cat), original.wall / cat.wall, "<= 1.5",
                 original.wall / cat.wall <= 1.5))

    rules = data / "rules.json"
    rules.write_text(json.dumps([{"id": str(i), "originalString": name, "placeholder": f"占位符{i + 1}"}
                                 for i, name in enumerate(RULE_NAMES)], ensure_ascii=False), encoding="utf-8")
    compressed = timed([prompt, "--root", str(project), "--question", "q", "--send", "compressedAndAnonymized",
                        "--rules", str(rules), *files], out, args.runs)
    rows.append(("prompt, compressed + 20 rules vs cat", str(compressed), str(cat), compressed.wall / cat.wall,
                 "<= 3", compressed.wall / cat.wall <= 3))

    five = data / "five_megabytes.txt"
    rng = random.Random(5)
    lines = source_text(rng, 5_000_000)
    five.write_text("\r\n".join(lines[: len(lines) // 2]) + "\n" + "\n".join(lines[len(lines) // 2:]),
                    encoding="utf-8", newline="")
    result = subprocess.run([bench_program, str(five), "--benchmark_format=json"], capture_output=True, check=True)
    ours_ms = json.loads(result.stdout)["benchmarks"][0]["real_time"]
    node_ms = float(subprocess.run([node, str(REFERENCE_JS), "--time", str(five), str(args.runs)],
                                   capture_output=True, check=True, text=True).stdout)
    rows.append(("compressCode 5 MB vs Node.js reference", f"{ours_ms:.1f} ms", f"{node_ms:.1f} ms",
                 node_ms / ours_ms, ">= 10x", node_ms / ours_ms >= 10))

    for label, root in (("tree of the project vs find", project), ("tree of /usr vs find", Path("/usr"))):
        find = timed(["find", str(root), "-mindepth", "1", "-maxdepth", "3", "-type", "d"], out, args.runs)
        tree = timed([prompt, "--root", str(root), "--question", "q"], out, args.runs)
        rows.append((label, str(tree), str(find), tree.wall / find.wall, "<= 2", tree.wall / find.wall <= 2))

    if not args.skip_usr_include:
        copy = data / "usr-include"
        if not (copy / ".complete").exists():
            print("copying /usr/include ...", flush=True)
            if copy.exists():
                shutil.rmtree(copy)
            shutil.copytree("/usr/include", copy, symlinks=True)
            (copy / ".complete").write_text("")
        every = [f for f in all_files(copy) if not f.endswith(".complete")]
        peak = peak_memory([prompt, "--root", str(copy), "--question", "q", *every], out)
        document = out.stat().st_size
        limit = 2.5 * document + 60e6
        rows.append((f"peak memory, /usr/include ({len(every)} files)", f"{peak / 1e6:.1f} MB",
                     f"doc {document / 1e6:.1f} MB", peak / document, "<= 2.5d+60M", peak <= limit))

    report(rows)
    return 0 if all(row[5] for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
