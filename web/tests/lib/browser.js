// Debian's chromium, headless, driven by playwright-core, and the phone the tests play on.
'use strict';
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');

// The browser binary: DRIFT_CHROMIUM if set, else the first chromium on PATH, else where
// Debian's package puts it. Playwright's own browser download is never used.
function chromiumPath() {
  if (process.env.DRIFT_CHROMIUM) return process.env.DRIFT_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  const debian = '/usr/lib/chromium/chromium';
  if (fs.existsSync(debian)) return debian;
  throw new Error('no chromium found: run scripts/setup web, or set DRIFT_CHROMIUM');
}

// WebGL 2 in software (no GPU on these machines) and nothing that talks to the network.
const FLAGS = [
  '--enable-unsafe-swiftshader',
  '--use-angle=swiftshader',
  '--ignore-gpu-blocklist',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

function launch() {
  const args = [...FLAGS];
  // Chromium's sandbox refuses to start as root; as any other user it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({executablePath: chromiumPath(), headless: true, args});
}

// A landscape phone: 844 x 390 CSS pixels at two device pixels each (1688 x 780), touch only.
const PHONE = {
  viewport: {width: 844, height: 390},
  deviceScaleFactor: 2,
  hasTouch: true,
  isMobile: true,
  serviceWorkers: 'allow',
};

function phone(browser) { return browser.newContext(PHONE); }

module.exports = {
  FLAGS,
  launch,
  phone,
  PHONE
};
