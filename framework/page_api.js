// The page's side of the bridge. The web process extension evaluates this function in the
// main frame of each web view (no other frame gets it) before any other script and hands it
// the native `ipc(cmd, data, id)`, which carries the call with the frame's own identity.
// `data` is JSON text, or a Uint8Array / ArrayBuffer sent as raw bytes; ipc answers false
// when it could not send the call. The function gives back `settle(id, ok, json)`, through
// which the extension answers call `id` with the JSON text of its value (`ok`) or of its
// error; the extension holds it weakly, so invoke keeps it alive.
(function (ipc) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__TIVAR_PAGE__')) return;

  // The calls that wait for their answer: the native side carries only the id.
  var waiting = new Map();
  var nextCall = 1;

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var data = args === undefined ? {} : args;
      if (!(data instanceof Uint8Array) && !(data instanceof ArrayBuffer)) {
        try {
          data = JSON.stringify(data);
        } catch (e) {
          reject(String(e));
          return;
        }
        if (data === undefined) data = 'null';
      }
      var name = String(cmd);
      var id = nextCall++;
      waiting.set(id, { resolve: resolve, reject: reject });
      if (!ipc(name, data, id)) settle(id, false, '"the calling page is gone"');
    });
  }

  function settle(id, ok, json) {
    var call = waiting.get(id);
    if (call === undefined) return;
    waiting.delete(id);
    var value = null;
    try {
      value = JSON.parse(json);
    } catch (e) {
      // Not JSON: the call still settles, with null.
    }
    if (ok) {
      call.resolve(value);
    } else {
      call.reject(value);
    }
  }

  // Listener ids are ours; the shell learns them through plugin:event|listen, so an event
  // emitted right after the listen call cannot slip past the local table.
  var listeners = new Map();
  var nextId = 1;

  function listen(event, handler) {
    var id = nextId++;
    listeners.set(id, { event: String(event), handler: handler });
    return invoke('plugin:event|listen', { event: String(event), handler: id }).then(
      function () {
        return function unlisten() {
          listeners.delete(id);
          return invoke('plugin:event|unlisten', { event: String(event), eventId: id });
        };
      },
      function (e) {
        listeners.delete(id);
        throw e;
      });
  }

  function dispatch(event, payload) {
    listeners.forEach(function (l, id) {
      if (l.event !== event) return;
      try {
        l.handler({ event: event, id: id, payload: payload });
      } catch (e) {
        setTimeout(function () { throw e; });
      }
    });
  }

  Object.defineProperty(window, '__TIVAR_PAGE__', {
    value: Object.freeze({
      core: Object.freeze({ invoke: invoke }),
      event: Object.freeze({ listen: listen, __dispatch: dispatch }),
    }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
  return settle;
})
