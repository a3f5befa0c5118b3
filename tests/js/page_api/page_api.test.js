// The page API as the web process extension installs it: the script's function is called
// with a native ipc(cmd, data, id) and gives back settle(id, ok, json); here a fake ipc
// records the calls, and the tests answer them through settle.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');

const source = fs.readFileSync(process.env.TIVAR_PAGE_API_SCRIPT, 'utf8');

function install({ sent = true } = {}) {
  const calls = [];
  const errors = [];
  const ctx = { setTimeout: (fn) => { try { fn(); } catch (e) { errors.push(String(e)); } } };
  ctx.window = ctx;
  vm.createContext(ctx);
  const ipc = (cmd, data, id) => {
    calls.push({ cmd, data, id });
    return sent;
  };
  const settle = vm.runInContext(source, ctx)(ipc);
  // The answer as the extension gives it: the JSON text of the value or of the error.
  const answer = (call, ok, value) => settle(call.id, ok, JSON.stringify(value));
  calls.resolve = (i, value) => answer(calls[i], true, value);
  calls.reject = (i, error) => answer(calls[i], false, error);
  return { ctx, calls, errors, settle, page: ctx.__TIVAR_PAGE__, run: (code) => vm.runInContext(code, ctx) };
}

test('invoke sends JSON text, or raw bytes for a Uint8Array or ArrayBuffer', async () => {
  const { calls, page, run } = install();
  const rows = [
    [undefined, '{}'],
    [{ a: 1, b: 'x' }, '{"a":1,"b":"x"}'],
    [null, 'null'],
    [run('new Uint8Array([1, 2])'), 'bytes'],
    [run('new ArrayBuffer(3)'), 'bytes'],
    [run('new Uint16Array([1])'), '{"0":1}'],
  ];
  rows.forEach(([args]) => page.core.invoke('cmd', args));
  assert.deepEqual(calls.map((c) => (typeof c.data === 'string' ? c.data : 'bytes')), rows.map((r) => r[1]));
  assert.equal(calls[3].data, rows[3][0]);
});

test('each call settles once, with the answer to its own id', async () => {
  const { calls, settle, page } = install();
  const ok = page.core.invoke('a', {});
  const bad = page.core.invoke('b', {});
  const odd = page.core.invoke('c', {});
  assert.equal(new Set(calls.map((c) => c.id)).size, 3);
  calls.reject(1, 'Command b not allowed by ACL');
  calls.resolve(0, { v: 1 });
  calls.resolve(0, 'a second answer');
  calls.resolve(1, 'a late value');
  settle(calls[2].id, true, 'not JSON');
  settle(calls[2].id + 1000, true, '1');  // no such call
  assert.equal(JSON.stringify(await ok), '{"v":1}');  // an object of the page's own realm
  await assert.rejects(bad, (e) => e === 'Command b not allowed by ACL');
  assert.equal(await odd, null);
});

test('a call the native side cannot send rejects at once', async () => {
  const { calls, page } = install({ sent: false });
  await assert.rejects(page.core.invoke('a', {}), (e) => e === 'the calling page is gone');
  assert.equal(calls.length, 1);
});

test('arguments that cannot become JSON reject without a call', async () => {
  const { calls, page } = install();
  await assert.rejects(page.core.invoke('x', { n: 1n }), (e) => typeof e === 'string' && /BigInt/.test(e));
  assert.equal(calls.length, 0);
});

test('listeners get their events, a throwing one does not stop the next, unlisten ends it', async () => {
  const { calls, errors, page } = install();
  const seen = [];
  const first = page.event.listen('tivar://p', () => { throw new Error('boom'); });
  const second = page.event.listen('tivar://p', (e) => seen.push(e));
  assert.deepEqual(calls.map((c) => [c.cmd, c.data]), [
    ['plugin:event|listen', '{"event":"tivar://p","handler":1}'],
    ['plugin:event|listen', '{"event":"tivar://p","handler":2}'],
  ]);
  calls.forEach((c, i) => calls.resolve(i, null));
  await first;
  const stop = await second;
  page.event.__dispatch('tivar://p', { percent: 5 });
  page.event.__dispatch('tivar://other', 1);
  assert.equal(JSON.stringify(seen), JSON.stringify([{ event: 'tivar://p', id: 2, payload: { percent: 5 } }]));
  assert.deepEqual(errors, ['Error: boom']);
  const done = stop();
  assert.deepEqual([calls[2].cmd, calls[2].data], ['plugin:event|unlisten', '{"event":"tivar://p","eventId":2}']);
  calls.resolve(2, null);
  await done;
  page.event.__dispatch('tivar://p', 2);
  assert.equal(seen.length, 1);
});

test('a refused listen leaves no listener behind', async () => {
  const { calls, page } = install();
  const seen = [];
  const p = page.event.listen('e', (e) => seen.push(e));
  calls.reject(0, 'Command plugin:event|listen not allowed by ACL');
  await assert.rejects(p);
  page.event.__dispatch('e', 1);
  assert.deepEqual(seen, []);
});

test('the global cannot be replaced, nor installed twice', () => {
  const { ctx, page, run } = install();
  run('window.__TIVAR_PAGE__ = 1; window.__TIVAR_PAGE__.core = 2;');
  assert.equal(ctx.__TIVAR_PAGE__, page);
  assert.equal(typeof page.core.invoke, 'function');
  vm.runInContext(source, ctx)(() => {});
  assert.equal(ctx.__TIVAR_PAGE__, page);
});
