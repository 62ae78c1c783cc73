// Debian's headless Firefox ESR for the map's tests, driven by the same
// puppeteer-core as Chromium (web/chromium.mjs), over WebDriver BiDi.
// Firefox is $SIMA2MIF_FIREFOX, else firefox-esr (or firefox) on PATH; a
// profile of its own in a temporary folder; every request off the disk
// goes to a proxy nobody listens on, and no first-run page, telemetry,
// update or other background traffic.
import { findProgram, launchWithProfile } from './chromium.mjs';

// The Firefox to run, or null when there is none.
export function findFirefox() {
  return findProgram('SIMA2MIF_FIREFOX', ['firefox-esr', 'firefox']);
}

// Beside the preferences puppeteer sets for automation (no updates, no
// safe browsing, no health report).
const prefs = {
  // A file: page opened by a user is its own origin, as in a Firefox of a
  // user (puppeteer relaxes this).
  'security.fileuri.strict_origin_policy': true,
  // Nothing leaves the machine: every protocol through a closed port.
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1',
  'network.proxy.http_port': 9,
  'network.proxy.share_proxy_settings': true,
  'network.proxy.no_proxies_on': '',
  'network.proxy.allow_hijacking_localhost': true,
  'network.proxy.socks_remote_dns': true,
  'network.trr.mode': 5,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'network.predictor.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.captive-portal-service.enabled': false,
  'browser.region.network.url': '',
  'browser.region.update.enabled': false,
  'browser.aboutwelcome.enabled': false,
  'browser.newtabpage.activity-stream.telemetry': false,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.unified': false,
  'toolkit.telemetry.server': '',
  'app.shield.optoutstudies.enabled': false,
  'extensions.systemAddon.update.enabled': false,
  'media.gmp-gmpopenh264.enabled': false,
  'services.sync.engine.addons': false,
};

// The browser, and close() that ends it and removes its profile.
export async function launchFirefox(buildDir, options = {}) {
  const executablePath = findFirefox();
  if (!executablePath) throw new Error('no Firefox on PATH (Debian package firefox-esr) and SIMA2MIF_FIREFOX not set');
  return launchWithProfile(buildDir, 'firefox', {
    browser: 'firefox',
    executablePath,
    headless: true,
    extraPrefsFirefox: prefs,
    ...options,
  });
}
