'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makeWindow, frame, settle, APP_ORIGIN, PLATFORM_DOMAIN } = require('./fake_window.js');

const speak = (fields) => ({ type: 'tivar.tts.speak', ...fields });
const PING = { type: 'tivar.tts.ping' };
const STOP = { type: 'tivar.tts.stop' };

test('a speak message is trimmed and spoken with the defaults after one probe', async () => {
  const page = makeWindow().run();
  await page.message(speak({ text: '  word  ' }), APP_ORIGIN);
  await page.message(speak({ text: 'again' }), APP_ORIGIN);
  assert.deepEqual(page.calls, [
    { cmd: 'tts_available', args: {} },
    { cmd: 'tts_speak', args: { text: 'word', lang: 'fa-IR', rate: 1 } },
    { cmd: 'tts_speak', args: { text: 'again', lang: 'fa-IR', rate: 1 } },
  ]);
  assert.equal(page.win.__TIVAR_DESKTOP__, true);
});

test('the text is cut to 400 code units first and trimmed second', async () => {
  const rows = [
    ['a'.repeat(399) + ' ' + 'b'.repeat(100), 'a'.repeat(399)],
    ['\u{1F600}'.repeat(250), '\u{1F600}'.repeat(200)],
    ['\n\t x \u3000', 'x'],
  ];
  for (const [text, spoken] of rows) {
    const page = makeWindow().run();
    await page.message(speak({ text }), APP_ORIGIN);
    assert.equal(page.calls[1]?.args.text, spoken);
  }
});

test('empty texts are dropped before any probe', async () => {
  for (const text of ['', '   \n\t', undefined, 42, ['x']]) {
    const page = makeWindow().run();
    await page.message(speak({ text }), APP_ORIGIN);
    assert.deepEqual(page.calls, [], JSON.stringify(text));
  }
});

test('lang and rate take the message values only when they fit', async () => {
  const rows = [
    // [fields, lang, rate]
    [{ rate: 2 }, 'fa-IR', 2],
    [{ rate: 0.5 }, 'fa-IR', 0.5],
    [{ rate: 2.01 }, 'fa-IR', 1],
    [{ rate: 0 }, 'fa-IR', 1],
    [{ rate: -1 }, 'fa-IR', 1],
    [{ rate: NaN }, 'fa-IR', 1],
    [{ rate: Infinity }, 'fa-IR', 1],
    [{ rate: '1.5' }, 'fa-IR', 1],
    [{ lang: '' }, '', 1],
    [{ lang: 'en-US' }, 'en-US', 1],
    [{ lang: 5 }, 'fa-IR', 1],
    [{ lang: null }, 'fa-IR', 1],
  ];
  for (const [fields, lang, rate] of rows) {
    const page = makeWindow().run();
    await page.message(speak({ text: 'hi', ...fields }), APP_ORIGIN);
    assert.deepEqual(page.calls[1], { cmd: 'tts_speak', args: { text: 'hi', lang, rate } }, JSON.stringify(fields));
  }
});

test('only trusted origins are heard', async () => {
  const rows = [
    // [message origin, page origin, trusted]
    [APP_ORIGIN, APP_ORIGIN, true],
    ['https://elsewhere.test', 'https://elsewhere.test', true],
    [`https://x.${PLATFORM_DOMAIN}:8443`, APP_ORIGIN, true],
    [`https://a.b.${PLATFORM_DOMAIN}`, APP_ORIGIN, true],
    [`http://${PLATFORM_DOMAIN}`, APP_ORIGIN, true],
    ['http://localhost:3000', APP_ORIGIN, true],
    ['http://127.0.0.1', APP_ORIGIN, true],
    ['https://127.0.0.1:9', APP_ORIGIN, true],
    ['null', 'null', true],
    [`https://evil${PLATFORM_DOMAIN}`, APP_ORIGIN, false],
    [`https://${PLATFORM_DOMAIN}.evil.test`, APP_ORIGIN, false],
    ['http://a.localhost', APP_ORIGIN, false],
    ['http://127.0.0.2', APP_ORIGIN, false],
    ['http://[::1]:3000', APP_ORIGIN, false],
    ['null', APP_ORIGIN, false],
    ['', APP_ORIGIN, false],
    ['https://elsewhere.test', APP_ORIGIN, false],
  ];
  for (const [origin, own, trusted] of rows) {
    const page = makeWindow({ origin: own }).run();
    await page.message(speak({ text: 'hi' }), origin);
    assert.equal(page.calls.length, trusted ? 2 : 0, `${origin} on a page of ${own}`);
  }
});

test('a ping is answered to the posting frame with its origin as target', async () => {
  const page = makeWindow({ origin: 'null' }).run();
  const child = frame();
  await page.message(PING, 'http://localhost:3000', child);
  await page.message(PING, 'null', child);
  await page.message(PING, APP_ORIGIN);  // no source: this window
  assert.deepEqual(child.posted, [
    { data: { type: 'tivar.tts.pong' }, targetOrigin: 'http://localhost:3000' },
    { data: { type: 'tivar.tts.pong' }, targetOrigin: '*' },
  ]);
  assert.deepEqual(page.posted, [{ to: 'window', data: { type: 'tivar.tts.pong' }, targetOrigin: APP_ORIGIN }]);
  assert.deepEqual(page.calls.map((c) => c.cmd), ['tts_available']);
});

test('when speech is unavailable nothing is spoken, stopped or answered', async () => {
  for (const options of [{ available: false }, { available: 'reject' }, { available: 0 }, { api: false }]) {
    const page = makeWindow(options).run();
    const child = frame();
    await page.message(PING, APP_ORIGIN, child);
    await page.message(speak({ text: 'hi' }), APP_ORIGIN);
    await page.message(STOP, APP_ORIGIN);
    await page.message(PING, APP_ORIGIN, child);
    assert.deepEqual(child.posted, [], JSON.stringify(options));
    assert.deepEqual(page.calls.map((c) => c.cmd), options.api === false ? [] : ['tts_available']);
  }
});

test('a stop is passed on only after a true probe', async () => {
  const page = makeWindow().run();
  await page.message(STOP, APP_ORIGIN);
  assert.deepEqual(page.calls, []);
  await page.message(PING, APP_ORIGIN);
  await page.message(STOP, APP_ORIGIN);
  assert.deepEqual(page.calls, [{ cmd: 'tts_available', args: {} }, { cmd: 'tts_stop', args: {} }]);
});

test('messages before the first answer see speech as unavailable', async () => {
  let answer;
  const page = makeWindow({ available: new Promise((resolve) => { answer = resolve; }) }).run();
  const child = frame();
  for (const l of page.listeners) l.fn({ data: PING, origin: APP_ORIGIN, source: child });
  for (const l of page.listeners) l.fn({ data: PING, origin: APP_ORIGIN, source: child });
  for (const l of page.listeners) l.fn({ data: speak({ text: 'early' }), origin: APP_ORIGIN, source: child });
  for (const l of page.listeners) l.fn({ data: STOP, origin: APP_ORIGIN, source: child });
  await settle();
  answer(true);
  await settle();
  assert.equal(child.posted.length, 1);
  assert.deepEqual(page.calls.map((c) => c.cmd), ['tts_available']);
});

test('other messages are ignored', async () => {
  const page = makeWindow().run();
  for (const data of ['tivar.tts.ping', null, 0, {}, { type: 'tivar.tts.pong' }, { type: 'tivar.tts.other' },
    { type: 'TIVAR.tts.ping' }, { type: ['tivar.tts.ping'] }, { type: 'x.tivar.tts.ping' }]) {
    await page.message(data, APP_ORIGIN, frame());
  }
  assert.deepEqual(page.calls, []);
  assert.deepEqual(page.posted, []);
});

test('failures inside the bridge reach neither the page nor the console', async () => {
  const page = makeWindow();
  page.win.__TIVAR_PAGE__ = { core: { invoke: () => { throw new Error('gone'); } } };
  page.run();
  const hostile = { get type() { throw new Error('hostile'); } };
  const closed = { postMessage: () => { throw new Error('closed'); } };
  await page.message(hostile, APP_ORIGIN);
  await page.message(PING, APP_ORIGIN, closed);
  page.win.__TIVAR_PAGE__ = { core: { invoke: () => Promise.reject(new Error('refused')) } };
  await page.message(speak({ text: 'hi' }), APP_ORIGIN);
  assert.deepEqual(page.posted, []);
});

test('the script run twice installs one listener', async () => {
  const page = makeWindow().run().run();
  assert.equal(page.listeners.length, 1);
  await page.message(speak({ text: 'hi' }), APP_ORIGIN);
  assert.equal(page.calls.length, 2);
});

test('the script writes nothing to the console', async () => {
  const page = makeWindow({ available: 'reject' });
  const written = [];
  page.win.console = new Proxy({}, { get: (_, name) => (...args) => written.push([name, ...args]) });
  page.run();
  await page.message(PING, APP_ORIGIN);
  await page.message(speak({ text: 'hi' }), APP_ORIGIN);
  assert.deepEqual(written, []);
});
