// The HTML map in a real browser: Debian's headless Chromium or Firefox
// ESR driven by puppeteer-core (from the build's web/node_modules; CDP to
// Chromium, WebDriver BiDi to Firefox), the network off. One browser
// serves every check; screenshots stay in WORK_DIR for a person to look
// at.
//
//   node tests/map_browser_test.mjs SIMA2MIF BUILD_DIR SOURCE_DIR WORK_DIR [chromium|firefox]
//
// The browser as web/chromium.mjs or web/firefox.mjs finds it. Without
// Firefox the Firefox run is skipped (exit 77), except under CI=true.
// Prints a line a check and "N passed, N failed".
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium } from '../web/chromium.mjs';
import { findFirefox, launchFirefox } from '../web/firefox.mjs';

const [exe, buildDir, sourceDir, workDir] = process.argv.slice(2, 6).map((p) => p && resolve(p));
const browserName = process.argv[6] || 'chromium';
if (!workDir || !['chromium', 'firefox'].includes(browserName)) {
  console.error('usage: node tests/map_browser_test.mjs SIMA2MIF BUILD_DIR SOURCE_DIR WORK_DIR [chromium|firefox]');
  process.exit(2);
}
if (browserName === 'firefox' && !findFirefox() && process.env.CI !== 'true') {
  console.log('skipped: no Firefox (Debian package firefox-esr, which scripts/setup.sh installs)');
  process.exit(77);
}

let passed = 0;
let failed = 0;
function check(name, ok, detail) {
  if (ok) {
    passed++;
    console.log(`ok: ${name}`);
  } else {
    failed++;
    console.log(`FAILED: ${name}${detail !== undefined ? `: ${detail}` : ''}`);
  }
}

// The inputs: the examples, and a file with warnings that have places.
rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });
const warnSim = join(workDir, 'warn.sim');
writeFileSync(
  warnSim,
  'A01,1,P1,0.000,0.000,,\r\nA01,2,P2,0.000,20.000,,\r\nA01,3,P3,20.000,20.000,,\r\n' +
    'A01,4,P4,20.000,0.000,,\r\nA01,5,P5,20.000,0.000,,\r\nA01,6,P6,40.000,0.000,,\r\n' +
    'A01,7,P7,40.000,20.000,,\r\n' +
    'D00,1,7-1,1,\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\nB01,4,\r\nD99,\r\n' +
    'D00,2,7-1,1,\r\nB01,5,\r\nB01,3,\r\nB01,7,\r\nB01,6,\r\nD99,\r\n',
);
// Names of every shape the page's names code must carry (as
// tests/html_map_test.cc has them): running numbers, leading zeros, a
// number alone, more digits than a number takes, more stems than the code
// keeps, half-width katakana and kanji before digits, none, two running
// numbers interleaved.
const cp932 = { 境: [0x8b, 0xab], 界: [0x8a, 0x45], 杭: [0x8d, 0x59], ｶ: [0xb6], ﾅ: [0xc5] };
const shapes = ['K1', 'K2', 'K01', 'K007', 'T.000', '0', '境界杭9', '境界杭10', 'ｶﾅ1', 'A1', 'B1', 'C1', 'D1', 'E1', 'F1',
  'G1', 'H1', 'I1', 'A2', 'K3', '12345678901234567890', 'X000000000000005', '境界杭0070', 'AB-1234567', 'P-3', 'P-12', '',
  'Q5', 'R90', 'Q6', 'R91'];
const namesSim = join(workDir, 'names.sim');
{
  const bytes = [];
  const put = (text) => {
    for (const ch of text) bytes.push(...(cp932[ch] || [ch.charCodeAt(0)]));
  };
  shapes.forEach((name, k) => {
    const n = k + 1;
    put(`A01,${n},${name},${n}.000,${n}.500,,\r\nD00,${n},${name},1,\r\nB01,${n},\r\nD99,\r\n`);
  });
  writeFileSync(namesSim, Buffer.from(bytes));
}
const sample = join(sourceDir, 'examples', 'sample.sim');
const sampleMap = join(sourceDir, 'examples', 'sample-map.xml');
// The map XML sample with 地番 203 in two 大字: its 中島 202 made 本町 203.
const twiceMap = join(workDir, 'twice.xml');
const twiceText = readFileSync(sampleMap, 'utf8').replace(
  /(<筆 id="H02">\s*<大字コード>)001(<\/大字コード>[\s\S]*?<大字名>)中島(<\/大字名>\s*<地番>)202(<\/地番>)/,
  '$1002$2本町$3203$4',
);
writeFileSync(twiceMap, twiceText);
function convert(name, args) {
  execFileSync(exe, ['-q', '-o', join(workDir, name), ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
  return join(workDir, name, '調査後.html');
}
const maps = {
  zone: convert('zone', ['--zone', '9', sample]),
  xml: convert('xml', [sampleMap]),
  warn: convert('warn', [warnSim]),
  merged: convert('merged', ['--zone', '9', sample, warnSim]),
  twice: convert('twice', [twiceMap]),
  names: convert('names', [namesSim]),
};

const launched = await (browserName === 'firefox' ? launchFirefox : launchChromium)(buildDir, { protocolTimeout: 30000 });
const browser = launched.browser;

// A map opened in a new page: its errors (a request off the disk is one:
// a failed load is not an error on Firefox's console), and the page once
// the map has rendered completely.
async function open(file, hash = '') {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 700 });
  await page.setOfflineMode(true);
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('request', (r) => {
    if (!/^(file|data|blob|about):/.test(r.url())) errors.push(`a request off the disk: ${r.url()}`);
  });
  await page.goto(pathToFileURL(file).href + hash);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 20000 });
  return { page, errors };
}
// Zooms the view by `dz` levels and waits until the map has rendered.
const zoomBy = (page, dz) =>
  page.evaluate(
    (d) =>
      new Promise((r) => {
        const { map, view } = window.sima2mifMap;
        // Resolves to nothing: the event's object graph (the map) would
        // be serialised back to the test (seconds over BiDi).
        map.once('rendercomplete', () => r());
        view.setZoom(view.getZoom() + d);
      }),
    dz,
  );

try {
  for (const [name, file] of Object.entries(maps)) {
    const { page, errors } = await open(file);
    check(`${name}: loads without console errors`, errors.length === 0, errors.join(' | '));
    await page.screenshot({ path: join(workDir, `${name}.png`) });
    await page.close();
  }

  // #find= selects the parcel and shows its popup; a 地番 of two 大字
  // lists both, shows the first and says there is another.
  {
    check('twice: the sample has 本町 203 beside 中島 203', twiceText.includes('<大字名>本町</大字名>'));
    const { page, errors } = await open(maps.twice, `#find=${encodeURIComponent('203')}`);
    const state = () =>
      page.evaluate(() => {
        const cell = (k) => document.querySelector(`#popup td[data-key="${k}"]`)?.textContent;
        const box = document.getElementById('popup').getBoundingClientRect();
        return {
          chiban: cell('地番'),
          oaza: cell('大字名'),
          same: cell('同じ地番'),
          shown: box.width > 0 && box.height > 0,
          listed: [...document.querySelectorAll('#results li.match')].map((li) => li.firstChild.textContent),
          current: document.querySelector('#results li.current')?.firstChild.textContent,
          note: document.getElementById('ambiguous')?.textContent,
        };
      });
    let at = await state();
    check('#find=203: the popup shows 地番 203', at.chiban === '203', at.chiban);
    check('#find=203: the popup shows the first, 本町', at.oaza === '本町', at.oaza);
    check('#find=203: the popup is on the page', at.shown);
    check('#find=203: the list holds 203 of both 大字', at.listed.includes('本町 203') && at.listed.includes('中島 203'), JSON.stringify(at.listed));
    check('#find=203: the list marks the one shown', at.current === '本町 203', at.current);
    check('#find=203: the panel says there are two', /2 筆/.test(at.note || ''), at.note);
    check('#find=203: the popup says there is another', /1 筆/.test(at.same || ''), at.same);
    check('#find=203: no console errors', errors.length === 0, errors.join(' | '));
    await page.screenshot({ path: join(workDir, 'find.png') });
    // The other one chosen from the list.
    await page.evaluate(() => [...document.querySelectorAll('#results li.match')].find((li) => li.firstChild.textContent === '中島 203').click());
    at = await state();
    check('#find=203: a click on 中島 203 shows it', at.oaza === '中島' && at.chiban === '203' && at.current === '中島 203', JSON.stringify(at));
    // "大字名 地番" finds the one.
    await page.evaluate(() => {
      location.hash = `find=${encodeURIComponent('中島 201')}`;
    });
    await page.waitForFunction(() => document.querySelector('#popup td[data-key="地番"]')?.textContent === '201', { timeout: 5000 }).then(
      () => check('#find=中島 201: the popup shows 201', true),
      () => check('#find=中島 201: the popup shows 201', false),
    );
    at = await state();
    check('#find=中島 201: one match, nothing said of others', at.note === undefined && at.same === undefined, JSON.stringify(at));
    // The fragment names the find while the view is the find's, and the
    // place once the view is moved.
    check('#find=中島 201: the fragment keeps the find', (await page.evaluate(() => location.hash)).startsWith('#find='));
    const hash = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const m = window.sima2mifMap;
          m.map.once('moveend', () => resolve(location.hash));
          const [x, y] = m.view.getCenter();
          m.view.setCenter([x + 20, y]);
        }),
    );
    check('#find=: a moved view puts its place in the fragment', /^#x=[-0-9.]+&y=[-0-9.]+&z=/.test(hash), hash);
    await page.close();
  }

  // 地番 labels: drawn where the parcel is wide enough for them, not at a
  // scale where it is a few pixels.
  {
    const { page } = await open(maps.xml);
    const near = await page.evaluate(() => window.sima2mifMap.labelsDrawn());
    check('labels: 203 is drawn at the first view', near.includes('203'), JSON.stringify(near));
    await zoomBy(page, -5);
    const far = await page.evaluate(() => window.sima2mifMap.labelsDrawn());
    check('labels: none at five zoom levels out', far.length === 0, JSON.stringify(far));
    await zoomBy(page, 5);
    const back = await page.evaluate(() => window.sima2mifMap.labelsDrawn());
    check('labels: 203 again when zoomed back in', back.includes('203'), JSON.stringify(back));
    await page.close();
  }

  // The findings panel lists the file's findings; a click goes to one.
  {
    const report = readFileSync(join(workDir, 'warn', '点検結果.csv'), 'latin1').split('\r\n').filter(Boolean);
    const { page, errors } = await open(maps.warn);
    const listed = await page.evaluate(() => document.querySelectorAll('#findings li').length);
    check('findings: the panel lists every finding of the report', listed === report.length - 1, `${listed} of ${report.length - 1}`);
    const moved = await page.evaluate(async () => {
      const m = window.sima2mifMap;
      const f = m.findings.find((x) => x.place === 'point' && x.w);
      if (!f) return { error: 'no warning at a point' };
      m.view.setCenter([f.x + 500, f.y + 500]);
      document.querySelector(`#findings li[data-id="${f.id}"]`).click();
      const c = m.view.getCenter();
      return { dx: c[0] - f.x, dy: c[1] - f.y };
    });
    check('findings: a click centres the view on the finding', moved.dx !== undefined && Math.abs(moved.dx) < 0.01 && Math.abs(moved.dy) < 0.01, JSON.stringify(moved));
    check('findings: no console errors', errors.length === 0, errors.join(' | '));
    await page.close();
  }

  // The names as the script decodes them.
  {
    const { page } = await open(maps.names);
    const got = await page.evaluate(() => window.sima2mifMap.parcels.name);
    check('names: every shape decodes as written', JSON.stringify(got) === JSON.stringify(shapes), JSON.stringify(got));
    await page.close();
  }

  // A merged set's title names every input.
  {
    const { page } = await open(maps.merged);
    const title = await page.evaluate(() => document.getElementById('title').textContent);
    for (const input of ['sample.sim', 'warn.sim']) {
      check(`merged: the title names ${input}`, title.includes(input), title);
    }
    await page.close();
  }

  // Latitude and longitude under the cursor: as the check pass gives the
  // data's centre.
  {
    const { page } = await open(maps.zone);
    const at = await page.evaluate(() => {
      const m = window.sima2mifMap;
      const f = m.findings.find((x) => /北緯/.test(x.message));
      const [lat, lon] = f.message.match(/[0-9.]+(?=°)/g).map(Number);
      const [x, y] = m.toLonLat([f.x, f.y]);
      return { dlon: x - lon, dlat: y - lat };
    });
    check('latitude and longitude: the centre as the check pass has it', Math.abs(at.dlon) < 2e-6 && Math.abs(at.dlat) < 2e-6, JSON.stringify(at));
    await page.close();
  }

  // The fragment #x=…&y=…&z=… puts the view there.
  {
    const { page } = await open(maps.zone, '#x=-34040&y=-8900&z=21');
    const at = await page.evaluate(() => ({ c: window.sima2mifMap.view.getCenter(), z: window.sima2mifMap.view.getZoom() }));
    check('#x=&y=&z=: the view is there', Math.abs(at.c[0] + 8900) < 1e-6 && Math.abs(at.c[1] + 34040) < 1e-6 && Math.abs(at.z - 21) < 1e-9, JSON.stringify(at));
    await page.close();
  }
} catch (e) {
  check('the checks ran to their end', false, e.stack);
} finally {
  await launched.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
