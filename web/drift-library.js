// Pulls in the runtime functions that SDL's sound code calls from its own inline JS: this
// emscripten only includes what compiled code names, and SDL names these from inside strings.
mergeInto(LibraryManager.library, {
  drift_page_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  drift_page_runtime: function () {},
});
