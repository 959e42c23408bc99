#!/usr/bin/env python3
"""Speed of morwen-lsp: diagnostics after a change to a 10,000-line source,
and hover and definition answers, as medians of several runs.

    bench/lsp_bench.py SERVER [runs]
"""
import json, os, statistics, subprocess, sys, tempfile, time

server, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 9
folder = tempfile.mkdtemp()
lines = ["        PC = 0"] + [f"l{i}:  ADDI R1 R1 {i % 100}" for i in range(9998)] + ["        BEQZ R0 l0"]
text = "\n".join(lines) + "\n"
uri = "file://" + folder + "/big.s"
child = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

def send(message):
    body = json.dumps(message).encode()
    child.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    child.stdin.flush()

def receive():
    header = b""
    while not header.endswith(b"\r\n\r\n"):
        header += child.stdout.read(1)
    return json.loads(child.stdout.read(int(header.split(b":")[1].split(b"\r")[0])))

def until(ok):
    while True:
        message = receive()
        if ok(message):
            return message

send({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {"rootUri": "file://" + folder, "capabilities": {}}})
until(lambda m: m.get("id") == 0)
send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
      "params": {"textDocument": {"uri": uri, "languageId": "morwen", "version": 1, "text": text}}})
until(lambda m: m.get("method") == "textDocument/publishDiagnostics")

def timed(action, done):
    figures = []
    for run in range(runs):
        start = time.perf_counter()
        action(run)
        until(done)
        figures.append((time.perf_counter() - start) * 1000)
    return statistics.median(figures)

def change(run):
    broken = text.replace("BEQZ R0 l0", "BEQZ R0 nowhere" if run % 2 == 0 else "BEQZ R0 l1")
    send({"jsonrpc": "2.0", "method": "textDocument/didChange",
          "params": {"textDocument": {"uri": uri, "version": run + 2}, "contentChanges": [{"text": broken}]}})

def request(method):
    def action(run):
        send({"jsonrpc": "2.0", "id": 1000 + run, "method": method,
              "params": {"textDocument": {"uri": uri}, "position": {"line": 9999, "character": 17}}})
    return action

diagnostics = timed(change, lambda m: m.get("method") == "textDocument/publishDiagnostics")
request(  "textDocument/hover")(-1000); until(lambda m: m.get("id") == 0)  # warm the view
hover = timed(request("textDocument/hover"), lambda m: "id" in m)
definition = timed(request("textDocument/definition"), lambda m: "id" in m)
print(f"diagnostics after a change, 10,000 lines: {diagnostics:7.1f} ms  (target 50 ms, incl. the 10 ms pause)")
print(f"hover:                                    {hover:7.2f} ms  (target 5 ms)")
print(f"definition:                               {definition:7.2f} ms  (target 5 ms)")
child.stdin.close()
child.wait()
