// Bundles the page into the folder given (dist/web by default): index.html,
// app.js (chessground, chess.js and the page's code) and app.css with
// chessground's board and piece styles. The engine's tolvane.js and
// tolvane.wasm are put beside them by tools/build-web.sh.
import * as esbuild from 'esbuild';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] || join(here, '..', 'dist', 'web'));
mkdirSync(out, { recursive: true });

await esbuild.build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  minify: true,
  sourcemap: true,
  format: 'esm',
  target: 'es2020',
  outfile: join(out, 'app.js'),
  logLevel: 'warning',
});

// chessground's styles: the board, its brown squares and the cburnett pieces
// (inlined as data URLs, so nothing is fetched from elsewhere), then ours.
const cg = join(here, 'node_modules', '@lichess-org', 'chessground', 'assets');
const css = ['chessground.base.css', 'chessground.brown.css', 'chessground.cburnett.css']
  .map((name) => readFileSync(join(cg, name), 'utf8'))
  .concat(readFileSync(join(here, 'src', 'style.css'), 'utf8'))
  .join('\n');
writeFileSync(join(out, 'app.css'), css);
copyFileSync(join(here, 'src', 'index.html'), join(out, 'index.html'));
console.log(`page built into ${out}`);
