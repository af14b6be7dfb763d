// The browser side of platform/backend/web, linked in with --js-library: each function here is a C
// function of web_js.h. State lives on Module (Module.flipcrowdStorage, Module.flipcrowdAudio), where the
// page's tests can see it. Everything checks for the page first: node runs the same wasm, headless.
mergeInto(LibraryManager.library, {
  // --- the page (page.js sets up window.flipcrowd) ---

  flipcrowd_page_ready: function () {
    if (typeof window !== 'undefined' && window.flipcrowd && window.flipcrowd.ready) window.flipcrowd.ready();
  },

  flipcrowd_page_error: function (message) {
    const text = UTF8ToString(message);
    if (typeof window !== 'undefined' && window.flipcrowd && window.flipcrowd.error) window.flipcrowd.error(text);
    else console.error(text);
  },

  // Trace lines go to whoever listens on the page (page.js: window.flipcrowd.listen); nothing is kept here.
  flipcrowd_page_trace_wanted: function () {
    return typeof window !== 'undefined' && window.flipcrowd && window.flipcrowd.listeners &&
      window.flipcrowd.listeners.length > 0 ? 1 : 0;
  },

  flipcrowd_page_trace: function (line) {
    if (typeof window === 'undefined' || !window.flipcrowd || !window.flipcrowd.listeners) return;
    const text = UTF8ToString(line);
    for (const listener of window.flipcrowd.listeners.slice()) {
      try {
        listener(text);
      } catch (e) {
        console.warn('flipcrowd: a trace listener failed: ' + e);
      }
    }
  },

  flipcrowd_console_log: function (line) {
    console.log(UTF8ToString(line));
  },

  // --- the WebGL context given back after a loss ---

  // The extensions Emscripten's GL layer turned on belong to the lost context: the restored one gets them
  // turned on again before anything is drawn.
  flipcrowd_gl_restored__deps: ['$GL'],
  flipcrowd_gl_restored: function (handle) {
    const context = GL.contexts[handle];
    if (!context) return;
    context.initExtensionsDone = false;
    GL.initExtensions(context);
  },

  // --- saves: an IDBFS folder, loaded before the game starts and synced after it writes ---

  flipcrowd_storage_mount__deps: ['$FS', '$IDBFS'],
  flipcrowd_storage_mount: function (folder) {
    const dir = UTF8ToString(folder);
    const state = { dir: dir, mounted: false, busy: false, again: false, count: 0 };
    Module.flipcrowdStorage = state;
    // 0: loaded; otherwise why not (web_storage.cpp words it). Always later, never inside the mount call.
    const done = (failure, detail) => {
      if (detail) console.warn('flipcrowd: ' + detail);
      _flipcrowd_storage_loaded(failure);
    };
    // Every write goes through here, one at a time; changes made meanwhile get one more write after it.
    Module.flipcrowdSync = () => {
      if (!state.mounted) return;
      if (state.busy) {
        state.again = true;
        return;
      }
      state.busy = true;
      FS.syncfs(false, (err) => {
        state.busy = false;
        if (err) console.warn('flipcrowd: saving to IndexedDB failed: ' + err);
        else state.count++;
        if (state.again) {
          state.again = false;
          Module.flipcrowdSync();
        }
      });
    };
    try {
      FS.mkdirTree(dir);
    } catch (e) {
      // already there
    }
    if (typeof indexedDB === 'undefined') {
      setTimeout(() => done(1), 0);
      return;
    }
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      setTimeout(() => done(2, 'mounting the save folder: ' + e), 0);
      return;
    }
    FS.syncfs(true, (err) => {
      if (err) {
        // Never write back over what could not be read: that would lose the player's progress.
        done(3, 'reading IndexedDB: ' + err);
        return;
      }
      state.mounted = true;
      if (typeof document !== 'undefined') {
        // Switching away or closing on a phone may be the last moment the page runs.
        document.addEventListener('visibilitychange', () => {
          if (document.visibilityState === 'hidden') Module.flipcrowdSync();
        });
        window.addEventListener('pagehide', () => Module.flipcrowdSync());
      }
      done(0);
    });
  },

  flipcrowd_storage_sync: function () {
    if (Module.flipcrowdSync) Module.flipcrowdSync();
  },

  // --- sound: Web Audio, started by the first gesture ---

  flipcrowd_audio_create: function () {
    const Context = typeof window !== 'undefined' && (window.AudioContext || window.webkitAudioContext);
    if (!Context) return 0;
    const audio = { context: null, next: 0 };
    Module.flipcrowdAudio = audio;
    // Made and resumed inside a gesture, the only place browsers allow it; kept listening, so sound that a
    // phone call or the system suspended comes back with the next touch.
    const start = () => {
      try {
        if (!audio.context) audio.context = new Context({ latencyHint: 'interactive' });
        if (audio.context.state !== 'running') audio.context.resume();
      } catch (e) {
        console.warn('flipcrowd: no sound: ' + e);
      }
    };
    for (const type of ['touchend', 'pointerup', 'mousedown', 'keydown']) window.addEventListener(type, start, true);
    return 1;
  },

  // The context's rate while it plays, else 0.
  flipcrowd_audio_running_rate: function () {
    const audio = Module.flipcrowdAudio;
    return audio && audio.context && audio.context.state === 'running' ? audio.context.sampleRate : 0;
  },

  flipcrowd_audio_queued_seconds: function () {
    const audio = Module.flipcrowdAudio;
    if (!audio || !audio.context) return 0;
    return Math.max(0, audio.next - audio.context.currentTime);
  },

  // Interleaved stereo floats, scheduled right after what is already scheduled so the pieces join.
  flipcrowd_audio_write: function (samples, frames) {
    const audio = Module.flipcrowdAudio;
    const context = audio && audio.context;
    if (!context || frames <= 0) return;
    const buffer = context.createBuffer(2, frames, context.sampleRate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    const base = samples >> 2;
    for (let i = 0; i < frames; ++i) {
      left[i] = HEAPF32[base + 2 * i];
      right[i] = HEAPF32[base + 2 * i + 1];
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    const at = Math.max(audio.next, context.currentTime + 0.005);
    source.start(at);
    audio.next = at + frames / context.sampleRate;
  },

  flipcrowd_audio_close: function () {
    const audio = Module.flipcrowdAudio;
    if (audio && audio.context) audio.context.close();
    Module.flipcrowdAudio = null;
  },

  // --- links and vibration ---

  // 1 when the tab opened, 2 when the browser held it back until the next gesture. The new tab loses its
  // handle on this page at once (opener null), the usual safe form: "noopener" itself would make
  // window.open return null whether or not the tab opened, and a blocked tab could not be told apart.
  flipcrowd_open_tab: function (link) {
    const url = UTF8ToString(link);
    const open = () => {
      const tab = window.open(url, '_blank');
      if (tab) tab.opener = null;
      return tab;
    };
    if (open()) return 1;
    const retry = () => {
      window.removeEventListener('pointerup', retry, true);
      open();
    };
    window.addEventListener('pointerup', retry, true);
    return 2;
  },

  flipcrowd_vibrate: function (milliseconds) {
    if (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') navigator.vibrate(milliseconds);
  },
});
