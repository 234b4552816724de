#!/usr/bin/env python3
"""Prompt composition against the floor, side by side in one run, as one table.

    python3 bench/speed_table.py                 # builds build/bench (Release) first
    python3 bench/speed_table.py --baseline OTHER_BUILD --no-repomix --runs 7

Inputs (made once, kept in --data, default /tmp/tavrin-speed):
  heldout  2,001 text files, about 55 MB: CRLF and LF, runs of blank lines, non-ASCII text,
           hidden folders, the identifiers of the rules below in one word of about 33; about
           one file in seven also ends some lines with a lone CR and holds U+2028 and U+2029,
           as files from old Macs and text pasted from the web do
  plain    the files of heldout without lone CR, U+2028 or U+2029 (a selection, not a copy)
  include  a copy of /usr/include, every file the window would take as text
Rules: bench/speed_rules.json, ten common identifiers (checksum, thread, buffer, ...) and ten
rare strings (a company, a host, an address, an e-mail, ...); "rare" uses only the last ten.

Rows: cat of the same files; tavrin-prompt in the original mode and compressed with the rules
(and, with --baseline, another build's tavrin-prompt beside it); repomix plain and with its
own compression (installed from the npm registry into /tmp by this script, never by the
tests; --no-repomix leaves it out); compressCode on the bytes of a 5 MB file against the
Node.js reference; the panel benchmark's rows with their targets (bench_panels: a 20 MB prompt,
10,000 ticked files); the peak memory of the compressed run on both projects; the rule search
alone against Vectorscan's (bench_rule_search, where the library is installed). Every output
goes to a file. Times are medians of --runs runs after one warm-up run (repomix: --repomix-runs, no
warm-up); ratios are of those medians.
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE))
import run_benchmarks as rb  # noqa: E402  timing, the selection rule, the Node.js reference
import whole_program as wp  # noqa: E402  the repomix install

RULES = HERE / "speed_rules.json"
COMMON = ["checksum", "thread", "buffer", "parser", "offset", "length", "header", "socket", "handle", "config"]
RARE_LINES = ["// (c) Nightjar Systems Ltd", "host = \"build.nightjar-internal.example\"", "addr = \"10.42.7.19\"",
              "# contact: ops-oncall@nightjar.example", "key = env(\"NIGHTJAR_LICENSE_KEY\")",
              "// 上海夜鹰科技有限公司 版权所有", "path = \"/srv/nightjar/secrets\"", "db = \"nightjar-prod-db-01\"",
              "// Author: Wei Zhang <wzhang@nightjar.example>", "url = \"https://vault.nightjar.example/v1\""]
WORDS = rb.WORDS
COMMON_RATE = 0.03  # one word in about 33: several times as dense as in /usr/include
ODD_FILE_RATE = 1 / 7  # files that also hold lone CRs and U+2028 / U+2029


def synth_lines(rng, size):
    lines = []
    total = 0
    while total < size:
        roll = rng.random()
        if roll < 0.07:
            lines.extend([""] * rng.randrange(1, 5))
            if rng.random() < 0.3:
                lines.append("  \t ")
        elif roll < 0.071:
            lines.append(rng.choice(RARE_LINES))
        indent = " " * (4 * rng.randrange(0, 5))
        body = " ".join(rng.choice(COMMON) if rng.random() < COMMON_RATE else rng.choice(WORDS)
                        for _ in range(rng.randrange(1, 12)))
        line = indent + body + (" " * rng.randrange(1, 3) if rng.random() < 0.12 else "")
        lines.append(line)
        total += len(line.encode()) + 1
    return lines


def with_odd_line_ends(rng, lines, newline):
    """The lines joined with a lone CR in about one place of twelve, and U+2028 or U+2029 inside
    about one line of twenty (a string pasted from the web, a paragraph of documentation)."""
    pieces = []
    for line in lines:
        if line and rng.random() < 0.05:
            cut = rng.randrange(len(line) + 1)
            line = line[:cut] + rng.choice(["\u2028", "\u2029", " \u2028 "]) + line[cut:]
        pieces.append(line)
        pieces.append("\r" if rng.random() < 1 / 12 else newline)
    return "".join(pieces)


def make_synth(root: Path):
    if (root / ".complete").exists():
        return
    if root.exists():
        shutil.rmtree(root)
    rng = random.Random(2001)
    names = ["src", "lib", "docs", "tests", "net", "ui", "模块", "données", "core"]
    folders = [root]
    for _ in range(150):
        parent = rng.choice(folders)
        if len(parent.relative_to(root).parts) < 5:
            folders.append(parent / (rng.choice(names) + str(rng.randrange(50))))
    for hidden in [".git/objects/ab", ".vscode", ".qzr_prompts"]:
        folders.append(root / hidden)
    for folder in folders:
        folder.mkdir(parents=True, exist_ok=True)
    visible = [f for f in folders if not any(p.startswith(".") for p in f.relative_to(root).parts)]
    extensions = [".c", ".h", ".cpp", ".py", ".js", ".ts", ".md", ".json", ".go", ".rs"]
    for i in range(2001):
        size = int(min(1_500_000, rng.lognormvariate(9.95, 0.75)))
        newline = "\r\n" if rng.random() < 0.3 else "\n"
        lines = synth_lines(rng, size)
        if rng.random() < ODD_FILE_RATE:
            text = with_odd_line_ends(rng, lines, newline)
        else:
            text = newline.join(lines) + newline
        (rng.choice(visible) / f"file{i}{rng.choice(extensions)}").write_text(text, encoding="utf-8", newline="")
    for hidden in folders[-3:]:
        (hidden / "ignored.txt").write_text("hidden\n")
    (root / ".complete").write_text("")


def copy_include(root: Path):
    if (root / ".complete").exists():
        return
    if root.exists():
        shutil.rmtree(root)
    shutil.copytree("/usr/include", root, symlinks=True)
    (root / ".complete").write_text("")


def selection(root: Path):
    return [f for f in rb.text_files(root) if os.path.isfile(f) and not os.path.islink(f)]


def without_odd_line_ends(files):
    def plain(path):
        data = Path(path).read_bytes()
        return b"\xe2\x80\xa8" not in data and b"\xe2\x80\xa9" not in data and data.count(b"\r") == data.count(b"\r\n")
    return [f for f in files if plain(f)]


def rules_file(data: Path, rare_only: bool):
    rules = json.loads(RULES.read_text(encoding="utf-8"))
    path = data / ("rules-rare.json" if rare_only else "rules-all.json")
    path.write_text(json.dumps(rules[10:] if rare_only else rules, ensure_ascii=False), encoding="utf-8")
    return path


def build(folder: Path):
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(folder), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DTAVRIN_BUILD_BENCH=ON", "-DTAVRIN_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(folder), "--target", "tavrin-prompt", "bench_compress_code",
                    "bench_panels"], check=True, stdout=subprocess.DEVNULL)
    # Only where Vectorscan is installed; the table leaves its rows out otherwise.
    subprocess.run(["cmake", "--build", str(folder), "--target", "bench_rule_search"], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def rule_search_rows(build_dir: Path, data: Path, files, rules, runs: int):
    """bench_rule_search on each project's files: our search against Vectorscan's on the same
    bytes, one search per file; [] when it was not built."""
    programs = [p for p in build_dir.rglob("bench_rule_search") if p.is_file() and os.access(p, os.X_OK)]
    if not programs:
        return []
    rows = []
    for name, rules_path in (("heldout", rules[0]), ("include", rules[0]), ("heldout", rules[1])):
        listing = data / f"list-{name}.txt"
        listing.write_text("".join(f"{f}\n" for f in files[name]), encoding="utf-8")
        result = subprocess.run([str(programs[0]), str(rules_path), str(listing), str(runs)], capture_output=True,
                                text=True)
        label = f"{name}, {'10 rare' if rules_path == rules[1] else '20'} rules"
        rows.append((label, result.stdout.strip() if result.returncode == 0 else "failed: " + result.stderr.strip()))
    return rows


def make_chain(folder: Path, joined=True):
    """5 MB in five files (one file may hold at most 5 MB) and 200 rules, each replacing what the
    one before it put in: "tag0" -> "tag1", "tag1" -> "tag2", ... Joined: the text holds every
    tag, so every rule meets the placeholder before it and applies, and each takes a pass of its
    own. Not joined: it holds only the last rule's tag, so no rule's placeholder ever meets a
    later rule, although each could: one pass for all."""
    folder.mkdir(parents=True, exist_ok=True)
    texts = [folder / f"part{i}.txt" for i in range(5)]
    rules_path = folder / "chain.json"
    if not all(text.exists() for text in texts):
        rng = random.Random(200)
        for text in texts:
            lines = synth_lines(rng, 1_000_000)
            for i in range(0, len(lines), 3):
                lines[i] += f" tag{rng.randrange(200) if joined else 199}"
            text.write_text("\n".join(lines) + "\n", encoding="utf-8", newline="")
    rules = [{"id": str(i), "originalString": f"tag{i}", "placeholder": f"tag{i + 1}"} for i in range(200)]
    rules_path.write_text(json.dumps(rules), encoding="utf-8")
    return texts, rules_path


def replace_one_after_another(texts, rules_path: Path, runs: int):
    """Python's str.replace, rule after rule, on each file's text as read: median seconds."""
    import statistics
    import time
    contents = [text.read_text(encoding="utf-8") for text in texts]
    rules = json.loads(rules_path.read_text(encoding="utf-8"))
    walls = []
    for _ in range(runs):
        start = time.perf_counter()
        for content in contents:
            result = content
            for rule in rules:
                result = result.replace(rule["originalString"], rule["placeholder"])
        walls.append(time.perf_counter() - start)
    return statistics.median(walls)


def ms(timing):
    return f"{timing.wall * 1e3:,.0f} ms"


def panel_rows(build_dir: Path, data: Path, runs: int):
    """The panel benchmark's rows as (label, median ms, target text): a 20 MB prompt in the viewer,
    10,000 ticked files, a folder of 10,000 files."""
    program = rb.find_program(build_dir, "bench_panels")
    output = subprocess.run([str(program), "--files", "10000", "--prompt-mb", "20", "--runs", str(runs), "--data",
                             str(data / "panels")], capture_output=True, text=True, check=True,
                            env={**os.environ, "QT_QPA_PLATFORM": "offscreen"}).stdout
    rows = []
    for line in output.splitlines():
        match = re.match(r"(.*?)\s{2,}(-?[\d.]+)(?:\s+\(target (.*)\))?$", line)
        if match:
            rows.append((match.group(1).rstrip(), float(match.group(2)), match.group(3)))
    return rows


def print_panel_rows(panels, runs):
    """Prints the panel rows, each median beside its target; whether any target was missed."""
    missed = False
    if panels:
        print(f"\nthe window (bench_panels, medians of {runs} runs, ms)")
    for label, value, target in panels:
        line = f"  {label:<58} {value:>9.2f}"
        if target:
            line += f"  target {target}" + ("" if within(value, target) else "  MISSED")
            missed |= not within(value, target)
        print(line)
    return missed


def within(value, target):
    """Whether `value` meets a target written as "< 16" or "<= 2.00"."""
    operator, bound = target.split()
    return value < float(bound) if operator == "<" else value <= float(bound)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "bench")
    parser.add_argument("--no-build", action="store_true", help="use --build as it is")
    parser.add_argument("--baseline", type=Path, help="another build whose tavrin-prompt runs beside")
    parser.add_argument("--data", type=Path, default=Path("/tmp/tavrin-speed"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-repomix", action="store_true")
    parser.add_argument("--no-panels", action="store_true", help="leave out the panel benchmark")
    parser.add_argument("--panels-only", action="store_true", help="only the panel benchmark's rows")
    parser.add_argument("--repomix-runs", type=int, default=1)
    args = parser.parse_args()

    if not args.no_build:
        print(f"building {args.build} ...", flush=True)
        build(args.build)
    if args.panels_only:
        return 1 if print_panel_rows(panel_rows(args.build, args.data.resolve(), args.runs), args.runs) else 0
    prompt = str(rb.find_program(args.build, "tavrin-prompt"))
    baseline = str(rb.find_program(args.baseline, "tavrin-prompt")) if args.baseline else None
    data = args.data.resolve()
    data.mkdir(parents=True, exist_ok=True)
    out = data / "out.txt"

    print("making the inputs ...", flush=True)
    projects = {"heldout": data / "heldout", "include": data / "include"}
    make_synth(projects["heldout"])
    copy_include(projects["include"])
    files = {name: selection(root) for name, root in projects.items()}
    files["plain"] = without_odd_line_ends(files["heldout"])
    projects["plain"] = projects["heldout"]
    for name, selected in files.items():
        print(f"  {name}: {len(selected):,} files, {sum(os.path.getsize(f) for f in selected) / 1e6:.0f} MB")
    all_rules = rules_file(data, rare_only=False)
    rare_rules = rules_file(data, rare_only=True)

    def command(program, name, rules):
        base = [program, "--root", str(projects[name]), "--question", "q"]
        if rules:
            base += ["--send", "compressedAndAnonymized", "--rules", str(rules)]
        return base + files[name]

    cases = [("original mode, heldout", "heldout", None, 1.5), ("original mode, include", "include", None, 1.5),
             ("compressed + 20 rules, heldout", "heldout", all_rules, 2.0),
             ("compressed + 20 rules, heldout w/o CR/U+2028", "plain", all_rules, 2.0),
             ("compressed + 20 rules, include", "include", all_rules, 2.0),
             ("compressed + 10 rare rules, heldout", "heldout", rare_rules, 1.5)]
    cats = {}
    rows = []
    for label, name, rules, target in cases:
        if name not in cats:
            cats[name] = rb.timed(["cat", *files[name]], out, args.runs)
        ours = rb.timed(command(prompt, name, rules), out, args.runs)
        theirs = rb.timed(command(baseline, name, rules), out, args.runs) if baseline else None
        rows.append((label, cats[name], ours, theirs, target))
        print(f"  {label}: done", flush=True)

    repomix_rows = []
    repomix = None if args.no_repomix else wp.install_repomix()
    if repomix:
        scratch = data / "repomix"
        scratch.mkdir(exist_ok=True)
        for label, extra in (("repomix, heldout", []), ("repomix --compress, heldout", ["--compress"])):
            try:
                wall = wp.median_wall([str(repomix), str(projects["heldout"]), "-o", str(scratch / "r.xml"), *extra],
                                      scratch / "log.txt", args.repomix_runs, cwd=scratch, timeout=1800,
                                      warm_up=False)
                repomix_rows.append((label, wall))
            except (subprocess.SubprocessError, OSError) as error:
                repomix_rows.append((label + f" (failed: {type(error).__name__})", None))

    five = data / "five_megabytes.txt"
    if not five.exists():
        lines = synth_lines(random.Random(5), 5_000_000)
        five.write_text("\r\n".join(lines[: len(lines) // 2]) + "\n" + "\n".join(lines[len(lines) // 2:]),
                        encoding="utf-8", newline="")
    bench_program = rb.find_program(args.build, "bench_compress_code")
    result = subprocess.run([str(bench_program), str(five), "--benchmark_format=json"], capture_output=True,
                            check=True)
    ours_ms = {b["name"]: b["real_time"] for b in json.loads(result.stdout)["benchmarks"]}
    ours_cpu_ms = {b["name"]: b["cpu_time"] for b in json.loads(result.stdout)["benchmarks"]}
    node_ms, node_cpu_ms = (float(subprocess.run(["node", str(rb.REFERENCE_JS), mode, str(five), str(args.runs)],
                                                 capture_output=True, check=True, text=True).stdout)
                            for mode in ("--time", "--cpu-time"))

    chains = []
    for label, folder, joined in (("200 chained rules over 5 MB", "chain", True),
                                  ("200 chained rules, none joined, over 5 MB", "chain-unjoined", False)):
        chain_texts, chain_rules = make_chain(data / folder, joined)
        chain_command = [prompt, "--root", str(data / folder), "--question", "q", "--send",
                         "compressedAndAnonymized", "--rules", str(chain_rules), *map(str, chain_texts)]
        chains.append((label, rb.timed(chain_command, out, args.runs),
                       replace_one_after_another(chain_texts, chain_rules, args.runs)))

    peaks = {}
    for name in ("heldout", "include"):
        peaks[name] = (rb.peak_memory(command(prompt, name, all_rules), out), out.stat().st_size)
    search_rows = rule_search_rows(args.build, data, files, (all_rules, rare_rules), args.runs)
    panels = [] if args.no_panels else panel_rows(args.build, data, args.runs)

    print(f"\nmedians of {args.runs} runs, wall time; ratio = tavrin-prompt / cat; cpu = processor time"
          f" (user + system) of tavrin-prompt, and its ratio to cat's wall time")
    header = f"{'work':<44} {'cat':>9} {'tavrin':>9} {'ratio':>7} {'target':>8} {'cpu':>9} {'ratio':>7}"
    if baseline:
        header += f" {'baseline':>9} {'ratio':>7}"
    print(header)
    missed = False
    for label, cat, ours, theirs, target in rows:
        ratio = ours.wall / cat.wall
        missed |= ratio > target
        line = f"{label:<44} {ms(cat):>9} {ms(ours):>9} {ratio:>6.2f}x {'<= ' + str(target) + 'x':>8}"
        line += f" {ours.cpu * 1e3:>6,.0f} ms {ours.cpu / cat.wall:>6.2f}x"
        line += "" if ratio <= target else "  MISSED"
        if theirs:
            line += f" {ms(theirs):>9} {theirs.wall / cat.wall:>6.2f}x"
        print(line)
    synth_cat = cats["heldout"].wall
    for label, wall in repomix_rows:
        print(f"{label:<44} {synth_cat * 1e3:>7,.0f} ms " + (f"{wall * 1e3:>7,.0f} ms {wall / synth_cat:>6.1f}x"
                                                             if wall else "      --"))
    speedup = node_ms / ours_ms["compressCodeUtf8"]
    cpu_speedup = node_cpu_ms / ours_cpu_ms["compressCodeUtf8"]
    missed |= speedup < 50
    print(f"{'compressCode 5 MB, on the bytes':<44} node {node_ms:,.1f} ms, ours {ours_ms['compressCodeUtf8']:.2f} ms:"
          f" {speedup:.0f}x faster (target >= 50x){'' if speedup >= 50 else '  MISSED'}"
          f"; by processor time node {node_cpu_ms:,.1f} ms, ours {ours_cpu_ms['compressCodeUtf8']:.2f} ms:"
          f" {cpu_speedup:.0f}x; through UTF-16 {ours_ms['compressCode']:.1f} ms")
    for label, chain_ours, chain_python in chains:
        print(f"{label:<44} python str.replace one after another {chain_python * 1e3:,.0f} ms,"
              f" tavrin-prompt (compressed, whole run) {ms(chain_ours)}: {chain_ours.wall / chain_python:.2f}x")
    for name, (peak, document) in peaks.items():
        limit = 2.5 * document + 60e6
        missed |= peak > limit
        print(f"{'peak memory, compressed + 20 rules, ' + name:<44} {peak / 1e6:.0f} MB for a {document / 1e6:.0f} MB"
              f" document (limit {limit / 1e6:.0f} MB){'' if peak <= limit else '  MISSED'}")
    for label, text in search_rows:
        print(f"\nthe rule search alone, {label} (bench_rule_search, medians of {args.runs} runs)")
        print("\n".join("  " + line for line in text.splitlines()))
    missed |= print_panel_rows(panels, args.runs)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
