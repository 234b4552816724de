#!/usr/bin/env python3
"""Holds Tavrin's token estimate against two real byte-pair tokenizers.

    python3 bench/tokens/calibrate.py --build build/bench [--fit] [--work /tmp/tavrin-tokens]

1. Builds a corpus of many kinds (bench/tokens/corpus.py) from files of this machine and texts
   generated with fixed seeds: C headers and sources, Python, JSON, shell, Markdown in English
   and in Chinese, English prose, man pages and message catalogues in a dozen languages and
   scripts, minified JavaScript, CSV of numbers, base64, emoji-rich chat, runs of one letter.
   Every kind has a calibration half and a held-out half that the fit never sees.
2. Installs the js-tiktoken npm package into bench/tokens/node_modules (not part of the
   repository) and counts every file with its o200k_base and cl100k_base ranks
   (count_tokens.js).
3. Asks bench_token_estimate for the estimate of every file and prints, per kind and half, the
   estimate's error against each tokenizer; then times the estimate on 55 MB.
With --fit it also prints the weights that a non-negative least-squares fit on the calibration
half gives (every kind weighing alike, and a gentle pull toward plain values), in the form of
the table in src/prompt/token_estimate.cpp, and the table the fitted weights would give.
"""

import argparse
import json
import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import corpus  # noqa: E402

HERE = Path(__file__).resolve().parent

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
    parser.add_argument("--mb", type=int, default=55)
    args = parser.parse_args()
    program = bench_program(args.build)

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
        print("fitted weights (o200k_base), for src/prompt/token_estimate.cpp:")
        for name, value in zip(names, weights):
            print(f"    {value:.4f}, // {name}")
        report(listing, counts, lambda p: sum(w * v for w, v in zip(weights, features[p])))

    timing = dict(row for row in table(program, "time", [*listing["calibration"]["C headers"],
                                                          *listing["calibration"]["Russian"],
                                                          *listing["calibration"]["Markdown, Chinese"],
                                                          "--mb", str(args.mb)]))
    print(f"estimate of {int(timing['bytes']) / 1e6:.0f} MB: median {timing['median_ms']} ms, "
          f"fastest {timing['fastest_ms']} ms; one plain pass over the same bytes: "
          f"median {timing['plain_median_ms']} ms, fastest {timing['plain_fastest_ms']} ms")


if __name__ == "__main__":
    main()
