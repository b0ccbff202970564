// Reads the PNG files volmi-shot writes (8-bit palette, not interlaced) into RGBA, enough for
// the browser tests to compare a canvas with them.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, rgba: Uint8Array }
export function readPng(path) {
  const file = readFileSync(path);
  if (file.toString('latin1', 1, 4) !== 'PNG') throw new Error(path + ': not a PNG file');
  let width = 0, height = 0, depth = 0, type = 0, palette = null;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const kind = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (body[12] !== 0) throw new Error(path + ': interlaced');
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  if (depth !== 8 || type !== 3 || !palette) throw new Error(path + ': not an 8-bit palette PNG');
  const raw = inflateSync(Buffer.concat(data));
  const indexes = new Uint8Array(width * height);
  const previous = new Uint8Array(width);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    const out = indexes.subarray(y * width, (y + 1) * width);
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? out[x - 1] : 0, b = previous[x], c = x > 0 ? previous[x - 1] : 0;
      const base = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      if (base === undefined) throw new Error(path + ': unknown filter ' + filter);
      out[x] = (row[x] + base) & 0xFF;
    }
    previous.set(out);
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < indexes.length; ++i) {
    rgba.set([palette[indexes[i] * 3], palette[indexes[i] * 3 + 1], palette[indexes[i] * 3 + 2], 255],
             i * 4);
  }
  return { width, height, rgba };
}
