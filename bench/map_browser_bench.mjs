// Times the HTML map in headless Chromium: the first full view after the
// load, then pans and zooms, as the browser's frame times show them.
//
//   node bench/map_browser_bench.mjs BUILD_DIR MAP.html [runs]
//
// Prints one JSON line a run: first (ms from the start of navigation to
// the first complete render), and for each step the time until the map
// had rendered completely again and the longest frame on the way (frames
// counted by requestAnimationFrame, and the browser's long animation
// frames). Chromium as web/chromium.mjs finds it, offline.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium } from '../web/chromium.mjs';

const [buildDir, mapFile, runsText] = process.argv.slice(2);
if (!buildDir || !mapFile) {
  console.error('usage: node bench/map_browser_bench.mjs BUILD_DIR MAP.html [runs]');
  process.exit(2);
}
const runs = Number(runsText || 3);
for (let run = 0; run < runs; run++) {
  const chromium = await launchChromium(buildDir);
  const browser = chromium.browser;
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.setOfflineMode(true);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(pathToFileURL(resolve(mapFile)).href, { timeout: 120000 });
    const first = await page.evaluate(() => window.sima2mifMap.ready);
    const steps = await page.evaluate(async () => {
      const { map, view } = window.sima2mifMap;
      // Frames: the time between one animation frame's callback and the
      // next (the main thread's longest stretch without a frame), and the
      // browser's long animation frames (over 50 ms) with their length.
      const frames = [];
      let last = performance.now();
      let counting = true;
      const tick = () => {
        const now = performance.now();
        frames.push(now - last);
        last = now;
        if (counting) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      const long = [];
      // (A frame counts for the step it begins in: the first step's list
      // would otherwise get the end of the first view's drawing.)
      let stepStart = 0;
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) if (e.startTime >= stepStart) long.push(e.duration);
      }).observe({ type: 'long-animation-frame', buffered: false });
      async function step(name, change) {
        frames.length = 0;
        long.length = 0;
        last = performance.now();
        const t0 = performance.now();
        stepStart = t0;
        // Until the change (and its animation, if any) has ended and the map
        // has rendered completely after it.
        await new Promise((resolve) => {
          const wait = () => map.once('rendercomplete', resolve);
          const animation = change(wait);
          if (!animation) wait();
        });
        const ms = performance.now() - t0;
        await new Promise((r) => setTimeout(r, 50));  // the last frames' entries
        return {
          name,
          ms: Math.round(ms),
          longestFrame: Math.round(Math.max(0, ...frames)),
          frames: frames.length,
          longFrames: long.map(Math.round),
        };
      }
      const out = [];
      const size = map.getSize();
      const res = view.getResolution();
      const c = view.getCenter();
      out.push(await step('pan 300 px', () => view.setCenter([c[0] + 300 * res, c[1]])));
      out.push(await step('pan back', () => view.setCenter(c)));
      out.push(await step('zoom in 1', () => view.setResolution(res / 2)));
      out.push(await step('zoom out 1', () => view.setResolution(res)));
      out.push(await step('animated pan 500 ms', (done) => {
        view.animate({ center: [c[0] - size[0] * res * 0.3, c[1]], duration: 500 }, done);
        return true;
      }));
      out.push(await step('animated zoom in 2', (done) => {
        view.animate({ resolution: res / 4, duration: 500 }, done);
        return true;
      }));
      out.push(await step('pan at zoom 2', () => view.setCenter([view.getCenter()[0] + 400 * view.getResolution(), view.getCenter()[1]])));
      // A parcel's size: its 地番 shows.
      const p = window.sima2mifMap.parcels;
      const i = Math.floor(p.n / 2);
      out.push(await step('zoom to one parcel', () => window.sima2mifMap.goToParcel(i)));
      out.push(await step('pan at parcel scale', () => view.setCenter([view.getCenter()[0] + 300 * view.getResolution(), view.getCenter()[1]])));
      // A search by 地番 in the box, Enter: the list and the parcel.
      const j = Math.floor(p.n / 3);
      out.push(await step('find a 地番', () => {
        const box = document.getElementById('search');
        box.value = p.name[j];
        box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
      }));
      counting = false;
      return out;
    });
    const memory = await page.evaluate(() => (performance.memory ? Math.round(performance.memory.usedJSHeapSize / 1048576) : null));
    console.log(JSON.stringify({ run, first: Math.round(first), heapMB: memory, errors, steps }));
  } finally {
    await chromium.close();
  }
}
