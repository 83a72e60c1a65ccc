#!/usr/bin/python3
"""A peer on 127.0.0.1 that takes a request and then answers one byte every half second, so that its
answer is whole only after ten seconds.

Usage: trickle_peer.py --protocol smtp|http --out DIR
smtp: a minimal SMTP dialogue that accepts everything up to the final "." of the message, then trickles
its "250" reply. http: reads one request with its body, then sends a status line and headers, and trickles
the body. Prints the port on stdout and runs until killed; DIR is unused.
"""
import argparse
import socketserver
import time


TRICKLED = 20


def trickle(connection, first, last=b""):
    """Sends `first`, then TRICKLED bytes half a second apart, then `last`; stops when the client goes away."""
    try:
        connection.sendall(first)
        for _ in range(TRICKLED):
            time.sleep(0.5)
            connection.sendall(b"x")
        connection.sendall(last)
    except OSError:
        pass


class Smtp(socketserver.StreamRequestHandler):
    def handle(self):
        reply = self.wfile.write
        reply(b"220 trickle ESMTP\r\n")
        while True:
            line = self.rfile.readline()
            if not line:
                return
            command = line[:4].upper()
            if command in (b"EHLO", b"HELO"):
                reply(b"250 trickle\r\n")
            elif command == b"DATA":
                reply(b"354 go on\r\n")
                while self.rfile.readline() not in (b".\r\n", b""):
                    pass
                trickle(self.connection, b"250 ", b"\r\n")
            elif command == b"QUIT":
                reply(b"221 bye\r\n")
                return
            else:
                reply(b"250 OK\r\n")


class Http(socketserver.StreamRequestHandler):
    def handle(self):
        length = 0
        while True:
            line = self.rfile.readline()
            if line in (b"\r\n", b""):
                break
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        self.rfile.read(length)
        trickle(self.connection, b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % TRICKLED)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--protocol", choices=["smtp", "http"], required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Smtp if args.protocol == "smtp" else Http)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
