#!/usr/bin/env python3
"""Reads a report of dlx-grade with a real parser and prints one line per
test: "submission<TAB>test<TAB>outcome<TAB>score". Fails (status 1, the
reason on standard error) when the report lacks what its readers need.

    read_reports.py csv|json|junit|tap|gradescope TESTS-NAMES-FILE < REPORT

TESTS-NAMES-FILE holds the test names, one a line, in the tests file's
order, with their points after a tab; csv and tap name no outcome, so they
print "passed" or "not passed" there, and gradescope names no submission."""
import csv
import io
import json
import re
import sys
import xml.etree.ElementTree as ElementTree


def fail(reason):
    sys.stderr.write(reason + "\n")
    sys.exit(1)


def read_csv(text, tests):
    rows = list(csv.reader(io.StringIO(text, newline="")))
    header = rows[0]
    if header[:3] != ["submission", "score", "max_score"] or header[3:] != [t for t, _ in tests]:
        fail("csv header %r" % header)
    for row in rows[1:]:
        if len(row) != len(header):
            fail("csv row %r" % row)
        if sum(int(v) for v in row[3:]) != int(row[1]):
            fail("csv score %r" % row)
        for (name, points), value in zip(tests, row[3:]):
            passed = int(value) == points and points > 0
            yield row[0], name, "passed" if passed else "not passed", int(value)


def read_json(text, tests):
    for line in text.splitlines():
        record = json.loads(line)
        for key in ("submission", "score", "max_score", "main", "assembler", "message", "tests"):
            if key not in record:
                fail("json lacks %s" % key)
        for test in record["tests"]:
            yield record["submission"], test["name"], test["outcome"], test["score"]


# The attributes that the JUnit schema requires and dashboards read.
SUITE_ATTRIBUTES = ("name", "tests", "failures", "errors", "time")
CASE_ATTRIBUTES = ("name", "classname", "time")


def read_junit(text, tests):
    root = ElementTree.fromstring(text.encode("utf-8"))
    if root.tag != "testsuites":
        fail("junit root %s" % root.tag)
    for suite in root.findall("testsuite"):
        for attribute in SUITE_ATTRIBUTES:
            if attribute not in suite.attrib:
                fail("testsuite lacks %s" % attribute)
        cases = suite.findall("testcase")
        failures = sum(1 for c in cases if c.find("failure") is not None)
        errors = sum(1 for c in cases if c.find("error") is not None)
        if int(suite.get("tests")) != len(cases) or int(suite.get("failures")) != failures \
                or int(suite.get("errors")) != errors:
            fail("testsuite counts of %s" % suite.get("name"))
        for case, (name, points) in zip(cases, tests):
            for attribute in CASE_ATTRIBUTES:
                if attribute not in case.attrib:
                    fail("testcase lacks %s" % attribute)
            problem = case.find("failure")
            if problem is None:
                problem = case.find("error")
            outcome = "passed" if problem is None else problem.get("type")
            yield suite.get("name"), case.get("name"), outcome, points if problem is None else 0


TAP_LINE = re.compile(r"^(ok|not ok) (\d+) - (.*)$")


def read_tap(text, tests):
    """A small TAP 13 consumer: version, plan, numbered lines in order, and
    the YAML blocks between "  ---" and "  ..."."""
    lines = text.split("\n")
    if lines[0] != "TAP version 13":
        fail("tap version line %r" % lines[0])
    plan = re.match(r"^1\.\.(\d+)$", lines[1])
    if not plan:
        fail("tap plan %r" % lines[1])
    number, in_yaml = 0, False
    for line in lines[2:]:
        if in_yaml:
            in_yaml = line != "  ..."
            if in_yaml and not line.startswith("  "):
                fail("tap yaml line %r" % line)
            continue
        if line == "  ---":
            in_yaml = True
            continue
        if line == "":
            continue
        match = TAP_LINE.match(line)
        if not match:
            fail("tap line %r" % line)
        number += 1
        if int(match.group(2)) != number:
            fail("tap number %s" % match.group(2))
        description = match.group(3).replace("\\#", "#").replace("\\\\", "\\")
        test_index = (number - 1) % len(tests)
        name, points = tests[test_index]
        submission = description[: -len(": " + name)]
        ok = match.group(1) == "ok"
        yield submission, name, "passed" if ok else "not passed", points if ok else 0
    if number != int(plan.group(1)):
        fail("tap plan %s for %d lines" % (plan.group(1), number))


def read_gradescope(text, tests):
    results = json.loads(text)
    if sum(t["score"] for t in results["tests"]) != results["score"]:
        fail("gradescope score")
    for test, (name, points) in zip(results["tests"], tests):
        for key in ("name", "score", "max_score", "output"):
            if key not in test:
                fail("gradescope test lacks %s" % key)
        if test["max_score"] != points:
            fail("gradescope max_score of %s" % name)
        outcome = test["output"].split("\n")[0]
        yield "", test["name"], outcome, test["score"]


def main():
    form, names_file = sys.argv[1], sys.argv[2]
    tests = []
    with open(names_file, encoding="utf-8") as names:
        for line in names.read().splitlines():
            name, points = line.split("\t")
            tests.append((name, int(points)))
    text = sys.stdin.buffer.read().decode("utf-8")
    reader = {"csv": read_csv, "json": read_json, "junit": read_junit, "tap": read_tap,
              "gradescope": read_gradescope}[form]
    for row in reader(text, tests):
        print("%s\t%s\t%s\t%d" % row)


main()
