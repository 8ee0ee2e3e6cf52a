#!/usr/bin/env python3
"""The update test bed's HTTPS server, on 127.0.0.1 only.

Serves the files of --root and a few misbehaving routes, writes the port it got to
--port-file, records every request as one JSON line in --root/requests.log and ends
by itself after --lifetime seconds.

Routes: /files/NAME (with Content-Length), /nolength/NAME (no length; the end of the
body is the end of the connection), /status/CODE, /redirect?to=URL, /cut/NAME (half
of the announced body), /stall/NAME (a few bytes, then nothing), /huge (announces
more than any cap), /slow/NAME (the file in small pieces, for progress).
"""
import argparse, json, os, ssl, threading, time, urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

args = None


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *a):
        pass

    def record(self):
        with open(os.path.join(args.root, 'requests.log'), 'a') as log:
            log.write(json.dumps({'path': self.path, 'accept': self.headers.get('Accept'),
                                  'acceptEncoding': self.headers.get('Accept-Encoding'),
                                  'userAgent': self.headers.get('User-Agent')}) + '\n')

    def file(self, name):
        path = os.path.join(args.root, os.path.basename(urllib.parse.unquote(name)))
        try:
            with open(path, 'rb') as f:
                return f.read()
        except OSError:
            return None

    def head(self, status, length=None, extra=()):
        self.send_response(status)
        self.send_header('Content-Type', 'application/octet-stream')
        if length is not None:
            self.send_header('Content-Length', str(length))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()

    def do_GET(self):
        self.record()
        url = urllib.parse.urlparse(self.path)
        parts = url.path.strip('/').split('/', 1)
        route, rest = parts[0], parts[1] if len(parts) > 1 else ''
        body = self.file(rest) if rest else None
        if route in ('files', 'nolength', 'cut', 'stall', 'slow') and body is None:
            self.head(404, 0)
            return
        if route == 'files':
            self.head(200, len(body))
            self.wfile.write(body)
        elif route == 'nolength':
            self.head(200)
            self.wfile.write(body)
        elif route == 'slow':
            self.head(200, len(body))
            for i in range(0, len(body), 4096):
                self.wfile.write(body[i:i + 4096])
                self.wfile.flush()
                time.sleep(0.002)
        elif route == 'status':
            self.head(int(rest), 0 if int(rest) != 204 else None)
        elif route == 'redirect':
            target = urllib.parse.parse_qs(url.query).get('to', [''])[0]
            self.head(302, 0, [('Location', target)])
        elif route == 'cut':
            self.head(200, len(body))
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.connection.shutdown(2)
        elif route == 'stall':
            self.head(200, len(body))
            self.wfile.write(body[:16])
            self.wfile.flush()
            time.sleep(args.stall)
        elif route == 'huge':
            self.head(200, 600 * 1024 * 1024)
            self.wfile.write(b'\0' * 65536)
        else:
            self.head(404, 0)


def main():
    global args
    p = argparse.ArgumentParser()
    p.add_argument('--root', required=True)
    p.add_argument('--cert', required=True)
    p.add_argument('--key', required=True)
    p.add_argument('--port-file', required=True)
    p.add_argument('--lifetime', type=float, default=300)
    p.add_argument('--stall', type=float, default=30)
    args = p.parse_args()
    server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    tmp = args.port_file + '.tmp'
    with open(tmp, 'w') as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, args.port_file)
    server.serve_forever()


if __name__ == '__main__':
    main()
