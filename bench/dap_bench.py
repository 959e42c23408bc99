#!/usr/bin/env python3
"""Speed figures of the debug adapter, as medians of several runs.

    bench/dap_bench.py build/tirrel-dap [runs]

Drives tirrel-dap on a pipe as a client does, on bench/countdown.cod (2^29
steps in a loop of two words) and bench/bubblesort.cod (72 million steps
that store into 4000 RAM words):
  continue  steps per second of a continue with breakpoints set, from the
            entry to the final loop (a breakpoint outside the loop, one on
            a word that never runs) and without any
  stepBack  the answer (response and stopped event) of a step back at the
            end of the run, far from the start
  reverseContinue  back from the end to a breakpoint on the first word,
            over the whole history
"""
import json, os, statistics, subprocess, sys, time

here = os.path.dirname(os.path.abspath(__file__))


class Adapter:
    def __init__(self, binary):
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.seq = 0

    def send(self, command, arguments=None):
        self.seq += 1
        body = json.dumps({"seq": self.seq, "type": "request", "command": command, "arguments": arguments or {}}).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()
        return self.seq

    def read(self):
        header = b""
        while not header.endswith(b"\r\n\r\n"):
            header += self.process.stdout.read(1)
        length = int(header.split(b":")[1].split(b"\r")[0])
        return json.loads(self.process.stdout.read(length))

    def until(self, test):
        while True:
            message = self.read()
            if test(message):
                return message

    def request(self, command, arguments=None, stopped=False):
        seq = self.send(command, arguments)
        response = self.until(lambda m: m.get("type") == "response" and m.get("request_seq") == seq)
        if not response["success"]:
            raise RuntimeError(response.get("message"))
        if stopped:
            return self.until(lambda m: m.get("event") == "stopped")
        return response

    def executed(self):
        variables = self.request("variables", {"variablesReference": 1})["body"]["variables"]
        return int(next(v["value"] for v in variables if v["name"] == "Executed"))

    def close(self):
        self.request("disconnect")
        self.process.stdin.close()
        self.process.wait()


def launch(binary, program, breakpoints):
    adapter = Adapter(binary)
    adapter.request("initialize", {"adapterID": "bench"})
    adapter.request("launch", {"program": program, "stopOnEntry": True})
    adapter.request("setInstructionBreakpoints", {"breakpoints": [{"instructionReference": b} for b in breakpoints]})
    adapter.request("configurationDone", stopped=True)
    return adapter


def measure(binary, program, breakpoints, runs):
    speeds, backs, reverses = [], [], []
    for _ in range(runs):
        adapter = launch(binary, program, breakpoints)
        start = time.perf_counter()
        stop = adapter.request("continue", stopped=True)
        spent = time.perf_counter() - start
        assert stop["body"].get("description") == "the program reached its final loop", stop
        speeds.append(adapter.executed() / spent)
        for _ in range(5):
            start = time.perf_counter()
            adapter.request("stepBack", stopped=True)
            backs.append(time.perf_counter() - start)
        adapter.request("setInstructionBreakpoints", {"breakpoints": [{"instructionReference": "0x0"}]})
        start = time.perf_counter()
        adapter.request("reverseContinue", stopped=True)
        reverses.append(time.perf_counter() - start)
        assert adapter.executed() == 0
        adapter.close()
    return statistics.median(speeds), statistics.median(backs), statistics.median(reverses)


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("%-48s %14s %12s %16s" % ("program, breakpoints", "continue", "stepBack", "reverseContinue"))
    for name in ("countdown.cod", "bubblesort.cod"):
        program = os.path.join(here, name)
        for label, breakpoints in (("none", []), ("two, on words that never run", ["0x7ffe", "0x7fff"])):
            speed, back, reverse = measure(binary, program, breakpoints, runs)
            print("%-48s %9.2f G/s %9.1f ms %13.0f ms" % (name + ", " + label, speed / 1e9, back * 1e3, reverse * 1e3))


main()
