#!/usr/bin/env python3
"""What grading costs per submission: dlx-grade against the shell loop of
docs/grading.md (morwen, then one tirrel --run per test), as medians of
interleaved runs and as ratios, on copies of examples/sum.s with the three
tests of tests/fixtures/grader/sum.toml. Not part of the test suite.

    bench/grade_bench.py [-b BUILD] [-n RUNS] [--loop N] [--grade N] [--pin CPU]

Figures: the cost of one submission graded by the loop and by dlx-grade
with one worker, and their ratio; dlx-grade with every core on 100, 1000
and 10000 submissions (wall time and time per submission, which should
stay flat); one submission graded from the command line, as written
(the summary table) and with --report json, against one morwen and
tirrel --run pair; the largest resident set of a worker. --pin runs the
interleaved figures on one processor, so that a worker's fork and its
parent share one core as the two programs of the pair do; the runs with
every core stay unpinned.
Where a spim is installed, `spim -file` on an equivalent program is
measured beside them."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FIXTURE = os.path.join(ROOT, "tests", "fixtures", "grader")
TESTS = [["--expect=R3=40", "--expect=result=40"],
         ["--set=table=1", "--set=table+1=2", "--set=table+2=3", "--set=table+3=4", "--set=table+4=5",
          "--expect=R3=15"],
         ["--expect=R1=table+5", "--expect=R2=0", "--dump=table:5"]]


def make_class(folder, count):
    """`count` single-file submissions (the fixture's single.s) in `folder`."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(FIXTURE, "class", "single.s"), encoding="utf-8") as source:
        text = source.read()
    names = []
    for k in range(count):
        name = os.path.join(folder, "%05d.s" % k)
        with open(name, "w", encoding="utf-8") as out:
            out.write(text)
        names.append(name)
    return names


def tests_file(work):
    path = os.path.join(work, "sum.toml")
    with open(os.path.join(FIXTURE, "sum.toml"), encoding="utf-8") as source:
        text = source.read().replace('include = ["lib"]\n', "")
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    return path


def shell_loop(build, names, work):
    """The loop of docs/grading.md, one tirrel --run per test."""
    for source in names:
        stem = source[:-2]
        if subprocess.call([os.path.join(build, "morwen"), "-l", stem + ".lab", source, stem + ".cod"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) != 1:
            continue
        for options in TESTS:
            subprocess.call([os.path.join(build, "tirrel"), "--run", "--steps", "100000", "--until", "halt",
                             "--labels", stem + ".lab", "--report", "json"] + options + [stem + ".cod"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)


def grade(build, toml, names, jobs, work):
    result = subprocess.run([os.path.join(build, "dlx-grade"), "-j", str(jobs), "--report", "json", toml] + names,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=work, check=True)
    lines = result.stdout.decode().count("\n")
    if lines != len(names) or b'"outcome":"passed"' not in result.stdout:
        sys.exit("dlx-grade did not grade every submission: %r" % result.stderr)


def grade_one(build, toml, source, work, *options):
    """`dlx-grade [OPTIONS] TESTS SUBMISSION` as a teacher types it, its
    output dropped like that of the pair it is set against (check_one reads
    it once)."""
    subprocess.call([os.path.join(build, "dlx-grade")] + list(options) + [toml, source],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)


def check_one(build, toml, source, work):
    result = subprocess.run([os.path.join(build, "dlx-grade"), toml, source],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=work, check=True)
    if b"6/6" not in result.stdout:
        sys.exit("dlx-grade did not grade the submission: %r" % result.stderr)


def timed(function, *arguments):
    start = time.perf_counter()
    function(*arguments)
    return time.perf_counter() - start


SINGLE_REPEATS = 20


def timed_single(function, *arguments):
    """The mean of SINGLE_REPEATS runs of a program that runs once: one
    round's figure of it."""
    return sum(timed(function, *arguments) for _ in range(SINGLE_REPEATS)) / SINGLE_REPEATS


def median_of_interleaved(runs, figures):
    """Runs every figure once per round, `runs` rounds; the median of each."""
    times = {name: [] for name in figures}
    for _ in range(runs):
        for name, call in figures.items():
            times[name].append(call())
    return {name: statistics.median(values) for name, values in times.items()}


def spim_figure(work):
    spim = shutil.which("spim")
    if not spim:
        return None
    program = os.path.join(work, "sum.asm")
    with open(program, "w", encoding="utf-8") as out:
        out.write(".data\ntable: .word 3, 7, 11, 13, 6\n.text\nmain: la $t1, table\nli $t2, 5\nli $t3, 0\n"
                  "loop: lw $t4, 0($t1)\nadd $t3, $t3, $t4\naddi $t1, $t1, 4\naddi $t2, $t2, -1\n"
                  "bnez $t2, loop\nli $v0, 10\nsyscall\n")
    return lambda: timed_single(subprocess.call, [spim, "-file", program], subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-b", "--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("-n", "--runs", type=int, default=5)
    parser.add_argument("--loop", type=int, default=200, help="submissions of the shell loop per run")
    parser.add_argument("--grade", type=int, default=2000, help="submissions of dlx-grade -j 1 per run")
    parser.add_argument("--pin", type=int, help="the processor of the interleaved figures")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="dlx-grade-bench.")
    try:
        toml = tests_file(work)
        loop_class = make_class(os.path.join(work, "loop"), args.loop)
        grade_class = make_class(os.path.join(work, "grade"), max(args.grade, 10000))
        one = grade_class[:1]
        figures = {
            "shell loop, per submission": lambda: timed(shell_loop, build, loop_class, work) / len(loop_class),
            "dlx-grade -j 1, per submission":
                lambda: timed(grade, build, toml, grade_class[:args.grade], 1, work) / args.grade,
            "dlx-grade sum.toml sum.s (one submission)": lambda: timed_single(grade_one, build, toml, one[0], work),
            "dlx-grade --report json, one submission":
                lambda: timed_single(grade_one, build, toml, one[0], work, "--report", "json"),
            "morwen + one tirrel --run": lambda: timed_single(shell_loop_one_test, build, loop_class[0], work),
        }
        spim = spim_figure(work)
        if spim:
            figures["spim -file, one program"] = spim
        check_one(build, toml, one[0], work)
        every_cpu = os.sched_getaffinity(0)
        if args.pin is not None:
            os.sched_setaffinity(0, {args.pin})
        medians = median_of_interleaved(args.runs, figures)
        os.sched_setaffinity(0, every_cpu)
        for name, value in medians.items():
            print("%-45s %9.3f ms" % (name, value * 1000))
        loop, graded = medians["shell loop, per submission"], medians["dlx-grade -j 1, per submission"]
        print("%-45s %9.1fx" % ("shell loop / dlx-grade -j 1", loop / graded))
        pair = medians["morwen + one tirrel --run"]
        print("%-45s %9.2fx" % ("one submission / morwen + tirrel --run",
                                medians["dlx-grade sum.toml sum.s (one submission)"] / pair))
        print("%-45s %9.2fx" % ("one submission, json / morwen + tirrel --run",
                                medians["dlx-grade --report json, one submission"] / pair))
        if spim:
            print("%-45s %9.1fx" % ("spim -file / dlx-grade -j 1 per submission",
                                    medians["spim -file, one program"] / graded))
        jobs = os.cpu_count() or 1
        for count in (100, 1000, 10000):
            wall = statistics.median(timed(grade, build, toml, grade_class[:count], jobs, work)
                                     for _ in range(args.runs))
            print("dlx-grade -j %-3d %6d submissions: %8.3f s wall, %7.4f ms per submission" %
                  (jobs, count, wall, wall * 1000 / count))
        peak = peak_resident_set(build, toml, grade_class, jobs, work)
        if peak:
            print("largest resident set of dlx-grade -j %d and its workers, 10000 submissions: %.1f MB" %
                  (jobs, peak / 1024))
    finally:
        shutil.rmtree(work)


def peak_resident_set(build, toml, names, jobs, work):
    """In kB, through GNU time: a child that Python forks counts Python's own
    pages in its largest resident set until it runs the program."""
    gnu_time = shutil.which("time", path="/usr/bin:/bin")
    if not gnu_time:
        return None
    result = subprocess.run([gnu_time, "-f", "%M", os.path.join(build, "dlx-grade"), "-j", str(jobs), "--report",
                             "json", toml] + names, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=work)
    return int(result.stderr.decode().split()[-1])


def shell_loop_one_test(build, source, work):
    stem = source[:-2]
    subprocess.call([os.path.join(build, "morwen"), "-l", stem + ".lab", source, stem + ".cod"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.call([os.path.join(build, "tirrel"), "--run", "--until", "halt", "--labels", stem + ".lab"] +
                    TESTS[0] + [stem + ".cod"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)


main()
