// A static file server on localhost for the browser tests and figures: the site's folder, and
// a folder of test files under /fixtures/, both of one origin.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// Resolves to { url, close() }.
export function serve(root, fixtures) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const [dir, rest] = fixtures && path.startsWith('/fixtures/')
      ? [fixtures, path.slice('/fixtures/'.length)] : [root, path.slice(1) || 'index.html'];
    const file = join(dir, normalize('/' + rest));
    let size = -1;
    try {
      const s = statSync(file);
      if (s.isFile()) size = s.size;
    } catch (e) { /* missing */ }
    if (size < 0) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Content-Length': size,
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: 'http://127.0.0.1:' + server.address().port + '/',
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
