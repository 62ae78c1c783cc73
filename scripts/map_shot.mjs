// One picture of an HTML map written by sima2mif, once it has rendered:
//   node scripts/map_shot.mjs BUILD_DIR MAP.html OUT.png [#FRAGMENT]
// (scripts/map_shot.sh calls it.) Chromium is $SIMA2MIF_CHROMIUM or
// chromium on PATH; 1200 × 750 pixels; the network off.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [build, map, out, fragment = ''] = process.argv.slice(2);
const require = createRequire(join(resolve(build), 'web', 'package.json'));
const puppeteer = require('puppeteer-core');
const chromium = process.env.SIMA2MIF_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--hide-scrollbars'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const profile = mkdtempSync(join(tmpdir(), 'sima2mif-shot-'));
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 750 });
  await page.setOfflineMode(true);
  await page.goto(pathToFileURL(resolve(map)).href + fragment, { timeout: 120000 });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 120000 });
  // The popup of #find= and the last tiles: one more complete render.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
