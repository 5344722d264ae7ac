#!/usr/bin/python3
"""Loopback stand-ins of the tax-authority web services and of the e-Frete services.

They show only that our client and this stand-in agree, not that either conforms to the real
services. Standard library only.

At start a throwaway CA, a server certificate for localhost/127.0.0.1, a client certificate
(also as client.p12 with the password in client.p12.pass) and a second CA that signs nothing
the servers use (other-ca.pem, for "unknown CA" tests) are made in FOLDER with `openssl`.

Servers, all on 127.0.0.1:
  authority  HTTPS on a free port; a client certificate signed by the test CA is required.
  efrete     HTTPS on port 6061 (--efrete-port); the client certificate is required unless the
             control interface turned that off.
  control    HTTPS on a free port, no client certificate asked (every call is a POST):
    POST /answers?server=S&path=P  body JSON list of answers {"status", "body", "content_type",
                                   "hang"}; requests to P are answered in that order, the last
                                   one again and again. Without answers: 404.
    POST /requests?server=S        JSON list of the requests S received, in order: method,
                                   path, headers, body (Base64), client_subject,
                                   tls_version.
    POST /reset                    forgets answers and requests, requires client certificates.
    POST /efrete/client-certificate?required=0|1
Once every server listens, FOLDER/env holds the lines KEY=VALUE that tests/support/
fiscal_stand_ins (the start/stop script) prints as exports.
"""
import argparse
import base64
import json
import os
import signal
import ssl
import subprocess
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CLIENT_PASSWORD = "varnel-teste"


def make_certificates(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    rsa = ["-newkey", "rsa:2048", "-nodes"]
    for ca, name in (("ca", "Varnel test CA"), ("other-ca", "Varnel unknown CA")):
        openssl("req", "-x509", *rsa, "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "2",
                "-subj", "/CN=" + name,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    exts = {
        "server": "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n",
        "client": "extendedKeyUsage=clientAuth,emailProtection\n",
    }
    subjects = {
        "server": "/CN=localhost",
        "client": "/C=BR/O=ICP-Brasil/OU=Varnel testes/CN=EMPRESA TESTE LTDA:11222333000181",
    }
    for name in ("server", "client"):
        openssl("req", "-new", *rsa, "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", subjects[name])
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write("basicConstraints=CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment,nonRepudiation\n"
                    + exts[name])
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext")
    openssl("pkcs12", "-export", "-in", "client.pem", "-inkey", "client.key",
            "-certfile", "ca.pem", "-out", "client.p12", "-passout", "pass:" + CLIENT_PASSWORD)
    with open(os.path.join(folder, "client.p12.pass"), "w") as f:
        f.write(CLIENT_PASSWORD)


def tls_context(folder, verify_mode):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    ctx.load_verify_locations(os.path.join(folder, "ca.pem"))
    ctx.verify_mode = verify_mode
    return ctx


def subject_text(cert):
    if not cert:
        return ""
    names = {"commonName": "CN", "organizationName": "O", "organizationalUnitName": "OU",
             "countryName": "C"}
    parts = []
    for rdn in reversed(cert.get("subject", ())):
        for key, value in rdn:
            parts.append("%s=%s" % (names.get(key, key), value))
    return ",".join(parts)


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.reset()

    def reset(self):
        self.answers = {}   # (server, path) -> [answer, ...]
        self.requests = {"authority": [], "efrete": []}
        self.efrete_requires_certificate = True

    def next_answer(self, server, path):
        with self.lock:
            queue = self.answers.get((server, path))
            if not queue:
                return None
            return queue.pop(0) if len(queue) > 1 else queue[0]


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, name, state, contexts, handler=None):
        self.name = name
        self.state = state
        self.contexts = contexts  # "required", "optional", "none"
        super().__init__(("127.0.0.1", port), handler or StandInHandler)

    def context(self):
        if self.name == "control":
            return self.contexts["none"]
        if self.name == "efrete" and not self.state.efrete_requires_certificate:
            return self.contexts["optional"]
        return self.contexts["required"]

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a silent client blocks nobody.
        request.settimeout(30)
        try:
            tls = self.context().wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            super().finish_request(tls, client_address)
        finally:
            try:
                tls.close()
            except OSError:
                pass


class StandInHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        server = self.server
        state = server.state
        path = urllib.parse.urlsplit(self.path).path
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode(),
            "client_subject": subject_text(self.connection.getpeercert()),
            "tls_version": self.connection.version() or "",
        }
        with state.lock:
            state.requests[server.name].append(record)
        answer = state.next_answer(server.name, path)
        if answer is None:
            answer = {"status": 404, "body": "no answer set for " + path,
                      "content_type": "text/plain"}
        if answer.get("hang"):
            state.stopping.wait(120)
            self.close_connection = True
            return
        data = answer.get("body", "").encode("utf-8")
        self.send_response(int(answer.get("status", 200)))
        self.send_header("Content-Type", answer.get("content_type",
                                                     "application/soap+xml; charset=utf-8"))
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class ControlHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, status, data):
        data = data.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        state = self.server.state
        with state.lock:
            if url.path == "/requests" and query.get("server") in state.requests:
                self.reply(200, json.dumps(state.requests[query["server"]]))
                return
            if url.path == "/answers" and "server" in query and "path" in query:
                answers = json.loads(body.decode("utf-8") or "[]")
                state.answers[(query["server"], query["path"])] = list(answers)
            elif url.path == "/reset":
                state.reset()
            elif url.path == "/efrete/client-certificate":
                state.efrete_requires_certificate = query.get("required", "1") != "0"
            else:
                self.reply(404, "{}")
                return
        self.reply(200, "{}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--efrete-port", type=int, default=0)
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    os.makedirs(folder, exist_ok=True)
    make_certificates(folder)

    state = State()
    contexts = {"required": tls_context(folder, ssl.CERT_REQUIRED),
                "optional": tls_context(folder, ssl.CERT_OPTIONAL),
                "none": tls_context(folder, ssl.CERT_NONE)}
    authority = TlsServer(0, "authority", state, contexts)
    efrete = TlsServer(args.efrete_port, "efrete", state, contexts)
    control = TlsServer(0, "control", state, contexts, ControlHandler)
    servers = [authority, efrete, control]
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()

    env = {
        "VARNEL_FISCAL_STANDIN_DIR": folder,
        "VARNEL_FISCAL_AUTHORITY_URL": "https://127.0.0.1:%d" % authority.server_address[1],
        "VARNEL_FISCAL_CONTROL_URL": "https://127.0.0.1:%d" % control.server_address[1],
        "VARNEL_EFRETE_URL": "https://127.0.0.1:%d" % efrete.server_address[1],
    }
    tmp = os.path.join(folder, "env.tmp")
    with open(tmp, "w") as f:
        for k, v in env.items():
            f.write("%s=%s\n" % (k, v))
    os.rename(tmp, os.path.join(folder, "env"))


    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: stop.set())
    signal.signal(signal.SIGINT, lambda *a: stop.set())
    while not stop.is_set():
        stop.wait(1)
    state.stopping.set()
    for s in servers:
        s.shutdown()
        s.server_close()


if __name__ == "__main__":
    main()
