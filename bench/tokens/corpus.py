"""The corpus that the token estimate is calibrated and held to, made from this machine's files
and from texts generated here with fixed seeds, the same on every run.

Every kind has two halves: `calibration`, which the fit sees, and `heldout`, which it never
sees. Files of the machine go to one half or the other by a hash of their path; generated
texts take a different seed in each half.
"""

import base64
import gzip
import hashlib
import os
import random
import re
import struct
from pathlib import Path

KIND_BYTES = {"calibration": 240_000, "heldout": 120_000}
FILE_BYTES = (400, 60_000)  # a piece longer than this is cut at a line end
LONG_RUN = 3_000  # js-tiktoken's merge is quadratic in a word's length: runs are kept short


def half_of(path):
    digest = hashlib.sha1(str(path).encode()).digest()
    return "heldout" if digest[0] % 3 == 0 else "calibration"


def cut(text, limit=FILE_BYTES[1]):
    data = text.encode("utf-8")
    if len(data) <= limit:
        return text
    data = data[:limit]
    end = data.rfind(b"\n")
    data = data[: end + 1] if end > limit // 2 else data
    return data.decode("utf-8", errors="ignore")


def collect(candidates, half, budget):
    """Texts (name, text) from `candidates` of one half, in a fixed order, up to `budget` bytes."""
    chosen, total = [], 0
    for name, load in candidates:
        if not name.startswith("generated:") and half_of(name) != half:
            continue
        try:
            text = load()
        except (OSError, UnicodeDecodeError, ValueError, EOFError):
            continue
        if not text or len(text.encode("utf-8")) < FILE_BYTES[0]:
            continue
        text = cut(text)
        chosen.append((name, text))
        total += len(text.encode("utf-8"))
        if total >= budget:
            break
    return chosen


def files(roots, suffixes, seed, exclude=()):
    found = []
    for root in roots:
        for folder, dirs, names in os.walk(root):
            dirs.sort()
            if any(part in folder for part in exclude):
                continue
            for name in sorted(names):
                path = Path(folder, name)
                if (path.suffix in suffixes or name in suffixes) and not path.is_symlink():
                    found.append(path)
    random.Random(seed).shuffle(found)
    return [(str(p), (lambda p=p: p.read_bytes().decode("utf-8"))) for p in found]


# --- man pages and message catalogues in other languages ---------------------------------------

ROFF_ESCAPE = re.compile(r"\\f[BIRPC]|\\f\(..|\\\(..|\\\*\(..|\\\*.|\\[&|^%e-]|\\s[+-]?\d")


def man_text(path):
    """The words of a man page: request lines dropped, font and size escapes removed."""
    raw = gzip.open(path).read().decode("utf-8")
    lines = []
    for line in raw.splitlines():
        if line.startswith(('.\\"', "'\\\"")):
            continue
        if line.startswith("."):
            words = line.split(None, 1)
            if len(words) == 2 and words[0] in (".SH", ".SS", ".TP", ".B", ".I", ".BR", ".IR", ".BI", ".IP"):
                lines.append(words[1].replace('"', ""))
            continue
        lines.append(line)
    return ROFF_ESCAPE.sub("", "\n".join(lines)).replace("\\-", "-").replace("\\\\", "\\")


def mo_strings(path):
    """The translated strings of a gettext catalogue."""
    data = Path(path).read_bytes()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    count, _, translations = struct.unpack(order + "III", data[8:20])
    strings = []
    for i in range(count):
        length, offset = struct.unpack(order + "II", data[translations + 8 * i: translations + 8 * i + 8])
        text = data[offset: offset + length].decode("utf-8")
        if i == 0 or not text:
            continue  # the header
        strings.extend(part for part in text.split("\0") if part)
    return strings


def mo_text(path):
    return "\n".join(mo_strings(path)) + "\n"


def language(code):
    man = files([f"/usr/share/man/{code}"], {".gz"}, 11)
    catalogues = files([f"/usr/share/locale/{code}/LC_MESSAGES"], {".mo"}, 12)
    mans = [(name, (lambda name=name: man_text(name))) for name, _ in man]
    mos = [(name, (lambda name=name: mo_text(name))) for name, _ in catalogues]
    mixed = []
    for i in range(max(len(mans), len(mos))):
        mixed += mans[i: i + 1] + mos[i: i + 1]
    return mixed


def chinese_markdown():
    """Markdown written from the Chinese man pages and message catalogues."""
    pieces = []
    for name, load in language("zh_CN"):
        def markdown(load=load, name=name):
            rng = random.Random(name)
            lines = [f"# {Path(name).name.split('.')[0]}", ""]
            for paragraph in load().split("\n"):
                paragraph = paragraph.strip()
                if not paragraph:
                    continue
                roll = rng.random()
                if roll < 0.1 and len(paragraph) < 30:
                    lines += ["", f"## {paragraph}", ""]
                elif roll < 0.4:
                    lines.append(f"- {paragraph}")
                elif roll < 0.45:
                    lines += ["", "```sh", f"{Path(name).name.split('.')[0]} --help", "```", ""]
                else:
                    lines += ["", paragraph, ""]
            return "\n".join(lines) + "\n"
        pieces.append((name, markdown))
    return pieces


# --- generated kinds ---------------------------------------------------------------------------

def generated(kind, make):
    """Texts of a generated kind: the halves differ by seed."""
    def candidates(half):
        seed = (1 if half == "calibration" else 2) * 1000 + sum(map(ord, kind))
        rng = random.Random(seed)
        return [(f"generated:{kind}-{half}-{i:03}", (lambda rng=rng: make(rng))) for i in range(400)]
    return candidates


def csv_numbers(rng):
    columns = rng.randint(3, 9)
    kinds = [rng.choice("ifFdpn") for _ in range(columns)]
    lines = [",".join(f"col{i}" for i in range(columns))]
    for row in range(rng.randint(50, 400)):
        cells = []
        for kind in kinds:
            if kind == "i":
                cells.append(str(rng.randint(0, 10 ** rng.randint(1, 9))))
            elif kind == "f":
                cells.append(f"{rng.uniform(-1000, 1000):.{rng.randint(1, 6)}f}")
            elif kind == "F":
                cells.append(f"{rng.uniform(0, 1):.8f}")
            elif kind == "d":
                cells.append(f"20{rng.randint(10, 29)}-{rng.randint(1, 12):02}-{rng.randint(1, 28):02}")
            elif kind == "p":
                cells.append(f"{rng.uniform(0, 100):.1f}%")
            else:
                cells.append(str(row + 1))
        lines.append(",".join(cells))
    return "\n".join(lines) + "\n"


def base64_blob(rng):
    size = rng.randint(2_000, 40_000)
    data = bytes(rng.getrandbits(8) for _ in range(size))
    encoded = base64.b64encode(data).decode()
    style = rng.random()
    if style < 0.4:
        return "\n".join(encoded[i: i + 76] for i in range(0, len(encoded), 76)) + "\n"
    if style < 0.7:
        return '{"name": "blob.bin", "data": "' + encoded + '"}\n'
    return encoded + "\n"


EMOJI = ([chr(c) for c in range(0x1F600, 0x1F650)] + [chr(c) for c in range(0x1F300, 0x1F380)]
         + [chr(c) for c in range(0x1F90C, 0x1F9FF)] + [chr(c) for c in range(0x1F680, 0x1F6C5)]
         + ["\u2764\ufe0f", "\u2728", "\u2705", "\u274c", "\u2b50", "\u263a\ufe0f", "\U0001F44D\U0001F3FD",
            "\U0001F468\u200d\U0001F469\u200d\U0001F467", "\U0001F1E8\U0001F1F3", "\U0001F1FA\U0001F1F8",
            "\U0001F44B\U0001F3FB", "\U0001F937\u200d\u2642\ufe0f", "\U0001F3F3\ufe0f\u200d\U0001F308"])
NAMES = ["Alice", "Bob", "小明", "Carol", "王芳", "Dave", "Eve", "李雷"]


def chat_lines(sentences):
    def make(rng):
        lines = []
        for _ in range(rng.randint(40, 200)):
            words = rng.choice(sentences)
            emoji = "".join(rng.choice(EMOJI) for _ in range(rng.choice([0, 1, 1, 2, 3, 5])))
            where = rng.random()
            text = f"{emoji} {words}" if where < 0.3 else f"{words} {emoji}" if where < 0.8 else emoji * 2
            lines.append(f"[{rng.randint(0, 23):02}:{rng.randint(0, 59):02}] {rng.choice(NAMES)}: {text}")
        return "\n".join(lines) + "\n"
    return make


def one_letter(rng):
    letter = rng.choice("aeioxyz")
    return letter * rng.randint(LONG_RUN // 2, LONG_RUN)


def chat_sentences(half):
    """Short English and Chinese strings from message catalogues: English ids, Chinese strings."""
    sentences = []
    for name, _ in files(["/usr/share/locale/zh_CN/LC_MESSAGES"], {".mo"}, 13):
        if half_of(name) != half:
            continue
        for text in mo_strings(name):
            if 5 < len(text) < 60 and "%" not in text:
                sentences.append(text.strip())
        if len(sentences) > 3000:
            break
    for path in sorted(Path("/usr/share/common-licenses").iterdir()):
        if half_of(path) != half or path.is_symlink():
            continue
        for sentence in re.split(r"(?<=[.!?])\s+", path.read_text(errors="ignore")):
            sentence = " ".join(sentence.split())
            if 10 < len(sentence) < 90:
                sentences.append(sentence)
    return sentences


def minified_from(path):
    """A JavaScript file squeezed as a minifier would: comments, indentation and line breaks gone."""
    text = Path(path).read_text()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"^\s*//.*$", "", text, flags=re.M)
    text = re.sub(r"\s*\n\s*", "\n", text)
    text = re.sub(r"\s*([{}();,:=<>+\-*/&|?!])\s*", r"\1", text)
    return text.replace("\n", ";" if random.Random(path).random() < 0.5 else "")


def kinds():
    """Every kind: a function from a half to candidate (name, load) pairs."""
    by_files = lambda candidates: (lambda half: candidates)
    minified_real = [(p, (lambda p=p: Path(p).read_text())) for p in [
        "/usr/share/javascript/jquery/jquery.min.js", "/usr/share/javascript/underscore/underscore.min.js",
        "/usr/lib/node_modules/npm/node_modules/diff/dist/diff.min.js",
        "/usr/lib/node_modules/npm/node_modules/glob/dist/esm/index.min.js",
        "/usr/lib/node_modules/npm/node_modules/tar/dist/esm/index.min.js"]]
    minified_made = [(name + ".min", (lambda name=name: minified_from(name))) for name, _ in
                     files(["/usr/lib/node_modules/npm/node_modules", "/usr/share/javascript"], {".js"}, 14,
                           exclude=("/test",))]
    return {
        "C headers": by_files(files(["/usr/include"], {".h"}, 1)),
        "C++ and C sources": by_files(files(["/usr/include", "/usr/share/doc"], {".hpp", ".cpp", ".cc", ".c"}, 2)),
        "Python": by_files(files(sorted(map(str, Path("/usr/lib").glob("python3*"))), {".py"}, 3)),
        "JSON": by_files(files(["/usr/share"], {".json"}, 4)),
        "shell scripts": by_files(files(["/usr/bin", "/usr/share"], {".sh"}, 5)),
        "Markdown, English": by_files(files(["/usr/share/doc"], {".md"}, 6)),
        "English prose": by_files([(str(p), (lambda p=p: p.read_text())) for p in
                                   sorted(Path("/usr/share/common-licenses").iterdir())]
                                  + files(["/usr/share/doc"], {"README", "README.txt", "NEWS"}, 7)),
        "Markdown, Chinese": by_files(chinese_markdown()),
        "Japanese": by_files(language("ja")),
        "Korean": by_files(language("ko")),
        "Russian": by_files(language("ru")),
        "Ukrainian": by_files(language("uk")),
        "German": by_files(language("de")),
        "French": by_files(language("fr")),
        "Greek": by_files(language("el")),
        "Arabic": by_files(language("ar")),
        "Hebrew": by_files(language("he")),
        "Hindi": by_files(language("hi")),
        "Thai": by_files(language("th")),
        "minified JavaScript": by_files(minified_real + minified_made),
        "CSV of numbers": generated("csv", csv_numbers),
        "base64": generated("base64", base64_blob),
        "emoji-rich chat": lambda half: generated("chat", chat_lines(chat_sentences(half)))(half),
        "one letter, one line": generated("letter", one_letter),
    }


def build(work):
    """Writes the corpus under `work`/corpus/<half>/<kind>/ and returns {half: {kind: [paths]}}."""
    listing = {}
    for kind, candidates_of in kinds().items():
        for half, budget in KIND_BYTES.items():
            folder = Path(work, "corpus", half, re.sub(r"[^a-z0-9]+", "_", kind.lower()).strip("_"))
            folder.mkdir(parents=True, exist_ok=True)
            for old in folder.iterdir():
                old.unlink()
            names = []
            if kind == "one letter, one line":
                budget = 40_000  # a few long runs are enough, and the reference is slow on them
            for index, (name, text) in enumerate(collect(candidates_of(half), half, budget)):
                target = folder / f"{index:03}_{re.sub(r'[^A-Za-z0-9._-]', '_', Path(name).name)[:40]}"
                target.write_text(text, encoding="utf-8")
                names.append(str(target))
            listing.setdefault(half, {})[kind] = names
    return listing
