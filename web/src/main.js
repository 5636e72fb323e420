// The page: play Tolvane at a chosen strength, or analyse a position with
// several lines. chess.js keeps the game and decides legality and results;
// chessground draws the board; the engine runs in a Web Worker (engine.js).
import { Chessground } from '@lichess-org/chessground';
import { Chess, DEFAULT_POSITION } from 'chess.js';
import { Engine } from './engine.js';

const ELO_STEP = 50;
const MAX_LINES = 5;
const PROMOTION_PIECES = ['q', 'r', 'b', 'n'];
const PIECE_NAMES = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' };

const $ = (id) => document.getElementById(id);
const engine = new Engine('tolvane.js');

const state = {
  mode: 'play',            // 'play' or 'analyse'
  game: new Chess(),
  startFen: DEFAULT_POSITION,
  playerColor: 'white',
  orientation: 'white',
  result: null,            // {score, reason} once the game is over
  thinking: 0,             // the engine's think for the game in progress: its id, 0 none
  thinkStarted: 0,
  analysing: false,
  lines: [],               // analysis lines by multipv index
  clocks: null,            // {white, black, inc} in ms with the clock on
  clockTurnStart: 0,
  clockTimer: 0,
  searchId: 0,             // changes whenever the game is taken back, reset or reloaded
  lastEngineMove: null,    // {uci, ms, budget}: for the tests and the status line
};

const board = Chessground($('board'), {
  fen: state.game.fen(),
  orientation: 'white',
  movable: { free: false, showDests: true, events: { after: onBoardMove } },
  premovable: { enabled: false },
  highlight: { lastMove: true, check: true },
  animation: { duration: 150 },
});

// ---- Board and game ----

function legalDests(game) {
  const dests = new Map();
  for (const m of game.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    dests.get(m.from).push(m.to);
  }
  return dests;
}

function colorName(c) { return c === 'w' ? 'white' : 'black'; }

function playerMayMove() {
  if (state.mode === 'analyse') return true;
  return !state.result && !state.thinking && colorName(state.game.turn()) === state.playerColor;
}

function syncBoard() {
  const game = state.game;
  const history = game.history({ verbose: true });
  const last = history[history.length - 1];
  const mayMove = playerMayMove() && !game.isGameOver();
  board.set({
    fen: game.fen(),
    orientation: state.orientation,
    turnColor: colorName(game.turn()),
    check: game.inCheck() ? colorName(game.turn()) : false,
    lastMove: last ? [last.from, last.to] : undefined,
    movable: { color: mayMove ? colorName(game.turn()) : undefined, dests: mayMove ? legalDests(game) : new Map() },
  });
  renderMoves();
  renderStatus();
}

function renderMoves() {
  const history = state.game.history();
  const startMover = new Chess(state.startFen).turn();
  let moveNumber = Number(state.startFen.split(' ')[5]) || 1;
  const rows = [];
  let i = 0;
  if (startMover === 'b' && history.length) {
    rows.push(`<li value="${moveNumber}"><span>…</span><span>${history[0]}</span></li>`);
    i = 1;
    moveNumber++;
  }
  for (; i < history.length; i += 2, moveNumber++)
    rows.push(`<li value="${moveNumber}"><span>${history[i]}</span><span>${history[i + 1] || ''}</span></li>`);
  const list = $('moves');
  list.innerHTML = rows.join('');
  list.scrollTop = list.scrollHeight;
  $('pgn').value = pgnText();
}

function pgnText() {
  const g = new Chess();
  if (state.startFen !== DEFAULT_POSITION) {
    g.load(state.startFen);
    g.setHeader('SetUp', '1');
    g.setHeader('FEN', state.startFen);
  }
  for (const m of state.game.history({ verbose: true })) g.move(m.san);
  g.setHeader('Event', state.mode === 'play' ? 'Game against Tolvane' : 'Analysis');
  g.setHeader('Site', 'Browser');
  g.setHeader('Date', new Date().toISOString().slice(0, 10).replace(/-/g, '.'));
  if (state.mode === 'play') {
    const level = levelName();
    g.setHeader('White', state.playerColor === 'white' ? 'Player' : `Tolvane (${level})`);
    g.setHeader('Black', state.playerColor === 'black' ? 'Player' : `Tolvane (${level})`);
  }
  if (state.result) {
    g.setHeader('Result', state.result.score);
    g.setHeader('Termination', state.result.reason);
  }
  let text = g.pgn();
  if (state.result && !text.trim().endsWith(state.result.score)) text = `${text.trimEnd()} ${state.result.score}`;
  return text;
}

// The game's result from the position, or null while it goes on.
function gameResult(game) {
  if (game.isCheckmate()) {
    const winner = game.turn() === 'w' ? 'Black' : 'White';
    return { score: winner === 'White' ? '1-0' : '0-1', reason: `${winner} wins by checkmate` };
  }
  if (game.isStalemate()) return { score: '1/2-1/2', reason: 'Draw by stalemate' };
  if (game.isInsufficientMaterial()) return { score: '1/2-1/2', reason: 'Draw by insufficient material' };
  if (game.isThreefoldRepetition()) return { score: '1/2-1/2', reason: 'Draw by threefold repetition' };
  if (game.isDrawByFiftyMoves()) return { score: '1/2-1/2', reason: 'Draw by the fifty-move rule' };
  return null;
}

function renderStatus() {
  const status = $('status');
  if (state.result) {
    status.textContent = `${state.result.score}: ${state.result.reason}`;
    status.dataset.result = state.result.score;
    return;
  }
  delete status.dataset.result;
  const side = state.game.turn() === 'w' ? 'White' : 'Black';
  if (state.mode === 'analyse') status.textContent = `Analysis: ${side} to move`;
  else if (state.thinking) status.textContent = `Tolvane (${levelName()}) is thinking…`;
  else status.textContent = `${side} to move${state.game.inCheck() ? ', in check' : ''}: your move`;
}

function finishIfOver() {
  if (state.mode !== 'play' || state.result) return;
  const result = gameResult(state.game);
  if (result) endGame(result);
}

function endGame(result) {
  state.result = result;
  stopClock();
  if (state.thinking) {
    state.thinking = 0;
    engine.stop();
  }
  syncBoard();
}

// A move made on the board; a pawn on the last rank first asks for its piece.
async function onBoardMove(from, to) {
  const game = state.game;
  const candidates = game.moves({ verbose: true }).filter((m) => m.from === from && m.to === to);
  if (!candidates.length) { syncBoard(); return; }
  let promotion;
  if (candidates[0].promotion) {
    promotion = await choosePromotion(colorName(game.turn()));
    if (!promotion) { syncBoard(); return; }
  }
  game.move({ from, to, promotion });
  afterMove();
}

function choosePromotion(color) {
  return new Promise((resolve) => {
    const dialog = $('promotion');
    const choices = $('promotion-choices');
    choices.innerHTML = '';
    for (const p of PROMOTION_PIECES) {
      const button = document.createElement('button');
      const piece = document.createElement('piece');
      piece.className = `${color} ${PIECE_NAMES[p]}`;
      button.appendChild(piece);
      button.dataset.piece = p;
      button.title = PIECE_NAMES[p];
      button.onclick = () => { dialog.close(); resolve(p); };
      choices.appendChild(button);
    }
    dialog.onclose = () => resolve(null);
    dialog.showModal();
  });
}

function afterMove() {
  if (state.mode === 'play') {
    switchClock();
    finishIfOver();
    syncBoard();
    if (!state.result) engineMove();
  } else {
    syncBoard();
    if (state.analysing) startAnalysis();
    else clearLines();
  }
}

// ---- Playing ----

function levelElo() { return Number($('level').value); }
function levelName() {
  const elo = levelElo();
  return elo >= Number($('level').max) ? 'full strength' : `${elo}`;
}

function positionCommand() {
  const moves = state.game.history({ verbose: true }).map((m) => m.lan);
  const start = state.startFen === DEFAULT_POSITION ? 'startpos' : `fen ${state.startFen}`;
  return `position ${start}${moves.length ? ` moves ${moves.join(' ')}` : ''}`;
}

function moveTimeMs() { return Math.round(Number($('movetime').value) * 1000); }

function goCommand() {
  if (!state.clocks) return `go movetime ${moveTimeMs()}`;
  const c = state.clocks;
  return `go wtime ${Math.max(0, Math.round(c.white))} btime ${Math.max(0, Math.round(c.black))} winc ${c.inc} binc ${c.inc}`;
}

async function engineMove() {
  if (state.mode !== 'play' || state.result) return;
  if (colorName(state.game.turn()) === state.playerColor) return;
  const id = ++state.searchId;
  state.thinking = id;
  state.thinkStarted = performance.now();
  syncBoard();
  const budget = state.clocks ? state.clocks[colorName(state.game.turn())] : moveTimeMs();
  engine.setOption('MultiPV', 1);   // analysis may have left more lines set
  const best = await engine.go(positionCommand(), goCommand());
  if (state.thinking !== id || state.searchId !== id) return;   // taken back, new game, or over
  state.thinking = 0;
  const ms = performance.now() - state.thinkStarted;
  const move = best && best !== '(none)' && best !== '0000'
    ? state.game.moves({ verbose: true }).find((m) => m.lan === best) : null;
  if (!move) {
    showMessage(`Tolvane answered ${best ? `an illegal move (${best})` : 'no move'}; the game stops here.`);
    state.lastEngineMove = { uci: best, ms, budget, legal: false };
    syncBoard();
    return;
  }
  state.lastEngineMove = { uci: best, ms, budget, legal: true };
  state.game.move(move);
  switchClock();
  finishIfOver();
  syncBoard();
}

async function newGame() {
  state.searchId++;
  state.thinking = 0;
  stopClock();
  stopAnalysis();
  const choice = $('color').value;
  state.playerColor = choice === 'random' ? (Math.random() < 0.5 ? 'white' : 'black') : choice;
  state.orientation = state.playerColor;
  state.game = new Chess();
  state.startFen = DEFAULT_POSITION;
  state.result = null;
  state.mode = 'play';
  showMessage('');
  setupClocks();
  renderMode();
  syncBoard();
  await engine.newGame();
  await applyLevel();
  engineMove();
}

// Takes back the last move of each side (or the engine's think in progress)
// so that it is the player's turn again.
function takeBack() {
  if (state.mode !== 'play') {
    if (state.game.undo()) { syncBoard(); if (state.analysing) startAnalysis(); else clearLines(); }
    return;
  }
  if (!state.game.history().length) return;
  state.searchId++;
  if (state.thinking) { state.thinking = 0; engine.stop(); }
  state.result = null;
  state.game.undo();
  if (colorName(state.game.turn()) !== state.playerColor) state.game.undo();
  if (colorName(state.game.turn()) !== state.playerColor) {
    // The player's first turn is after the engine's first move: let it play that again.
    syncBoard();
    engineMove();
    return;
  }
  if (state.clocks) { state.clockTurnStart = performance.now(); runClock(); }
  syncBoard();
}

async function applyLevel() {
  const elo = levelElo();
  $('level-value').textContent = levelName();
  // Every level goes through UCI_Elo; the top of the range is the full engine.
  await engine.setOption('UCI_LimitStrength', 'true');
  await engine.setOption('UCI_Elo', elo);
}

// ---- Clock ----

function setupClocks() {
  stopClock();
  if ($('timemode').value !== 'clock') { state.clocks = null; renderClocks(); return; }
  const base = Number($('clock-minutes').value) * 60000;
  state.clocks = { white: base, black: base, inc: Math.round(Number($('clock-increment').value) * 1000) };
  state.clockTurnStart = performance.now();
  renderClocks();
  runClock();
}

function runClock() {
  stopClock();
  if (!state.clocks || state.result) return;
  state.clockTimer = setInterval(() => {
    renderClocks();
    const side = colorName(state.game.turn());
    if (currentClock(side) <= 0) {
      state.clocks[side] = 0;
      const winner = side === 'white' ? 'Black' : 'White';
      endGame({ score: winner === 'White' ? '1-0' : '0-1', reason: `${winner} wins on time` });
    }
  }, 100);
}

function stopClock() {
  if (state.clockTimer) clearInterval(state.clockTimer);
  state.clockTimer = 0;
}

function currentClock(side) {
  if (!state.clocks) return 0;
  const running = side === colorName(state.game.turn()) && !state.result;
  return state.clocks[side] - (running ? performance.now() - state.clockTurnStart : 0);
}

// The side that just moved pays its time and gets its increment.
function switchClock() {
  if (!state.clocks || state.result) return;
  const moved = state.game.turn() === 'w' ? 'black' : 'white';
  state.clocks[moved] -= performance.now() - state.clockTurnStart;
  state.clocks[moved] += state.clocks.inc;
  state.clockTurnStart = performance.now();
  renderClocks();
  runClock();
}

function formatClock(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

function renderClocks() {
  const shown = !!state.clocks && state.mode === 'play';
  $('clocks').hidden = !shown;
  if (!shown) return;
  $('clock-white').textContent = formatClock(currentClock('white'));
  $('clock-black').textContent = formatClock(currentClock('black'));
  $('clock-white').classList.toggle('running', state.game.turn() === 'w' && !state.result);
  $('clock-black').classList.toggle('running', state.game.turn() === 'b' && !state.result);
}

// ---- Analysis ----

function lineCount() { return Math.min(MAX_LINES, Math.max(1, Number($('multipv').value) || 1)); }

async function startAnalysis() {
  state.analysing = true;
  const id = ++state.searchId;
  clearLines();
  renderAnalysisButtons();
  await engine.setOption('MultiPV', lineCount());
  if (state.searchId !== id || !state.analysing) return;
  if (state.game.isGameOver()) { state.analysing = false; renderAnalysisButtons(); renderLines(); return; }
  const fen = state.game.fen();
  await engine.go(positionCommand(), 'go infinite', (info) => {
    if (state.searchId === id) onAnalysisInfo(info, fen);
  });
  if (state.searchId === id) { state.analysing = false; renderAnalysisButtons(); }
}

function stopAnalysis() {
  if (!state.analysing) return;
  state.analysing = false;
  state.searchId++;
  engine.stop();
  renderAnalysisButtons();
}

function clearLines() { state.lines = []; renderLines(); }

// Turns the info line's moves into SAN from the position they start from.
function sanLine(fen, pv) {
  const g = new Chess(fen);
  const sans = [];
  for (const uci of pv) {
    const m = g.moves({ verbose: true }).find((x) => x.lan === uci);
    if (!m) break;
    g.move(m);
    sans.push(m.san);
  }
  return sans;
}

function onAnalysisInfo(info, fen) {
  if (!info.pv || !info.pv.length || info.depth === undefined) return;
  if (info.cp === undefined && info.mate === undefined) return;
  const index = (info.multipv || 1) - 1;
  if (index >= MAX_LINES) return;
  state.lines[index] = { depth: info.depth, cp: info.cp, mate: info.mate, uci: info.pv, san: sanLine(fen, info.pv), bound: info.bound,
                         white: fen.split(' ')[1] === 'w' };
  renderLines();
}

// Score text from White's side, as the bar shows it.
function scoreText(line) {
  const sign = line.white ? 1 : -1;
  if (line.mate !== undefined) return `#${line.mate * sign}`;
  const cp = (line.cp * sign) / 100;
  return `${cp > 0 ? '+' : ''}${cp.toFixed(2)}`;
}

function renderLines() {
  const rows = state.lines.filter(Boolean).map((l, i) =>
    `<li data-first="${l.uci[0]}"><span class="score">${scoreText(l)}</span><span class="depth">d${l.depth}</span>` +
    `<span class="pv">${l.san.join(' ')}</span></li>`);
  $('lines').innerHTML = rows.join('');
  const top = state.lines[0];
  let whiteShare = 0.5;
  if (top) {
    const sign = top.white ? 1 : -1;
    if (top.mate !== undefined) whiteShare = top.mate * sign > 0 ? 1 : 0;
    else whiteShare = 1 / (1 + Math.exp((-top.cp * sign) / 250));
  }
  $('evalbar-white').style.height = `${(whiteShare * 100).toFixed(1)}%`;
  $('evalbar').title = top ? scoreText(top) : '';
  $('eval-text').textContent = top ? scoreText(top) : '';
}

function renderAnalysisButtons() {
  $('analyse-start').disabled = state.analysing;
  $('analyse-stop').disabled = !state.analysing;
}

// A FEN or a PGN from the box: loaded only when it is legal, else the game stays.
function loadPasted() {
  const text = $('paste').value.trim();
  if (!text) { showMessage('Paste a FEN or a PGN first.', true); return; }
  let game;
  let startFen;
  const looksLikeFen = /^[1-8pnbrqkPNBRQK]+(\/[1-8pnbrqkPNBRQK]+){7}\s/.test(text + ' ') && !text.includes('[') && !/\d+\./.test(text);
  try {
    if (looksLikeFen) {
      game = new Chess(text);
      startFen = game.fen();
    } else {
      game = new Chess();
      game.loadPgn(text);
      const start = new Chess();
      start.loadPgn(text);
      while (start.undo()) { /* back to the first position */ }
      startFen = start.fen();
    }
  } catch (error) {
    const what = looksLikeFen ? 'FEN' : 'PGN';
    showMessage(`Not a legal ${what}: ${String(error.message || error).replace(/^Error: /, '')}. The position is unchanged.`, true);
    return;
  }
  stopAnalysis();
  state.game = game;
  state.startFen = startFen;
  state.result = null;
  state.mode = 'analyse';
  showMessage(looksLikeFen ? 'Position loaded.' : `Game loaded: ${game.history().length} plies.`);
  renderMode();
  clearLines();
  syncBoard();
}

function showMessage(text, isError = false) {
  const box = $('message');
  box.textContent = text;
  box.classList.toggle('error', isError);
}

// ---- Modes and controls ----

function setMode(mode) {
  if (state.mode === mode) return;
  state.searchId++;
  if (state.thinking) { state.thinking = 0; engine.stop(); }
  stopAnalysis();
  stopClock();
  state.mode = mode;
  if (mode === 'analyse') state.result = null;
  renderMode();
  syncBoard();
  if (mode === 'play') {
    state.result = gameResult(state.game);
    if (state.clocks) { state.clockTurnStart = performance.now(); runClock(); }
    syncBoard();
    engineMove();
  }
}

function renderMode() {
  $('tab-play').classList.toggle('active', state.mode === 'play');
  $('tab-analyse').classList.toggle('active', state.mode === 'analyse');
  $('play-panel').hidden = state.mode !== 'play';
  $('analyse-panel').hidden = state.mode !== 'analyse';
  document.body.dataset.mode = state.mode;
  renderClocks();
  renderAnalysisButtons();
}

function renderTimeMode() {
  const clock = $('timemode').value === 'clock';
  $('movetime-row').hidden = clock;
  $('clock-row').hidden = !clock;
}

function setupControls() {
  const elo = engine.options.UCI_Elo;
  const level = $('level');
  if (elo && elo.min !== undefined && elo.max !== undefined) {
    level.min = String(elo.min);
    level.max = String(elo.max);
  }
  level.step = String(ELO_STEP);
  $('level-value').textContent = levelName();
  level.oninput = () => { $('level-value').textContent = levelName(); };
  level.onchange = () => applyLevel();
  $('new-game').onclick = () => newGame();
  $('take-back').onclick = () => takeBack();
  $('flip').onclick = () => {
    state.orientation = state.orientation === 'white' ? 'black' : 'white';
    board.set({ orientation: state.orientation });
  };
  $('timemode').onchange = () => renderTimeMode();
  $('tab-play').onclick = () => setMode('play');
  $('tab-analyse').onclick = () => setMode('analyse');
  $('analyse-start').onclick = () => startAnalysis();
  $('analyse-stop').onclick = () => stopAnalysis();
  $('multipv').onchange = () => { if (state.analysing) startAnalysis(); };
  $('load').onclick = () => loadPasted();
  $('copy-pgn').onclick = async () => {
    const text = pgnText();
    try { await navigator.clipboard.writeText(text); showMessage('PGN copied.'); }
    catch { $('pgn').select(); showMessage('Select the PGN and copy it with Ctrl+C.'); }
  };
  renderTimeMode();
}

async function init() {
  showMessage('Starting the engine…');
  renderMode();
  syncBoard();
  await engine.ready;
  setupControls();
  showMessage('');
  document.body.dataset.ready = '1';
  await newGame();
}

// What the tests look at.
window.tolvane = { state, engine, board };

init();
