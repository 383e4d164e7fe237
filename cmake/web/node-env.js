// Under node, the game sees the environment it was started with (DRIFT_ASSETS, XDG folders),
// as the desktop build does; in a browser there is no process and nothing changes.
if (typeof process === 'object' && process.env) {
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    for (var name in process.env) ENV[name] = process.env[name];
  });
}
