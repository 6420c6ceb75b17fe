// The page's side of the command bridge: window.__TAVELMIR_IPC__, defined in every
// document of the shell's web views before the document's own scripts run. One script for
// every back end; each gives it the transport of its engine.
#pragma once

namespace tavelmir::platform {

// A function expression of one argument, `post(text, resolve, reject)`, the back end's
// transport that sends the request text and settles the promise with the reply (the GTK web
// process extension's native function; on WebView2 a script function over
// chrome.webview). Calling it defines window.__TAVELMIR_IPC__, whose invoke(command, args)
// returns a promise that `post` settles; without a transport it defines nothing. The object
// can be neither replaced nor changed by the page; the built-ins it uses are the ones of the
// fresh window.
inline constexpr const char* BRIDGE_SCRIPT = R"js((function (post) {
  "use strict";
  if (typeof post !== "function") return;
  const stringify = JSON.stringify;
  const PromiseType = Promise;
  const bridge = Object.freeze({
    invoke: function (command, args) {
      return new PromiseType(function (resolve, reject) {
        let text;
        try {
          text = stringify({ command: command, args: args === undefined ? null : args });
        } catch (error) {
          reject("invalid command request");
          return;
        }
        post(text, resolve, reject);
      });
    },
  });
  Object.defineProperty(window, "__TAVELMIR_IPC__",
                        { value: bridge, writable: false, enumerable: false, configurable: false });
}))js";

}  // namespace tavelmir::platform
