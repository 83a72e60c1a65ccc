#!/usr/bin/python3
"""HTTP mail relay test peer on 127.0.0.1.

Usage: relay_peer.py --out DIR [--status CODE] [--answer TEXT]
Each POST is recorded as DIR/N.body (raw request body), DIR/N.txt (its fields, the Base64 body decoded,
for people to read) and DIR/N.type (its Content-Type), the type last; the answer is TEXT in UTF-8 with the given status. N goes on from the mails already in DIR, so a second run
keeps the first one's. Prints the port on stdout, runs until killed.
"""
import argparse
import base64
import email
import email.policy
import http.server
import os
import threading


def readable(content_type, body):
    form = email.message_from_bytes(b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body,
                                    policy=email.policy.default)
    lines = []
    for part in form.iter_parts():
        name = part.get_param("name", "", header="content-disposition")
        value = part.get_payload(decode=True) or b""
        if name in ("Html", "Texto"):
            value = base64.b64decode(value)
        lines.append("%s: %s" % (name, value.decode("utf-8", "replace")))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--answer", default="")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    numbers = [int(name.split(".")[0]) for name in os.listdir(args.out) if name.split(".")[0].isdigit()]
    counter = {"n": max(numbers, default=0)}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock:
                counter["n"] += 1
                base = os.path.join(args.out, str(counter["n"]))
            with open(base + ".body", "wb") as f:
                f.write(body)
            with open(base + ".txt", "w", encoding="utf-8") as f:
                f.write(readable(self.headers.get("Content-Type", ""), body))
            with open(base + ".type.tmp", "w") as f:
                f.write(self.headers.get("Content-Type", ""))
            os.replace(base + ".type.tmp", base + ".type")
            answer = args.answer.encode("utf-8")
            self.send_response(args.status)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, *unused):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
