#!/usr/bin/env python3
# A scripted stand-in for pellmar's debugger (tests only). It takes
# "-proto r,m words..." like the real one and plays the steps of the JSON
# file named by STANDIN_PLAY, one per line:
#   ["expect"]          read one request line and log it
#   ["answer", TEXT]    write TEXT and a newline on the request socket
#   ["raw", TEXT]       write TEXT as it is on the request socket
#   ["message", TEXT]   write TEXT and a newline on the message socket
#   ["close"]           close the request socket
#   ["stdin"]           wait for a line typed on the terminal pane
#   ["exit"]            end (the front end then ends too)
# Without a play it logs requests and answers each with "#end ok" until
# its request socket closes. Everything it reads goes to STANDIN_LOG.
import json
import os
import sys

log = open(os.environ.get("STANDIN_LOG", os.devnull), "a", buffering=1)
log.write("argv " + json.dumps(sys.argv[1:]) + "\n")
if len(sys.argv) < 3 or sys.argv[1] != "-proto":
    sys.exit(2)
r, m = (int(x) for x in sys.argv[2].split(","))
requests = os.fdopen(r, "rb", buffering=0)
buffer = b""


def request():
    global buffer
    while b"\n" not in buffer:
        chunk = requests.read(4096)
        if not chunk:
            return None
        buffer += chunk
    line, _, buffer = buffer.partition(b"\n")
    text = line.decode()
    log.write("request " + json.dumps(text) + "\n")
    return text


play = os.environ.get("STANDIN_PLAY")
if play:
    for step in (json.loads(l) for l in open(play) if l.strip()):
        kind = step[0]
        if kind == "expect":
            request()
        elif kind == "answer":
            os.write(r, (step[1] + "\n").encode())
        elif kind == "raw":
            os.write(r, step[1].encode())
        elif kind == "message":
            os.write(m, (step[1] + "\n").encode())
        elif kind == "close":
            requests.close()
        elif kind == "stdin":
            log.write("typed " + json.dumps(sys.stdin.readline()) + "\n")
        elif kind == "exit":
            sys.exit(0)
while True:
    line = request()
    if line is None:
        break
    if not line.startswith("noresult "):
        os.write(r, b"#end ok\n")
