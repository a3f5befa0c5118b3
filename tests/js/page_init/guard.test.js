'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makeWindow, memoryStorage, APP_ORIGIN, START } = require('./fake_window.js');

const KEY = 'tivar.scope.bounce';
const ROOT = `${APP_ORIGIN}/`;

test('the guard bounces the top window from the launcher root to the start address', () => {
  const page = makeWindow({ href: ROOT }).run();
  assert.deepEqual(page.replaced, [START]);
  assert.equal(page.win.sessionStorage.getItem(KEY), '{"n":1,"t":1000000}');
  assert.equal(page.win.__TV_SCOPE_GUARD__, true);
});

test('the guard stays put where scopeTarget says so', () => {
  for (const options of [
    { href: START },
    { href: ROOT, isTop: false },
    { href: ROOT, start: null },
    { href: ROOT, start: '' },
    { href: ROOT, start: 42 },
  ]) {
    const page = makeWindow(options).run();
    assert.deepEqual(page.replaced, [], JSON.stringify(options));
    assert.equal(typeof page.win.__tvScopeTarget, 'function');
  }
});

test('three bounces within 15 seconds of the last one, then the window stays', () => {
  const storage = memoryStorage();
  const replaced = [];
  let now = 1_000_000;
  for (let arrival = 0; arrival < 4; arrival++) {
    const page = makeWindow({ href: ROOT, storage, now }).run();
    replaced.push(page.replaced.length);
    now += 14_999;
  }
  assert.deepEqual(replaced, [1, 1, 1, 0]);
  // The refused bounce leaves the record of the third one.
  assert.equal(storage.getItem(KEY), JSON.stringify({ n: 3, t: 1_000_000 + 2 * 14_999 }));

  // 15 seconds after the last counted bounce, counting starts again.
  const later = makeWindow({ href: ROOT, storage, now: 1_000_000 + 2 * 14_999 + 15_000 }).run();
  assert.deepEqual(later.replaced, [START]);
  assert.equal(JSON.parse(storage.getItem(KEY)).n, 1);
});

test('stored records that count and records that do not', () => {
  const now = 5_000_000;
  const rows = [
    // [stored, bounces, stored after]
    [{ n: 3, t: now - 1000 }, false, { n: 3, t: now - 1000 }],
    [{ n: 7, t: now }, false, { n: 7, t: now }],
    [{ n: 2.9, t: now - 1000 }, true, { n: 3, t: now }],
    [{ n: 2, t: now - 14_999 }, true, { n: 3, t: now }],
    [{ n: 3, t: now - 15_000 }, true, { n: 1, t: now }],
    [{ n: 3, t: String(now) }, true, { n: 1, t: now }],
    [{ n: '3', t: now }, true, { n: 1, t: now }],
    [{ t: now }, true, { n: 1, t: now }],
    [[], true, { n: 1, t: now }],
    [null, true, { n: 1, t: now }],
    [7, true, { n: 1, t: now }],
  ];
  for (const [stored, bounces, after] of rows) {
    const storage = memoryStorage({ [KEY]: JSON.stringify(stored) });
    const page = makeWindow({ href: ROOT, storage, now }).run();
    assert.deepEqual(page.replaced, bounces ? [START] : [], JSON.stringify(stored));
    assert.equal(storage.getItem(KEY), JSON.stringify(after), JSON.stringify(stored));
  }
});

test('a stored text that is not JSON takes the address parameter path', () => {
  for (const stored of ['{', '', 'undefined']) {
    const storage = memoryStorage({ [KEY]: stored });
    const page = makeWindow({ href: ROOT, storage }).run();
    assert.deepEqual(page.replaced, [`${START}&tvb=1`], JSON.stringify(stored));
    assert.equal(storage.getItem(KEY), stored);
  }
});

test('without session storage the count travels in tvb: 1, then 2, then stay', () => {
  const query = new URL(START).search;
  const seen = [];
  let here = `${ROOT}${query}`;  // the server sent the start address to the root, query and all
  for (let arrival = 0; arrival < 3; arrival++) {
    const page = makeWindow({ href: here, storage: 'refused' }).run();
    seen.push(page.replaced[0] ?? 'stay');
    if (page.replaced.length) here = ROOT + new URL(page.replaced[0]).search;
  }
  assert.deepEqual(seen, [`${START}&tvb=1`, `${START}&tvb=2`, 'stay']);
});

test('the tvb parameter of the start address is replaced, not repeated', () => {
  const start = `${APP_ORIGIN}/app/pelk?tvb=9&a=1&tvb=8`;
  const page = makeWindow({ href: `${ROOT}?x&tvb=1`, start, storage: 'refused' }).run();
  assert.deepEqual(page.replaced, [`${APP_ORIGIN}/app/pelk?tvb=2&a=1`]);
});

test('a storage whose setItem throws also falls back to tvb', () => {
  const storage = { getItem: () => null, setItem: () => { throw new Error('QuotaExceededError'); } };
  const page = makeWindow({ href: ROOT, storage }).run();
  assert.deepEqual(page.replaced, [`${START}&tvb=1`]);
});

test('a throwing location.replace leaves the page as it is', () => {
  const page = makeWindow({ href: ROOT });
  page.win.location.replace = () => { throw new Error('blocked'); };
  assert.doesNotThrow(() => page.run());
});

test('the script run twice guards once', () => {
  const page = makeWindow({ href: ROOT }).run().run();
  assert.deepEqual(page.replaced, [START]);
  assert.equal(page.listeners.length, 1);
});
