// One picture of an HTML map written by sima2mif, once it has rendered:
//   node scripts/map_shot.mjs BUILD_DIR MAP.html OUT.png [#FRAGMENT]
// (scripts/map_shot.sh calls it.) Chromium is $SIMA2MIF_CHROMIUM or
// chromium on PATH; 1200 × 750 pixels; the network off.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium } from '../web/chromium.mjs';

const [build, map, out, fragment = ''] = process.argv.slice(2);
const chromium = await launchChromium(build);
const browser = chromium.browser;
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
  await chromium.close();
}
