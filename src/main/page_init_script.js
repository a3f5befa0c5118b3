// Runs in every new document of a shell window, behind the prefix that sets __TV_PANEL_URL,
// before any script of the page. Two independent parts: the speech bridge (answers the
// panel's "tivar.tts.*" messages through the speech commands) and the scope guard (sends
// the window back to its own panel when the app host's launcher page takes it over).
// Nothing here may disturb the page: every failure is swallowed, nothing goes to the console.
(function () {
  "use strict";

  // The build writes the deployment value into this line.
  const PLATFORM_DOMAIN = "@TIVAR_PLATFORM_DOMAIN@";

  const w = typeof window === "object" && window ? window : null;
  if (!w) return;

  // Taken now, before the page's own scripts can replace them.
  const NativeURL = w.URL;
  const NativePromise = Promise;

  const PAGE_API = "__TIVAR_PAGE__";
  const MAX_TEXT = 400;

  const KEEP_PARAMS = ["auth", "next", "redirect", "share", "tivar_sso", "signin", "login", "ticket"];
  const LAUNCHER_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
  const OWN_PANEL_PATH = /^\/app\/([^\/]+)/;
  const BROWSER_PANEL_PATH = "/app/browser";
  const BOUNCE_KEY = "tivar.scope.bounce";
  const BOUNCE_WINDOW_MS = 15000;
  const BOUNCE_LIMIT = 3;
  const FALLBACK_PARAM = "tvb";
  const FALLBACK_FIND = /[?&]tvb=(\d+)/;
  const FALLBACK_LIMIT = 2;

  function parseUrl(text) {
    try {
      return new NativeURL(text);
    } catch (e) {
      return null;
    }
  }

  function isLauncherEntry(path) {
    return LAUNCHER_PATHS.indexOf(path) !== -1;
  }

  // The address to go back to ("" to stay) when the window shows `here`, came from
  // `referrer` and belongs to the panel at `start`. Reads nothing but its arguments.
  function scopeTarget(start, here, referrer) {
    const s = parseUrl(start);
    const h = parseUrl(here);
    if (!s || !h) return "";
    // Opaque origins all serialise as "null" yet are never the same origin.
    if (s.origin === "null" || h.origin !== s.origin) return "";
    const m = OWN_PANEL_PATH.exec(s.pathname);
    if (!m) return "";
    const own = "/app/" + m[1];
    // The browser panel may open any address.
    if (own === BROWSER_PANEL_PATH) return "";
    const p = h.pathname;
    if (p === own || p.indexOf(own + "/") === 0) return "";
    // Sign-in and hand-off routes pass through the launcher on purpose.
    for (let i = 0; i < KEEP_PARAMS.length; i++) {
      if (h.searchParams.has(KEEP_PARAMS[i])) return "";
    }
    if (isLauncherEntry(p)) return s.href;
    if (referrer) {
      const r = parseUrl(referrer);
      if (r && r.origin === s.origin && isLauncherEntry(r.pathname)) return s.href;
    }
    return "";
  }

  function ownOrigin() {
    if (typeof w.origin === "string") return w.origin;
    return String(w.location.origin);
  }

  function isTrustedOrigin(origin) {
    if (origin === ownOrigin()) return true;
    const u = parseUrl(origin);
    if (!u) return false;
    const host = u.hostname;
    if (PLATFORM_DOMAIN && (host === PLATFORM_DOMAIN || host.endsWith("." + PLATFORM_DOMAIN))) return true;
    return host === "localhost" || host === "127.0.0.1";
  }

  function speechBridge() {
    if (w.__TIVAR_DESKTOP_BRIDGE_INSTALLED__) return;
    w.__TIVAR_DESKTOP_BRIDGE_INSTALLED__ = true;
    w.__TIVAR_DESKTOP__ = true;

    let nativeTtsProbed = false;
    let nativeTtsAvailable = false;

    // A promise of the reply, or null when the page API is missing or the call throws.
    function invoke(cmd, args) {
      try {
        const api = w[PAGE_API];
        const core = api && api.core;
        const fn = core && core.invoke;
        if (typeof fn !== "function") return null;
        const reply = fn.call(core, cmd, args);
        if (!reply || typeof reply.then !== "function") return null;
        return NativePromise.resolve(reply);
      } catch (e) {
        return null;
      }
    }

    // For calls whose outcome does not matter: a rejection must not reach the console.
    function invokeAndForget(cmd, args) {
      const reply = invoke(cmd, args);
      if (reply) reply.then(undefined, function () {});
    }

    // Asks the shell at most once per document; a failed call counts as "not available".
    function probeNativeTts() {
      if (nativeTtsProbed) return NativePromise.resolve(nativeTtsAvailable);
      nativeTtsProbed = true;
      const reply = invoke("tts_available", {});
      if (!reply) {
        nativeTtsAvailable = false;
        return NativePromise.resolve(false);
      }
      return reply.then(
        function (value) {
          nativeTtsAvailable = !!value;
          return nativeTtsAvailable;
        },
        function () {
          nativeTtsAvailable = false;
          return false;
        });
    }

    function speak(data) {
      const raw = data.text;
      const text = typeof raw === "string" ? raw.slice(0, MAX_TEXT).trim() : "";
      if (!text) return;
      const lang = typeof data.lang === "string" ? data.lang : "fa-IR";
      const r = data.rate;
      const rate = typeof r === "number" && r > 0 && r <= 2 ? r : 1.0;
      probeNativeTts().then(function (available) {
        if (available) invokeAndForget("tts_speak", { text: text, lang: lang, rate: rate });
      }).then(undefined, function () {});
    }

    function ping(source, origin) {
      probeNativeTts().then(function (available) {
        if (!available) return;
        try {
          const to = source || w;
          to.postMessage({ type: "tivar.tts.pong" }, origin === "null" ? "*" : origin);
        } catch (e) {
          // The posting frame may be gone.
        }
      }).then(undefined, function () {});
    }

    w.addEventListener("message", function (ev) {
      try {
        const data = ev.data;
        if (!data) return;
        const type = data.type;
        if (typeof type !== "string" || type.indexOf("tivar.tts.") !== 0) return;
        const origin = ev.origin;
        if (!isTrustedOrigin(origin)) return;
        if (type === "tivar.tts.speak") {
          speak(data);
        } else if (type === "tivar.tts.stop") {
          if (nativeTtsAvailable) invokeAndForget("tts_stop", {});
        } else if (type === "tivar.tts.ping") {
          ping(ev.source, origin);
        }
      } catch (e) {
        // A hostile message must not break the page.
      }
    });
  }

  function readBounceCount(storage, now) {
    const stored = storage.getItem(BOUNCE_KEY);
    if (stored === null || stored === undefined) return 0;
    const rec = JSON.parse(stored);
    if (rec && typeof rec === "object" && typeof rec.t === "number" && now - rec.t < BOUNCE_WINDOW_MS &&
        typeof rec.n === "number") {
      return rec.n | 0;
    }
    return 0;
  }

  // Without session storage the count travels in the address itself.
  function bounceByParameter(here, target) {
    let seen = 0;
    const m = FALLBACK_FIND.exec(here);
    if (m) seen = Number(m[1]) | 0;
    if (seen >= FALLBACK_LIMIT) return;
    try {
      const u = new NativeURL(target);
      u.searchParams.set(FALLBACK_PARAM, String(seen + 1));
      w.location.replace(u.href);
    } catch (e) {
      // Stay where we are.
    }
  }

  function scopeGuard() {
    if (w.__TV_SCOPE_GUARD__) return;
    w.__TV_SCOPE_GUARD__ = true;
    w.__tvScopeTarget = scopeTarget;
    try {
      if (w.top !== w) return;
      const start = w.__TV_PANEL_URL;
      if (typeof start !== "string" || !start) return;
      const here = String(w.location.href);
      let referrer = "";
      try {
        referrer = w.document.referrer ? String(w.document.referrer) : "";
      } catch (e) {
        referrer = "";
      }
      const target = scopeTarget(start, here, referrer);
      if (!target) return;

      let stored = false;
      try {
        const storage = w.sessionStorage;
        const now = Date.now();
        const n = readBounceCount(storage, now);
        // A loop between the panel and the launcher must end: stay, leave the record as is.
        if (n >= BOUNCE_LIMIT) return;
        storage.setItem(BOUNCE_KEY, JSON.stringify({ n: n + 1, t: now }));
        stored = true;
      } catch (e) {
        stored = false;
      }
      if (stored) {
        w.location.replace(target);
      } else {
        bounceByParameter(here, target);
      }
    } catch (e) {
      // Leave the page as it is.
    }
  }

  try {
    speechBridge();
  } catch (e) {
    // The guard runs regardless.
  }
  try {
    scopeGuard();
  } catch (e) {
    // Nothing to undo.
  }
})();
