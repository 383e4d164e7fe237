// The game's page as a player's thumbs and the tests' eyes meet it: open it, read
// window.drift.report(), find a button where the game draws it, and touch the screen with one
// finger or several (CDP's Input.dispatchTouchEvent, which carries every finger down at once).
'use strict';
const fs = require('fs');
const path = require('path');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const SCENES = path.join(ROOT, 'assets', 'scenes');
const BUILD = JSON.parse(fs.readFileSync(path.join(SCENES, 'build.json'), 'utf8')).scenes;
// UI sizes are in reference pixels of a screen this high (UIRect::kReferenceHeight).
const REFERENCE_HEIGHT = 720;

// A patient wait for something the game will do; the limit only keeps a broken page from
// hanging the run, it is not what the test checks.
async function until(what, probe, {limitMs = 60000, everyMs = 100} = {}) {
  const start = Date.now();
  let last;
  for (;;) {
    last = await probe();
    if (last) return last;
    if (Date.now() - start > limitMs) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
}

async function report(page) {
  return page.evaluate(() => (window.drift ? window.drift.report() : null));
}

async function reportWhen(page, what, test, options) {
  return until(what, async () => {
    const r = await report(page);
    return r && test(r) ? r : null;
  }, options);
}

function object(r, name) {
  const found = r.objects.find((o) => o.name === name);
  if (!found) throw new Error(`the report has no object ${name}`);
  return found;
}

// Opens the page and waits until the game has drawn its first frame.
async function open(context, url) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
  page.problems = problems;
  await page.goto(url);
  await firstFrame(page);
  return page;
}

async function firstFrame(page) {
  const state = await until(
      'the first frame',
      () => page.evaluate(
          () => window.drift && (window.drift.failed || window.drift.firstFrameMs !== null) &&
              {failed: window.drift.failed, ms: window.drift.firstFrameMs}));
  if (state.failed) throw new Error(`the game failed to start: ${page.problems.join('; ')}`);
  return state.ms;
}

async function canvasSize(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    return {width: c.clientWidth, height: c.clientHeight, ratio: c.width / c.clientWidth};
  });
}

function uiRect(sceneIndex, name) {
  const scene = JSON.parse(fs.readFileSync(path.join(SCENES, BUILD[sceneIndex]), 'utf8'));
  const found = scene.objects.find((o) => o.name === name);
  const rect = found && found.components && found.components.UIRect;
  if (!rect) throw new Error(`${BUILD[sceneIndex]}: no object ${name} with a UIRect`);
  return rect;
}

// UIRect::kTouchSize, and the CSS inch a page takes (UIRect::touchSize, pagePixelsPerInch).
const TOUCH_SIZE = 58;
const MIN_TOUCH_MM = 9;

// The centre of a UI object in CSS pixels, laid out as UIRect::screenRect lays it out: its
// placement for the screen's shape (a portrait field, where given, stands for the landscape one
// upright), grown by the touch size at the page's density.
async function centreOf(page, sceneIndex, name) {
  const rect = uiRect(sceneIndex, name);
  const {width, height} = await canvasSize(page);
  const coarse = await page.evaluate(() => matchMedia('(pointer: coarse)').matches);
  const fallback = {anchor: [0.5, 0.5], pivot: [0.5, 0.5], offset: [0, 0], size: [200, 40],
                    offsetPerTouch: [0, 0], sizePerTouch: [0, 0]};
  const upright = height > width;
  const field = (key) => {
    const portrait = 'portrait' + key[0].toUpperCase() + key.slice(1);
    if (upright && rect[portrait]) return rect[portrait];
    return rect[key] || fallback[key];
  };
  const scale = Math.min(width, height) / REFERENCE_HEIGHT;
  const perInch = coarse ? 160 : 96;  // CSS pixels
  const more = Math.max(TOUCH_SIZE, MIN_TOUCH_MM / 25.4 * perInch / scale) - TOUCH_SIZE;
  const grown = (key, i) => field(key)[i] + field(key + 'PerTouch')[i] * more;
  const w = grown('size', 0) * scale, h = grown('size', 1) * scale;
  const [ax, ay] = field('anchor'), [px, py] = field('pivot');
  return {
    x: ax * width + grown('offset', 0) * scale - px * w + w / 2,
    y: ay * height + grown('offset', 1) * scale - py * h + h / 2,
  };
}

// Fingers on the screen: down(id, point), up(id), tap(point). Every event lists all fingers
// still down, as a touch screen reports them.
async function fingers(page) {
  const cdp = await page.context().newCDPSession(page);
  const down = new Map();
  const send = (type) => cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: [...down].map(([id, p]) => ({x: p.x, y: p.y, id, radiusX: 4, radiusY: 4})),
  });
  let nextId = 100;
  const hand = {
    async down(id, point) {
      down.set(id, point);
      await send('touchStart');
    },
    async up(id) {
      down.delete(id);
      await send('touchEnd');
    },
    async tap(point) {
      const id = nextId++;
      await hand.down(id, point);
      await page.waitForTimeout(80);  // a finger rests a few frames, as a thumb does
      await hand.up(id);
    },
    detach: () => cdp.detach(),
  };
  return hand;
}

module.exports = {
  until,
  report,
  reportWhen,
  object,
  open,
  firstFrame,
  centreOf,
  fingers,
  BUILD,
};
