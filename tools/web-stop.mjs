// How long the WebAssembly engine takes to answer `stop` during `go infinite`:
// the engine in one file under Node, fed on standard input; a few tries after
// a second of search each, and their median. Prints the figures only.
//
//   node tools/web-stop.mjs build-web/tolvane_node.js [tries]
import { spawn } from 'node:child_process';

const [engineFile, triesText] = process.argv.slice(2);
const tries = Number(triesText || 5);
const SEARCH_MS = 1000;
const engine = spawn(process.execPath, [engineFile], { stdio: ['pipe', 'pipe', 'inherit'] });
let pending = '';
let waiter = null;
engine.stdout.on('data', (chunk) => {
  pending += chunk;
  let end;
  while ((end = pending.indexOf('\n')) >= 0) {
    const line = pending.slice(0, end).replace(/^(> )+/, '').trim();
    pending = pending.slice(end + 1);
    if (waiter && waiter.test(line)) { const w = waiter; waiter = null; w.resolve(performance.now()); }
  }
});
const waitFor = (test) => new Promise((resolve) => { waiter = { test, resolve }; });
const send = (line) => engine.stdin.write(`${line}\n`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

send('uci');
await waitFor((l) => l === 'uciok');
const times = [];
for (let i = 0; i < tries; i++) {
  send('isready');
  await waitFor((l) => l === 'readyok');
  send('position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
  send('go infinite');
  await sleep(SEARCH_MS);
  const done = waitFor((l) => l.startsWith('bestmove'));
  const t0 = performance.now();
  send('stop');
  times.push((await done) - t0);
}
send('quit');
times.sort((a, b) => a - b);
console.log(`stop to bestmove under Node: ${times.map((t) => t.toFixed(0)).join(' ')} ms; median ${times[Math.floor(times.length / 2)].toFixed(0)} ms`);
