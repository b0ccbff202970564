// make bench: figures of the browser build in Debian's headless chromium, printed only. The
// sizes of what a browser loads, the first page after a text is chosen, and key to canvas for
// each page turn.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch } from './browser.mjs';
import { serve } from './static_server.mjs';

import { basename, dirname } from 'node:path';

// SITE [TEXT]: TEXT, a Shift-JIS file anywhere, is served beside the site's own files.
const site = process.argv[2];
const corpus = process.argv[3];
const text = corpus ? 'fixtures/' + basename(corpus) : 'samples/neko.sjis.txt';
const size = (files) => {
  const bytes = Buffer.concat(files.map((f) => readFileSync(join(site, f))));
  return `${(bytes.length / 1024).toFixed(1)} KB raw, ${(gzipSync(bytes, { level: 9 }).length / 1024).toFixed(1)} KB gzip`;
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

console.log(`web: volmi-core.wasm + volmi-core.js: ${size(['volmi-core.wasm', 'volmi-core.js'])}`);
console.log(`web: page.js, page.css, index.html:   ${size(['page.js', 'page.css', 'index.html'])}`);
console.log(`web: k1font16.fnt + k2font16.fnt:      ${size(['k1font16.fnt', 'k2font16.fnt'])}`);

const server = await serve(site, corpus ? dirname(corpus) : undefined);
const chromium = await launch();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  const settled = () => page.waitForFunction(() => window.volmi.idle || window.volmi.ended);
  const firsts = [];
  for (let i = 0; i < 7; ++i) {
    await page.goto(server.url + '?options=/t&text=' + encodeURIComponent(text));
    await settled();
    firsts.push(await page.evaluate(() => window.volmi.times.firstPage - window.volmi.times.chosen));
  }
  const turns = [], handled = [];
  for (let i = 0; i < 300; ++i) {
    await page.keyboard.press('Space');
    await settled();
    const state = await page.evaluate(() => ({ ended: window.volmi.ended, times: window.volmi.times }));
    if (state.ended) break;
    turns.push(state.times.turn);
    handled.push(state.times.turnFromHandler);
  }
  const ms = (v) => v.toFixed(2) + ' ms';
  console.log(`web: first page of ${text} /t after it is chosen: median ${ms(percentile(firsts, 0.5))} ` +
              `of ${firsts.length} loads (the first with the wasm compiled: ${ms(firsts[0])})`);
  console.log(`web: key to canvas, ${turns.length} page turns of /t: median ${ms(percentile(turns, 0.5))}, ` +
              `p90 ${ms(percentile(turns, 0.9))} from the key event's time stamp; ` +
              `median ${ms(percentile(handled, 0.5))}, p90 ${ms(percentile(handled, 0.9))} from the page's keydown handler`);
} finally {
  await chromium.close();
  await server.close();
}
