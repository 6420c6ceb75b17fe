#!/usr/bin/env python3
"""Writes the seed corpora of the decoder fuzzers: a few well-formed and nearly
well-formed inputs each, one file per input, into OUT/<fuzzer>/."""
import argparse
import hashlib
import json
import os
import struct
import sys

LINKS = ["tavelmir://open/story?id=42", "tavelmir://billing/complete",
         "tavelmir://auth/google?flow=" + "0123456789abcdef" * 4, "https://\u00e9a.\u00e9a.x/"]


def linux_payload(fields, version=2, token=b""):
    out = b"TVMH" + bytes([version])
    if version != 1:
        out += struct.pack("<I", len(token)) + token
    out += struct.pack("<I", len(fields))
    for field in fields:
        out += struct.pack("<I", len(field)) + field
    return out


def seeds():
    windows = [b"C:\\Work|C:\\Apps\\tavelmir-desktop.exe|" + LINKS[0].encode() + b"\0",
               b"|\0", b"\0", b"/w|/bin/app|\xff\xc3|\0after", b"no nul|a|b"]
    linux = [linux_payload([b"/home/u", b"/usr/bin/tavelmir-desktop", link.encode()])
             for link in LINKS]
    linux += [linux_payload([b"/w|x"]), linux_payload([b"", b"\xff"]),
              linux_payload([b"/w"], version=3), linux_payload([b"/w", b"a"])[:-1],
              linux_payload([b"/w", b"/bin/app"], version=1),
              linux_payload([b"/w", b"/bin/app"], token=b"a3c1e0f2-7d4b-4c55"),
              linux_payload([b"/w", b"/bin/app"], token=b"tok en")]
    events = [json.dumps([link]).encode() for link in LINKS]
    events += [json.dumps(LINKS).encode(), b"[]", b' [ "tavelmir:x" ] ', b'["a", 1]', b"{}",
               b'"tavelmir://a"', b'["tavelmir://a"] x']
    commands = [json.dumps({"command": name, "args": args}).encode() for name, args in [
        ("hello", None), ("plugin:event|listen", {"event": "deep-link://new-url", "handler": 1}),
        ("plugin:opener|open_url", {"url": "mailto:a@b.c"}), ("deep-link|get_current", [1, 2]),
        ("h\u00e9llo", {"a": [[[{"b": "c"}]]]}), ("", None)]]
    commands += [b'{"command":"a","command":"b"}', b'{"command":42}', b"[]", b"{}",
                 b'{"args":{"command":"x"}}', b'{"command":"x"} y', b'{"command":"\\ud800"}']
    return {"windows_hand_off": windows, "linux_hand_off": linux, "new_url_payload": events,
            "command_request": commands}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    for fuzzer, inputs in seeds().items():
        folder = os.path.join(args.out, fuzzer)
        os.makedirs(folder, exist_ok=True)
        for data in inputs:
            with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
