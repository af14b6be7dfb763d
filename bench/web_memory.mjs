// The web build's memory over a long session: the measuring build's wasm (the page's game with its
// measuring aids, scripts/web-build.sh --measure) played headless under node with a trace, once for 60 s
// and once for 12,000 s of play, each in a process of its own; prints the most heap its allocator ever
// took in each and the ratio. A measuring tool, not a test (bench/README.md has the target: within 5 %).
//
//   node bench/web_memory.mjs [--site build/web-measure] [--seconds 60,12000]
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runWasm } from '../tests/web/wasm_run.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(here, '../build/web-measure')));

const child = option('--child', null);
if (child) {
  const { status, output, inspected } = await runWasm(site, ['--headless', '--seconds', child, '--data-dir', '/data',
                                                             '--input', '/in.input', '--trace', '/trace.jsonl'], {
    inputs: { '/in.input': '0.5 tap\n', '/data/settings.json': '{"Level": 1, "Tutorial": 1}\n' },
    inspect: (Module) => ({
      peak: typeof Module._flipcrowd_heap_peak === 'function' ? Module._flipcrowd_heap_peak() : null,
      traceBytes: Module.FS.stat('/trace.jsonl').size,
    }),
  });
  if (status !== 0) throw new Error(`the run ended with ${status}: ${output.join(' / ')}`);
  if (inspected.peak === null) throw new Error(`${site} is not the measuring build: make it with scripts/web-build.sh --measure`);
  console.log(JSON.stringify(inspected));
  process.exit(0);
}

const results = [];
for (const seconds of option('--seconds', '60,12000').split(',')) {
  const started = Date.now();
  const run = spawnSync(process.execPath, [fileURLToPath(import.meta.url), '--site', site, '--child', seconds],
                        { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(run.stderr || run.stdout);
  const { peak, traceBytes } = JSON.parse(run.stdout.trim().split('\n').pop());
  results.push(peak);
  console.log(`${String(seconds).padStart(6)} s of play: heap peak ${(peak / 1024).toFixed(0)} KB, ` +
              `trace ${(traceBytes / 1024).toFixed(0)} KB, ${((Date.now() - started) / 1000).toFixed(1)} s to run`);
}
if (results.length > 1)
  console.log(`longest against shortest: ${((results[results.length - 1] / results[0] - 1) * 100).toFixed(1)} %`);
