// Node's URL on the corpus that url_bench writes (--corpus-out): prints the time per
// URL of new URL(input, base).href, the same work url_bench's ParseAndHref does.
//   node bench/url_node.js corpus.json [seconds]
'use strict';
const fs = require('fs');

const pairs = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const seconds = Number(process.argv[3] || 2);

function pass() {
  let sum = 0;
  for (const [input, base] of pairs) {
    try {
      sum += (base === null ? new URL(input) : new URL(input, base)).href.length;
    } catch {
      // the corpus holds only inputs that parse; a throw costs what it costs
    }
  }
  return sum;
}

for (let i = 0; i < 50; i++) pass();  // let the JIT settle
let passes = 0;
let sink = 0;
const start = process.hrtime.bigint();
const deadline = start + BigInt(Math.round(seconds * 1e9));
let now = start;
while (now < deadline) {
  sink += pass();
  passes++;
  now = process.hrtime.bigint();
}
const ns = Number(now - start) / (passes * pairs.length);
console.log(`node ${process.versions.node}: ${ns.toFixed(1)} ns per URL over ${pairs.length} URLs, ${passes} passes (${sink > 0 ? 'ok' : '?'})`);
