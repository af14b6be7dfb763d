// Runs the web build's flipcrowd.wasm under node, as the command line runs the native binary: the same
// arguments, files in and out through the wasm's own file system. Shared by the tests in this folder.
//
//   const { status, files, output } = await runWasm(site, args, { inputs: { '/x': text }, outputs: ['/t'] })
//   `inspect: (Module) => value` (optional) is called once the run ended; its value comes back as `inspected`.
//
// The page's two scripts (the content loader, then the game) run in this process's global scope, as a
// browser runs them; the wasm is handed over as bytes (the runtime would otherwise fetch a file path).
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { createRequire } from 'node:module';

export async function runWasm(site, args, { inputs = {}, outputs = [], inspect = null } = {}) {
  for (const f of ['flipcrowd.js', 'flipcrowd.wasm', 'flipcrowd.data', 'flipcrowd-data.js']) {
    if (!fs.existsSync(path.join(site, f)))
      throw new Error(`${path.join(site, f)} is missing: build the web version first (scripts/web-build.sh)`);
  }
  const output = [];
  const files = {};
  let status = null;
  let inspected = null;
  const finished = new Promise((resolve, reject) => {
    globalThis.require = createRequire(path.join(site, 'flipcrowd.js'));
    globalThis.__dirname = site;
    globalThis.Module = {
      arguments: args,
      wasmBinary: fs.readFileSync(path.join(site, 'flipcrowd.wasm')),
      locateFile: (name) => path.join(site, name),
      print: (text) => output.push(text),
      printErr: (text) => output.push(text),
      preRun: [() => {
        for (const [file, text] of Object.entries(inputs)) {
          globalThis.Module.FS.mkdirTree(path.posix.dirname(file));
          globalThis.Module.FS.writeFile(file, text);
        }
      }],
      postRun: [() => {
        status = process.exitCode ?? 0;
        if (inspect) inspected = inspect(globalThis.Module);
        for (const file of outputs) {
          try {
            files[file] = globalThis.Module.FS.readFile(file, { encoding: 'utf8' });
          } catch (e) {
            files[file] = null;
          }
        }
        resolve();
      }],
      onAbort: (what) => reject(new Error('the wasm aborted: ' + what)),
    };
    try {
      vm.runInThisContext(fs.readFileSync(path.join(site, 'flipcrowd-data.js'), 'utf8'), { filename: 'flipcrowd-data.js' });
      vm.runInThisContext(fs.readFileSync(path.join(site, 'flipcrowd.js'), 'utf8'), { filename: 'flipcrowd.js' });
    } catch (e) {
      reject(e);
    }
  });
  await finished;
  // The wasm leaves its status as the process's; the caller decides what this process returns.
  process.exitCode = undefined;
  return { status, files, output, inspected };
}
