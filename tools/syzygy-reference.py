#!/usr/bin/env python3
"""Random legal positions of three and four pieces and what Debian's fathom
command says of each, the reference the Syzygy probing tests compare with.

    tools/syzygy-reference.py [--count N] [--seed S] [--path DIR]      writes lines to stdout
    tools/syzygy-reference.py --check FILE [--sample N] [--path DIR]   asks fathom again

Each line: FEN|WDL|DTZ|winning|drawing|losing, the last three the numbers of
moves in each class (a cursed win or blessed loss counts as drawing, as fathom
lists them). About one position in four has an en-passant square, most of
them with a pawn that can take; one in five has a fifty-move counter above 0.
--check compares N lines of FILE (all when N is 0) with fathom's answers and
exits 1 on any difference.
"""
import argparse
import random
import subprocess
import sys

FATHOM = "/usr/games/fathom"
PIECES = "QRBNP"


def attacks(board, sq, colour):
    """Whether any piece of colour (0 White, 1 Black) attacks square sq (0 = a1)."""
    f, r = sq % 8, sq // 8
    for s, p in board.items():
        if (p.isupper() and colour == 1) or (p.islower() and colour == 0):
            continue
        kind = p.upper()
        pf, pr = s % 8, s // 8
        df, dr = f - pf, r - pr
        if kind == "K" and max(abs(df), abs(dr)) == 1:
            return True
        if kind == "N" and sorted((abs(df), abs(dr))) == [1, 2]:
            return True
        if kind == "P" and abs(df) == 1 and dr == (1 if colour == 0 else -1):
            return True
        lines = []
        if kind in "QR":
            lines += [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if kind in "QB":
            lines += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        for sf, sr in lines:
            x, y = pf + sf, pr + sr
            while 0 <= x < 8 and 0 <= y < 8:
                if x == f and y == r:
                    return True
                if (x + 8 * y) in board:
                    break
                x, y = x + sf, y + sr
    return False


def fen_of(board, white_to_move, ep, fifty):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get(f + 8 * r)
            if p is None:
                empty += 1
                continue
            if empty:
                row += str(empty)
                empty = 0
            row += p
        rows.append(row + (str(empty) if empty else ""))
    ep_text = "-" if ep is None else "abcdefgh"[ep % 8] + str(ep // 8 + 1)
    return "%s %s - %s %d 1" % ("/".join(rows), "w" if white_to_move else "b", ep_text, fifty)


def random_position(rng):
    while True:
        board = {}
        squares = rng.sample(range(64), 4)
        board[squares[0]] = "K"
        board[squares[1]] = "k"
        extra = rng.choice((1, 2))
        for i in range(extra):
            p = rng.choice(PIECES)
            board[squares[2 + i]] = p if rng.random() < 0.5 else p.lower()
        white = rng.random() < 0.5
        ep = None
        if rng.random() < 0.25:
            # The opponent's pawn has just double-stepped: it stands on its fourth
            # rank with the two squares behind it empty, and usually a pawn of the
            # side to move stands beside it.
            them = "p" if white else "P"
            us = them.swapcase()
            rank = 4 if white else 3
            f = rng.randrange(8)
            pawn = f + 8 * rank
            passed = pawn + (8 if white else -8)
            start = pawn + (16 if white else -16)
            for sq in [k for k, p in board.items() if p.upper() != "K"]:
                del board[sq]
            if pawn in board or passed in board or start in board:
                continue
            board[pawn] = them
            if extra == 2 and rng.random() < 0.8:
                side = f + rng.choice((-1, 1))
                if not 0 <= side < 8 or (side + 8 * rank) in board:
                    continue
                board[side + 8 * rank] = us
            elif extra == 2:
                free = [s for s in range(8, 56) if s not in board and s not in (passed, start)]
                p = rng.choice(PIECES)
                board[rng.choice(free)] = p if rng.random() < 0.5 else p.lower()
            ep = passed
        if any(p.upper() == "P" and (s < 8 or s >= 56) for s, p in board.items()):
            continue
        kings = {p: s for s, p in board.items() if p in "Kk"}
        # The side that has just moved may not be in check.
        if attacks(board, kings["k" if white else "K"], 0 if white else 1):
            continue
        fifty = 0 if ep is not None or rng.random() < 0.8 else rng.randrange(1, 100)
        return fen_of(board, white, ep, fifty)


def ask_fathom(path, fen):
    out = subprocess.run([FATHOM, "--path=" + path, fen], capture_output=True, text=True).stdout
    tags = {}
    for line in out.splitlines():
        if line.startswith("[") and '"' in line:
            name, value = line[1:].split(" ", 1)
            tags[name] = value.strip()[1:-2] if value.strip().endswith('"]') else value
    if "WDL" not in tags:
        return None

    def count(moves):
        return 0 if not moves else len(moves.split(", "))

    counts = [count(tags[t]) for t in ("WinningMoves", "DrawingMoves", "LosingMoves")]
    if sum(counts) == 0:     # checkmate or stalemate: no move to probe
        return None
    return "%s|%s|%s|%d|%d|%d" % (fen, tags["WDL"], tags["DTZ"], *counts)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=29)
    parser.add_argument("--path", default="runtime/syzygy")
    parser.add_argument("--check")
    parser.add_argument("--sample", type=int, default=0)
    args = parser.parse_args()
    if args.check:
        lines = [l.strip() for l in open(args.check) if l.strip() and not l.startswith("#")]
        if args.sample:
            lines = random.Random(args.seed).sample(lines, min(args.sample, len(lines)))
        bad = 0
        for line in lines:
            fresh = ask_fathom(args.path, line.split("|")[0])
            if fresh != line:
                print("differs: %s\n  fathom: %s" % (line, fresh))
                bad += 1
        print("syzygy-reference: %d of %d lines agree with fathom" % (len(lines) - bad, len(lines)))
        return 1 if bad else 0
    rng = random.Random(args.seed)
    written = set()
    print("# FEN|WDL|DTZ|winning|drawing|losing moves, from %s --path=DIR FEN" % FATHOM)
    while len(written) < args.count:
        fen = random_position(rng)
        if fen in written:
            continue
        line = ask_fathom(args.path, fen)
        if line is None:     # checkmate, stalemate: no root probe to compare
            continue
        written.add(fen)
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
