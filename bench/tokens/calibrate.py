#!/usr/bin/env python3
"""Holds Tavrin's token estimate against two real byte-pair tokenizers.

    python3 bench/tokens/calibrate.py --build build/bench [--fit] [--work /tmp/tavrin-tokens]
                                      [--baseline OTHER_BUILD] [--runs 3]

1. Builds a corpus of many kinds (bench/tokens/corpus.py) from files of this machine and texts
   generated with fixed seeds: C headers and sources, Python, JSON, shell, Markdown in English
   and in Chinese, English prose, man pages and message catalogues in a dozen languages and
   scripts, minified JavaScript, CSV of numbers, base64, emoji-rich chat, runs of one letter.
   Every kind has a calibration half and a held-out half that the fit never sees.
2. Installs the js-tiktoken npm package into bench/tokens/node_modules (not part of the
   repository) and counts every file with its o200k_base and cl100k_base ranks
   (count_tokens.js).
3. Asks bench_token_estimate for the estimate of every file and prints, per kind and half, the
   estimate's error against each tokenizer.
4. Times the estimate on about 55 MB of two texts: the held-out synthetic project that
   bench/speed_table.py times the prompt on (made here the same way, under --work), and the
   C headers, Russian and Chinese Markdown of the calibration half, repeated, where most
   characters are outside ASCII. Beside it: cat of the same files, one plain pass over the bytes
   in the same program, and with --baseline another build's estimate (run in turns with this
   one, so that both see the same load). Medians of --runs turns of 5 runs each.
With --fit it also prints the weights that a non-negative least-squares fit on the calibration
half gives (every kind weighing alike, and a gentle pull toward plain values), in the form of
the table in src/prompt/token_weights.cpp, and the table the fitted weights would give.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent))
import corpus  # noqa: E402
import run_benchmarks as rb  # noqa: E402  cat's timing, the window's selection of text files
import speed_table  # noqa: E402  the held-out synthetic project

# A plain value for each weight, which the fit leans to where the corpus says little, and the
# features whose cost the pieces fix (one token each) leaned to harder.
PRIOR = {"spacedLettersPast7": 0.1, "joinedLettersPast3": 0.3, "joinedLettersPast7": 0.3,
         "joinedLettersPast12": 0.3, "capitalLetters": 0.1, "allCapitalLetters": 0.1, "punctuation": 0.2,
         "latinLetters": 0.5, "latinWords": 0.0, "greekLetters": 0.5, "greekWords": 0.3, "cyrillicLetters": 0.3,
         "cyrillicWords": 0.5, "rareCyrillicLetters": 0.5, "hebrewLetters": 0.5, "hebrewWords": 0.3,
         "arabicLetters": 0.5, "arabicWords": 0.3, "indicLetters": 0.5, "indicWords": 0.3, "thaiLetters": 0.3,
         "thaiWords": 0.5, "hangulLetters": 0.6, "hangulWords": 0.5, "kanaLetters": 0.6, "hanLetters": 0.7,
         "cjkWords": 0.3, "joiners": 0.5, "astralSymbols": 2.0}
PINNED = {"lineBreakRuns", "blankRuns", "punctuationPieces", "digitGroups", "spacedDigits", "repeatedLetterTokens",
          "repeatedPunctuationTokens", "invalidBytes"}


def tokenizer_counts(paths):
    if not (HERE / "node_modules" / "js-tiktoken").exists():
        subprocess.run(["npm", "install", "--prefix", str(HERE), "--no-save", "--no-audit", "--no-fund", "--silent",
                        "js-tiktoken@1"], check=True)
    result = subprocess.run(["node", str(HERE / "count_tokens.js")], input=json.dumps(paths).encode(),
                            capture_output=True, check=True)
    return json.loads(result.stdout)


def bench_program(build):
    program = next(Path(build).rglob("bench_token_estimate"), None)
    if program is None:
        sys.exit(f"bench_token_estimate is not built in {build} (configure with -DTAVRIN_BUILD_BENCH=ON)")
    return str(program)


def speed_texts(listing, work):
    """{label: files}, each about 55 MB: the synthetic project as it is, the mix repeated."""
    project = Path(work, "speed", "heldout")
    speed_table.make_synth(project)
    calibration = listing["calibration"]
    mix = calibration["C headers"] + calibration["Russian"] + calibration["Markdown, Chinese"]
    size = sum(os.path.getsize(p) for p in mix)
    return {"held-out synthetic project": speed_table.selection(project),
            "C headers, Russian, Chinese Markdown": mix * (55_000_000 // size + 1)}


def time_estimates(programs, files, runs):
    """{program: (median ms of the estimate, median ms of the plain pass, bytes)}, in turns."""
    medians = {program: ([], []) for program in programs}
    rows = {}
    for _ in range(runs):
        for program in programs:
            rows[program] = dict(table(program, "time", [*files, "--mb", "0", "--runs", "5"]))
            medians[program][0].append(float(rows[program]["median_ms"]))
            medians[program][1].append(float(rows[program]["plain_median_ms"]))
    return {p: (statistics.median(e), statistics.median(f), int(rows[p]["bytes"])) for p, (e, f) in medians.items()}


def report_speed(program, baseline, texts, work, runs):
    print(f"\nspeed: medians of {runs} turns of 5 runs; the estimate in one program, on the bytes in memory; "
          f"cat of the same files (wall, from the page cache); plain = one pass over the bytes")
    head = f"{'text':38} {'MB':>5} {'cat ms':>8} {'estimate':>9} {'est/cat':>8} {'plain':>7}"
    print(head + (f" {'baseline':>9} {'base/est':>9}" if baseline else ""))
    for label, files in texts.items():
        cat = rb.timed(["cat", *files], Path(work, "cat.out"), runs * 3)
        times = time_estimates([program, baseline] if baseline else [program], files, runs)
        estimate, plain, size = times[program]
        line = (f"{label:38} {size / 1e6:5.1f} {cat.wall * 1e3:8.1f} {estimate:9.1f} {estimate / (cat.wall * 1e3):8.2f} "
                f"{plain:7.1f}")
        if baseline:
            line += f" {times[baseline][0]:9.1f} {times[baseline][0] / estimate:9.2f}"
        print(line)


def table(program, command, paths):
    output = subprocess.run([program, command, *paths], capture_output=True, check=True, text=True).stdout
    return [line.split("\t") for line in output.splitlines()]


def nnls(rows, targets, size, rounds=3000):
    """Least squares with weights of at least zero, by coordinate descent on the normal equations."""
    normal = [[sum(r[i] * r[j] for r in rows) for j in range(size)] for i in range(size)]
    right = [sum(r[i] * t for r, t in zip(rows, targets)) for i in range(size)]
    x = [0.0] * size
    for _ in range(rounds):
        for i in range(size):
            if normal[i][i] > 1e-18:
                rest = right[i] - sum(normal[i][j] * x[j] for j in range(size) if j != i)
                x[i] = max(0.0, rest / normal[i][i])
    return x


def fit(names, features, counts, listing):
    rows, targets = [], []
    for kind, paths in listing["calibration"].items():
        total = sum(counts[p][0] for p in paths)
        weight = 3.0 / total  # the kind's whole counts most
        rows.append([weight * sum(features[p][i] for p in paths) for i in range(len(names))])
        targets.append(weight * total)
        mean = total / len(paths)
        for p in paths:
            weight = 1.0 / mean / len(paths) ** 0.5
            rows.append([weight * v for v in features[p]])
            targets.append(weight * counts[p][0])
    for i, name in enumerate(names):
        pull = (0.3 if name in PINNED else 0.003) ** 0.5
        rows.append([pull if j == i else 0.0 for j in range(len(names))])
        targets.append(pull * PRIOR.get(name, 1.0))
    return nnls(rows, targets, len(names))


def report(listing, counts, estimate_of):
    print(f"{'kind':22} {'half':11} {'files':>5} {'bytes':>9} {'o200k':>8} {'cl100k':>8} {'estimate':>8} "
          f"{'vs o200k':>9} {'vs cl100k':>9}")
    worst = {}
    for half, kinds in listing.items():
        all_o = all_e = 0
        for kind, paths in kinds.items():
            size = sum(os.path.getsize(p) for p in paths)
            o200k = sum(counts[p][0] for p in paths)
            cl100k = sum(counts[p][1] for p in paths)
            estimate = sum(estimate_of(p) for p in paths)
            all_o += o200k
            all_e += estimate
            error_o, error_cl = (estimate - o200k) / o200k * 100, (estimate - cl100k) / cl100k * 100
            worst[half] = max(worst.get(half, 0.0), abs(error_o))
            print(f"{kind:22} {half:11} {len(paths):5} {size:9} {o200k:8} {cl100k:8} {estimate:8.0f} "
                  f"{error_o:+8.1f}% {error_cl:+8.1f}%")
        print(f"{'whole':22} {half:11} {'':5} {'':9} {all_o:8} {'':8} {all_e:8.0f} {(all_e - all_o) / all_o * 100:+8.1f}%")
    for half, error in worst.items():
        print(f"largest error of a kind against o200k_base, {half}: {error:.1f} % (target: 10 %)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a build with TAVRIN_BUILD_BENCH=ON")
    parser.add_argument("--work", default="/tmp/tavrin-tokens", help="the corpus goes here")
    parser.add_argument("--fit", action="store_true", help="also fit and print the weights")
    parser.add_argument("--baseline", help="another build with TAVRIN_BUILD_BENCH=ON, timed beside; its "
                        "bench_token_estimate must take --mb 0 (build the other tree with this one's "
                        "bench/tokens/token_estimate_bench.cpp)")
    parser.add_argument("--runs", type=int, default=3, help="turns of the timing")
    args = parser.parse_args()
    program = bench_program(args.build)
    baseline = bench_program(args.baseline) if args.baseline else None

    listing = corpus.build(args.work)
    paths = [p for kinds in listing.values() for names in kinds.values() for p in names]
    counts = tokenizer_counts(paths)
    estimates = {row[0]: int(row[2]) for row in table(program, "estimate", paths)}
    report(listing, counts, lambda p: estimates[p])

    if args.fit:
        rows = table(program, "features", paths)
        names = rows[0][2:]
        features = {row[0]: [float(v) for v in row[2:]] for row in rows[1:]}
        weights = fit(names, features, counts, listing)
        print("fitted weights (o200k_base), for src/prompt/token_weights.cpp:")
        for name, value in zip(names, weights):
            print(f"    {value:.4f}, // {name}")
        report(listing, counts, lambda p: sum(w * v for w, v in zip(weights, features[p])))

    report_speed(program, baseline, speed_texts(listing, args.work), args.work, args.runs)


if __name__ == "__main__":
    main()
