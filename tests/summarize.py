#!/usr/bin/env python3
"""Sums the test results of every layer into one closing line: "N passed, N failed", after
the slowest tests of all layers when asked (--slowest N).

Each argument is LABEL=DIR, where DIR holds ctest.xml (ctest's JUnit report) and gtest/,
into which GoogleTest executables write their own XML (named after the ctest test).
A GoogleTest executable counts its cases; any other ctest test counts as one.
"""
import argparse
import os
import sys
import xml.etree.ElementTree as ET


def gtest_counts(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return None
    passed = failed = skipped = 0
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stage-failures", type=int, default=0)
    parser.add_argument("--slowest", type=int, default=0,
                        help="also list this many of the slowest tests of all layers")
    parser.add_argument("layers", nargs="*")
    args = parser.parse_args()

    total_passed = total_failed = total_skipped = 0
    timings = []  # (seconds, "label: test")
    for layer in args.layers:
        label, _, directory = layer.partition("=")
        report = os.path.join(directory, "ctest.xml")
        try:
            cases = list(ET.parse(report).getroot().iter("testcase"))
        except (OSError, ET.ParseError):
            print(f"{label}: no ctest report", file=sys.stderr)
            total_failed += 1
            continue
        passed = failed = skipped = 0
        for case in cases:
            name = case.get("name", "")
            ok = case.get("status") == "run" and case.find("failure") is None
            if case.get("status") in ("notrun", "disabled"):
                skipped += 1
                continue
            try:
                timings.append((float(case.get("time", "0")), f"{label}: {name}"))
            except ValueError:
                pass
            counts = gtest_counts(os.path.join(directory, "gtest", name + ".xml"))
            if counts is None:
                passed, failed = passed + ok, failed + (not ok)
                if not ok:
                    print(f"{label}: FAILED {name}", file=sys.stderr)
                continue
            p, f, s = counts
            if not ok and f == 0:
                f = 1  # the executable failed outside its cases (crash, leak, exit code)
            if f:
                print(f"{label}: FAILED {name} ({f} failing)", file=sys.stderr)
            passed, failed, skipped = passed + p, failed + f, skipped + s
        print(f"{label}: {passed} passed, {failed} failed, {skipped} skipped")
        total_passed += passed
        total_failed += failed
        total_skipped += skipped

    if args.slowest > 0 and timings:
        print(f"slowest tests (of {len(timings)}):")
        for seconds, name in sorted(timings, reverse=True)[:args.slowest]:
            print(f"  {seconds:7.1f} s  {name}")

    total_failed += args.stage_failures
    line = f"{total_passed} passed, {total_failed} failed"
    if total_skipped:
        line += f", {total_skipped} skipped"
    print(line)
    return 0 if total_failed == 0 and total_passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
