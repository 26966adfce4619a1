// Makes the page, one self-contained file: the template with its style, the page's script, the
// zip worker's source (the zip library, the zip writer and the worker's glue), the worker's source (the modules, each with its WebAssembly inside it, the file
// reader and the worker's glue) and the licence and notices of all it holds put in, under a Content-Security-Policy that lets exactly these
// pieces run and loads or sends nothing anywhere.
//
// Usage: node assemble.mjs TEMPLATE STYLE LIBRARY ZIP_WRITER ZIP_WORKER SCRIPT[|SCRIPT...] MODULE[|MODULE...] FACTS
//                          DRIVER READER WORKER LICENSE NOTICES VERSION OUTPUT
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [template, style, library, zipWriter, zipWorker, script, modules, facts, driver, reader, worker, license, notices,
  version, output] =
  process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

// Plain text, shown as it is.
const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// Inline text must not close the element it sits in.
function inline(text, element, what) {
  if (text.toLowerCase().includes(`</${element}`)) throw new Error(`${what} holds </${element}`);
  return text;
}

const pieces = {
  STYLE: inline(read(style), 'style', 'the style'),
  // Not run here either: the page starts the zip worker from it.
  ZIPWORKER: inline([library, zipWriter, zipWorker].map(read).join('\n'), 'script', "the zip worker's source"),
  // The page's script, from its files in order, each using those before it, after the engine's
  // facts (the extensions it converts, the output's name).
  SCRIPT: inline([facts, ...script.split('|')].map(read).join('\n'), 'script', "the page's script"),
  // Not run here: the page starts the worker from it.
  WORKER: inline([...modules.split('|'), facts, driver, reader, worker].map(read).join('\n'), 'script', "the worker's source"),
  LICENSE: escaped(read(license)),
  NOTICES: escaped(read(notices)),
  VERSION: version,
};
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const csp = [
  "default-src 'none'",
  // The page's script, by its hash; the workers, from the blob: URLs the page makes of their
  // sources; and compiling the WebAssembly inside the converter.
  `script-src ${hash(pieces.SCRIPT)} 'wasm-unsafe-eval'`,
  'worker-src blob:',
  `style-src ${hash(pieces.STYLE)}`,
  "connect-src 'none'",
  "img-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

let page = read(template).replace('@CSP@', csp);
for (const [name, text] of Object.entries(pieces)) {
  if (!page.includes(`@${name}@`)) throw new Error(`the template has no @${name}@`);
  page = page.replace(`@${name}@`, () => text);
}
writeFileSync(output, page);
