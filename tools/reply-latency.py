#!/usr/bin/env python3
"""How long readyok (UCI) and pong (xboard) take while a search with many
threads runs: the engines given are measured pair by pair, in turn, each round
a fresh engine on `go infinite` (UCI) or `analyze` (xboard) that is asked a
few times after a warm-up; the medians are printed per engine and protocol.

    tools/reply-latency.py [--threads 256] [--rounds 3] ENGINE [BASELINE ...]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

ASKS = 4           # questions per round, after the warm-up
WARM_UP_S = 1.0    # the helpers are all searching by then
PAUSE_S = 0.5      # between two questions


def measure(engine, protocol, threads):
    with tempfile.TemporaryDirectory() as work:
        p = subprocess.Popen([engine], cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True, bufsize=1)

        def send(line):
            p.stdin.write(line + "\n")
            p.stdin.flush()

        def until(prefix):
            while True:
                line = p.stdout.readline()
                if not line or line.startswith(prefix):
                    return line

        if protocol == "uci":
            send("uci")
            send(f"setoption name Threads value {threads}")
            send("isready")
            until("readyok")
            send("position startpos")
            send("go infinite")
        else:
            send("xboard")
            send("nopost")
            send(f"cores {threads}")
            send("ping 0")
            until("pong 0")
            send("analyze")
        time.sleep(WARM_UP_S)
        waits = []
        for i in range(1, ASKS + 1):
            start = time.monotonic()
            if protocol == "uci":
                send("isready")
                until("readyok")
            else:
                send(f"ping {i}")
                until(f"pong {i}")
            waits.append(time.monotonic() - start)
            time.sleep(PAUSE_S)
        send("stop" if protocol == "uci" else "exit")
        send("quit")
        p.wait(timeout=60)
        return waits


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--threads", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("engines", nargs="+")
    args = parser.parse_args()
    args.engines = [os.path.abspath(e) for e in args.engines]  # each runs in a scratch folder
    waits = {(e, proto): [] for e in args.engines for proto in ("uci", "xboard")}
    for _ in range(args.rounds):
        for proto in ("uci", "xboard"):
            for engine in args.engines:
                w = measure(engine, proto, args.threads)
                print(f"  {engine} {proto}: " + " ".join(f"{x * 1000:.0f}" for x in w) + " ms", flush=True)
                waits[(engine, proto)] += w
    for (engine, proto), w in waits.items():
        print(f"{engine} {proto} Threads {args.threads}: median {statistics.median(w) * 1000:.0f} ms, "
              f"worst {max(w) * 1000:.0f} ms over {len(w)} questions")


if __name__ == "__main__":
    main()
