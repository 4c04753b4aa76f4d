// The page around the game: checks what the browser can do, shows a loading bar while the
// game downloads, keeps the player's store in the browser's persistent storage, and starts
// the game on the canvas. With ?scenario=FILE the page plays that scenario file headless
// instead (the browser test runner, web/browser_run.py), and hands on the exit status.
(function () {
  'use strict';
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const barFill = document.getElementById('bar-fill');
  const statusLine = document.getElementById('status');
  const message = document.getElementById('message');
  const fullscreenButton = document.getElementById('fullscreen');
  const query = new URLSearchParams(location.search);

  // The folder the game keeps its store in ($HOME/.local/share/stopline in the game's files).
  const storeFolder = '/home/web_user/.local/share/stopline';

  function showMessage(text, isError = true) {
    loading.hidden = true;
    loading.style.display = 'none';
    fullscreenButton.hidden = true;
    message.textContent = text;
    message.hidden = false;
    (isError ? console.error : console.log)(text);
  }

  // What the game needs of the browser, each missing one said plainly.
  function missing() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return 'This browser cannot run WebAssembly, which Stopline needs. Try a current Chrome, Firefox, Safari or Edge.';
    let gl = null;
    try { gl = document.createElement('canvas').getContext('webgl2'); } catch (e) { gl = null; }
    if (!gl)
      return 'This browser (or its graphics driver) offers no WebGL 2, which Stopline draws with. ' +
             'Turn on hardware acceleration, or try a current Chrome, Firefox, Safari or Edge.';
    if (typeof SharedArrayBuffer !== 'function' || !self.crossOriginIsolated)
      return 'This page was served without cross-origin isolation, so the game\'s threads cannot start. ' +
             'Serve it with ./play --web (or with the headers Cross-Origin-Opener-Policy: same-origin and ' +
             'Cross-Origin-Embedder-Policy: require-corp).';
    return null;
  }

  const why = missing();
  if (why) { showMessage(why); window.stoplineExit = 2; console.debug('stopline:exit 2'); return; }

  const scenarioUrl = query.get('scenario');  // the scenario file to fetch and play
  const scenarioPath = query.get('path') || '/run/scenario.yaml';  // where the game sees it
  const keepStore = query.get('store') !== 'temporary';
  const sceneUrl = query.get('scene');  // start in this scene file (the test town, for measuring)

  // The loading bar: the game's code and its data, as they arrive.
  const progress = { wasm: [0, 0], data: [0, 0] };
  function showProgress(text) {
    const done = progress.wasm[0] + progress.data[0], total = progress.wasm[1] + progress.data[1];
    if (total > 0) barFill.style.width = Math.min(100, (100 * done) / total).toFixed(1) + '%';
    if (text) statusLine.textContent = text;
  }

  // The game's code, fetched with its progress shown.
  async function fetchWithProgress(url, slot) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    const length = Number(response.headers.get('Content-Length')) || 0;
    progress[slot][1] = length;
    if (!response.body || !length) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      received += value.length;
      progress[slot][0] = received;
      showProgress('Loading the game… ' + Math.round(received / 1048576) + ' MB');
    }
    const all = new Uint8Array(received);
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    return all;
  }

  // The store's folder in IndexedDB: read back before the game starts, written through after
  // each save (at most one write in flight; later saves are coalesced into the next one).
  const store = { refused: false, timer: null, syncing: false, again: false, told: false, waiting: [] };
  function storeWriteThrough() {
    store.timer = null;
    if (store.refused) return;
    if (store.syncing) { store.again = true; return; }
    store.syncing = true;
    FS.syncfs(false, function (err) {
      store.syncing = false;
      if (err && !store.told) {
        store.told = true;
        console.error('Stopline: the browser refused to keep the progress (' + err + '); it will not outlast the page');
      }
      if (store.again) { store.again = false; storeSoon(0); return; }
      const waiting = store.waiting.splice(0);
      for (const w of waiting) w();
    });
  }
  function storeSoon(delay) {
    if (!store.timer) store.timer = setTimeout(storeWriteThrough, delay);
  }
  function storeFlushed() {  // resolves once every write so far is in IndexedDB
    return new Promise(function (resolve) {
      if (store.refused || (!store.timer && !store.syncing)) return resolve();
      store.waiting.push(resolve);
    });
  }

  function mountStore() {
    FS.mkdirTree(storeFolder);
    if (!keepStore) return;
    if (typeof indexedDB === 'undefined' || !indexedDB) { store.refused = true; return; }
    FS.mount(IDBFS, {}, storeFolder);
    addRunDependency('stopline-store');
    let settled = false;
    const settle = function (err) {
      if (settled) return;
      settled = true;
      if (err) {
        store.refused = true;
        // The game says so to the player (its notice); this line is for the console.
        console.warn('Stopline: the browser refuses IndexedDB (' + (err && err.message || err) + ')');
      }
      removeRunDependency('stopline-store');
    };
    // A browser that never answers (some private modes) is a refusal too.
    setTimeout(function () { settle('no answer from IndexedDB'); }, 5000);
    try { FS.syncfs(true, settle); } catch (e) { settle(e); }
  }

  let scenarioText = null, sceneText = null;
  function placeFiles() {
    if (scenarioText !== null) {
      FS.mkdirTree(scenarioPath.replace(/\/[^/]*$/, '') || '/');
      FS.writeFile(scenarioPath, scenarioText);
    }
    if (sceneText !== null) {
      FS.mkdirTree('/run');
      FS.writeFile('/run/scene.yaml', sceneText);
    }
  }

  function finished(code) {
    storeFlushed().then(function () {
      window.stoplineExit = code;
      console.debug('stopline:exit ' + code);
    });
  }

  // Browsers start sound only after the player touches the page: the game's audio context
  // is resumed on the first press or key.
  function resumeSound() {
    const sdl = window.Module && Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  for (const type of ['pointerdown', 'touchstart', 'keydown', 'mousedown'])
    window.addEventListener(type, resumeSound, { capture: true, passive: true });

  fullscreenButton.addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(function () {});
  });

  // Timing the page writes down for the measurements (web/browser_run.py --measure reads it).
  const timing = { start: performance.now(), firstFrame: null, frames: 0 };
  window.stoplineTiming = timing;

  window.Module = {
    canvas: canvas,
    arguments: [],
    preRun: [mountStore, placeFiles],
    print: function (text) { console.log(text); },
    printErr: function (text) {
      // emscripten's runtime says so once when the game's thread waits on a lock its workers
      // hold, as it does on the desktop: not the game's to report.
      if (/^Blocking on the main thread is very dangerous/.test(text)) return;
      console.error(text);
    },
    setStatus: function (text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) { progress.data = [Number(m[1]), Number(m[2])]; showProgress('Loading the game…'); }
      else if (text) showProgress(text);
    },
    monitorRunDependencies: function () {},
    postMainLoop: function () {
      if (timing.firstFrame === null) {
        timing.firstFrame = performance.now();
        loading.style.display = 'none';
        fullscreenButton.hidden = false;
      }
      timing.frames++;
    },
    onAbort: function (what) { showMessage('The game stopped: ' + what); finished(2); },
    stoplineStoreWritten: function () { storeSoon(250); },
    stoplineFinished: finished,
    stoplineQuit: function () {
      storeSoon(0);
      showMessage('You have left Stopline. Close this tab, or reload the page to play again.', false);
    },
  };
  Object.defineProperty(Module, 'stoplineStorageRefused', { get: function () { return store.refused; } });
  if (scenarioUrl) Module.arguments = ['--headless', '--scenario', scenarioPath];
  if (scenarioUrl && keepStore) Module.arguments.push('--prefs', storeFolder + '/prefs.db');
  if (sceneUrl) Module.arguments.push('--scene', '/run/scene.yaml');

  window.addEventListener('pagehide', function () { if (window.FS) storeSoon(0); });
  document.addEventListener('visibilitychange', function () { if (document.hidden && window.FS) storeSoon(0); });
  window.addEventListener('error', function (e) { console.error('Stopline: ' + e.message); });

  (async function () {
    try {
      if (scenarioUrl) {
        const r = await fetch(scenarioUrl);
        if (!r.ok) throw new Error(scenarioUrl + ': ' + r.status);
        scenarioText = new Uint8Array(await r.arrayBuffer());
      }
      if (sceneUrl) {
        const r = await fetch(sceneUrl);
        if (!r.ok) throw new Error(sceneUrl + ': ' + r.status);
        sceneText = new Uint8Array(await r.arrayBuffer());
      }
      Module.wasmBinary = await fetchWithProgress('stopline.wasm', 'wasm');
      showProgress('Starting…');
      const script = document.createElement('script');
      script.src = 'stopline.js';
      script.onerror = function () { showMessage('The game could not be loaded (stopline.js).'); finished(2); };
      document.body.appendChild(script);
    } catch (e) {
      showMessage('The game could not be loaded: ' + e.message);
      finished(2);
    }
  })();
})();
