#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: every input (and "base\\ninput" pair) of the Web
Platform Tests URL data, one file each, into an output folder."""
import argparse
import hashlib
import json
import os
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wpt-dir", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    seeds = set()
    for name in ("urltestdata.json", "toascii.json", "IdnaTestV2.json"):
        with open(os.path.join(args.wpt_dir, name), encoding="utf-8") as f:
            cases = json.load(f)
        for case in cases:
            if not isinstance(case, dict):
                continue
            text = case.get("input", "")
            if name != "urltestdata.json":
                text = "https://" + text + "/x"
            seeds.add(text)
            if case.get("base"):
                seeds.add(case["base"] + "\n" + text)
    for seed in seeds:
        # Lone surrogates in the data become the invalid bytes a fuzzer should see too.
        data = seed.encode("utf-8", "surrogatepass")
        digest = hashlib.sha1(data).hexdigest()
        with open(os.path.join(args.out, digest), "wb") as f:
            f.write(data)
    print(f"{len(seeds)} seeds in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
