#!/usr/bin/python3
"""SMTP test peer on 127.0.0.1.

Usage: smtp_peer.py --mode plain|starttls|tls --out DIR [--user U] [--reject ADDRESS ...] [--refuse-data REPLY]
The password of --user comes from the environment variable SMTP_PEER_PASSWORD.
Modes: plain (no TLS, AUTH allowed without TLS), starttls (STARTTLS required before anything else),
tls (TLS from the first byte). The TLS modes make a self-signed certificate for 127.0.0.1 and write
it to DIR/cert.pem. --refuse-data answers every message with REPLY (say "554 5.7.1 spam") instead of
taking it. Messages of up to 128 MiB are taken. Each accepted message is written to DIR/N.eml (raw bytes) and DIR/N.json
(envelope: mail_from, rcpt_tos), the JSON last. Prints the port on stdout and runs until SIGTERM or SIGINT.
"""
import argparse
import json
import os
import signal
import socket
import ssl
import subprocess
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_tls_context(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


class Recorder:
    def __init__(self, folder, rejected, refusal):
        self.folder = folder
        self.rejected = set(rejected)
        self.refusal = refusal
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.rejected:
            return "550 5.1.1 Destinatario desconocido"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refusal:
            return self.refusal
        with self.lock:
            self.count += 1
            number = self.count
        base = os.path.join(self.folder, str(number))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json.tmp", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 Message accepted"


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == self.user and auth_data.password == self.password)
        return AuthResult(success=ok, handled=False)  # not handled: the server answers 535


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "starttls", "tls"], required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--reject", action="append", default=[])
    parser.add_argument("--refuse-data", default="")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    options = {"hostname": "127.0.0.1", "port": free_port(), "data_size_limit": 128 * 1024 * 1024}
    if args.user:
        options["authenticator"] = Authenticator(args.user, os.environ.get("SMTP_PEER_PASSWORD", ""))
        options["auth_require_tls"] = args.mode != "plain"
    recorder = Recorder(args.out, args.reject, args.refuse_data)
    stop_signals = {signal.SIGINT, signal.SIGTERM}
    signal.pthread_sigmask(signal.SIG_BLOCK, stop_signals)  # the server threads inherit the mask
    if args.mode == "starttls":
        controller = Controller(recorder, tls_context=make_tls_context(args.out), require_starttls=True, **options)
    elif args.mode == "tls":
        controller = Controller(recorder, ssl_context=make_tls_context(args.out), **options)
    else:
        controller = Controller(recorder, **options)
    controller.start()
    print(controller.port, flush=True)
    signal.sigwait(stop_signals)
    controller.stop()


if __name__ == "__main__":
    main()
