#!/usr/bin/python3
"""A scripted HTTP(S) server for tests; loopback only.

Answers come from a script, a JSON object:

    {"routes": {"/path": ANSWER or [ANSWER, ...], "POST /path": ...},
     "default": ANSWER}

A route key is "METHOD /path" or "/path" (any method); the query string is
part of the path when the key holds a "?", else ignored. A list of answers is
used in order and its last answer repeats. Without a matching route the
default answers (404 when the script has none).

ANSWER members (all optional):
    status          HTTP status (200)
    headers         object of extra response headers
    body            text body
    body_hex        body as hex digits
    body_file       path of a file to serve as the body
    repeat          send the body this many times over (a large answer that
                    the server never holds whole); Content-Length counts all
    redirect        URL for a Location header (status 302 unless given)
    delay_ms        pause before the status line
    chunks          list of texts sent with chunked transfer coding
    chunk_delay_ms  pause between chunks
    truncate_at     send a Content-Length for the whole body but only this
                    many bytes, then close the connection
    stall_ms        after truncate_at bytes, wait this long before closing

Every request but the control ones is recorded (method, path, headers in
order, body) in memory and as one JSON line in --requests-file.

Control endpoints: POST /__control/script replaces the script with the
request body; GET /__control/requests answers the records; POST
/__control/reset clears them.

--tls-dir DIR serves HTTPS: a test CA (DIR/ca.pem) and a server certificate
for 127.0.0.1 and localhost, made with openssl unless already there.
The bound port is written to --port-file once the server listens.
"""

import argparse
import binascii
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time


class Script:
    def __init__(self, document):
        self.lock = threading.Lock()
        self.replace(document)

    def replace(self, document):
        with self.lock:
            self.routes = dict(document.get("routes", {}))
            self.default = document.get("default", {"status": 404, "body": "not found"})
            self.used = {}

    def answer(self, method, full_path):
        path = full_path.split("?", 1)[0]
        with self.lock:
            for key in (method + " " + full_path, full_path, method + " " + path, path):
                if key not in self.routes:
                    continue
                answers = self.routes[key]
                if not isinstance(answers, list):
                    return answers
                if not answers:
                    break
                index = self.used.get(key, 0)
                self.used[key] = index + 1
                return answers[min(index, len(answers) - 1)]
            return self.default


class Recorder:
    def __init__(self, path):
        self.lock = threading.Lock()
        self.records = []
        self.path = path
        if path:
            open(path, "w").close()

    def add(self, record):
        with self.lock:
            self.records.append(record)
            if self.path:
                with open(self.path, "a") as out:
                    out.write(json.dumps(record) + "\n")

    def all(self):
        with self.lock:
            return list(self.records)

    def clear(self):
        with self.lock:
            self.records = []
            if self.path:
                open(self.path, "w").close()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s\n" % (fmt % args))

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def handle_any(self):
        body = self.read_body()
        if self.path.startswith("/__control/"):
            self.control(body)
            return
        self.server.recorder.add({
            "method": self.command,
            "path": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": body.decode("utf-8", "replace"),
            "body_hex": binascii.hexlify(body).decode("ascii"),
        })
        self.respond(self.server.script.answer(self.command, self.path))

    def control(self, body):
        if self.path == "/__control/script" and self.command == "POST":
            self.server.script.replace(json.loads(body.decode("utf-8")))
            self.send_simple(200, b"{}")
        elif self.path == "/__control/requests" and self.command == "GET":
            self.send_simple(200, json.dumps(self.server.recorder.all()).encode("utf-8"))
        elif self.path == "/__control/reset" and self.command == "POST":
            self.server.recorder.clear()
            self.send_simple(200, b"{}")
        else:
            self.send_simple(404, b"{}")

    def send_simple(self, status, payload):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def respond(self, answer):
        time.sleep(answer.get("delay_ms", 0) / 1000.0)
        status = answer.get("status", 302 if "redirect" in answer else 200)
        if "body_file" in answer:
            with open(answer["body_file"], "rb") as source:
                payload = source.read()
        elif "body_hex" in answer:
            payload = binascii.unhexlify(answer["body_hex"])
        else:
            payload = answer.get("body", "").encode("utf-8")

        self.send_response(status)
        if "redirect" in answer:
            self.send_header("Location", answer["redirect"])
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)

        if "chunks" in answer:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i, chunk in enumerate(answer["chunks"]):
                if i > 0:
                    time.sleep(answer.get("chunk_delay_ms", 0) / 1000.0)
                data = chunk.encode("utf-8")
                if data:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                    self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            return

        repeat = answer.get("repeat", 1)
        self.send_header("Content-Length", str(len(payload) * repeat))
        if "truncate_at" in answer:
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(payload[: answer["truncate_at"]])
            self.wfile.flush()
            time.sleep(answer.get("stall_ms", 0) / 1000.0)
            self.close_connection = True
            return
        self.end_headers()
        if self.command != "HEAD":
            for _ in range(repeat):
                self.wfile.write(payload)

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any
    do_HEAD = handle_any
    do_PATCH = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    tls = None

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a client that
        # refuses the certificate cannot hold up the others.
        if self.tls is not None:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        kind = sys.exc_info()[0]
        if kind is not None and issubclass(kind, (ConnectionError, ssl.SSLError)):
            return
        super().handle_error(request, client_address)


def run(*args):
    done = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode("utf-8", "replace"))
        raise SystemExit("%s failed" % " ".join(args))


def make_test_ca(directory):
    os.makedirs(directory, exist_ok=True)
    ca_key, ca_cert = os.path.join(directory, "ca.key"), os.path.join(directory, "ca.pem")
    key, csr = os.path.join(directory, "server.key"), os.path.join(directory, "server.csr")
    cert, ext = os.path.join(directory, "server.pem"), os.path.join(directory, "server.ext")
    if os.path.exists(cert):
        return cert, key
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca_cert, "-days", "2",
        "-subj", "/CN=airlift test CA (test only)",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", "-new", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as out:
        out.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "basicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key,
        "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext)
    return cert, key


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--script", help="JSON script file")
    parser.add_argument("--requests-file", help="where to append one JSON line per request")
    parser.add_argument("--tls-dir", help="serve HTTPS with a test CA kept here")
    options = parser.parse_args()

    document = {}
    if options.script:
        with open(options.script) as source:
            document = json.load(source)

    server = Server(("127.0.0.1", options.port), Handler)
    server.script = Script(document)
    server.recorder = Recorder(options.requests_file)
    if options.tls_dir:
        cert, key = make_test_ca(options.tls_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.tls = context

    temporary = options.port_file + ".tmp"
    with open(temporary, "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(temporary, options.port_file)
    server.serve_forever(poll_interval=0.05)


if __name__ == "__main__":
    main()
