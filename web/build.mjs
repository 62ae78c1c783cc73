// Bundles the map's script (src/main.js with OpenLayers and proj4) into
// one minified file, and writes it as a C++ source the map library
// compiles in; the licence of every package the bundle holds goes to
// licenses/<package>.txt beside OUT.js, for the program's packages to
// ship (the bundle is part of the program), and into a comment at the
// bundle's end, which every page carries.
//
//   node build.mjs OUT.js OUT.cc
import { build } from 'esbuild';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [outJs, outCc] = process.argv.slice(2);
if (!outJs || !outCc) {
  console.error('usage: node build.mjs OUT.js OUT.cc');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const result = await build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['chrome100', 'firefox100', 'edge100'],
  loader: { '.css': 'text' },
  legalComments: 'eof',
  charset: 'utf8',
  outfile: outJs,
  logLevel: 'warning',
  metafile: true,
});
const packages = new Set();
for (const input of Object.keys(result.metafile.inputs)) {
  const m = input.match(/node_modules\/((?:@[^/]+\/)?[^/]+)\//);
  if (m) packages.add(m[1]);
}
const licenses = join(dirname(outJs), 'licenses');
rmSync(licenses, { recursive: true, force: true });
mkdirSync(licenses, { recursive: true });
// The same notices at the end of the script, so that every page that
// carries the packages carries their licences with them.
let notices = "\n/*! The map's script holds these packages; their licences follow.\n";
for (const name of [...packages].sort()) {
  const dir = join(here, 'node_modules', name);
  const file = readdirSync(dir).find((f) => /^licen[cs]e(\.(md|txt))?$/i.test(f));
  if (!file) throw new Error(`the bundled package ${name} has no licence file`);
  const text = readFileSync(join(dir, file), 'utf8');
  writeFileSync(join(licenses, `${name.replace('/', '-')}.txt`), text);
  notices += `\n== ${name} ==\n${text.replace(/\*\//g, '* /').trimEnd()}\n`;
}
notices += '*/\n';
let js = readFileSync(outJs, 'utf8') + notices;
// Inside <script>, "</script" would end the element early.
js = js.replace(/<\/(script)/gi, '<\\/$1');
// The C++ source: raw string pieces (a compiler limits one literal).
const delim = 'sima2mifjs';
if (js.includes(`)${delim}"`)) throw new Error('the bundle holds the delimiter');
const pieces = [];
for (let i = 0; i < js.length; ) {
  let end = Math.min(js.length, i + 8000);
  // Not inside a surrogate pair.
  if (end < js.length && /[\uD800-\uDBFF]/.test(js[end - 1])) end--;
  pieces.push(js.slice(i, end));
  i = end;
}
const cc =
  '// Made by web/build.mjs from web/src and the packages of web/package-lock.json.\n' +
  '#include "map/map_bundle.h"\n\nnamespace sima2mif {\n\n' +
  'const char kMapScript[] =\n' +
  pieces.map((p) => `    R"${delim}(${p})${delim}"`).join('\n') +
  ';\n\nconst size_t kMapScriptSize = sizeof kMapScript - 1;\n\n}  // namespace sima2mif\n';
writeFileSync(outCc, cc);
