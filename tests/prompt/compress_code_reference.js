// The reference for compressCode: its four steps written with JavaScript regular
// expressions, as the program's behaviour is defined. The trims remove the set
// below; String.prototype.trim would miss U+0085.
//
//   node compress_code_reference.js CASES.json      prints the JSON array of results
//   node compress_code_reference.js --time FILE N   prints milliseconds per run over FILE
//   node compress_code_reference.js --cpu-time FILE N   the same in processor time (user +
//                                                     system), steadier on a busy machine
'use strict';
const fs = require('fs');

function isTrimSpace(c) {
    return (c >= 0x09 && c <= 0x0d) || c === 0x20 || c === 0x85 || c === 0xa0 || c === 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f
        || c === 0x3000 || c === 0xfeff;
}

function trimEnd(s) {
    let end = s.length;
    while (end > 0 && isTrimSpace(s.charCodeAt(end - 1)))
        --end;
    return s.slice(0, end);
}

function trim(s) {
    let start = 0;
    while (start < s.length && isTrimSpace(s.charCodeAt(start)))
        ++start;
    return trimEnd(s.slice(start));
}

function compressCode(text) {
    let t = text.split('\n').map(trimEnd).join('\n');
    t = t.replace(/^\s+$/gm, '');
    t = t.replace(/(\r?\n){2,}/g, '\n\n');
    return trim(t);
}

module.exports = { compressCode };

if (require.main === module) {
    const args = process.argv.slice(2);
    if (args[0] === '--time' || args[0] === '--cpu-time') {
        const text = fs.readFileSync(args[1], 'utf8');
        const runs = Number(args[2] || 5);
        compressCode(text); // warm up the regex compiler
        const start = process.hrtime.bigint();
        const cpuStart = process.cpuUsage();
        let size = 0;
        for (let i = 0; i < runs; ++i)
            size += compressCode(text).length;
        const cpu = process.cpuUsage(cpuStart);
        const ms = args[0] === '--time' ? Number(process.hrtime.bigint() - start) / 1e6 / runs
                                        : (cpu.user + cpu.system) / 1e3 / runs;
        process.stdout.write(ms.toFixed(3) + '\n');
        if (size < 0)
            process.exit(1);
    } else {
        const cases = JSON.parse(fs.readFileSync(args[0], 'utf8'));
        process.stdout.write(JSON.stringify(cases.map(compressCode)));
    }
}
