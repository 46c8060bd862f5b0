// A small static web server for the tests: the files of one folder, over
// http on 127.0.0.1 (a secure context, as a service worker needs), with the
// types a browser checks. Every request is noted.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
};

export function serveFolder(folder) {
  const asked = [];
  const server = http.createServer((request, response) => {
    asked.push(`${request.method} ${request.url}`);
    let name = decodeURIComponent(new URL(request.url, "http://here").pathname);
    if (name.endsWith("/")) {
      name += "index.html";
    }
    const file = path.join(folder, path.normalize(name));
    const type = types[path.extname(file)];
    if (!["GET", "HEAD"].includes(request.method) || !file.startsWith(folder + path.sep) || !type ||
        !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const body = fs.readFileSync(file);
    response.writeHead(200, { "Content-Type": type, "Content-Length": body.length, "Cache-Control": "no-cache" });
    response.end(request.method === "HEAD" ? undefined : body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    asked,
    // Stops answering at once, open connections and all.
    stop() {
      server.closeAllConnections();
      return new Promise((done) => server.close(done));
    },
  })));
}
