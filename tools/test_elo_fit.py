#!/usr/bin/env python3
"""Tests of tools/elo-fit.py on synthetic games: python3 tools/test_elo_fit.py"""

import importlib.util
import math
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "elo-fit.py")
_spec = importlib.util.spec_from_file_location("elo_fit", SCRIPT)
elo_fit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(elo_fit)

SCORES = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}


def games_of(rows):
    """(white, black, result text) rows, each with a count."""
    return [(w, b, SCORES[r]) for w, b, r, count in rows for _ in range(count)]


def write_pgn(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w", newline="") as f:
        f.write(text)
    return path


class FitTest(unittest.TestCase):
    def test_two_players_match_the_closed_form(self):
        # 75 points of 100 against an anchor: 400 log10(3) above it, with the
        # error bar of the Fisher information of 100 games at p = 0.75.
        games = games_of([("A", "B", "1-0", 50), ("B", "A", "1/2-1/2", 50)])
        table = elo_fit.fit(games, {"B": 1600})
        rating, error, count, points = table["A"]
        self.assertAlmostEqual(rating, 1600 + 400 * math.log10(3), places=4)
        info = (math.log(10) / 400) ** 2 * 100 * 0.75 * 0.25
        self.assertAlmostEqual(error, 1.959964 / math.sqrt(info), places=4)
        self.assertEqual((count, points), (100, 75.0))
        self.assertEqual(table["B"][:2], (1600.0, None))

    def test_optimum_meets_the_score_equations(self):
        # At the maximum every fitted player's expected score equals the
        # actual one; moving an anchor moves every rating by as much.
        rows = [("A", "B", "1-0", 7), ("B", "A", "1-0", 3), ("A", "B", "1/2-1/2", 4),
                ("B", "C", "1-0", 5), ("C", "B", "1/2-1/2", 6), ("C", "D", "0-1", 2),
                ("D", "C", "0-1", 9), ("A", "D", "1/2-1/2", 3), ("D", "A", "0-1", 4),
                ("B", "D", "1-0", 1), ("D", "B", "1-0", 2)]
        games = games_of(rows)
        table = elo_fit.fit(games, {"D": 1500})
        for player in "ABC":
            expected = sum(elo_fit.expected(table[w][0] - table[b][0]) if w == player
                           else 1 - elo_fit.expected(table[w][0] - table[b][0])
                           for w, b, _ in games if player in (w, b))
            self.assertAlmostEqual(expected, table[player][3], places=6)
        shifted = elo_fit.fit(games, {"D": 1600})
        for player in "ABC":
            self.assertAlmostEqual(shifted[player][0] - table[player][0], 100, places=5)
            self.assertAlmostEqual(shifted[player][1], table[player][1], places=5)
        # Two anchors pull the chain between them: C, fixed lower, drags the rest down.
        two = elo_fit.fit(games, {"D": 1500, "C": 1300})
        self.assertLess(two["A"][0], table["A"][0])

    def test_without_anchors_the_ratings_average_zero(self):
        games = games_of([("A", "B", "1-0", 6), ("B", "A", "1/2-1/2", 4), ("B", "C", "1-0", 3),
                          ("C", "A", "1/2-1/2", 2), ("C", "B", "1-0", 2)])
        table = elo_fit.fit(games)
        self.assertAlmostEqual(sum(r for r, *_ in table.values()), 0, places=6)
        anchored = elo_fit.fit(games, {"C": 0})
        gap = table["A"][0] - table["B"][0]
        self.assertAlmostEqual(anchored["A"][0] - anchored["B"][0], gap, places=5)
        # Two players: each sits half the gap from the mean, half the bar each.
        pair = elo_fit.fit(games_of([("A", "B", "1-0", 3), ("B", "A", "1-0", 1)]))
        versus = elo_fit.fit(games_of([("A", "B", "1-0", 3), ("B", "A", "1-0", 1)]), {"B": 0})
        self.assertAlmostEqual(pair["A"][1], versus["A"][1] / 2, places=5)

    def test_games_that_allow_no_finite_rating_are_named(self):
        cases = [
            ("perfect score", [("A", "B", "1-0", 3), ("B", "A", "0-1", 2)], {"B": 1000}, "never lost a point"),
            ("zero score", [("A", "B", "0-1", 3), ("C", "B", "1/2-1/2", 1)], {"B": 1000}, "never won a point from the others: A"),
            ("a group on its own", [("A", "B", "1-0", 1), ("B", "A", "1-0", 1),
                                    ("C", "D", "1/2-1/2", 2)], {"A": 1000}, "not connected"),
            ("anchor without games", [("A", "B", "1-0", 1), ("B", "A", "1-0", 1)], {"Z": 0}, "anchor without"),
        ]
        for label, rows, anchors, message in cases:
            with self.subTest(label):
                with self.assertRaises(elo_fit.FitError) as caught:
                    elo_fit.fit(games_of(rows), anchors)
                self.assertIn(message, str(caught.exception))
        # One virtual draw makes a perfect 5/5 a finite 5.5/6.
        table = elo_fit.fit(games_of(cases[0][1]), {"B": 1000}, prior=1)
        self.assertAlmostEqual(table["A"][0], 1000 + 400 * math.log10(5.5 / 0.5), places=4)


class PgnTest(unittest.TestCase):
    def test_reads_players_and_results_and_skips_unfinished_games(self):
        text = ('[Event "x"]\r\n[White "Tolvane \\"L1200\\""]\r\n[Black "Stockfish 1600"]\r\n'
                '[Result "1-0"]\r\n\r\n1. e4 {[%clk 0:01:00] a comment} e5 1-0\r\n'
                '[Event "x"]\n[White "Stockfish 1600"]\n[Black "Tolvane \\"L1200\\""]\n'
                '[Result "1/2-1/2"]\n1. d4 d5 1/2-1/2\n\n'
                '[Event "x"]\n[White "A"]\n[Black "B"]\n[Result "*"]\n\n1. c4 *\n\n'
                '[Event "x"]\n[White "B"]\n[Black "A"]\n\n1. c4 0-1\n')
        with tempfile.TemporaryDirectory() as d:
            games, skipped = elo_fit.read_games([write_pgn(d, "g.pgn", text)])
        self.assertEqual(games, [('Tolvane "L1200"', "Stockfish 1600", 1.0),
                                 ("Stockfish 1600", 'Tolvane "L1200"', 0.5)])
        self.assertEqual(skipped, 2)


class CommandTest(unittest.TestCase):
    def run_fit(self, *args):
        return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=60)

    def test_table_from_two_files_and_exit_codes(self):
        one = '[White "Tolvane L1400"]\n[Black "Stockfish 1400"]\n[Result "%s"]\n\n1. e4 %s\n\n'
        with tempfile.TemporaryDirectory() as d:
            first = write_pgn(d, "a.pgn", one % ("1-0", "1-0") * 3 + one % ("0-1", "0-1"))
            second = write_pgn(d, "b.pgn", one % ("1/2-1/2", "1/2-1/2") * 2)
            done = self.run_fit(first, second, "--anchor", "Stockfish 1400=1400")
            self.assertEqual(done.returncode, 0, done.stderr)
            lines = done.stdout.splitlines()
            self.assertEqual(lines[0].split(), ["player", "rating", "95%", "games", "score", "%"])
            # 4 of 6 points: 400 log10(2) = 120 points above the anchor.
            self.assertEqual(lines[1].split()[:4], ["Tolvane", "L1400", "1520", lines[1].split()[3]])
            self.assertTrue(lines[1].split()[3].startswith("±"))
            self.assertEqual(lines[1].split()[4:], ["6", "4.0", "66.7%"])
            self.assertEqual(lines[2].split()[2:], ["1400", "anchor", "6", "2.0", "33.3%"])
            self.assertEqual(self.run_fit(first, "--anchor", "Stockfish 1400=1400").returncode, 0)
            perfect = write_pgn(d, "c.pgn", one % ("1-0", "1-0"))
            failed = self.run_fit(perfect)
            self.assertEqual(failed.returncode, 1)
            self.assertIn("never won a point from the others: Stockfish 1400", failed.stderr)
            self.assertEqual(self.run_fit(first, "--anchor", "no rating").returncode, 2)
            self.assertEqual(self.run_fit(os.path.join(d, "missing.pgn")).returncode, 2)


if __name__ == "__main__":
    unittest.main()
