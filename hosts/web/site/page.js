// The page around the viewer: chooses a text and the options, runs volmi-core (one fresh
// instance of the wasm module per text), shows its frames on the canvas and hands it the
// events. Nothing of a text or of the viewer's messages ever becomes HTML: only textContent.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const FONT_FILES = ['k1font16.fnt', 'k2font16.fnt'];

  // What tests and scripts may rely on (docs/web.md).
  const state = { waits: 0, ended: null, idle: false, running: false, frames: 0, times: {} };
  window.volmi = state;

  let wasmModule = null;  // compiled once, instantiated for every text
  let servedFonts = null; // name -> bytes
  let run = null;         // the text shown now

  function compileWasm() {
    if (!wasmModule) {
      wasmModule = fetch('volmi-core.wasm')
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error('volmi-core.wasm: ' + r.status))))
        .then((bytes) => WebAssembly.compile(bytes));
    }
    return wasmModule;
  }

  function fetchServedFonts() {
    if (!servedFonts) {
      servedFonts = Promise.all(FONT_FILES.map((name) =>
        fetch(name).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null)))
        .then((all) => FONT_FILES.map((name, i) => [name, all[i]]).filter(([, b]) => b));
    }
    return servedFonts;
  }

  // The canvas at the largest whole number of device pixels per screen pixel that fits.
  function fit() {
    const stage = $('stage');
    const ratio = window.devicePixelRatio || 1;
    const room = { width: stage.clientWidth * ratio, height: stage.clientHeight * ratio };
    const scale = Math.max(1, Math.floor(Math.min(room.width / canvas.width,
                                                  room.height / canvas.height)));
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
    state.scale = scale;
  }
  window.addEventListener('resize', fit);
  // A change of zoom or of screen changes the device pixel ratio, often with no resize: the
  // stage's size in device pixels tells it.
  try {
    new ResizeObserver(fit).observe($('stage'), { box: 'device-pixel-content-box' });
  } catch (e) {
    new ResizeObserver(fit).observe($('stage'));
  }

  // The PC writes code page 437: its upper half as Unicode.
  const CP437 = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0';
  const asText = (bytes) => Array.from(bytes, (b) => (b < 0x80 ? String.fromCharCode(b) : CP437[b - 0x80])).join('');
  // One character for each byte, as scripts compare it with other hosts' streams.
  const asBytes = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');

  // The events the viewer has not taken yet, and the wait for the next one.
  function Run(name) {
    this.name = name;
    this.events = [];
    this.wake = null;
    this.output = [];
    this.firstPage = false;
  }
  Run.prototype.push = function (event) {
    this.events.push(event);
    state.idle = false;
    if (this.wake) {
      const wake = this.wake;
      this.wake = null;
      wake();
    }
  };

  // Module.page: what hosts/web/web_host.cpp calls.
  function pageFor(r) {
    const channel = new MessageChannel();
    let resume = null;
    channel.port1.onmessage = () => { const f = resume; resume = null; if (f) f(); };
    return {
      present(rgba, width, height) {
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
          fit();
        }
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
        context.putImageData(new ImageData(pixels, width, height), 0, 0);
        state.frames++;
      },
      where(text) { $('where').textContent = text; },
      waitBegun() {
        state.waits++;
        const now = performance.now();
        if (!r.firstPage) {
          r.firstPage = true;
          state.times.firstPage = now;
        }
        // From the key that ended the last wait to this page on the canvas.
        if (r.keyAt !== undefined) {
          state.times.turn = now - r.keyAt;
          state.times.turnFromHandler = now - r.handlerAt;
        }
        r.keyAt = undefined;
      },
      output(stream, bytes, drawn) { r.output.push({ stream, bytes, drawn }); },
      end(status) { finish(r, status); },
      takeEvent() { return r.events.shift(); },
      nextEvent() {
        if (r.events.length) return Promise.resolve();
        state.idle = true;
        return new Promise((wake) => { r.wake = wake; });
      },
      yieldToBrowser() {
        return new Promise((f) => { resume = f; channel.port2.postMessage(0); });
      },
    };
  }

  function finish(r, status) {
    if (r !== run) return;
    const join = (keep, as) => as(r.output.filter(keep).flatMap((o) => Array.from(o.bytes)));
    // What a terminal would show: the streams where the canvas did not draw them.
    const message = join((o) => !o.drawn, asText).replace(/\r\n/g, '\n');
    run = null;
    state.running = false;
    state.idle = false;
    state.ended = {
      status,
      output: join(() => true, asBytes),
      stdout: join((o) => o.stream === 1, asBytes),
      stderr: join((o) => o.stream === 2, asBytes),
      message,
    };
    $('where').textContent = '';
    $('status').textContent = 'The viewer ended with exit status ' + status + '.';
    $('messages').textContent = message;
    $('ended').hidden = false;
    $('show').disabled = false;
  }

  // The viewer's command line after FILE, from the controls.
  function viewerOptions() {
    const options = [$('lines').value, $('memory').value];
    if ($('fonts').value === 'own') options.push('/f=/own-fonts/');
    options.push(...$('options').value.split(/\s+/));
    return options.filter((o) => o);
  }

  function showCommand(name) {
    const args = ['volmi', '--encoding=' + $('encoding').value, name || 'FILE', ...viewerOptions()];
    $('command').textContent = args.join(' ');
  }

  async function start(name, bytes) {
    if (run) return;  // one text at a time; another one once this has ended
    state.times = { chosen: performance.now() };
    const r = new Run(name);
    run = r;
    state.waits = 0;
    state.ended = null;
    state.running = true;
    state.idle = false;
    $('ended').hidden = true;
    $('messages').textContent = '';
    $('where').textContent = '';
    $('show').disabled = true;
    showCommand(name);
    try {
      const [compiled, fonts, ownFonts] = await Promise.all([
        compileWasm(), fetchServedFonts(), readOwnFonts()]);
      const module = await createVolmi({
        noInitialRun: true,
        page: pageFor(r),
        print: () => {},
        printErr: () => {},
        instantiateWasm(imports, done) {
          WebAssembly.instantiate(compiled, imports).then((instance) => done(instance, compiled));
          return {};
        },
      });
      const FS = module.FS;
      FS.mkdir('/volmi');
      for (const [font, data] of fonts) FS.writeFile('/volmi/' + font, new Uint8Array(data));
      FS.mkdir('/own-fonts');
      for (const [font, data] of ownFonts) FS.writeFile('/own-fonts/' + font, new Uint8Array(data));
      FS.mkdir('/text');
      FS.chdir('/text');
      // The name as the viewer is given it: a plain file name of this folder.
      let file = name.replace(/[\/\0]/g, '_') || 'text';
      FS.writeFile(file, bytes);
      if (file.startsWith('-')) file = './' + file;
      canvas.focus();
      module.callMain(['--encoding=' + $('encoding').value, file, ...viewerOptions()]);
    } catch (e) {
      if (e && e.name === 'ExitStatus') return;
      failed(r, String(e && e.message ? e.message : e));
    }
  }

  // The page's own failures (a text that cannot be fetched): shown as the viewer's are.
  function failed(r, message) {
    run = r || new Run('');
    run.output.push({ stream: 2, bytes: new TextEncoder().encode('volmi: ' + message + '\n') });
    finish(run, 2);
  }

  async function readOwnFonts() {
    if ($('fonts').value !== 'own') return [];
    const files = Array.from($('own-fonts').files);
    return Promise.all(files.map(async (f) => [f.name.replace(/[\/\0]/g, '_'), await f.arrayBuffer()]));
  }

  async function openFile(file) {
    if (!file || run) return;
    state.times = { chosen: performance.now() };
    start(file.name, new Uint8Array(await file.arrayBuffer()));
  }

  // A text of this page's own origin, by its URL.
  async function openUrl(url) {
    if (run) return;
    let target;
    try {
      target = new URL(url, location.href);
    } catch (e) {
      failed(null, 'not a URL: ' + url);
      return;
    }
    if (target.origin !== location.origin) {
      failed(null, 'only texts of this site can be opened: ' + url);
      return;
    }
    const chosen = performance.now();
    let response;
    try {
      response = await fetch(target.href);
    } catch (e) {
      failed(null, 'cannot fetch ' + url + ': ' + e.message);
      return;
    }
    if (!response.ok) {
      failed(null, 'cannot fetch ' + url + ': ' + response.status + ' ' + response.statusText);
      return;
    }
    const bytes = new Uint8Array(await response.arrayBuffer());
    const name = decodeURIComponent(target.pathname.split('/').pop() || 'text');
    await start(name, bytes);
    state.times.chosen = chosen;
  }

  // Events for the viewer, while a text is shown.
  function inForm(target) {
    return target instanceof HTMLElement && target.closest('#controls') !== null;
  }
  document.addEventListener('keydown', (e) => {
    if (!run || inForm(e.target) || e.isComposing) return;
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) |
      (e.altKey && !e.getModifierState('AltGraph') ? 4 : 0);
    if (e.metaKey) return;  // the browser's own shortcuts
    e.preventDefault();
    if (run.keyAt === undefined) {
      run.keyAt = e.timeStamp;
      run.handlerAt = performance.now();
    }
    run.push({ kind: 1, key: e.key, code: e.code, modifiers });
  });
  canvas.addEventListener('pointerdown', (e) => {
    if (!run) return;
    const box = canvas.getBoundingClientRect();
    run.push({ kind: e.clientX - box.left >= box.width / 2 ? 2 : 3 });
  });
  let wheel = 0;
  canvas.addEventListener('wheel', (e) => {
    if (!run) return;
    e.preventDefault();
    // A page for each notch of a wheel (some 100 pixels, fewer where the page is zoomed), or
    // for as far on a touchpad.
    wheel += e.deltaY * (e.deltaMode === 1 ? 40 : e.deltaMode === 2 ? 800 : 1);
    while (Math.abs(wheel) >= 50) {
      run.push({ kind: wheel > 0 ? 2 : 3 });
      wheel -= Math.sign(wheel) * 100;
    }
  }, { passive: false });

  // Choosing a text.
  $('file').addEventListener('change', () => openFile($('file').files[0]));
  $('controls').addEventListener('submit', (e) => {
    e.preventDefault();
    if ($('sample').value) openUrl($('sample').value);
    else if ($('file').files[0]) openFile($('file').files[0]);
  });
  $('sample').addEventListener('change', () => { if ($('sample').value) openUrl($('sample').value); });
  $('fonts').addEventListener('change', () => { $('own-fonts-label').hidden = $('fonts').value !== 'own'; });
  for (const id of ['encoding', 'lines', 'memory', 'fonts', 'options'])
    $(id).addEventListener('input', () => showCommand(run ? run.name : ''));
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer.files.length) openFile(e.dataTransfer.files[0]);
  });

  // ?text=URL&options=/t%20/m1&encoding=euc-jp
  const query = new URLSearchParams(location.search);
  if (query.has('encoding')) {
    const wanted = query.get('encoding');
    const known = Array.from($('encoding').options).find((o) => o.value === wanted.toLowerCase());
    if (!known) $('encoding').add(new Option(wanted, wanted));
    $('encoding').value = known ? known.value : wanted;
  }
  if (query.has('options')) {
    const rest = [];
    for (const o of query.get('options').split(/\s+/).filter((x) => x)) {
      const lower = o.toLowerCase();
      if (lower === '/e' || lower === '/t') $('lines').value = lower;
      else if (lower === '/m0' || lower === '/m1') $('memory').value = lower;
      else rest.push(o);
    }
    $('options').value = rest.join(' ');
  }
  showCommand('');
  fit();
  compileWasm().catch(() => {});
  fetchServedFonts();
  if (query.has('text')) openUrl(query.get('text'));
})();
