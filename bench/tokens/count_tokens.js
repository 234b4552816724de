// Counts the tokens of files with js-tiktoken's o200k_base and cl100k_base ranks, the reference
// the estimate is held to. Reads a JSON list of paths on standard input and writes
// {path: [o200k, cl100k]}. Run from the folder js-tiktoken is installed in.
const fs = require("fs");
const { Tiktoken } = require("js-tiktoken/lite");
const load = (name) => {
    const ranks = require("js-tiktoken/ranks/" + name);
    return new Tiktoken(ranks.default || ranks);
};
const o200k = load("o200k_base");
const cl100k = load("cl100k_base");
const counts = {};
for (const path of JSON.parse(fs.readFileSync(0, "utf8"))) {
    const text = fs.readFileSync(path, "utf8");
    counts[path] = [o200k.encode(text).length, cl100k.encode(text).length];
}
process.stdout.write(JSON.stringify(counts));
