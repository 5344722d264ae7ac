#!/usr/bin/python3
"""SMTP server for the tests: aiosmtpd on a free 127.0.0.1 port.

Writes the port it listens on to FOLDER/port once it accepts connections, and every message it
receives to FOLDER/mail/NNNNNN.eml (raw bytes) and NNNNNN.json (envelope, login, TLS).
With TLS, a throwaway CA and a server certificate for localhost/127.0.0.1 are made in FOLDER
first; the client trusts FOLDER/ca.pem.
"""
import argparse
import asyncio
import json
import os
import socket
import ssl
import subprocess

from aiosmtpd.smtp import SMTP, AuthResult


def make_certificates(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Varnel test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-new", *ec, "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=localhost")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    return ctx


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.rename(tmp, path)


class Handler:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "mail")
        os.makedirs(self.folder, exist_ok=True)
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%06d" % self.count)
        write_atomically(base + ".eml", envelope.original_content or b"")
        login = getattr(session, "varnel_login", None)
        meta = {
            "mail_from": envelope.mail_from or "",
            "rcpt_to": list(envelope.rcpt_tos),
            "auth_user": login[0] if login else "",
            "auth_password": login[1] if login else "",
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "helo": session.host_name or "",
        }
        # The JSON file comes last: its presence means the message is complete.
        write_atomically(base + ".json", json.dumps(meta).encode())
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    # Any login is accepted; the test reads what was sent.
    session.varnel_login = (auth_data.login.decode("utf-8", "replace"),
                            auth_data.password.decode("utf-8", "replace"))
    return AuthResult(success=True)


async def serve(args):
    tls = None
    if args.security != "plain":
        tls = make_certificates(args.folder)
    handler = Handler(args.folder)

    def factory():
        return SMTP(handler,
                    hostname="localhost",
                    decode_data=False,
                    tls_context=tls if args.security == "starttls" else None,
                    require_starttls=False,
                    authenticator=authenticator,
                    auth_required=args.require_auth,
                    auth_require_tls=False)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    server = await asyncio.get_running_loop().create_server(
        factory, sock=sock, ssl=tls if args.security == "implicit_tls" else None)
    write_atomically(os.path.join(args.folder, "port"), str(sock.getsockname()[1]).encode())
    asyncio.get_running_loop().create_task(watch_parent(os.getppid()))
    async with server:
        await server.serve_forever()


async def watch_parent(parent):
    # A test that crashed cannot stop us; we must not outlive it.
    while os.getppid() == parent:
        await asyncio.sleep(0.5)
    os._exit(0)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--folder", required=True)
    p.add_argument("--security", choices=["plain", "starttls", "implicit_tls"], default="plain")
    p.add_argument("--require-auth", action="store_true")
    asyncio.run(serve(p.parse_args()))


if __name__ == "__main__":
    main()
