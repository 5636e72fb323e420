// The page in headless Chromium, served from dist/web/ as tools/serve-web.sh
// serves it: a short game at a low level, take-back, a change of level, three
// lines of analysis and their stop, a bad FEN and PGN, and clicks that arrive
// while the engine searches. Screenshots go to build-web/test-artefacts/.
//
//   node --test web/test/          (after tools/build-web.sh)
// CHROMIUM names the browser (default /usr/bin/chromium).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { Chess } from 'chess.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const artefacts = join(root, 'build-web', 'test-artefacts');
const MOVE_TIME_MS = 300;
// A machine loaded many times over its cores may deliver a move late; the
// bounds below catch an engine that overruns its budget by far or hangs, not
// one that is slow.
const MOVE_SLACK_MS = 3000;
const STOP_LIMIT_MS = 1000;   // the engine yields every 15 ms; see the stop figure printed
const GAME_PLIES = 8;

let server;
let context;
let page;
let profile;

async function startServer() {
  server = spawn(join(root, 'tools', 'serve-web.sh'), ['0'], { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve(`http://127.0.0.1:${m[1]}/`);
    });
    server.on('exit', (code) => reject(new Error(`serve-web.sh ended (${code})`)));
  });
}

before(async () => {
  mkdirSync(artefacts, { recursive: true });
  const url = await startServer();
  profile = mkdtempSync(join(tmpdir(), 'tolvane-chromium-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1200, height: 760 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  page = await context.newPage();
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 60000 });
});

after(async () => {
  await context?.close();
  server?.kill();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

const pageState = () => page.evaluate(() => {
  const s = window.tolvane.state;
  return { fen: s.game.fen(), history: s.game.history({ verbose: true }).map((m) => m.lan), thinking: s.thinking,
           result: s.result, last: s.lastEngineMove, pgn: document.getElementById('pgn').value, mode: s.mode };
});
const engineLog = () => page.evaluate(() => window.tolvane.engine.log.slice());
const engineIdle = () => page.waitForFunction(() => !window.tolvane.engine.searching && !window.tolvane.state.thinking,
                                              null, { timeout: 60000 });
async function engineAnswers() {
  // The worker is alive and not searching: an isready gets its readyok.
  await page.evaluate(() => window.tolvane.engine.queue(() => window.tolvane.engine.isReady()));
}

// Clicks a square of the board as a player does, from the board's orientation.
async function clickSquare(square) {
  const box = await page.locator('#board').boundingBox();
  const orientation = await page.evaluate(() => window.tolvane.state.orientation);
  let file = square.charCodeAt(0) - 97;
  let rank = Number(square[1]) - 1;
  if (orientation === 'black') { file = 7 - file; rank = 7 - rank; }
  const size = box.width / 8;
  await page.mouse.click(box.x + (file + 0.5) * size, box.y + (7.5 - rank) * size);
}

async function setLevel(elo) {
  await page.evaluate((value) => {
    const level = document.getElementById('level');
    level.value = String(value);
    level.dispatchEvent(new Event('input'));
    level.dispatchEvent(new Event('change'));
  }, elo);
}

// The player's move by two clicks; the board must mark the piece's moves first.
async function playMove(move) {
  await clickSquare(move.from);
  const marked = await page.locator('#board square.move-dest').count();
  assert.ok(marked > 0, `no legal-move marks after picking ${move.from}`);
  await clickSquare(move.to);
  if (move.promotion) await page.click(`#promotion-choices button[data-piece="${move.promotion}"]`);
}

test('a short game at a low level: legal engine moves within their time, take-back, new level', async () => {
  await page.selectOption('#color', 'white');
  await page.fill('#movetime', String(MOVE_TIME_MS / 1000));
  await setLevel(800);
  await page.click('#new-game');
  await engineIdle();
  let log = await engineLog();
  assert.ok(log.includes('> setoption name UCI_Elo value 800'), 'the engine was not given UCI_Elo 800');

  const referee = new Chess();
  for (let ply = 0; ply < GAME_PLIES; ply += 2) {
    const state = await pageState();
    if (state.result) break;
    // The player's move: the first legal one that is no promotion, as the page offers it.
    const mine = referee.moves({ verbose: true }).find((m) => !m.promotion) || referee.moves({ verbose: true })[0];
    await playMove(mine);
    referee.move(mine);
    await page.waitForFunction((n) => window.tolvane.state.game.history().length > n || window.tolvane.state.result,
                               referee.history().length - 1, { timeout: 60000 });
    await engineIdle();
    const after = await pageState();
    if (after.result) break;
    assert.equal(after.history.length, referee.history().length + 1, 'the engine did not answer');
    const answer = after.history[after.history.length - 1];
    const legal = referee.moves({ verbose: true }).find((m) => m.lan === answer);
    assert.ok(legal, `engine move ${answer} is not legal in ${referee.fen()}`);
    referee.move(legal);
    assert.equal(after.last.uci, answer);
    assert.ok(after.last.ms <= MOVE_TIME_MS + MOVE_SLACK_MS, `engine took ${after.last.ms} ms for a ${MOVE_TIME_MS} ms move`);
  }
  const beforeTakeBack = await pageState();
  assert.equal(beforeTakeBack.fen, referee.fen());
  assert.ok(new Chess().loadPgn(beforeTakeBack.pgn) === undefined, 'the PGN does not load');
  await page.screenshot({ path: join(artefacts, 'game.png') });

  // Take-back: the engine's last answer and the player's move before it.
  await page.click('#take-back');
  const taken = await pageState();
  assert.equal(taken.history.length, beforeTakeBack.history.length - 2);
  assert.equal(taken.thinking, 0);

  // A new level reaches the engine before its next move.
  await setLevel(1500);
  await page.waitForFunction(() => window.tolvane.engine.log.includes('> setoption name UCI_Elo value 1500'), null,
                             { timeout: 30000 });
  const again = referee.history({ verbose: true });
  const replay = new Chess();
  for (const m of again.slice(0, taken.history.length)) replay.move(m);
  const next = replay.moves({ verbose: true })[0];
  await playMove(next);
  await page.waitForFunction((n) => window.tolvane.state.game.history().length > n + 1, taken.history.length,
                             { timeout: 60000 });
  await engineIdle();
  log = await engineLog();
  const eloAt = log.lastIndexOf('> setoption name UCI_Elo value 1500');
  const goAt = log.findLastIndex((l) => l.startsWith('> go movetime'));
  assert.ok(eloAt >= 0 && eloAt < goAt, 'the engine searched without the new UCI_Elo');
});

test('analysis: three lines with three first moves, stopped at once', async () => {
  await page.click('#tab-analyse');
  await page.fill('#paste', 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
  await page.click('#load');
  assert.equal((await pageState()).fen, 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
  await page.selectOption('#multipv', '3');
  await page.click('#analyse-start');
  await page.waitForFunction(() => {
    const lines = window.tolvane.state.lines;
    return lines.length === 3 && lines.every((l) => l && l.depth >= 6);
  }, null, { timeout: 60000 });
  const firsts = await page.locator('#lines li').evaluateAll((items) => items.map((li) => li.dataset.first));
  assert.equal(firsts.length, 3);
  assert.equal(new Set(firsts).size, 3, `first moves ${firsts} are not all different`);
  const texts = await page.locator('#lines li .pv').allTextContents();
  assert.ok(texts.every((t) => /^[KQRBNa-h]/.test(t)), `lines not in SAN: ${texts}`);
  assert.ok((await page.locator('#eval-text').textContent()).match(/^[+-]?\d+\.\d\d$|^#-?\d+$/));
  await page.screenshot({ path: join(artefacts, 'analysis.png') });

  // Stop: the bestmove comes back at once.
  const elapsed = await page.evaluate(async () => {
    const engine = window.tolvane.engine;
    const t0 = performance.now();
    document.getElementById('analyse-stop').click();
    while (engine.searching) await new Promise((r) => setTimeout(r, 1));
    return performance.now() - t0;
  });
  console.log(`# stop to bestmove in the page: ${elapsed.toFixed(0)} ms`);
  assert.ok(elapsed < STOP_LIMIT_MS, `the analysis took ${elapsed} ms to stop`);
  await engineAnswers();
});

test('a bad FEN or PGN is refused with a message and the game stays', async () => {
  const before = await pageState();
  for (const bad of ['8/8/8/8/8/8/8/8 w - - 0 1', 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1',
                     '1. e4 e5 2. Ke3 Nc6', '[Event "x"]\n\n1. e4 e4 *']) {
    await page.fill('#paste', bad);
    await page.click('#load');
    const message = page.locator('#message');
    assert.match(await message.textContent(), /^Not a legal (FEN|PGN)/, `no message for ${bad}`);
    assert.ok(await message.evaluate((m) => m.classList.contains('error')));
    assert.equal((await pageState()).fen, before.fen, `${bad} changed the position`);
  }
  await page.fill('#paste', '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6');
  await page.click('#load');
  assert.equal((await pageState()).history.length, 6);
});

test('the worker survives stop spam, take-back while searching and a new game during analysis', async () => {
  for (let i = 0; i < 5; i++) {
    await page.click('#analyse-start');
    for (let j = 0; j < 5; j++) await page.click('#analyse-stop', { force: true });
  }
  await engineIdle();
  await engineAnswers();
  // A move taken back while analysis runs: the analysis goes on from there.
  await page.click('#analyse-start');
  await page.waitForFunction(() => window.tolvane.state.lines.length > 0, null, { timeout: 30000 });
  await page.click('#take-back');
  await page.waitForFunction(() => window.tolvane.state.lines.length > 0 && window.tolvane.engine.searching, null,
                             { timeout: 30000 });
  // A new game while analysis runs, then a move taken back while the engine thinks.
  await page.click('#tab-play');
  await page.fill('#movetime', '3');
  await page.selectOption('#color', 'white');
  await page.click('#tab-analyse');
  await page.click('#analyse-start');
  await page.click('#new-game');
  await page.waitForFunction(() => window.tolvane.state.mode === 'play' && !window.tolvane.state.analysing, null,
                             { timeout: 30000 });
  await engineIdle();
  await playMove({ from: 'h2', to: 'h4' });
  await page.waitForFunction(() => window.tolvane.state.thinking || window.tolvane.state.game.history().length === 2,
                             null, { timeout: 30000 });
  await page.click('#take-back');
  const state = await pageState();
  assert.equal(state.history.length, 0);
  assert.equal(state.thinking, 0);
  await engineIdle();
  await page.waitForTimeout(3500);   // a late bestmove of the dropped think must not be played
  assert.equal((await pageState()).history.length, 0);
  // A move for the game after the analysis's three lines: one line again.
  await playMove({ from: 'e2', to: 'e4' });
  await page.waitForFunction(() => window.tolvane.state.game.history().length === 2 && !window.tolvane.state.thinking,
                             null, { timeout: 60000 });
  await engineAnswers();
  const log = await engineLog();
  const goAt = log.findLastIndex((l) => l.startsWith('> go movetime'));
  const linesAt = log.findLastIndex((l) => l.startsWith('> setoption name MultiPV'));
  assert.ok(goAt > linesAt && log[linesAt] === '> setoption name MultiPV value 1', 'the game search kept several lines');
  assert.ok(!log.some((l) => l.startsWith('! ')), `the worker failed: ${log.filter((l) => l.startsWith('! '))}`);
});
