#!/usr/bin/env python3
"""Holds Tavrin's token estimate against two real byte-pair tokenizers.

    python3 bench/tokens/calibrate.py --build build/bench [--fit] [--work /tmp/tavrin-tokens]

1. Builds a mixed corpus from files of this machine and texts written here, the same on every
   run: C and C++ headers (/usr/include), Python (/usr/lib/python3*), JSON (/usr/share),
   Markdown in English (/usr/share/doc), Markdown in Chinese (composed from the sentences
   below) and a prompt made by tavrin-prompt from some of those files.
2. Installs the js-tiktoken npm package into the work folder (never into the repository) and
   counts every file with its o200k_base and cl100k_base ranks.
3. Asks bench_token_estimate for the estimate of every file and prints, per corpus part, the
   estimate's error against each tokenizer; then times the estimate on 55 MB.
With --fit it also prints the weights that least squares gives for the features, weighing
every part alike and every file by its share of its part: the starting point of the weights
in src/prompt/token_estimate.cpp.
"""

import argparse
import json
import os
import random
import subprocess
import sys
from pathlib import Path

PART_BYTES = 600_000  # each part about this size
FILE_BYTES = (1_000, 60_000)  # files outside this range are not taken

CHINESE_SENTENCES = [
    "这个模块负责读取项目目录中的所有源文件，并把它们按照路径排序后交给后续的处理步骤。",
    "如果文件不是有效的 UTF-8 编码，程序会在提示词中写明原因，而不是静默地跳过它。",
    "用户可以在左侧勾选需要发送给大模型的代码文件，勾选的结果会自动保存。",
    "生成提示词之前，请先确认问题描述足够清楚，最好说明期望的输出格式。",
    "压缩模式会删除每行末尾的空白字符，并把连续的空行合并成一个空行。",
    "脱敏规则把公司名称、服务器地址等敏感信息替换成占位符，回答中的占位符需要手动还原。",
    "当选中的文件很多时，界面仍然应该保持流畅，不能因为计算大小而卡住。",
    "我们在测试中使用了一个很小的示例项目，其中包含文本文件、二进制文件和损坏的编码文件。",
    "请根据上述信息处理我的请求，并给出修改后的完整代码。",
    "下面的表格列出了每种发送方式的区别，以及它们各自适合的场景。",
    "历史版本按照文件名倒序排列，最新生成的提示词总是排在最前面。",
    "登录成功后才能上传截图，截图最多五张，上传失败时不会生成提示词。",
    "这个函数的时间复杂度是线性的，在五十兆字节的输入上只需要几十毫秒。",
    "配置文件损坏时，程序会先备份旧文件，然后在消息栏中提示用户。",
    "为了避免误解，所有路径都以项目根目录为基准显示为相对路径。",
    "估算的令牌数只是一个近似值，不同模型的分词器会给出不同的结果。",
    "在命令行中可以用一个文件列出要包含的路径，每行一个，适合脚本批量处理。",
    "如果某个文件超过五兆字节，它的内容不会被读取，提示词中只保留一行说明。",
    "错误信息使用红色背景，警告使用橙色背景，普通确认使用默认颜色。",
    "完成修改后，请运行全部测试，确认没有破坏已有的功能。",
    "目录树最多显示三级，并且会排除隐藏目录和提示词目录本身。",
    "这一段代码的作用是把用户输入的问题和项目介绍合并成最终的提示词文本。",
]
CHINESE_HEADINGS = ["概述", "使用方法", "实现细节", "注意事项", "常见问题", "性能", "测试", "变更记录"]
CHINESE_CODE = [
    "```cpp\nint main() {\n    return 0;\n}\n```",
    "```python\nfor name in sorted(files):\n    print(name)\n```",
    "```json\n{\"sendMode\": \"original\", \"selectedPaths\": [\"src/main.cpp\"]}\n```",
]


def files_under(roots, suffixes, exclude=()):
    found = []
    for root in roots:
        for folder, dirs, names in os.walk(root):
            dirs.sort()
            if any(part in folder for part in exclude):
                continue
            for name in sorted(names):
                path = Path(folder, name)
                if path.suffix in suffixes and not path.is_symlink():
                    try:
                        size = path.stat().st_size
                    except OSError:
                        continue
                    if FILE_BYTES[0] <= size <= FILE_BYTES[1]:
                        found.append(path)
    return found


def take_spread(paths, seed):
    """A fixed sample across the whole list, up to PART_BYTES of valid UTF-8."""
    chosen, total = [], 0
    shuffled = list(paths)
    random.Random(seed).shuffle(shuffled)
    for path in shuffled:
        data = path.read_bytes()
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            continue
        chosen.append((path, data))
        total += len(data)
        if total >= PART_BYTES:
            break
    return chosen


def chinese_markdown(seed, count):
    rng = random.Random(seed)
    documents = []
    for number in range(count):
        lines = [f"# {rng.choice(CHINESE_HEADINGS)} {number + 1}", ""]
        for _ in range(rng.randint(4, 9)):
            lines += [f"## {rng.choice(CHINESE_HEADINGS)}", ""]
            lines.append("".join(rng.choice(CHINESE_SENTENCES) for _ in range(rng.randint(2, 5))))
            lines.append("")
            for _ in range(rng.randint(0, 4)):
                lines.append(f"- {rng.choice(CHINESE_SENTENCES)}（第 {rng.randint(1, 300)} 项）")
            lines.append("")
            if rng.random() < 0.4:
                lines += [rng.choice(CHINESE_CODE), ""]
        documents.append("\n".join(lines).encode("utf-8"))
    return documents


def build_corpus(work, build):
    corpus = work / "corpus"
    parts = {
        "c_cpp": take_spread(files_under(["/usr/include"], {".h", ".hpp", ".c", ".cpp"}), 1),
        "python": take_spread(files_under(sorted(map(str, Path("/usr/lib").glob("python3*"))), {".py"}), 2),
        "json": take_spread(files_under(["/usr/share"], {".json"}), 3),
        "markdown_en": take_spread(files_under(["/usr/share/doc"], {".md"}), 4),
    }
    parts["markdown_zh"] = [(Path(f"zh_{i:03}.md"), text) for i, text in enumerate(chinese_markdown(5, 60))]
    parts["tavrin_prompt"] = tavrin_prompts(work, build, parts)
    listing = {}
    for part, files in parts.items():
        folder = corpus / part
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
        names = []
        for index, (source, data) in enumerate(files):
            target = folder / f"{index:03}_{source.name}"
            target.write_bytes(data)
            names.append(str(target))
        listing[part] = names
    return listing


def tavrin_prompts(work, build, parts):
    """Prompts made by tavrin-prompt, each from a few files of the other parts."""
    program = next(Path(build).rglob("tavrin-prompt"), None)
    if program is None:
        sys.exit(f"tavrin-prompt is not built in {build}")
    project = work / "project"
    prompts = []
    rng = random.Random(6)
    for number in range(12):
        if project.exists():
            subprocess.run(["rm", "-rf", str(project)], check=True)
        (project / "src").mkdir(parents=True)
        (project / "docs").mkdir()
        files = []
        for part in ("c_cpp", "python", "json", "markdown_en"):
            for source, data in rng.sample(parts[part], 2):
                target = project / ("docs" if part == "markdown_en" else "src") / source.name
                target.write_bytes(data)
                files.append(str(target))
        question = "".join(rng.sample(CHINESE_SENTENCES, 3))
        send = "compressedAndAnonymized" if number % 2 else "original"
        result = subprocess.run([str(program), "--root", str(project), "--intro", CHINESE_SENTENCES[number],
                                 "--question", question, "--send", send, "--", *files],
                                capture_output=True, check=True)
        prompts.append((Path(f"prompt_{number:02}.txt"), result.stdout))
    return prompts


COUNTER = r"""
const fs = require("fs");
const { Tiktoken } = require("js-tiktoken/lite");
const load = (name) => { const r = require("js-tiktoken/ranks/" + name); return new Tiktoken(r.default || r); };
const o200k = load("o200k_base"), cl100k = load("cl100k_base");
const out = {};
for (const path of JSON.parse(fs.readFileSync(0, "utf8"))) {
  const text = fs.readFileSync(path, "utf8");
  out[path] = [o200k.encode(text).length, cl100k.encode(text).length];
}
process.stdout.write(JSON.stringify(out));
"""


def tokenizer_counts(work, paths):
    modules = work / "node"
    if not (modules / "node_modules" / "js-tiktoken").exists():
        modules.mkdir(parents=True, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", str(modules), "--no-audit", "--no-fund", "--silent",
                        "js-tiktoken@1"], check=True)
    script = modules / "count.js"
    script.write_text(COUNTER)
    result = subprocess.run(["node", str(script)], input=json.dumps(paths).encode(), capture_output=True,
                            check=True, cwd=modules)
    return json.loads(result.stdout)


def bench_program(build):
    program = next(Path(build).rglob("bench_token_estimate"), None)
    if program is None:
        sys.exit(f"bench_token_estimate is not built in {build} (configure with -DTAVRIN_BUILD_BENCH=ON)")
    return str(program)


def table(program, command, paths):
    output = subprocess.run([program, command, *paths], capture_output=True, check=True, text=True).stdout
    return [line.split("\t") for line in output.splitlines()]


def fit(features, counts, listing):
    """Least squares on the feature rows, each part weighing the same and each file by its share."""
    names = features[0][2:]
    rows = {row[0]: [float(v) for v in row[2:]] for row in features[1:]}
    size = len(names)
    normal = [[0.0] * size for _ in range(size)]
    right = [0.0] * size
    for part, paths in listing.items():
        part_tokens = sum(counts[p][0] for p in paths)
        for path in paths:
            x, y = rows[path], counts[path][0]
            # Relative error of the part: every row scaled by the part's total.
            weight = 1.0 / part_tokens
            for i in range(size):
                right[i] += weight * weight * x[i] * y * len(paths)
                for j in range(size):
                    normal[i][j] += weight * weight * x[i] * x[j] * len(paths)
    for i in range(size):
        normal[i][i] += 1e-12  # features absent from the corpus stay near zero
    solution = solve(normal, right)
    for name, value in zip(names, solution):
        print(f"  {name:16} {value:8.4f}")


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[pivot] = m[pivot], m[col]
        if abs(m[col][col]) < 1e-30:
            continue
        for r in range(n):
            if r != col:
                factor = m[r][col] / m[col][col]
                m[r] = [x - factor * y for x, y in zip(m[r], m[col])]
    return [m[i][n] / m[i][i] if abs(m[i][i]) > 1e-30 else 0.0 for i in range(n)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a build with TAVRIN_BUILD_BENCH=ON")
    parser.add_argument("--work", default="/tmp/tavrin-tokens", help="corpus and npm packages go here")
    parser.add_argument("--fit", action="store_true", help="also print fitted weights")
    parser.add_argument("--mb", type=int, default=55)
    args = parser.parse_args()
    work = Path(args.work)
    program = bench_program(args.build)

    listing = build_corpus(work, args.build)
    paths = [p for names in listing.values() for p in names]
    counts = tokenizer_counts(work, paths)
    estimates = {row[0]: int(row[2]) for row in table(program, "estimate", paths)}

    print(f"{'part':15} {'files':>5} {'bytes':>9} {'o200k':>8} {'cl100k':>8} {'estimate':>8} "
          f"{'vs o200k':>9} {'vs cl100k':>9}")
    worst = 0.0
    for part, names in listing.items():
        size = sum(os.path.getsize(p) for p in names)
        o200k = sum(counts[p][0] for p in names)
        cl100k = sum(counts[p][1] for p in names)
        estimate = sum(estimates[p] for p in names)
        error_o, error_cl = (estimate - o200k) / o200k * 100, (estimate - cl100k) / cl100k * 100
        worst = max(worst, abs(error_o))
        print(f"{part:15} {len(names):5} {size:9} {o200k:8} {cl100k:8} {estimate:8} {error_o:+8.1f}% {error_cl:+8.1f}%")
    print(f"largest error against o200k_base: {worst:.1f} % (target: 10 %)")

    if args.fit:
        print("fitted weights (o200k_base):")
        fit(table(program, "features", paths), counts, listing)

    timing = dict(row for row in table(program, "time", [*paths, "--mb", str(args.mb)]))
    print(f"estimate of {int(timing['bytes']) / 1e6:.0f} MB: median {timing['median_ms']} ms, "
          f"fastest {timing['fastest_ms']} ms (target: under 50 ms); one plain pass over the same bytes: "
          f"median {timing['plain_median_ms']} ms, fastest {timing['plain_fastest_ms']} ms")


if __name__ == "__main__":
    main()
