#!/usr/bin/env python3
"""Speed and memory of morwen-lsp, as medians of several runs: diagnostics
after a one-character change (sent as an incremental edit) to sources of
10,000 and 100,000 lines and to one with 12,000 warnings; hover and
definition at the end of the longest; the outline, the semantic tokens and
a completion of it, with the server's peak memory.

    bench/lsp_bench.py SERVER [runs]
"""
import json, os, statistics, subprocess, sys, tempfile, time

server, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 9
folder = tempfile.mkdtemp()


class Session:
    def __init__(self, debounce_ms):
        self.child = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 1
        self.request("initialize", {"rootUri": "file://" + folder, "capabilities": {},
                                    "initializationOptions": {"debounceMs": debounce_ms}})
        self.notify("initialized", {})

    def send(self, message):
        body = json.dumps(message).encode()
        self.child.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.child.stdin.flush()

    def receive(self):
        """The body of the next message, unparsed: reading a publication of
        thousands of diagnostics into Python objects would be timed too."""
        header = b""
        while not header.endswith(b"\r\n\r\n"):
            header += self.child.stdout.read(1)
        return self.child.stdout.read(int(header.split(b":")[1].split(b"\r")[0]))

    def until(self, ok):
        while True:
            body = self.receive()
            if ok(body):
                return body

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params):
        self.next_id += 1
        wanted = self.next_id
        self.send({"jsonrpc": "2.0", "id": wanted, "method": method, "params": params})
        return self.until(lambda body: body.startswith(b'{"jsonrpc":"2.0","id":%d,' % wanted))

    def peak_kb(self):
        with open(f"/proc/{self.child.pid}/status") as status:
            return int(next(line for line in status if line.startswith("VmHWM")).split()[1])

    def close(self):
        self.child.stdin.close()
        self.child.wait()


def published(uri, version):
    start = b'{"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":%s,"version":%d,' % (
        json.dumps(uri).encode(), version)
    return lambda body: body.startswith(start)


def diagnostics_after_change(session, uri, text, line, column):
    """Median milliseconds from a one-character edit to its publication."""
    session.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "morwen", "version": 1,
                                                             "text": text}})
    session.until(published(uri, 1))
    figures = []
    for run in range(runs):
        version = run + 2
        edit = {"range": {"start": {"line": line, "character": column}, "end": {"line": line, "character": column + 1}},
                "text": "x" if run % 2 == 0 else "0"}
        start = time.perf_counter()
        session.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                  "contentChanges": [edit]})
        session.until(published(uri, version))
        figures.append((time.perf_counter() - start) * 1000)
    return statistics.median(figures)


def timed_request(session, method, params):
    figures = []
    for _ in range(runs):
        start = time.perf_counter()
        session.request(method, params)
        figures.append((time.perf_counter() - start) * 1000)
    return statistics.median(figures)


def program(lines):
    body = [f"l{i}:  ADDI R1 R1 {i % 100}" for i in range(lines - 2)]
    return "\n".join(["        PC = 0"] + body + ["        BEQZ R0 l0"]) + "\n"


for debounce in (0, 10):
    print(f"pause after a change: {debounce} ms")
    for lines, goal in ((10000, 20), (100000, 100)):
        session = Session(debounce)
        uri = f"file://{folder}/big{lines}.s"
        text = program(lines)
        # The last "0" of the jump's target turns to "x" and back: an error, then none.
        ms = diagnostics_after_change(session, uri, text, lines - 1, len("        BEQZ R0 l"))
        print(f"  diagnostics after a change, {lines:7,} lines:  {ms:8.1f} ms  (goal {goal} ms)")
        if lines == 100000 and debounce == 0:
            at = {"textDocument": {"uri": uri}, "position": {"line": lines - 1, "character": 17}}
            session.request("textDocument/hover", at)  # builds the view
            print(f"  hover at 100,000 lines:                {timed_request(session, 'textDocument/hover', at):8.2f} ms  (goal 1 ms)")
            print(f"  definition at 100,000 lines:           {timed_request(session, 'textDocument/definition', at):8.2f} ms  (goal 1 ms)")
            document = {"textDocument": {"uri": uri}}
            session.request("textDocument/documentSymbol", document)
            session.request("textDocument/semanticTokens/full", document)
            session.request("textDocument/completion", {"textDocument": {"uri": uri},
                                                        "position": {"line": 5, "character": 6}})
            print(f"  peak memory with outline, tokens, completion: {session.peak_kb() / 1024:6.1f} MB  (goal 128 MB)")
            # A hover right after a change: answered while the assembly runs, not after it.
            before, figures = 0, []
            for run in range(runs):
                version = runs + 2 + run
                edit = {"range": {"start": {"line": 1, "character": 0}, "end": {"line": 1, "character": 1}},
                        "text": "m" if run % 2 == 0 else "l"}
                session.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                          "contentChanges": [edit]})
                start = time.perf_counter()
                session.next_id += 1
                wanted = b'{"jsonrpc":"2.0","id":%d,' % session.next_id
                session.send({"jsonrpc": "2.0", "id": session.next_id, "method": "textDocument/hover", "params": at})
                first = session.until(lambda body: body.startswith(wanted) or published(uri, version)(body))
                before += first.startswith(wanted)
                if first.startswith(wanted):
                    figures.append((time.perf_counter() - start) * 1000)
                    session.until(published(uri, version))
                else:
                    session.until(lambda body: body.startswith(wanted))
                    figures.append((time.perf_counter() - start) * 1000)
            print(f"  hover right after a change:            {statistics.median(figures):8.2f} ms, "
                  f"before the diagnostics in {before} of {runs}")
        session.close()
    session = Session(debounce)
    uri = f"file://{folder}/warnings.s"
    # Each value is cut to 16 bits: one warning per line.
    text = "        PC = 0\n" + "".join(f"        ADDI R1 R0 {70000 + i}\n" for i in range(12000))
    ms = diagnostics_after_change(session, uri, text, 1, len("        ADDI R1 R0 7"))
    print(f"  diagnostics after a change, 12,000 warnings: {ms:6.1f} ms  (goal 20 ms)")
    session.close()
