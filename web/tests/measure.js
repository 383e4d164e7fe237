// The browser game's figures, measured rather than asserted (a shared machine is too noisy for
// timed tests): `node web/tests/measure.js` after scripts/web build and the default build.
//   download    what a first visit fetches, raw and gzip -9 as a compressing host sends it
//   first frame navigation to the first drawn frame, on a fresh phone each time
//   frame time  a track under the autopilot at the phone's 1688 x 780 pixels: headless chromium
//               (SwiftShader) beside the desktop build on llvmpipe under Xvfb at the same size,
//               in the same run; median and 99th percentile of the intervals between shown
//               frames (the browser's paced at 60 a second) and of each frame's own cost
//   replay      docs/demo.replay played in the page against the desktop's headless report
// Options: --runs N (first-frame visits, default 5), --frames N (frames timed, default 600);
// names (download, first-frame, frames, replay) pick some of the four.
'use strict';
const {execFileSync, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {launch, phone, PHONE, FLAGS} = require('./lib/browser');
const {serveSite} = require('./lib/site');
const game = require('./lib/game');

const ROOT = path.resolve(__dirname, '..', '..');
const SITE = path.resolve(process.env.DRIFT_SITE || path.join(ROOT, 'build', 'web', 'site'));
const NATIVE =
    path.resolve(process.env.DRIFT_NATIVE || path.join(ROOT, 'build', 'default', 'src', 'drift'));
const TRACK = game.BUILD.indexOf('track1.json');
const PIXELS = `${PHONE.viewport.width * PHONE.deviceScaleFactor}x${
    PHONE.viewport.height * PHONE.deviceScaleFactor}`;

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const RUNS = option('runs', 5);
const FRAMES = option('frames', 600);

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}
const ms = (v) => `${v.toFixed(1)} ms`;
const mb = (v) => `${(v / 1e6).toFixed(2)} MB`;

async function download(browser, site) {
  const context = await phone(browser);
  try {
    site.sent.length = 0;
    const page = await game.open(context, site.url);
    await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
    await page.waitForTimeout(1000);  // the worker's checks of what the page already has
    const files = new Map();
    for (const {path: file, bytes} of site.sent) {
      const gz = zlib.gzipSync(fs.readFileSync(path.join(SITE, file)), {level: 9}).length;
      const seen = files.get(file) || {bytes: 0, gz: 0, times: 0};
      files.set(file, {bytes: seen.bytes + bytes, gz: seen.gz + gz, times: seen.times + 1});
    }
    let bytes = 0, gz = 0;
    console.log('download on a first visit (file: raw, gzip -9, times fetched):');
    for (const [file, f] of [...files].sort((a, b) => b[1].gz - a[1].gz)) {
      console.log(`  ${file}: ${f.bytes} B, ${f.gz} B gzipped, ${f.times}x`);
      bytes += f.bytes;
      gz += f.gz;
    }
    console.log(`  total: ${mb(bytes)} raw, ${mb(gz)} gzipped (target <= 2 MB gzipped)`);
  } finally {
    await context.close();
  }
}

async function firstFrames(browser, site) {
  const times = [];
  for (let i = 0; i < RUNS; ++i) {
    const context = await phone(browser);
    try {
      const page = await game.open(context, site.url);
      times.push(await game.firstFrame(page));
    } finally {
      await context.close();
    }
  }
  console.log(
      `navigation to first frame, ${RUNS} fresh visits: median ${ms(quantile(times, 0.5))}` +
      `, slowest ${ms(Math.max(...times))} (target < 1500 ms) [${times.map((t) => t.toFixed(0))}]`);
}

const summary = (name, steps, size) =>
    `  ${name} at ${size}: median ${ms(quantile(steps, 0.5))}, 99th percentile ${
        ms(quantile(steps, 0.99))}` +
    ` over ${steps.length} frames`;

const canvasSize = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  return `${c.width}x${c.height}`;
});
const pixelsOf = (size) => size.split('x').map(Number);

// Intervals between the page's frames, from the browser's own frame callbacks: what a player
// sees, paced at 60 frames a second (a median of 16.7 ms means "at most that"; unpaced,
// headless chromium's callbacks outrun what it draws and their intervals mean nothing).
function frameIntervals(page) {
  return page.evaluate(
      (n) => new Promise((resolve) => {
        const out = [];
        let last = null;
        const tick = (t) => {
          if (last !== null) out.push(t - last);
          last = t;
          if (out.length < n)
            requestAnimationFrame(tick);
          else
            resolve(out);
        };
        requestAnimationFrame(tick);
      }),
      FRAMES);
}

// The page on a track under the autopilot, past its first frames: at the phone's own pixels,
// the render scale free to drop when frames run late, or with `size` held at that many.
async function webTrack(browser, site, size) {
  const context = await browser.newContext(PHONE);
  const held = size ? `&size=${size}` : '';
  const page = await game.open(context, `${site.url}?scene=${TRACK}&autopilot&seconds=3600${held}`);
  await page.waitForTimeout(2000);
  return {context, page};
}

// The desktop build on llvmpipe under Xvfb at the phone's pixel size, with its own figures for
// each shown frame (DRIFT_TIMING=frames): the interval since the last one (a window draws every
// frame it can, and Xvfb has no vsync to wait for) and the step's own cost, its present
// included (Mesa's swap on Xvfb waits for the drawing); the first two seconds are left out.
function nativeFrameTimes(work) {
  const args = [
    '--scene', String(TRACK), '--autopilot', '--size', PIXELS, '--frames', String(FRAMES + 120),
    '--store', path.join(work, 'store-frames')
  ];
  const command = process.env.DISPLAY ?
      [NATIVE, ...args] :
      ['xvfb-run', '-a', '-s', `-screen 0 ${PIXELS}x24`, NATIVE, ...args];
  const run = spawnSync(command[0], command.slice(1), {
    encoding: 'utf8',
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {
      ...process.env,
      SDL_AUDIODRIVER: 'dummy',
      LIBGL_ALWAYS_SOFTWARE: '1',
      vblank_mode: '0',
      DRIFT_TIMING: 'frames'
    },
  });
  if (run.status !== 0) throw new Error(`the native run failed (${run.status}): ${run.stderr}`);
  const frames = run.stderr.split('\n')
                     .filter((line) => line.startsWith('drift: frame '))
                     .map((line) => line.split(' ').slice(2).map(Number));
  let skipped = 0, loading = 0;
  while (skipped < frames.length && loading < 2000) loading += frames[skipped++][0];
  const kept = frames.slice(skipped);
  return {intervals: kept.map((f) => f[0]), costs: kept.map((f) => f[1])};
}

// Shown frames: what a player sees, the browser's frame callbacks (paced at 60 a second) beside
// the native window's frames (unpaced under Xvfb). A frame's cost: what it takes to make
// whatever the pacing, the page's step until the GPU process has drawn it beside the native
// step with its present. Both at the phone's pixels, the page's held there (?size= as --size);
// first the page as a phone's player sees it, its render scale free.
async function frameTimes(browser, site, work) {
  const phoneRun = await webTrack(browser, site);
  let phoneSteps, phoneSize;
  try {
    phoneSteps = await frameIntervals(phoneRun.page);
    phoneSize = await canvasSize(phoneRun.page);
  } finally {
    await phoneRun.context.close();
  }
  const fullRun = await webTrack(browser, site, PIXELS);
  let web;
  try {
    web = {size: await canvasSize(fullRun.page), steps: await frameIntervals(fullRun.page)};
    web.costs = await fullRun.page.evaluate((n) => window.drift.frameCosts(n), FRAMES);
    web.renderer = await fullRun.page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
    });
  } finally {
    await fullRun.context.close();
  }
  const native = nativeFrameTimes(work);

  console.log(`frame time on track ${TRACK} under the autopilot, ${os.cpus().length} cores, load ${
      os.loadavg()[0].toFixed(1)}:`);
  console.log(`  web: headless chromium, ${web.renderer}; flags ${FLAGS.join(' ')}`);
  console.log('  native: llvmpipe under Xvfb, vblank_mode=0');
  console.log(
      ' shown frames, the intervals between them (the browser paced at 60 a second, Xvfb unpaced):');
  console.log(summary(`web, device ratio ${PHONE.deviceScaleFactor}`, phoneSteps, phoneSize));
  console.log(summary('web, its pixels held', web.steps, web.size));
  console.log(summary('native', native.intervals, PIXELS));
  console.log(' the cost of a frame, unpaced on both sides: the step until its drawing is done');
  console.log(
      summary('web, step to the GPU process\'s drawing (no compositing)', web.costs, web.size));
  console.log(summary('native, step with its present', native.costs, PIXELS));
  const [w, h] = pixelsOf(PIXELS), [rw, rh] = pixelsOf(web.size);
  if (rw < w || rh < h) {
    console.log('  the web run did not draw the native run\'s pixels: no ratio to give');
    return;
  }
  const ratio = (a, b) => (quantile(a, 0.5) / quantile(b, 0.5)).toFixed(2);
  const shown = ratio(web.steps, native.intervals), cost = ratio(web.costs, native.costs);
  console.log(`  web median / native median (web at ${web.size}): shown frames ${shown}, cost ${
      cost} (target <= 1.5)`);
}

// The demo replay in the page against the desktop's headless report of it.
async function replay(browser, site, work) {
  const nativeReport = JSON.parse(execFileSync(
      NATIVE,
      [
        '--headless', '--replay', path.join(ROOT, 'docs', 'demo.replay'), '--report', 'json',
        '--store', path.join(work, 'store-replay')
      ],
      {encoding: 'utf8'}));
  const context = await phone(browser);
  try {
    const page = await game.open(context, `${site.url}?replay=replays/demo.replay`);
    await game.until(
        'the replay to end', () => page.evaluate(() => window.drift.ended),
        {limitMs: 900000, everyMs: 1000});
    const webReport = await game.report(page);
    const same = JSON.stringify(webReport) === JSON.stringify(nativeReport);
    console.log(`docs/demo.replay: ${nativeReport.frames} frames, web report ${
        same ? 'EQUALS' : 'DIFFERS FROM'} the native report`);
    if (!same) {
      for (const key of Object.keys(nativeReport)) {
        if (JSON.stringify(webReport[key]) !== JSON.stringify(nativeReport[key]))
          console.log(
              `  ${key}: web ${JSON.stringify(webReport[key]).slice(0, 200)}\n` +
              `  ${' '.repeat(key.length)}  native ${
                  JSON.stringify(nativeReport[key]).slice(0, 200)}`);
      }
      process.exitCode = 1;
    }
  } finally {
    await context.close();
  }
}

async function main() {
  if (!fs.existsSync(path.join(SITE, 'index.html'))) {
    console.error(`measure: ${SITE} has no index.html: run scripts/web build first`);
    process.exit(2);
  }
  if (!fs.existsSync(NATIVE)) {
    console.error(`measure: ${NATIVE} is not built: cmake --build --preset default first`);
    process.exit(2);
  }
  const only = process.argv.slice(2).filter(
      (a, i, all) => !a.startsWith('--') && !(all[i - 1] || '').startsWith('--'));
  const wanted = (name) => only.length === 0 || only.includes(name);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'drift-measure-'));
  const site = await serveSite(SITE);
  const browser = await launch();
  try {
    if (wanted('download')) await download(browser, site);
    if (wanted('first-frame')) await firstFrames(browser, site);
    if (wanted('frames')) await frameTimes(browser, site, work);
    if (wanted('replay')) await replay(browser, site, work);
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
