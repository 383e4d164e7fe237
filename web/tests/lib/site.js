// Serves a built site folder on 127.0.0.1 at a free port, as any static host would, and keeps a
// list of what it sent so a test can see what a visit downloaded; unchanged files asked again
// with If-Modified-Since get a bodiless 304, as from any static host. close() drops every open
// connection too: the page is then truly without a network.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.replay': 'application/octet-stream',
};

async function serveSite(root) {
  const sent = [];
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const full = path.resolve(root, '.' + name);
    if (!full.startsWith(path.resolve(root) + path.sep) || !fs.existsSync(full) ||
        !fs.statSync(full).isFile()) {
      response.writeHead(404).end();
      return;
    }
    // Whole seconds, as HTTP dates have them: a copy fetched again unchanged costs nothing.
    const modified = new Date(Math.floor(fs.statSync(full).mtimeMs / 1000) * 1000);
    const since = Date.parse(request.headers['if-modified-since'] || '');
    if (!Number.isNaN(since) && modified.getTime() <= since) {
      response.writeHead(304, {'Last-Modified': modified.toUTCString()}).end();
      return;
    }
    const body = fs.readFileSync(full);
    sent.push({path: path.relative(root, full).split(path.sep).join('/'), bytes: body.length});
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(full)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
      'Last-Modified': modified.toUTCString(),
    });
    response.end(body);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

module.exports = {serveSite};
