#!/usr/bin/env python3
"""Fits Elo ratings to the games of one or more PGN files by maximum likelihood.

    tools/elo-fit.py [--anchor "NAME=RATING"]... [--prior D] FILE.pgn...

Every game with a result (1-0, 0-1, 1/2-1/2) counts; unfinished ones (*) are
skipped. Players are the White and Black tags. The model is the logistic Elo
curve: a player rated d points above the opponent is expected to score
1 / (1 + 10^(-d/400)), and a draw counts as half a point (the likelihood of a
game is p^s (1-p)^(1-s) for its score s). There is no colour advantage in the
model: matches that alternate colours cancel it out.

Anchors fix players to given ratings (for example "Stockfish 1600=1600");
the rest are fitted to them. Without anchors the ratings average 0. The
error bars are 95% intervals from the inverse of the Hessian of the
log-likelihood at its maximum, relative to the anchors (or to the average).
Counting a draw as two half games makes them slightly wide when many games
are drawn, which errs on the safe side.

A rating has no finite maximum when a group of players never lost a point to
the others (or never won one); the script names them and stops. --prior D adds
D virtual draws to every pair of players that met, which keeps such ratings
finite (a common, small regularisation: D = 1 or 2).

Exit status: 0 fitted, 1 no finite fit (disconnected or perfect scores),
2 bad usage or unreadable input.
"""

import argparse
import math
import re
import sys

# Slope of the logistic curve in natural units per Elo point.
ELO_SCALE = math.log(10.0) / 400.0
# Newton's method stops when no rating moves by more than this many points.
CONVERGED = 1e-7
MAX_ITERATIONS = 200
Z_95 = 1.959964

RESULT_SCORES = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}
TAG_LINE = re.compile(r'^\s*\[([A-Za-z0-9_]+)\s+"((?:[^"\\]|\\.)*)"\s*\]\s*$')


class FitError(Exception):
    """No finite maximum-likelihood fit exists for these games."""


def read_games(paths):
    """Returns (white, black, score) for every finished game and the number
    of games skipped for having no result."""
    games, skipped = [], 0

    def flush(tags):
        nonlocal skipped
        if not tags:
            return
        score = RESULT_SCORES.get(tags.get("Result", "*"))
        white, black = tags.get("White"), tags.get("Black")
        if score is None or not white or not black:
            skipped += 1
        else:
            games.append((white, black, score))

    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            tags, in_tags = {}, False
            for line in f:
                match = TAG_LINE.match(line)
                if match:
                    if not in_tags:
                        flush(tags)
                        tags, in_tags = {}, True
                    tags[match.group(1)] = re.sub(r'\\(.)', r'\1', match.group(2))
                elif line.strip() and not line.lstrip().startswith("%"):
                    in_tags = False
            flush(tags)
    return games, skipped


def expected(diff):
    """Expected score of a player rated diff points above the opponent."""
    return 1.0 / (1.0 + math.exp(-ELO_SCALE * diff))


def invert(matrix):
    """Inverse of a small square matrix (Gauss-Jordan, partial pivoting)."""
    n = len(matrix)
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        if abs(a[pivot][col]) < 1e-300:
            raise FitError("the information matrix is singular")
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [x / p for x in a[col]]
        for r in range(n):
            if r != col and a[r][col] != 0.0:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [row[n:] for row in a]


def check_finite(players, pairs, fixed, reference):
    """Raises FitError unless every player is tied to the fixed ones both by
    points won and by points lost: otherwise some group's ratings run off to
    plus or minus infinity. pairs maps (i, j) to [games, points of i];
    reference names the fixed players in messages."""
    n = len(players)
    hub = n  # all fixed players act as one node: they cannot move
    node = [hub if i in fixed else i for i in range(n)]
    beat = {k: set() for k in range(n + 1)}     # u -> v: u scored against v
    lost_to = {k: set() for k in range(n + 1)}  # v -> u: the same edge reversed
    for (i, j), (count, points) in pairs.items():
        u, v = node[i], node[j]
        if u == v:
            continue
        if points > 0:
            beat[u].add(v)
            lost_to[v].add(u)
        if points < count:
            beat[v].add(u)
            lost_to[u].add(v)

    def reach(edges):
        seen, todo = {hub}, [hub]
        while todo:
            for v in edges[todo.pop()]:
                if v not in seen:
                    seen.add(v)
                    todo.append(v)
        return seen

    touched = reach({k: beat[k] | lost_to[k] for k in beat})
    apart = [players[i] for i in range(n) if node[i] not in touched]
    if apart:
        raise FitError("not connected by games to %s: %s" % (reference, ", ".join(apart)))
    # Players the fixed ones never scored against can only go up; players who
    # never scored against the reachable rest can only go down.
    up = [players[i] for i in range(n) if node[i] not in reach(beat)]
    down = [players[i] for i in range(n) if node[i] not in reach(lost_to)]
    problems = []
    if up:
        problems.append("never lost a point to the others: " + ", ".join(up))
    if down:
        problems.append("never won a point from the others: " + ", ".join(down))
    if problems:
        raise FitError("; ".join(problems) + " (no finite rating; play more games or use --prior 1)")


def fit(games, anchors=None, prior=0.0):
    """Maximum-likelihood ratings for the games [(white, black, score)].

    anchors maps player names to fixed ratings; without any, the ratings
    average 0. Returns {name: (rating, half-width of the 95% interval or None
    for an anchor, games, points)}."""
    anchors = dict(anchors or {})
    players = []
    index = {}
    for white, black, _ in games:
        for name in (white, black):
            if name not in index:
                index[name] = len(players)
                players.append(name)
    missing = [a for a in anchors if a not in index]
    if missing:
        raise FitError("anchor without games: " + ", ".join(missing))
    if not players:
        raise FitError("no finished games")

    n = len(players)
    pairs = {}
    played = [0] * n
    points = [0.0] * n
    for white, black, score in games:
        i, j = index[white], index[black]
        if i == j:
            continue
        key, s = ((i, j), score) if i < j else ((j, i), 1.0 - score)
        entry = pairs.setdefault(key, [0.0, 0.0])
        entry[0] += 1
        entry[1] += s
        played[i] += 1
        played[j] += 1
        points[i] += score
        points[j] += 1.0 - score
    if prior > 0:
        for entry in pairs.values():
            entry[0] += prior
            entry[1] += prior / 2

    fixed = {index[a] for a in anchors} if anchors else {0}
    check_finite(players, pairs, fixed, "the anchors" if anchors else players[0])
    rating = [0.0] * n
    for name, value in anchors.items():
        rating[index[name]] = float(value)
    free = [i for i in range(n) if i not in fixed]
    position = {p: k for k, p in enumerate(free)}

    def information():
        """Gradient of the log-likelihood and the (negated) Hessian, over the
        free players, in rating points."""
        grad = [0.0] * len(free)
        info = [[0.0] * len(free) for _ in free]
        for (i, j), (count, score) in pairs.items():
            p = expected(rating[i] - rating[j])
            g = ELO_SCALE * (score - count * p)
            w = ELO_SCALE * ELO_SCALE * count * p * (1.0 - p)
            a, b = position.get(i), position.get(j)
            if a is not None:
                grad[a] += g
                info[a][a] += w
            if b is not None:
                grad[b] -= g
                info[b][b] += w
            if a is not None and b is not None:
                info[a][b] -= w
                info[b][a] -= w
        return grad, info

    covariance = []
    if free:
        for _ in range(MAX_ITERATIONS):
            grad, info = information()
            step = [sum(r * g for r, g in zip(row, grad)) for row in invert(info)]
            # Newton's step, damped so that no rating jumps more than 400
            # points at once (the curve is nearly flat far from the optimum).
            largest = max(abs(s) for s in step)
            scale = min(1.0, 400.0 / largest) if largest > 0 else 1.0
            for k, p in enumerate(free):
                rating[p] += scale * step[k]
            if largest * scale < CONVERGED:
                break
        else:
            raise FitError("Newton's method did not converge")
        _, info = information()
        covariance = invert(info)

    # Full covariance over all players (zero rows for fixed ones).
    full = [[0.0] * n for _ in range(n)]
    for a, i in enumerate(free):
        for b, j in enumerate(free):
            full[i][j] = covariance[a][b]
    if not anchors:
        # Shift to average 0; the errors become those of each rating
        # relative to the average: cov' = M cov M with M = I - 1/n.
        mean = sum(rating) / n
        rating = [r - mean for r in rating]
        row_mean = [sum(row) / n for row in full]
        total_mean = sum(row_mean) / n
        full = [[full[i][j] - row_mean[i] - row_mean[j] + total_mean for j in range(n)]
                for i in range(n)]

    result = {}
    for i, name in enumerate(players):
        error = None if name in anchors else Z_95 * math.sqrt(max(full[i][i], 0.0))
        result[name] = (rating[i], error, played[i], points[i])
    return result


def parse_anchor(text):
    name, sep, value = text.rpartition("=")
    try:
        rating = float(value)
    except ValueError:
        rating = None
    if not sep or not name or rating is None or not math.isfinite(rating):
        raise argparse.ArgumentTypeError("an anchor is NAME=RATING, e.g. \"Stockfish 1600=1600\"")
    return name, rating


def main(argv):
    parser = argparse.ArgumentParser(
        prog="elo-fit.py", description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    parser.add_argument("pgn", nargs="+", help="PGN files")
    parser.add_argument("--anchor", action="append", type=parse_anchor, default=[],
                        metavar="NAME=RATING", help="fix a player's rating (repeatable)")
    parser.add_argument("--prior", type=float, default=0.0, metavar="D",
                        help="virtual draws added to every pair that met (default 0)")
    args = parser.parse_args(argv)
    if args.prior < 0 or not math.isfinite(args.prior):
        parser.error("--prior wants a number of draws, 0 or more")

    try:
        games, skipped = read_games(args.pgn)
    except OSError as e:
        print("elo-fit: %s" % e, file=sys.stderr)
        return 2
    anchors = dict(args.anchor)
    try:
        table = fit(games, anchors, args.prior)
    except FitError as e:
        print("elo-fit: %s" % e, file=sys.stderr)
        return 1

    width = max([len("player")] + [len(name) for name in table])
    print("%-*s  %7s  %7s  %6s  %7s  %6s" % (width, "player", "rating", "95%", "games", "score", "%"))
    for name, (rating, error, count, points) in sorted(table.items(), key=lambda kv: -kv[1][0]):
        bar = "anchor" if error is None else "±%.0f" % error
        share = 100.0 * points / count if count else 0.0
        print("%-*s  %7.0f  %7s  %6d  %7.1f  %5.1f%%" % (width, name, rating, bar, count, points, share))
    note = "%d game(s)" % len(games)
    if skipped:
        note += ", %d without a result skipped" % skipped
    if args.prior:
        note += ", %g virtual draw(s) per pair" % args.prior
    if not anchors:
        note += ", ratings average 0"
    print(note)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
