// Debian's headless Chromium for the map's tests, benchmark and pictures,
// driven by puppeteer-core from a build's web/node_modules (it downloads
// no browser). Chromium is $SIMA2MIF_CHROMIUM, else chromium (or
// chromium-browser, google-chrome) on PATH; a profile of its own in a
// temporary folder; background networking off; --no-sandbox only as root.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

// The program the environment variable `variable` names, else the first
// of `names` on PATH; null when there is none (web/firefox.mjs uses it
// too).
export function findProgram(variable, names) {
  if (process.env[variable]) return process.env[variable];
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

function findChromium() {
  const path = findProgram('SIMA2MIF_CHROMIUM', ['chromium', 'chromium-browser', 'google-chrome']);
  if (!path) throw new Error('no Chromium on PATH (Debian package chromium) and SIMA2MIF_CHROMIUM not set');
  return path;
}

// The browser, and close() that ends it and removes its profile.
export async function launchChromium(buildDir, options = {}) {
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--disable-quic', '--disable-extensions', '--hide-scrollbars'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return launchWithProfile(buildDir, 'chromium', { executablePath: findChromium(), headless: true, args, ...options });
}

// A browser that puppeteer-core (from buildDir's web/node_modules)
// launches with `options` and a profile of its own in a temporary folder
// (web/firefox.mjs uses it too), and close() that ends it and removes the
// profile.
export async function launchWithProfile(buildDir, name, options) {
  const require = createRequire(join(resolve(buildDir), 'web', 'package.json'));
  const puppeteer = require('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), `sima2mif-${name}-`));
  const browser = await puppeteer.launch({ userDataDir: profile, ...options });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
