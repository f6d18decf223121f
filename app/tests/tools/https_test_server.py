#!/usr/bin/env python3
"""Loopback HTTPS server for the update-check tests.

Serves on 127.0.0.1 only, on ports chosen by the system, and prints one JSON
line with them once it listens. It ends by itself after --lifetime seconds.

Ports:
  https     the good certificate (signed by the test CA, for 127.0.0.1)
  wronghost a certificate of the test CA for another host name
  foreign   a self-signed certificate outside the test CA
  http      plain HTTP
  refused   a port nobody listens on

Paths (every one would offer an update if it were accepted):
  /equal/version.json      {"version": "<own>"}
  /older/version.json      {"version": "1.0.0"}
  /404/version.json        status 404 with an older version as body
  /nomember/version.json   {"release": "1.0.0"}
  /number/version.json     {"version": 100}
  /badjson/version.json    {"version": "1.0.0"
  /big/version.json        an older version padded to 200 KiB
  /stall/version.json      never answers
  /trickle/version.json    an older version, one byte every 0.4 s
  /tohttp/version.json     302 to the http port's /older/version.json
  /hop<n>/version.json     302 to /hop<n-1>/..., /hop0 is /older
  anything else            404
"""
import argparse, json, os, socket, ssl, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def make_handler(own, ports):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send(self, status, body, headers=()):
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            for k, v in headers:
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            older = b'{"version": "1.0.0"}'
            case = self.path.split("/")[1] if self.path.count("/") >= 2 else ""
            if case == "equal":
                self.send(200, json.dumps({"version": own}).encode())
            elif case == "older":
                self.send(200, older)
            elif case == "404":
                self.send(404, older)
            elif case == "nomember":
                self.send(200, b'{"release": "1.0.0"}')
            elif case == "number":
                self.send(200, b'{"version": 100}')
            elif case == "badjson":
                self.send(200, b'{"version": "1.0.0"')
            elif case == "big":
                self.send(200, b'{"version": "1.0.0", "pad": "' + b"x" * (200 * 1024) + b'"}')
            elif case == "stall":
                time.sleep(30)
            elif case == "trickle":
                self.send_response(200)
                self.send_header("Content-Length", str(len(older)))
                self.end_headers()
                self.wfile.flush()
                for b in older:
                    time.sleep(0.4)
                    self.wfile.write(bytes([b]))
                    self.wfile.flush()
            elif case == "tohttp":
                self.send(302, b"", [("Location", "http://127.0.0.1:%d/older/version.json" % ports["http"])])
            elif case.startswith("hop") and case[3:].isdigit():
                n = int(case[3:])
                target = "/older/version.json" if n == 0 else "/hop%d/version.json" % (n - 1)
                self.send(302, b"", [("Location", target)])
            else:
                self.send(404, b"{}")

    return Handler


class Server(ThreadingHTTPServer):
    daemon_threads = True
    context = None

    def get_request(self):
        sock, addr = self.socket.accept()
        if self.context is not None:
            # The handshake runs in the request's thread, on its first read.
            sock = self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, addr

    def handle_error(self, request, client_address):
        pass  # refused handshakes are expected


def serve(context, handler):
    server = Server(("127.0.0.1", 0), handler)
    server.context = context
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def tls(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True, help="folder with good/wronghost/foreign .crt and .key")
    p.add_argument("--own", required=True, help="the program's own version")
    p.add_argument("--lifetime", type=float, default=60)
    a = p.parse_args()
    threading.Timer(a.lifetime, lambda: os._exit(0)).start()

    ports = {}
    handler = make_handler(a.own, ports)
    ports["http"] = serve(None, handler)
    for name in ("good", "wronghost", "foreign"):
        ports["https" if name == "good" else name] = serve(
            tls(os.path.join(a.dir, name + ".crt"), os.path.join(a.dir, name + ".key")), handler)
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    ports["refused"] = s.getsockname()[1]
    s.close()
    print(json.dumps(ports), flush=True)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
