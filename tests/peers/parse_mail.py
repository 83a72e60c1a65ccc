#!/usr/bin/python3
"""Reads one raw mail (or a form body behind its Content-Type header) on stdin, prints it as JSON.

Output: {"subject": decoded subject, "from": [decoded name, address], "to": [addresses],
"cc": [addresses], "to_names" and "cc_names": [decoded display names], "headers": [[name, raw value], ...], "tree": part}
where part = {"type", "content_id", "disposition", "filename", "name" (form field), "charset", "cte",
"text" (decoded text parts), "sha256" (decoded leaf payload), "parts": [part, ...]}.
"""
import email
import email.header
import email.policy
import email.utils
import hashlib
import json
import sys


def describe(part):
    node = {
        "type": part.get_content_type(),
        "content_id": part.get("Content-ID", ""),
        "disposition": part.get_content_disposition() or "",
        "filename": part.get_filename() or "",
        "name": part.get_param("name", "", header="content-disposition"),
        "charset": part.get_content_charset() or "",
        "cte": part.get("Content-Transfer-Encoding", ""),
    }
    if part.is_multipart():
        node["parts"] = [describe(child) for child in part.get_payload()]
        return node
    payload = part.get_payload(decode=True) or b""
    node["sha256"] = hashlib.sha256(payload).hexdigest()
    if part.get_content_maintype() == "text":
        node["text"] = payload.decode(part.get_content_charset() or "utf-8", errors="replace")
    return node


def decoded(text):
    return str(email.header.make_header(email.header.decode_header(text)))


def main():
    raw = sys.stdin.buffer.read()
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    name, address = email.utils.parseaddr(message.get("From", ""))
    print(json.dumps({
        "subject": decoded(message.get("Subject", "")),
        "from": [decoded(name), address],
        "to": [a for _, a in email.utils.getaddresses(message.get_all("To", []))],
        "cc": [a for _, a in email.utils.getaddresses(message.get_all("Cc", []))],
        "to_names": [decoded(n) for n, _ in email.utils.getaddresses(message.get_all("To", []))],
        "cc_names": [decoded(n) for n, _ in email.utils.getaddresses(message.get_all("Cc", []))],
        "headers": [[name, str(value)] for name, value in message.items()],
        "tree": describe(message),
    }))


if __name__ == "__main__":
    main()
