// The page's side of the bridge. The web process extension evaluates this function in the
// main frame of each web view (no other frame gets it) before any other script and hands it
// the native `ipc(cmd, data, resolve, reject)`, which carries the call with the frame's own
// identity. `data` is JSON text, or a Uint8Array / ArrayBuffer sent as raw bytes.
(function (ipc) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__TIVAR_PAGE__')) return;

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
      ipc(String(cmd), data, resolve, reject);
    });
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
})
