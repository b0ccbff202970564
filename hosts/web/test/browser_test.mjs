// The page of make web in Debian's chromium: texts opened, keys pressed, the canvas read and
// compared pixel for pixel with the pages volmi-shot writes for the same text, options and
// keys. A screenshot of the page is kept in VOLMI_TEST_OUTPUT.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launch } from './browser.mjs';
import { readPng } from './png.mjs';
import { serve } from './static_server.mjs';

const root = new URL('../../..', import.meta.url).pathname;
const bin = process.env.VOLMI_BIN || join(root, 'build');
const site = process.env.VOLMI_SITE || join(root, 'build-web/site');
const output = process.env.VOLMI_TEST_OUTPUT || join(bin, 'hosts/web/browser-test');
const fonts = join(bin, 'share/volmi');
const work = mkdtempSync(join(tmpdir(), 'volmi-web-test-'));

let server, chromium, page;

before(async () => {
  for (const f of ['index.html', 'volmi-core.js', 'volmi-core.wasm', 'k1font16.fnt'])
    assert.ok(readdirSync(site).includes(f), site + '/' + f + ' is missing: make web');
  mkdirSync(join(work, 'fixtures'));
  writeFileSync(join(work, 'fixtures/empty.txt'), '');
  server = await serve(site, join(work, 'fixtures'));
  chromium = await launch();
  page = await chromium.browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
});

after(async () => {
  if (page) {
    mkdirSync(output, { recursive: true });
    await page.screenshot({ path: join(output, 'last.png') });
  }
  if (chromium) await chromium.close();
  if (server) await server.close();
  rmSync(work, { recursive: true, force: true });
});

// volmi-shot on `file` (of the project, or of the fixtures) with the same command line: its
// pages, exit status and streams.
function shot(file, { options = '', keys = 'q', encoding = 'auto' } = {}) {
  const out = mkdtempSync(join(work, 'shot-'));
  const path = file.startsWith('fixtures/') ? join(work, file) : join(root, file);
  const args = ['--out', out, '--keys', keys, '--encoding', encoding, '--data-path', fonts,
                '--', path, ...options.split(' ').filter((o) => o)];
  const run = spawnSync(join(bin, 'hosts/shot/volmi-shot'), args, { encoding: 'latin1' });
  assert.equal(run.error, undefined);
  return { out, status: run.status, stdout: run.stdout, stderr: run.stderr };
}

async function settled() {
  await page.waitForFunction(() => window.volmi.idle || window.volmi.ended, { timeout: 20000 });
  return page.evaluate(() => ({ waits: window.volmi.waits, ended: window.volmi.ended,
                                where: document.getElementById('where').textContent }));
}

async function open(file, { options = '', encoding = 'auto' } = {}) {
  const query = new URLSearchParams({ text: file, options, encoding });
  await page.goto(server.url + '?' + query.toString());
  return settled();
}

async function press(...keys) {
  for (const k of keys) await page.keyboard.press(k);
  return settled();
}

async function canvasPixels() {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, rgba: btoa(binary) };
  });
}

// The canvas shows `png` of volmi-shot: every pixel, mode 6's rows twice.
async function assertCanvasIs(png, what) {
  const want = readPng(png);
  const got = await canvasPixels();
  const rgba = Buffer.from(got.rgba, 'base64');
  const repeat = got.height / want.height;
  assert.equal(got.width, want.width, what + ': width');
  assert.ok(repeat === 1 || (repeat === 2 && want.height === 200), what + ': height ' + got.height);
  let different = 0;
  for (let y = 0; y < got.height; ++y) {
    const from = (Math.floor(y / repeat) * want.width) * 4;
    const a = rgba.subarray(y * got.width * 4, (y + 1) * got.width * 4);
    const b = want.rgba.subarray(from, from + want.width * 4);
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++different;
  }
  assert.equal(different, 0, what + ': bytes different from ' + png);
}

const png = (dir, n) => join(dir, String(n).padStart(3, '0') + '.png');

test('the first page in each mode is volmi-shot\'s', async () => {
  for (const options of ['', '/e', '/t']) {
    const reference = shot('samples/neko.sjis.txt', { options });
    const state = await open('samples/neko.sjis.txt', { options });
    assert.equal(state.waits, 1, options);
    await assertCanvasIs(png(reference.out, 1), 'mode of "' + options + '"');
  }
  // 640 × 400 in a window 1400 CSS pixels wide and high enough: the width decides, counted in
  // device pixels.
  const ratios = [[1, 2], [1.25, 2], [1.5, 3], [2, 4], [3, 6]];
  for (const [i, [ratio, scale]] of ratios.entries()) {
    await page.setViewport({ width: 1400, height: 1200 + i, deviceScaleFactor: ratio });
    const shown = await page.waitForFunction((want) => {
      const c = document.getElementById('screen');
      const device = [parseFloat(c.style.width), parseFloat(c.style.height)].map((v) => v * devicePixelRatio);
      return Math.abs(device[0] - c.width * want) < 1e-6 && Math.abs(device[1] - c.height * want) < 1e-6;
    }, { timeout: 5000 }, scale).catch(() => null);
    assert.ok(shown, `device pixel ratio ${ratio}: not at scale ${scale}`);
  }
  await page.setViewport({ width: 1400, height: 1000 });
});

test('Space turns the pages, b pages back through the history and forward again', async () => {
  const reference = shot('samples/neko.sjis.txt', { options: '/t', keys: 'space,'.repeat(5) + 'q' });
  await open('samples/neko.sjis.txt', { options: '/t' });
  let state = await press('Space', 'Space');
  assert.equal(state.waits, 3);
  await assertCanvasIs(png(reference.out, 3), 'after two Spaces');
  state = await press('b');
  assert.deepEqual([state.waits, state.where], [3, 'page 2 of 3, back']);
  mkdirSync(output, { recursive: true });
  await page.screenshot({ path: join(output, 'page.png') });  // to look at
  await assertCanvasIs(png(reference.out, 2), 'one page back');
  state = await press('PageUp');
  assert.deepEqual([state.waits, state.where], [3, 'page 1 of 3, back']);
  await assertCanvasIs(png(reference.out, 1), 'two pages back');
  state = await press('End');  // back onto the live page: the viewer sees no key
  assert.deepEqual([state.waits, state.where], [3, '']);
  await assertCanvasIs(png(reference.out, 3), 'the live page again');
  state = await press('Space');
  assert.equal(state.waits, 4);
  await assertCanvasIs(png(reference.out, 4), 'the next page');
  // h shows the help over the page and is no wait; any key takes it away, the page as it was.
  const before = (await canvasPixels()).rgba;
  state = await press('h');
  assert.equal(state.waits, 4);
  assert.notEqual((await canvasPixels()).rgba, before, 'no help screen');
  state = await press('x');
  assert.equal(state.waits, 4);
  await assertCanvasIs(png(reference.out, 4), 'the page after the help');
});

test('a click on the right half turns the page, on the left half pages back; so does the wheel',
     async () => {
  const reference = shot('samples/neko.sjis.txt', { options: '/t', keys: 'space,space,q' });
  await open('samples/neko.sjis.txt', { options: '/t' });
  const box = await (await page.$('#screen')).boundingBox();
  const at = (x) => [box.x + box.width * x, box.y + box.height / 2];
  await page.mouse.click(...at(0.75));
  let state = await settled();
  assert.equal(state.waits, 2);
  await assertCanvasIs(png(reference.out, 2), 'after a click on the right');
  await page.mouse.click(...at(0.25));
  state = await settled();
  assert.deepEqual([state.waits, state.where], [2, 'page 1 of 2, back']);
  await page.mouse.move(...at(0.5));
  await page.mouse.wheel({ deltaY: 100 });  // forward onto the live page
  await page.mouse.wheel({ deltaY: 100 });  // and the next one
  state = await settled();
  assert.deepEqual([state.waits, state.where], [3, '']);
  await assertCanvasIs(png(reference.out, 3), 'after the wheel');
});

// Every page of every bundled sample in every mode: Shift-JIS, UTF-8 and UTF-16 told apart by
// themselves, EUC-JP named.
test('every page of the samples, UTF-8, UTF-16 and EUC-JP among them, is volmi-shot\'s',
     async () => {
  const samples = readdirSync(join(root, 'samples')).filter((f) => f.endsWith('.txt'));
  assert.ok(samples.length >= 5);
  for (const sample of samples) {
    const encoding = sample.includes('euc-jp') ? 'euc-jp' : 'auto';
    for (const options of ['', '/e', '/t']) {
      const what = `${sample} ${options || '(mode 6)'}`;
      const reference = shot('samples/' + sample, { options, encoding, keys: 'space,'.repeat(40) + 'q' });
      const pages = readdirSync(reference.out).filter((f) => /^\d{3}\.png$/.test(f)).length;
      assert.ok(pages >= 1, what);
      let state = await open('samples/' + sample, { options, encoding });
      for (let n = 1; n <= pages; ++n) {
        if (n > 1) state = await press('Space');
        assert.equal(state.waits, n, what);
        await assertCanvasIs(png(reference.out, n), `${what} page ${n}`);
      }
      state = await press('Space');
      assert.deepEqual([state.ended && state.ended.status, state.ended && state.ended.output],
                       [reference.status, reference.stdout + reference.stderr], what + ': the end');
    }
  }
});

// How the viewer ends: its status and what it wrote, as volmi-shot has them.
test('Q, the end of the text, a missing font file and an empty file end as in volmi-shot',
     async () => {
  const cases = [
    { what: 'Q', file: 'samples/neko.sjis.txt', options: '/t', keys: ['q'], shown: /^$/ },
    { what: 'the end of the text', file: 'samples/english.txt', options: '',
      keys: Array(12).fill('Space'), shown: /^$/ },
    { what: 'a missing font file', file: 'samples/neko.sjis.txt', options: '/f=/nowhere/',
      keys: [], shown: /^CAN NOT OPEN\tK1FONT16\.FNT !/ },
    { what: 'an empty file', file: 'fixtures/empty.txt', options: '/t', keys: Array(3).fill('Space'),
      shown: /^$/ },
  ];
  for (const c of cases) {
    const keys = c.keys.map((k) => (k === 'Space' ? 'space' : k)).join(',');
    const reference = shot(c.file, { options: c.options, keys: keys || 'q' });
    let state = await open(c.file, { options: c.options });
    for (const k of c.keys) {
      if (state.ended) break;
      state = await press(k);
    }
    assert.ok(state.ended, c.what + ': the viewer has not ended');
    assert.equal(state.ended.status, reference.status, c.what + ': status');
    assert.equal(state.ended.output, reference.stdout + reference.stderr, c.what + ': output');
    const shown = await page.evaluate(() => [document.getElementById('messages').textContent,
                                             document.getElementById('status').textContent]);
    assert.equal(shown[0], state.ended.message, c.what + ': shown');
    assert.match(shown[0], c.shown, c.what + ': shown');
    assert.match(shown[1], new RegExp('status ' + reference.status + '\\b'), c.what);
    if (readdirSync(reference.out).includes('last.png'))
      await assertCanvasIs(join(reference.out, 'last.png'), c.what + ': the last picture');
  }
});

test('after the end another text opens without a reload, and nothing of it becomes HTML',
     async () => {
  await open('samples/neko.sjis.txt', { options: '/t' });
  const state = await press('q');
  assert.ok(state.ended);
  // A file name that would be markup, chosen with the file picker.
  const name = '<img src=x onerror=alert(1)>.txt';
  const picked = join(work, name);
  writeFileSync(picked, 'abc\r\n');
  await (await page.$('#file')).uploadFile(picked);
  await page.waitForFunction(() => window.volmi.waits === 1 || window.volmi.ended);
  const html = await page.evaluate(() => ({
    images: document.querySelectorAll('img').length,
    scripts: Array.from(document.scripts).map((s) => s.getAttribute('src')),
    policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    command: document.getElementById('command').textContent,
  }));
  assert.equal(html.images, 0);
  assert.deepEqual(html.scripts, ['volmi-core.js', 'page.js']);
  assert.match(html.policy, /script-src 'self' 'wasm-unsafe-eval'/);
  assert.ok(html.command.includes('volmi --encoding=auto ' + name), html.command);
  // A text of another origin is refused, and not fetched.
  let asked = false;
  page.on('request', (r) => { if (!r.url().startsWith(server.url)) asked = true; });
  await page.goto(server.url + '?text=' + encodeURIComponent('http://localhost:9/x.txt'));
  const ended = await settled();
  assert.ok(ended.ended && /only texts of this site/.test(ended.ended.output));
  assert.equal(asked, false);
});

// The controls make the viewer's command line: the screen and memory options, and font files
// of the reader's own, chosen from disk (a directory without k1font16.fnt says so).
test('the controls give the viewer its options and the font files chosen', async () => {
  const cases = [
    { lines: '/e', memory: '/m1', fonts: ['k1font16.fnt', 'k2font16.fnt'] },
    { lines: '/t', memory: '/m0', fonts: ['k1font16.fnt', 'k2font16.fnt'] },
    { lines: '', memory: '', fonts: ['k2font16.fnt'], missing: true },
  ];
  for (const c of cases) {
    const options = [c.lines, c.memory, '/f=' + fonts + '/'].filter((o) => o).join(' ');
    await page.goto(server.url);
    await page.select('#lines', c.lines);
    await page.select('#memory', c.memory);
    await page.select('#fonts', 'own');
    await (await page.$('#own-fonts')).uploadFile(...c.fonts.map((f) => join(fonts, f)));
    await page.select('#sample', 'samples/japanese.sjis.txt');
    const state = await settled();
    const command = await page.evaluate(() => document.getElementById('command').textContent);
    const expected = ['volmi --encoding=auto japanese.sjis.txt', c.lines, c.memory, '/f=/own-fonts/'];
    assert.equal(command, expected.filter((o) => o).join(' '));
    if (c.missing) {
      assert.ok(state.ended, options);
      assert.match(state.ended.message, /^CAN NOT OPEN\tK1FONT16\.FNT !/);
    } else {
      assert.equal(state.waits, 1, options);
      await assertCanvasIs(png(shot('samples/japanese.sjis.txt', { options }).out, 1), options);
    }
  }
});
