// Same game, same trace: one input script played by the native flipcrowd and by the web build's wasm
// (under node, the same wasm the page runs), with the same seed and the same stored settings; the two
// traces must be equal byte for byte.
//
//   node tests/web/same_trace.mjs --site build/web --native build/dev/flipcrowd --out DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runWasm } from './wasm_run.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(here, '../../build/web')));
const native = option('--native', null);
const out = path.resolve(option('--out', fs.mkdtempSync('/tmp/flipcrowd-same-trace-')));
if (!native) {
  console.error('usage: same_trace.mjs --site DIR --native FLIPCROWD [--out DIR]');
  process.exit(2);
}
fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(path.join(out, 'data'), { recursive: true });

const script = fs.readFileSync(path.join(here, 'same_trace.input'), 'utf8');
const settings = '{"Level": 2, "Tutorial": 1}\n';
const run = ['--headless', '--seconds', '16', '--seed', '7'];

let passed = 0, failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'}  ${what}`);
  if (ok) passed++;
  else failures++;
};

// Natively.
fs.writeFileSync(path.join(out, 'data', 'settings.json'), settings);
const nativeTrace = path.join(out, 'native.jsonl');
const n = spawnSync(native, [...run, '--data-dir', path.join(out, 'data'), '--input', path.join(here, 'same_trace.input'),
                             '--trace', nativeTrace], { encoding: 'utf8' });
check(n.status === 0, `the native run ends with status 0 (${n.status}${n.stderr ? ': ' + n.stderr.trim() : ''})`);

// In the wasm, with its files in its own file system.
const web = await runWasm(site, [...run, '--data-dir', '/data', '--input', '/script.input', '--trace', '/trace.jsonl'], {
  inputs: { '/script.input': script, '/data/settings.json': settings },
  outputs: ['/trace.jsonl'],
});
const webText = web.files['/trace.jsonl'];
check(web.status === 0, `the wasm run ends with status 0 (${web.status}${web.output.length ? ': ' + web.output.join(' / ') : ''})`);
check(webText !== null, 'the wasm run wrote its trace');
fs.writeFileSync(path.join(out, 'web.jsonl'), webText ?? '');

const nativeText = fs.existsSync(nativeTrace) ? fs.readFileSync(nativeTrace, 'utf8') : '';
const nativeLines = nativeText.split('\n');
const webLines = (webText ?? '').split('\n');
// The run must have played what the script asks for, or equal traces would say little.
for (const ev of ['"ev":"state","state":"Gameplay"', '"ev":"switch"', '"ev":"crowd"', '"ev":"end"'])
  check(nativeText.includes(ev), `the native trace has ${ev}`);
const firstDifference = nativeLines.findIndex((line, i) => line !== webLines[i]);
check(nativeText === webText,
      nativeText === webText
        ? `the traces are the same, byte for byte (${nativeLines.length - 1} lines)`
        : `the traces differ first at line ${firstDifference + 1}:\n    native: ${nativeLines[firstDifference]}\n    web:    ${webLines[firstDifference]}\n  (both in ${out})`);

console.log(`${passed} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
