// Runs the built page initialisation script in a fresh context with a small fake window:
// location, referrer, sessionStorage, message listeners, postMessage and the page API.
'use strict';

const fs = require('node:fs');
const vm = require('node:vm');

const SCRIPT_PATH = process.env.TIVAR_PAGE_INIT_SCRIPT;
if (!SCRIPT_PATH) throw new Error('TIVAR_PAGE_INIT_SCRIPT is not set');
const SCRIPT = fs.readFileSync(SCRIPT_PATH, 'utf8');

const APP_HOST = process.env.TIVAR_APP_HOST || 'app.tivar.ir';
const PLATFORM_DOMAIN = process.env.TIVAR_PLATFORM_DOMAIN || 'tivar.ir';
const APP_ORIGIN = `https://${APP_HOST}`;
const START = `${APP_ORIGIN}/app/pelk?standalone=1&sv=2.4.0.12`;

// Objects made inside the context have that context's prototypes; what crosses the bridge
// is JSON anyway.
function asJson(value) {
  return JSON.parse(JSON.stringify(value));
}

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => void items.set(k, String(v)),
  };
}

// options: href, referrer, origin (the page's own), start (__TV_PANEL_URL, null for none),
// storage ('refused' or a storage object), api (false: no page API), available (reply of
// tts_available, or 'reject'), isTop (false: a child frame), now (clock).
function makeWindow(options = {}) {
  const href = options.href ?? START;
  const calls = [];
  const posted = [];
  const replaced = [];
  const listeners = [];
  const clock = { now: options.now ?? 1_000_000 };
  const win = {};
  win.window = win;
  win.top = options.isTop === false ? {} : win;
  win.URL = URL;
  win.Date = { now: () => clock.now };
  win.origin = options.origin ?? new URL(href).origin;
  win.location = {
    get href() { return this.current; },
    current: href,
    get origin() { return new URL(this.current).origin; },
    replace(url) { replaced.push(String(url)); },
  };
  win.document = { referrer: options.referrer ?? '' };
  if (options.storage === 'refused') {
    Object.defineProperty(win, 'sessionStorage', {
      get() { throw new Error('SecurityError: storage refused'); },
    });
  } else {
    win.sessionStorage = options.storage ?? memoryStorage();
  }
  win.addEventListener = (type, fn) => listeners.push({ type, fn });
  win.postMessage = (data, targetOrigin) => posted.push({ to: 'window', data: asJson(data), targetOrigin });
  if (options.api !== false) {
    win.__TIVAR_PAGE__ = {
      core: {
        invoke(cmd, args) {
          calls.push({ cmd, args: asJson(args) });
          if (cmd === 'tts_available') {
            const a = options.available ?? true;
            return a === 'reject' ? Promise.reject(new Error('Command not allowed')) : Promise.resolve(a);
          }
          return Promise.resolve(null);
        },
      },
    };
  }
  if (options.start !== null) win.__TV_PANEL_URL = options.start ?? START;

  const context = vm.createContext(win);
  const page = {
    win, calls, posted, replaced, listeners, clock,
    run() { vm.runInContext(SCRIPT, context, { filename: 'page_init_script.js' }); return page; },
    // Delivers a message event to every listener, then lets the promises settle.
    async message(data, origin, source) {
      const event = { data, origin, source: source ?? null };
      for (const l of listeners) if (l.type === 'message') l.fn(event);
      await settle();
    },
    navigate(to, referrer = '') { win.location.current = to; win.document.referrer = referrer; },
  };
  return page;
}

function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

function frame() {
  const posted = [];
  return { posted, postMessage: (data, targetOrigin) => posted.push({ data: asJson(data), targetOrigin }) };
}

module.exports = { makeWindow, memoryStorage, frame, settle, SCRIPT, APP_HOST, APP_ORIGIN, PLATFORM_DOMAIN, START };
