#!/usr/bin/env python3
"""Checks that compressCode's running time grows linearly with its input.

    python3 fuzz/scaling_check.py build/fuzz/fuzz/fuzz_compress_code
    python3 fuzz/scaling_check.py --seeds build/fuzz/corpus/fuzz_compress_code

Runs the fuzz target on each of a set of hostile texts at 256 KiB and at 4 MiB (blank runs,
white-space lines, CR LF pairs, Unicode spaces, long trailing space) and reads the time
libFuzzer reports (best of five). Sixteen times the input must cost at most thirty-two times
the time: twice linear leaves room for a busy machine, and a quadratic pass would cost 256. The times of the 1 MiB inputs are printed too; they
come from a sanitized build, so they are an upper bound of a release build's.

With --seeds, writes instead one 1 MiB seed per text into the folder (and a few mixes of
them), so that the fuzzer starts from big inputs: grown from small seeds, its inputs stay
tens of kilobytes long in a ten-minute run and its time limit never meets a big one.
"""

import re
import subprocess
import sys
import tempfile
from pathlib import Path

PATTERNS = {
    "blank lines": "\n",
    "space lines": " \n",
    "crlf blank lines": "\r\n",
    "mixed blank runs": "\n \r\n\t\n\u3000\n",
    "unicode spaces": "\u3000\u00a0\u2003\ufeff",
    "long trailing space": "x" + " " * 4093 + "\n",
    "code": "    int value = compute(a, b);   \n\n\n",
    "lone CR lines": "x = 1;  \r \r\r\t\r",
    "separator lines": "a\u2028 \u2028\u2029\n  \u2029\r\n",
    "code with terminators": "    call(x);  \r\n\n  // \u2028 note \r  \n\n\n",
}
SMALL, BIG, MIDDLE = 256 * 1024, 4 * 1024 * 1024, 1024 * 1024


def run_once(binary, path, repeats=5):
    best = None
    for _ in range(repeats):
        output = subprocess.run([binary, str(path)], capture_output=True, text=True,
                                env={"ASAN_OPTIONS": "detect_leaks=0"}).stderr
        match = re.search(r"Executed .* in (\d+) ms", output)
        if not match:
            sys.exit(f"no timing from {binary} on {path}:\n{output}")
        ms = int(match.group(1))
        best = ms if best is None else min(best, ms)
    return best


def text_of(pattern, size):
    data = (pattern * (size // len(pattern.encode()) + 1)).encode()
    return data[:size].decode("utf-8", errors="ignore").encode()


def write_seeds(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for index, pattern in enumerate(PATTERNS.values()):
        (folder / f"big-{index}.txt").write_bytes(text_of(pattern, MIDDLE))
    patterns = list(PATTERNS.values())
    for index in range(3):
        mixed = "".join(patterns[(index + k) % len(patterns)] * (200 + 50 * k) for k in range(len(patterns)))
        (folder / f"big-mixed-{index}.txt").write_bytes(text_of(mixed, MIDDLE))


def main():
    if sys.argv[1] == "--seeds":
        write_seeds(sys.argv[2])
        return
    binary = sys.argv[1]
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        for name, pattern in PATTERNS.items():
            times = {}
            for size in (SMALL, MIDDLE, BIG):
                path = Path(folder) / f"{size}.txt"
                path.write_bytes(text_of(pattern, size))
                times[size] = run_once(binary, path)
            ratio = times[BIG] / max(times[SMALL], 1)
            ok = times[BIG] <= 32 * max(times[SMALL], 2)
            failed |= not ok
            print(f"{name:22} 256 KiB {times[SMALL]:5} ms   1 MiB {times[MIDDLE]:5} ms   "
                  f"4 MiB {times[BIG]:5} ms   x16 size -> x{ratio:.1f} time   {'ok' if ok else 'NOT LINEAR'}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
