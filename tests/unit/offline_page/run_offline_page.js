// node run_offline_page.js PAGE.html: runs the page's script against a fake document and
// prints what it did as JSON: the retry address, the interval, and what a click and a tick do.
'use strict';

const fs = require('node:fs');
const vm = require('node:vm');

const html = fs.readFileSync(process.argv[2], 'utf8');
const scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
const replaced = [];
const intervals = [];
const button = {};
const context = vm.createContext({
  location: { replace: (u) => replaced.push(String(u)) },
  document: { getElementById: (id) => (id === 'r' ? button : null) },
  setInterval: (fn, ms) => intervals.push({ fn, ms }),
});
vm.runInContext(scripts[0] ?? '', context);
const report = {
  scripts: scripts.length,
  U: vm.runInContext('typeof U === "string" ? U : null', context),
  goIsFunction: vm.runInContext('typeof go === "function"', context),
  clickIsGo: vm.runInContext('go', context) === button.onclick,
  intervals: intervals.map((i) => ({ ms: i.ms, isGo: i.fn === vm.runInContext('go', context) })),
};
const afterLoad = replaced.length;
if (typeof button.onclick === 'function') button.onclick();
intervals.forEach((i) => i.fn());
report.replacedAtLoad = afterLoad;
report.replaced = replaced;
console.log(JSON.stringify(report));
