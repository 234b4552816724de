#!/usr/bin/env python3
"""Whole-program figures, side by side in one run, printed as ratios.

    python3 bench/whole_program.py            # builds build/bench (Release), then measures

  1. packing /usr/include and the synthetic project of run_benchmarks.py through tavrin-prompt,
     against cat + sync of the same files and against repomix (installed from the npm
     registry into a scratch folder under /tmp, never into the project; left out when the
     install fails or --no-repomix is given). Each output goes to a file, then sync.
  2. the window's start-up to its first frame (bench/startup/startup_bench), empty and with
     the synthetic project open, with peak and idle memory.
  3. the memory peak (VmHWM) of tavrin-prompt composing a 200 MB selection.
Times are medians of --runs runs (default 3) after one warm-up run; repomix, much slower,
runs --repomix-runs times (default 1) on the cache the other tools warmed.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE))
import run_benchmarks as rb  # noqa: E402  the synthetic project and its selection

SCRATCH = Path("/tmp/tavrin-bench-repomix")


def build(folder: Path):
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(folder), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DTAVRIN_BUILD_BENCH=ON", "-DTAVRIN_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(folder), "--target", "tavrin-prompt", "startup_bench"], check=True,
                   stdout=subprocess.DEVNULL)


def median_wall(command, output: Path, runs: int, cwd=None, timeout=None, warm_up=True):
    """Wall seconds of `command` writing `output`, then sync; one warm-up, median of `runs`."""
    walls = []
    for run in range(0 if warm_up else 1, runs + 1):
        start = time.perf_counter()
        with open(output, "wb") as out:
            subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL, check=True, cwd=cwd, timeout=timeout)
        os.sync()
        if run > 0:
            walls.append(time.perf_counter() - start)
    return statistics.median(walls)


def cat_command(files, output: Path):
    # cat of the selection into the output file; the sync comes from median_wall.
    return ["sh", "-c", 'out="$1"; shift; exec cat "$@" > "$out"', "cat", str(output), *files]


def install_repomix():
    binary = SCRATCH / "node_modules" / ".bin" / "repomix"
    if binary.exists():
        return binary
    if not shutil.which("npm"):
        return None
    SCRATCH.mkdir(parents=True, exist_ok=True)
    try:
        subprocess.run(["npm", "install", "--prefix", str(SCRATCH), "--no-audit", "--no-fund", "repomix"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    except (subprocess.SubprocessError, OSError):
        return None
    return binary if binary.exists() else None


def pack_rows(name, root: Path, files, prompt, repomix, runs, repomix_runs, scratch: Path):
    out = scratch / "out.txt"
    size = sum(os.path.getsize(f) for f in files)
    ours = median_wall([prompt, "--root", str(root), "--question", "q", *files], out, runs)
    ours_bytes = out.stat().st_size
    cat = median_wall(cat_command(files, out), scratch / "cat-stdout.txt", runs)
    print(f"{name}: {len(files)} files, {size / 1e6:.1f} MB in, prompt {ours_bytes / 1e6:.1f} MB")
    print(f"  tavrin-prompt + sync  {ours * 1e3:9.1f} ms")
    print(f"  cat + sync            {cat * 1e3:9.1f} ms    tavrin / cat     = {ours / cat:6.2f}")
    if repomix:
        try:
            theirs = median_wall([str(repomix), str(root), "-o", str(scratch / "repomix.txt")], scratch / "r.txt",
                                 repomix_runs, cwd=scratch, timeout=900, warm_up=False)
            print(f"  repomix + sync        {theirs * 1e3:9.1f} ms    tavrin / repomix = {ours / theirs:6.2f}")
        except (subprocess.SubprocessError, OSError) as error:
            print(f"  repomix               failed ({type(error).__name__}), left out")
    else:
        print("  repomix               not installed, left out")


def startup(program, runs, project=None):
    values = []
    for _ in range(runs):
        command = [program] + ([str(project)] if project else [])
        text = subprocess.run(command, capture_output=True, text=True, check=True, timeout=120,
                              env=dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
                              ).stdout
        values.append({k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", text)})
    return {key: statistics.median(v[key] for v in values) for key in values[0]}


def make_big_selection(folder: Path, megabytes: int):
    """`megabytes` files of 1 MB source text each; made once."""
    if (folder / ".complete").exists():
        return sorted(str(p) for p in folder.glob("*.cpp"))
    folder.mkdir(parents=True, exist_ok=True)
    block = "\n".join(rb.source_text(rb.random.Random(200), 1 << 20)).encode()[: 1 << 20]
    for i in range(megabytes):
        (folder / f"part{i:03}.cpp").write_bytes(f"// part {i}\n".encode() + block)
    (folder / ".complete").write_text("")
    return sorted(str(p) for p in folder.glob("*.cpp"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "bench")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--repomix-runs", type=int, default=1, help="repomix is slow: runs of it, no warm-up")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--no-repomix", action="store_true")
    args = parser.parse_args()

    if not args.no_build:
        build(args.build)
    prompt = str(rb.find_program(args.build, "tavrin-prompt"))
    startup_program = str(rb.find_program(args.build, "startup_bench"))
    data = args.build / "bench-data"
    scratch = data / "whole-program"
    scratch.mkdir(parents=True, exist_ok=True)
    project = data / "project"
    rb.make_project(project)
    repomix = None if args.no_repomix else install_repomix()

    print(f"== packing (medians of {args.runs} runs, repomix {args.repomix_runs})")
    headers = [f for f in rb.all_files(Path("/usr/include")) if os.path.isfile(f) and not os.path.islink(f)]
    pack_rows("/usr/include", Path("/usr/include"), headers, prompt, repomix, args.runs, args.repomix_runs, scratch)
    pack_rows("synthetic project", project, rb.text_files(project), prompt, repomix, args.runs, args.repomix_runs, scratch)

    print("== start-up to first frame")
    empty = startup(startup_program, args.runs)
    opened = startup(startup_program, args.runs, project)
    for label, figures in (("no project", empty), ("synthetic project", opened)):
        print(f"  {label:18} first frame {figures['first_frame_ms']:7.0f} ms   peak {figures['peak_rss_mb']:6.1f} MB"
              f"   idle {figures['idle_rss_mb']:6.1f} MB")
    print(f"  project open / empty first frame = {opened['first_frame_ms'] / max(empty['first_frame_ms'], 1):.2f}")

    print("== memory peak of a 200 MB generation")
    big = make_big_selection(data / "big-selection", 200)
    out = scratch / "big.txt"
    peaks = [rb.peak_memory([prompt, "--question", "q", *big], out) for _ in range(args.runs)]
    peak = statistics.median(peaks)
    document = out.stat().st_size
    print(f"  VmHWM {peak / 1e6:.1f} MB for a {document / 1e6:.1f} MB prompt   peak / prompt = {peak / document:.2f}")
    out.unlink()
    return 0


if __name__ == "__main__":
    sys.exit(main())
