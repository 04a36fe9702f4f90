#pragma once
// The Python sources of the loopback peers, written to a temporary folder and run with python3 by
// NetPeer, so that tests and benchmarks need no path to the source tree.

namespace gantrel::test::net {

// A loopback HTTPS server with answers from a routes file (see its docstring).
inline constexpr const char* HTTPS_PEER_PY = R"PY(#!/usr/bin/env python3
"""A loopback HTTPS server for the tool's HTTPS client tests.

Usage: https_peer.py --cert CERT --key KEY --routes ROUTES.json
Prints "PORT <n>" once it listens on 127.0.0.1 (a free port), then serves until terminated.

ROUTES.json maps a request path with its query ("/a/b?x=1") to an answer, re-read on every
request so a test can change it while the server runs:
  {"status": 200, "body": "text", "headers": {"Content-Type": "..."},
   "length": 1000,      # Content-Length to announce; null: none (the body then ends at close)
   "send": 900,         # bytes of the body actually sent (then the connection closes)
   "stall": 5.0,        # seconds to wait before answering
   "chunked": true,     # the body in chunks of 64 KiB (Transfer-Encoding: chunked, no length)
   "hold": 30.0,        # seconds to keep the connection open after what was sent
   "head": {"status": 404, "length": null}}   # what a HEAD answers instead
Built in: "/bytes/<n>" answers n bytes (200, with Content-Length, also for HEAD).
Unknown paths answer 404.
"""
import argparse
import http.server
import json
import os
import ssl
import sys
import time

ROUTES = None
CHUNK = 65536


def load_routes():
    try:
        with open(ROUTES, "r", encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, head_only):
        if self.path.startswith("/bytes/"):
            try:
                n = int(self.path[len("/bytes/"):])
            except ValueError:
                n = -1
            if n >= 0:
                self.send_bytes(n, head_only)
                return
        route = load_routes().get(self.path)
        if route is None:
            route = {"status": 404, "body": "not found"}
        if head_only and "head" in route:
            merged = dict(route)
            merged.update(route["head"])
            route = merged
        if route.get("stall"):
            time.sleep(float(route["stall"]))
        body = route.get("body", "")
        body = body.encode("utf-8") if isinstance(body, str) else bytes(body)
        if "body_repeat" in route:
            body = body * int(route["body_repeat"])
        chunked = bool(route.get("chunked"))
        length = None if chunked else route["length"] if "length" in route else len(body)
        send = route.get("send", len(body))
        self.send_response(int(route.get("status", 200)))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        close = (length is None and not chunked) or send != len(body)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            if not head_only and chunked:
                for i in range(0, send, CHUNK):
                    piece = body[i:min(i + CHUNK, send)]
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                self.wfile.write(b"0\r\n\r\n")
            elif not head_only:
                self.wfile.write(body[:send])
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            # The client stopped reading (an answer over its bound).
            self.close_connection = True
            return
        if route.get("hold"):
            time.sleep(float(route["hold"]))

    def send_bytes(self, n, head_only):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(n))
        self.end_headers()
        if head_only:
            return
        block = bytes(range(256)) * (CHUNK // 256)
        left = n
        while left > 0:
            piece = block[: min(left, CHUNK)]
            self.wfile.write(piece)
            left -= len(piece)

    def do_GET(self):
        self.answer(False)

    def do_HEAD(self):
        self.answer(True)


def main():
    global ROUTES
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--routes", required=True)
    args = parser.parse_args()
    ROUTES = args.routes
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
)PY";

// A loopback stand-in for an S3 store that checks AWS Signature Version 4 itself.
inline constexpr const char* S3_STANDIN_PY = R"PY(#!/usr/bin/env python3
"""A loopback stand-in for an S3 object store that checks AWS Signature Version 4 itself.

Usage: s3_standin.py --cert CERT --key KEY --access-key ID --secret SECRET --region R [--no-etag]
Prints "PORT <n>" once it listens on 127.0.0.1, then serves path-style PUT /<bucket>/<key>:
a request whose signature, payload digest or credential scope does not check answers 403;
a good one is stored and answered 200 with an ETag (none with --no-etag).
GET /<bucket>/<key> (unsigned) gives a stored object back, for the tests to read.
"""
import argparse
import hashlib
import hmac
import http.server
import ssl
import sys
import urllib.parse

OPTIONS = None
OBJECTS = {}


def sign(key, text):
    return hmac.new(key, text.encode("utf-8"), hashlib.sha256).digest()


def expected_signature(method, path, query, headers, signed, payload_hash, amz_date, scope):
    canonical_headers = "".join(
        "%s:%s\n" % (name, " ".join(headers.get(name, "").split())) for name in signed)
    canonical = "\n".join([method, path, query, canonical_headers, ";".join(signed), payload_hash])
    to_sign = "\n".join(["AWS4-HMAC-SHA256", amz_date, scope,
                         hashlib.sha256(canonical.encode("utf-8")).hexdigest()])
    date, region, service, _ = scope.split("/")
    key = sign(("AWS4" + OPTIONS.secret).encode("utf-8"), date)
    key = sign(key, region)
    key = sign(key, service)
    key = sign(key, "aws4_request")
    return hmac.new(key, to_sign.encode("utf-8"), hashlib.sha256).hexdigest()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", etag=None):
        self.send_response(status)
        if etag:
            self.send_header("ETag", etag)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path in OBJECTS:
            body, content_type = OBJECTS[path]
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.reply(404)

    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        headers = {k.lower(): v for k, v in self.headers.items()}
        auth = headers.get("authorization", "")
        try:
            algorithm, rest = auth.split(" ", 1)
            fields = dict(part.strip().split("=", 1) for part in rest.split(","))
            credential = fields["Credential"].split("/", 1)
            signed = fields["SignedHeaders"].split(";")
            provided = fields["Signature"]
        except (ValueError, KeyError):
            self.reply(403, b"<Error><Code>AccessDenied</Code></Error>")
            return
        payload_hash = headers.get("x-amz-content-sha256", "")
        scope = credential[1] if len(credential) == 2 else ""
        split = urllib.parse.urlsplit(self.path)
        good = (algorithm == "AWS4-HMAC-SHA256" and credential[0] == OPTIONS.access_key
                and scope.split("/")[1:3] == [OPTIONS.region, "s3"]
                and "host" in signed and "x-amz-content-sha256" in signed
                and payload_hash == hashlib.sha256(body).hexdigest()
                and hmac.compare_digest(provided, expected_signature(
                    "PUT", split.path, split.query, headers, signed, payload_hash,
                    headers.get("x-amz-date", ""), scope)))
        if not good:
            self.reply(403, b"<Error><Code>SignatureDoesNotMatch</Code></Error>")
            return
        OBJECTS[urllib.parse.unquote(split.path)] = (body, headers.get("content-type", ""))
        etag = None if OPTIONS.no_etag else '"%s"' % hashlib.md5(body).hexdigest()
        self.reply(200, etag=etag)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--access-key", required=True)
    parser.add_argument("--secret", required=True)
    parser.add_argument("--region", required=True)
    parser.add_argument("--no-etag", action="store_true")
    OPTIONS = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(OPTIONS.cert, OPTIONS.key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
)PY";

} // namespace gantrel::test::net
