// The page's side of the game, run inside drift.js before the game starts (linked with --pre-js):
// the saves folder on IndexedDB, window.drift for the page and its tests, and what a first tap
// may ask of the browser (fullscreen, landscape, sound).
Module['canvas'] = document.getElementById('canvas');

// Saves: /save lives in IndexedDB. It is read before main runs, so the first scene sees the
// best score; every save copies it back. A copy never overlaps another: one asked for while one
// runs waits and runs once after it.
var driftSaves = { running: false, again: false, waiting: [] };
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('drift-saves');
  FS.syncfs(true, function (err) {
    if (err) console.error('drift: the saves could not be read: ' + err);
    removeRunDependency('drift-saves');
  });
});
Module['driftSync'] = function () {
  if (driftSaves.running) {
    driftSaves.again = true;
    return;
  }
  driftSaves.running = true;
  FS.syncfs(false, function (err) {
    driftSaves.running = false;
    if (err) console.error('drift: the saves could not be kept: ' + err);
    if (driftSaves.again) {
      driftSaves.again = false;
      Module['driftSync']();
      return;
    }
    var waiting = driftSaves.waiting;
    driftSaves.waiting = [];
    waiting.forEach(function (resolve) { resolve(); });
  });
};

window.drift = {
  // The same object as `drift --report json` prints, for the run so far; null while loading.
  report: function () {
    if (!Module['_drift_report'] || !runtimeInitialized) return null;
    var text = UTF8ToString(Module['_drift_report']());
    return text ? JSON.parse(text) : null;
  },
  // Resolves once every save made so far is in IndexedDB.
  saved: function () {
    if (!driftSaves.running) return Promise.resolve();
    return new Promise(function (resolve) { driftSaves.waiting.push(resolve); });
  },
  // Milliseconds from navigation to the first frame shown; null before it.
  firstFrameMs: null,
  // For measuring (web/tests/measure.js): resolves with the own cost in milliseconds of each of
  // the next `count` frames: the game's step (its game frames and the GL calls that draw one)
  // until the GPU process has drawn it, which a one-pixel readPixels waits for; the browser's
  // compositing is not in it. Each wait holds up the next frame, so the page shows fewer.
  frameCosts: function (count) {
    return new Promise(function (resolve) {
      var costs = [], pixel = new Uint8Array(4), start = 0;
      Module['preMainLoop'] = function () { start = performance.now(); };
      Module['postMainLoop'] = function () {
        GLctx.readPixels(0, 0, 1, 1, GLctx.RGBA, GLctx.UNSIGNED_BYTE, pixel);
        costs.push(performance.now() - start);
        if (costs.length < count) return;
        delete Module['preMainLoop'];
        delete Module['postMainLoop'];
        resolve(costs);
      };
    });
  },
  // The run is over (an autopilot's or a length's end); the last frame stays on screen.
  ended: false,
  failed: false,
};

function driftStatus(text) {
  var status = document.getElementById('status');
  if (!status) return;
  if (text) status.textContent = text;
  else status.remove();
}
Module['driftFirstFrame'] = function () {
  window.drift.firstFrameMs = performance.now();
  driftStatus(null);
};
Module['driftEnded'] = function () { window.drift.ended = true; };
Module['driftFailed'] = function () {
  window.drift.failed = true;
  driftStatus('The game could not start: the browser console says why.');
};
Module['setStatus'] = function (text) { if (text) driftStatus(text); };
Module['onAbort'] = function () {
  window.drift.failed = true;
  driftStatus('The game stopped: the browser console says why.');
};

// A tap or key is what lets a page play sound; a tap on a phone also asks for the whole screen
// in landscape, once, where the browser allows it (a refusal changes nothing).
var driftAskedScreen = false;
function driftGesture(event) {
  Module['driftAudioAllowed'] = true;
  var audio = Module['SDL2'] && Module['SDL2'].audioContext;
  if (audio && audio.state === 'suspended' && !document.hidden) audio.resume();
  var touch = event.type === 'touchend' || event.pointerType === 'touch';
  if (!touch || driftAskedScreen) return;
  driftAskedScreen = true;
  var root = document.documentElement;
  if (!root.requestFullscreen || document.fullscreenElement) return;
  root.requestFullscreen({ navigationUI: 'hide' }).then(function () {
    if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
  }).catch(function () {});
}
['pointerup', 'touchend', 'keydown'].forEach(function (type) {
  window.addEventListener(type, driftGesture, { capture: true, passive: true });
});
