'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makeWindow, APP_ORIGIN, START } = require('./fake_window.js');

const scopeTarget = makeWindow({ start: null }).run().win.__tvScopeTarget;
const KEEP_PARAMS = ['auth', 'next', 'redirect', 'share', 'tivar_sso', 'signin', 'login', 'ticket'];

test('scopeTarget sends launcher pages and what they led to back to the own panel', () => {
  const rows = [
    // [here, referrer, result]
    [`${APP_ORIGIN}/`, '', START],
    [APP_ORIGIN, '', START],
    [`${APP_ORIGIN}/index.html`, '', START],
    [`${APP_ORIGIN}/index.htm`, '', START],
    [`${APP_ORIGIN}/home`, '', START],
    [`${APP_ORIGIN}/?standalone=1&sv=2.4.0.12#top`, '', START],
    [`${APP_ORIGIN}/Home`, '', ''],
    [`${APP_ORIGIN}/home/`, '', ''],
    [`${APP_ORIGIN}/app/pelk`, `${APP_ORIGIN}/`, ''],
    [`${APP_ORIGIN}/app/pelk?x=1`, '', ''],
    [`${APP_ORIGIN}/app/pelk/`, `${APP_ORIGIN}/`, ''],
    [`${APP_ORIGIN}/app/pelk/settings/a`, `${APP_ORIGIN}/`, ''],
    [`${APP_ORIGIN}/app/pelkx`, '', ''],
    [`${APP_ORIGIN}/app/pelkx`, `${APP_ORIGIN}/`, START],
    [`${APP_ORIGIN}/app/other`, `${APP_ORIGIN}/`, START],
    [`${APP_ORIGIN}/app/other`, `${APP_ORIGIN}/home?x=1`, START],
    [`${APP_ORIGIN}/app/other`, `${APP_ORIGIN}/app/pelk`, ''],
    [`${APP_ORIGIN}/app/other`, `${APP_ORIGIN}/app/third`, ''],
    [`${APP_ORIGIN}/app/other`, 'https://elsewhere.test/', ''],
    [`${APP_ORIGIN}/app/other`, `${APP_ORIGIN}:8443/`, ''],
    [`${APP_ORIGIN}/app/other`, 'not an address', ''],
    [`${APP_ORIGIN}/app/other`, '', ''],
    [`${APP_ORIGIN}:8443/`, '', ''],
    [APP_ORIGIN.replace('https:', 'http:') + '/', '', ''],
    ['https://elsewhere.test/', '', ''],
    ['not an address', '', ''],
    ['about:blank', '', ''],
  ];
  for (const [here, referrer, expected] of rows) {
    assert.equal(scopeTarget(START, here, referrer), expected, `here ${here}, referrer "${referrer}"`);
  }
});

test('scopeTarget leaves sign-in and hand-off routes alone', () => {
  for (const key of KEEP_PARAMS) {
    for (const query of [`?${key}=1`, `?${key}=`, `?${key}`, `?a=1&${key}=x`]) {
      assert.equal(scopeTarget(START, `${APP_ORIGIN}/${query}`, ''), '', query);
      assert.equal(scopeTarget(START, `${APP_ORIGIN}/app/other${query}`, `${APP_ORIGIN}/`), '', query);
    }
  }
  assert.equal(scopeTarget(START, `${APP_ORIGIN}/?Auth=1`, ''), START);
  assert.equal(scopeTarget(START, `${APP_ORIGIN}/?x=auth`, ''), START);
  assert.equal(scopeTarget(START, `${APP_ORIGIN}/?%61uth=1`, ''), '');  // form-decoded name
});

test('scopeTarget never acts without a panel name or for the browser panel', () => {
  const starts = [
    `${APP_ORIGIN}/`,
    `${APP_ORIGIN}/app/`,
    `${APP_ORIGIN}/app//pelk`,
    `${APP_ORIGIN}/app/browser`,
    `${APP_ORIGIN}/app/browser/tab?x=1`,
    `${APP_ORIGIN}/pelk`,
    'not an address',
    'data:text/html,<p>x',
  ];
  for (const start of starts) {
    for (const here of [`${APP_ORIGIN}/`, `${APP_ORIGIN}/home`, 'data:text/html,x']) {
      assert.equal(scopeTarget(start, here, `${APP_ORIGIN}/`), '', `start ${start}, here ${here}`);
    }
  }
  const browserx = `${APP_ORIGIN}/app/browserx`;
  assert.equal(scopeTarget(browserx, `${APP_ORIGIN}/`, ''), browserx);
});

test('scopeTarget answers the start address in its serialised form', () => {
  const start = 'HTTPS://App.Tivar.IR:443/app/pelk?q=a b';
  assert.equal(scopeTarget(start, 'https://app.tivar.ir/', ''), new URL(start).href);
});
