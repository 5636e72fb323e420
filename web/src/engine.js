// The engine in its Web Worker, spoken to in UCI one line per message.
//
// One search at a time: go() first stops a search still running and waits for
// its bestmove, so that replies never mix. A bestmove for a search the page has
// given up (take-back, new game) resolves the old promise and is ignored by
// the caller. A worker that fails is started afresh.

export class Engine {
  constructor(url = 'tolvane.js') {
    this.url = url;
    this.listeners = new Set();   // every line, for logs and tests
    this.log = [];                // the last lines sent (> ) and received (<)
    this.start();
  }

  start() {
    this.worker = new Worker(this.url);
    this.lineWaiters = [];
    this.search = null;           // {resolve, onInfo, stopSent}
    this.chain = Promise.resolve();
    this.options = {};
    this.values = {};             // option values sent to this worker
    this.worker.onmessage = (event) => this.receive(String(event.data));
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.restart(`engine failed: ${event.message || 'unknown error'}`);
    };
    this.ready = this.handshake();
  }

  restart(reason) {
    this.record(`! ${reason}`);
    try { this.worker.terminate(); } catch { /* already gone */ }
    const search = this.search;
    this.start();
    if (search) search.resolve(null);
  }

  record(line) {
    this.log.push(line);
    if (this.log.length > 400) this.log.splice(0, this.log.length - 400);
  }

  send(line) {
    this.record(`> ${line}`);
    this.worker.postMessage(line);
  }

  receive(text) {
    // The engine's prompt may stand in front of a reply on the same line.
    const line = text.replace(/^(> )+/, '').trim();
    if (!line) return;
    this.record(`< ${line}`);
    for (const listener of this.listeners) listener(line);
    const waiters = this.lineWaiters;
    this.lineWaiters = [];
    for (const w of waiters) {
      if (!w.test(line)) this.lineWaiters.push(w);
      else w.resolve(line);
    }
    if (this.search) {
      if (line.startsWith('info ')) this.search.onInfo?.(parseInfo(line));
      else if (line.startsWith('bestmove')) {
        const search = this.search;
        this.search = null;
        search.resolve(line.split(/\s+/)[1] || null);
      }
    }
  }

  waitFor(test) {
    return new Promise((resolve) => this.lineWaiters.push({ test, resolve }));
  }

  async handshake() {
    const uciok = this.waitFor((l) => l === 'uciok');
    const optionLines = [];
    const collect = (l) => { if (l.startsWith('option ')) optionLines.push(l); };
    this.listeners.add(collect);
    this.send('uci');
    await uciok;
    this.listeners.delete(collect);
    for (const l of optionLines) {
      const m = l.match(/^option name (.+?) type (\w+)(.*)$/);
      if (!m) continue;
      const rest = m[3];
      const num = (key) => { const x = rest.match(new RegExp(`${key} (-?\\d+)`)); return x ? Number(x[1]) : undefined; };
      this.options[m[1]] = { type: m[2], min: num('min'), max: num('max'), default: (rest.match(/default (\S+)/) || [])[1] };
    }
    await this.isReady();
  }

  isReady() {
    const ok = this.waitFor((l) => l === 'readyok');
    this.send('isready');
    return ok;
  }

  // Runs fn after everything queued before it, one at a time.
  queue(fn) {
    const run = this.chain.then(fn, fn);
    this.chain = run.catch(() => {});
    return run;
  }

  // Sets an option between searches; one already at that value is not sent again.
  setOption(name, value) {
    if (this.values[name] === String(value)) return Promise.resolve();
    this.values[name] = String(value);
    return this.queue(async () => {
      await this.ready;
      await this.stopNow();
      this.send(`setoption name ${name} value ${value}`);
      await this.isReady();
    });
  }

  newGame() {
    return this.queue(async () => {
      await this.ready;
      await this.stopNow();
      this.send('ucinewgame');
      await this.isReady();
    });
  }

  // Starts a search; the promise gives its bestmove (null when it had none or
  // the worker failed). onInfo gets each parsed info line.
  go(positionCommand, goCommand, onInfo) {
    let done;
    const result = new Promise((resolve) => { done = resolve; });
    this.queue(async () => {
      await this.ready;
      await this.stopNow();
      this.search = { resolve: done, onInfo, stopSent: false };
      this.send(positionCommand);
      this.send(goCommand);
    });
    return result;
  }

  // Asks a running search to stop (once, however often it is asked).
  stop() {
    const search = this.search;
    if (search && !search.stopSent) {
      search.stopSent = true;
      this.send('stop');
    }
  }

  // Stops a running search and waits for its bestmove.
  stopNow() {
    const search = this.search;
    if (!search) return Promise.resolve();
    const gone = new Promise((resolve) => {
      const original = search.resolve;
      search.resolve = (move) => { original(move); resolve(); };
    });
    this.stop();
    return gone;
  }

  get searching() { return this.search !== null; }
}

// The fields of an info line the page shows.
export function parseInfo(line) {
  const words = line.split(/\s+/);
  const info = {};
  for (let i = 1; i < words.length; i++) {
    const w = words[i];
    if (w === 'pv') { info.pv = words.slice(i + 1); break; }
    if (w === 'score') {
      const kind = words[i + 1];
      const value = Number(words[i + 2]);
      if (kind === 'cp') info.cp = value;
      else if (kind === 'mate') info.mate = value;
      i += 2;
      while (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') { info.bound = words[i + 1]; i++; }
    } else if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull'].includes(w)) {
      info[w] = Number(words[++i]);
    } else if (w === 'string') break;
  }
  return info;
}
