#!/usr/bin/python3
"""SMTP sink of the demo: aiosmtpd on 127.0.0.1, keeping every message it receives.

    smtp_sink.py FOLDER [PORT]

Listens on PORT (a free one when 0 or absent), writes the port to FOLDER/port once it accepts
connections and each message to FOLDER/mail/NNNNNN.eml. Runs until it is killed.
"""
import asyncio
import os
import socket
import sys

from aiosmtpd.smtp import SMTP


class Handler:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "mail")
        os.makedirs(self.folder, exist_ok=True)
        self.count = len(os.listdir(self.folder))

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "%06d.eml" % self.count)
        with open(path + ".tmp", "wb") as f:
            f.write(envelope.original_content or b"")
        os.rename(path + ".tmp", path)
        return "250 OK"


async def serve(folder, port):
    handler = Handler(folder)
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", port))
    sock.listen(16)
    server = await asyncio.get_running_loop().create_server(
        lambda: SMTP(handler, hostname="localhost", decode_data=False), sock=sock)
    with open(os.path.join(folder, "port"), "w") as f:
        f.write(str(sock.getsockname()[1]))
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(serve(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 0))
