// The browser game's tests: the built site (build/web/site, or DRIFT_SITE) served on 127.0.0.1
// and played in headless chromium on a touch phone. Run by .ci/run after scripts/web build;
// `node web/tests/run.js [NAME_PART]` runs those whose name holds NAME_PART.
// Screenshots go to a temporary folder removed at the end (DRIFT_SCREENSHOTS=DIR keeps them).
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launch, phone} = require('./lib/browser');
const {serveSite} = require('./lib/site');
const {isPicture} = require('./lib/png');
const game = require('./lib/game');

const ROOT = path.resolve(__dirname, '..', '..');
const SITE = path.resolve(process.env.DRIFT_SITE || path.join(ROOT, 'build', 'web', 'site'));
const TRACK = game.BUILD.indexOf('track1.json');

function check(ok, what) {
  if (!ok) throw new Error(what);
}

async function screenshot(page, shots, name) {
  const file = path.join(shots, `${name}.png`);
  const png = await page.screenshot({path: file});
  check(isPicture(png), `the ${name} screenshot (${file}) is blank or one colour`);
}

const player = (r) => r.objects.find((o) => o.tag === 'Player');

async function touchThroughTheGame({context, url, shots}) {
  const page = await game.open(context, url);
  const hand = await game.fingers(page);
  check((await game.report(page)).scene === 0, 'the page does not open in the garage');
  await screenshot(page, shots, 'garage');

  await hand.tap(await game.centreOf(page, 0, 'BodySwatch3'));
  await game.reportWhen(page, 'the body paint', (r) => r.materials.Body0 === 'BodyPaint3');

  await hand.tap(await game.centreOf(page, 0, 'DriveButton'));
  await game.reportWhen(page, 'the track choice', (r) => r.scene === 1);
  // No full-screen ad here: interstitials come at the end of a run, at most one in three.

  await hand.tap(await game.centreOf(page, 1, 'Track1Button'));
  const loaded = await game.reportWhen(page, 'the track', (r) => r.scene === TRACK);
  // Half a second of the track's own frames first, so the car stands on the road before a thumb
  // goes down (a busy machine may take a while to draw them).
  const settled = await game.reportWhen(
      page, 'the track to run', (r) => r.scene === TRACK && r.frames >= loaded.frames + 30,
      {limitMs: 120000});
  const start = player(settled);
  check(start && start.position, 'the track report has no player position');

  // One thumb on GAS, then the other on steering while it stays down.
  await hand.down(1, await game.centreOf(page, TRACK, 'Gas'));
  await page.waitForTimeout(300);
  await hand.down(2, await game.centreOf(page, TRACK, 'SteerLeft'));
  const moved = await game.reportWhen(page, 'the car to move', (r) => {
    const p = player(r).position;
    return Math.hypot(p[0] - start.position[0], p[2] - start.position[2]) > 3;
  }, {limitMs: 120000});
  check(moved.scene === TRACK, 'the car left the track scene');
  await screenshot(page, shots, 'driving');
  await hand.up(2);
  await hand.up(1);
  await hand.detach();
}

async function autopilotLapAndReload({context, url, shots}) {
  const page = await game.open(context, `${url}?scene=${TRACK}&autopilot`);
  await game.until(
      'the autopilot to finish', () => page.evaluate(() => window.drift.ended),
      {limitMs: 300000, everyMs: 500});
  const done = await game.report(page);
  const best = done.store.highscore;
  check(best > 0, `the finished lap left no best score: ${JSON.stringify(done.store)}`);
  check(
      game.object(done, 'HighText').text === `HighScore: ${best}`,
      'the results do not show the best score');
  await screenshot(page, shots, 'results');
  await page.evaluate(() => window.drift.saved());

  await page.goto(url);
  await game.firstFrame(page);
  const garage = await game.report(page);
  check(
      garage.store.highscore === best,
      `after a reload the best score is ${garage.store.highscore}, not ${best}`);
  check(
      game.object(garage, 'BestScore').text === `HighScore: ${best}`,
      'the garage does not show the kept best score');
}

async function startsOffline({context, shots}) {
  const site = await serveSite(SITE);
  try {
    const page = await game.open(context, site.url);
    const worker = fs.readFileSync(path.join(SITE, 'service-worker.js'), 'utf8');
    const cache = JSON.parse(/^const CACHE = (.*);$/m.exec(worker)[1]);
    await game.until('the service worker to hold the game', () => page.evaluate(async (name) => {
      await navigator.serviceWorker.ready;
      return navigator.serviceWorker.controller && (await caches.keys()).includes(name);
    }, cache));

    await site.close();
    await page.reload();
    await game.firstFrame(page);
    check((await game.report(page)).scene === 0, 'offline, the page did not open the garage');
    const network = await page.evaluate(
        () => fetch('not-in-the-cache.txt').then(() => 'answered', () => 'gone'));
    check(network === 'gone', 'the server still answered: the page was not offline');
    await screenshot(page, shots, 'offline');
  } finally {
    await site.close();
  }
}

// The worker's cache name follows the site's content: the same files give the same name, any
// changed byte a new one (or an update would never replace the old cache).
async function cacheNameFollowsTheFiles() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'drift-offline-site-'));
  try {
    const stamp = () => {
      execFileSync('python3', [path.join(ROOT, 'tools', 'offline_site.py'), dir], {stdio: 'pipe'});
      const worker = fs.readFileSync(path.join(dir, 'service-worker.js'), 'utf8');
      return {
        cache: /^const CACHE = "(drift-[0-9a-f]{16})";$/m.exec(worker)[1],
        files: JSON.parse(/^const FILES = (.*);$/m.exec(worker)[1]),
      };
    };
    fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html>');
    fs.writeFileSync(path.join(dir, 'drift.data'), 'assets');
    const first = stamp();
    check(
        ['./', 'drift.data', 'index.html', 'manifest.webmanifest', 'icons/icon-192.png'].every(
            (f) => first.files.includes(f)) &&
            !first.files.includes('service-worker.js'),
        `the worker's list misses a file or holds itself: ${first.files}`);
    check(stamp().cache === first.cache, 'the same files gave another cache name');
    fs.writeFileSync(path.join(dir, 'drift.data'), 'assetz');
    check(stamp().cache !== first.cache, 'a changed file kept the old cache name');
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// A pad in the standard layout, faked before the page loads: navigator.getGamepads() gives it and
// a gamepadconnected event announces it, as a browser does once a pad's button is pressed.
function fakePad() {
  const pad = {
    id: 'Test pad (STANDARD GAMEPAD)',
    index: 0,
    connected: true,
    mapping: 'standard',
    timestamp: 1,
    axes: [0, 0, 0, 0],
    buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
  };
  window.testPad = {
    pad,
    connect() {
      const event = new Event('gamepadconnected');
      event.gamepad = pad;
      window.dispatchEvent(event);
    },
    // Readers see a new state only with a new timestamp, as from a real pad.
    set(button, axis0) {
      pad.buttons[button] = {pressed: true, touched: true, value: 1};
      pad.axes[0] = axis0;
      pad.timestamp += 1;
    },
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

// On a desktop (no touch, a mouse's pointer): the pad's right trigger drives the car away and
// its left stick turns it off the line it took.
async function gamepadDrives({browser, url}) {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}});
  try {
    await context.addInitScript(fakePad);
    const page = await game.open(context, `${url}?scene=${TRACK}`);
    await page.evaluate(() => window.testPad.connect());
    const loaded = await game.reportWhen(page, 'the track', (r) => r.scene === TRACK);
    const start = player(await game.reportWhen(
        page, 'the track to run', (r) => r.frames >= loaded.frames + 30, {limitMs: 120000}));
    const away = (from, r) => {
      const p = player(r).position;
      return Math.hypot(p[0] - from.position[0], p[2] - from.position[2]);
    };
    await page.evaluate(() => window.testPad.set(7, 0));  // RT: gas
    const straight = player(await game.reportWhen(
        page, 'the car to move on the pad\'s gas', (r) => away(start, r) > 3, {limitMs: 120000}));
    await page.evaluate(() => window.testPad.set(7, -1));  // and the stick hard left
    const turned = player(await game.reportWhen(
        page, 'the car to go on', (r) => away(straight, r) > 6, {limitMs: 120000}));
    const heading = (a, b) =>
        Math.atan2(b.position[0] - a.position[0], b.position[2] - a.position[2]);
    let change = Math.abs(heading(straight, turned) - heading(start, straight)) * 180 / Math.PI;
    if (change > 180) change = 360 - change;
    check(change > 10, `the stick turned the car by ${change.toFixed(1)} degrees only`);
  } finally {
    await context.close();
  }
}

async function blankIsNotAPicture({context}) {
  const page = await context.newPage();
  await page.setContent('<body style="margin:0;background:#14171f"></body>');
  check(!isPicture(await page.screenshot()), 'a one-colour page passed as a picture');
}

// A browser hides its renderer's name from a page unless asked; asked, it tells the game that
// the CPU draws here, which then keeps anisotropic filtering off as on the desktop's llvmpipe.
async function filtersAsItsRendererAllows({context, url}) {
  const page = await game.open(context, `${url}?scene=${TRACK}`);
  const seen = await page.evaluate(() => {
    const info = GLctx.getExtension('WEBGL_debug_renderer_info');
    const renderer = info ? GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) : '';
    const aniso = GLctx.getExtension('EXT_texture_filter_anisotropic');
    const was = GLctx.getParameter(GLctx.TEXTURE_BINDING_2D);
    const most = [];
    for (const t of GL.textures) {
      if (!t) continue;
      GLctx.bindTexture(GLctx.TEXTURE_2D, t);
      const min = GLctx.getTexParameter(GLctx.TEXTURE_2D, GLctx.TEXTURE_MIN_FILTER);
      if (aniso && min !== GLctx.LINEAR && min !== GLctx.NEAREST)
        most.push(GLctx.getTexParameter(GLctx.TEXTURE_2D, aniso.TEXTURE_MAX_ANISOTROPY_EXT));
    }
    GLctx.bindTexture(GLctx.TEXTURE_2D, was);
    return {renderer, offered: !!aniso, most};
  });
  check(
      /SwiftShader/.test(seen.renderer),
      `the browser draws with ${seen.renderer}, not SwiftShader`);
  check(seen.offered, 'the browser offers no anisotropic filtering: nothing to check');
  check(seen.most.length > 0, 'no mipmapped texture on the track');
  check(seen.most.every((m) => m === 1), `mipmapped textures filter anisotropically: ${seen.most}`);
}

const TESTS = [
  ['the service worker\'s cache name changes with any file of the site', cacheNameFollowsTheFiles],
  ['a one-colour screen is not taken for a picture', blankIsNotAPicture],
  [
    'by touch: garage, paint, DRIVE, a track, then gas and steering at once move the car',
    touchThroughTheGame
  ],
  [
    'the autopilot finishes a lap and the best score is there after a reload', autopilotLapAndReload
  ],
  ['the service worker starts the game without a network', startsOffline],
  ['on a desktop a gamepad\'s trigger and stick drive the car', gamepadDrives],
  ['drawn by the CPU, the page filters textures without anisotropy', filtersAsItsRendererAllows],
];

async function main() {
  if (!fs.existsSync(path.join(SITE, 'index.html'))) {
    console.error(`web tests: ${SITE} has no index.html: run scripts/web build first`);
    process.exit(2);
  }
  const only = process.argv[2] || '';
  const chosen = TESTS.filter(([name]) => name.includes(only));
  const shots =
      process.env.DRIFT_SCREENSHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'drift-web-shots-'));
  const site = await serveSite(SITE);
  const browser = await launch();
  let failed = 0;
  try {
    // Each test has a fresh phone of its own; the long autopilot lap runs beside the others.
    const run = async ([name, test]) => {
      const context = await phone(browser);
      const began = Date.now();
      try {
        await test({browser, context, url: site.url, shots});
        console.log(`ok    ${name} (${((Date.now() - began) / 1000).toFixed(1)} s)`);
      } catch (error) {
        ++failed;
        console.log(`FAIL  ${name}\n      ${error.message}`);
      } finally {
        await context.close();
      }
    };
    const long = chosen.filter(([, test]) => test === autopilotLapAndReload);
    const rest = chosen.filter(([, test]) => test !== autopilotLapAndReload);
    await Promise.all([
      (async () => {
        for (const t of long) await run(t);
      })(),
      (async () => {
        for (const t of rest) await run(t);
      })(),
    ]);
  } finally {
    await browser.close();
    await site.close();
    if (!process.env.DRIFT_SCREENSHOTS) fs.rmSync(shots, {recursive: true, force: true});
  }
  console.log(`web tests: ${chosen.length - failed} of ${chosen.length} passed`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
