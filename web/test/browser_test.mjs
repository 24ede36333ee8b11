// Plays the web build in headless Chromium: serves the site folder on
// 127.0.0.1, loads the page, presses keys as a player would (held for about
// a tenth of a second) and checks the canvas pixels at each step, from the
// logo through the greeting, the main menu, the paddle shop, the arena
// selection and a match to the page's closing state after quitting; the
// sound starts with the first key and is heard in the match. Then by touch
// alone on an emulated phone (upright and on its side) and a tablet: the
// controls' places (screenshots in build-web/touch-shots/), a match steered
// with several fingers at once, its replay, and the page offline.
//
//   node browser_test.mjs SITE_FOLDER
//
// Chromium is the one on PATH (or $CHROMIUM); nothing is downloaded.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { actionBits, finishedReplay, replayRuns } from './replay_file.mjs';

const site = path.resolve(process.argv[2] ?? path.join(import.meta.dirname, '../../build-web/site'));
const W = 320, H = 200;

function fail(message) {
  throw new Error(message);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  fail('no Chromium on PATH (Debian package chromium)');
}

// --- The site, served on this machine only ---

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// While the site is offline, every request's connection is dropped.
function startServer() {
  const served = [];
  // rewrite: [old, new], a new version of the page put on the server: the
  // version in the page and its service worker is served as the new one.
  // encoded: the packed files sent as Content-Encoding: gzip, as a server
  // may, so that the browser hands them to the page unpacked.
  const site_ = { offline: false, refused: 0, rewrite: null, encoded: false };
  const server = http.createServer((request, response) => {
    if (site_.offline) {
      ++site_.refused;
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, name);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      served.push({ name, status: 404, bytes: 0 });
      response.writeHead(404).end();
      return;
    }
    let body = fs.readFileSync(file);
    if (site_.rewrite && (name === 'index.html' || name === 'sw.js'))
      body = Buffer.from(body.toString('utf8').split(site_.rewrite[0]).join(site_.rewrite[1]));
    served.push({ name, status: 200, bytes: body.length });
    const headers = { 'Content-Type': contentTypes[path.extname(file)] ?? 'application/octet-stream' };
    if (site_.encoded && /\.(gz|data)$/.test(name)) headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, served, site: site_ })));
}

// --- Pictures ---

// A 320 x 200 picture as the game decodes it: its palette (6-bit components
// shown as 8-bit canvas colours) and its 64 000 pixel indices.
function decodePcx(bytes) {
  if (bytes.length < 128 + 769 || bytes[1] !== 5 || bytes[2] !== 1 || bytes[bytes.length - 769] !== 12)
    fail('not a 256-colour PCX picture');
  const word = (at) => bytes[at] | (bytes[at + 1] << 8);
  const lines = word(10) - word(6) + 1;
  const bytesPerLine = word(66);
  const paletteAt = bytes.length - 768;
  const palette = [];
  for (let i = 0; i < 256; ++i) {
    const entry = [];
    for (let c = 0; c < 3; ++c) entry.push(Math.floor(((bytes[paletteAt + 3 * i + c] >> 2) * 255 + 31) / 63));
    palette.push(entry);
  }
  const pixels = new Uint8Array(W * H);
  const end = bytes.length - 769;
  let at = 128, out = 0;
  for (let line = 0; line < lines && at < end; ++line) {
    for (let count = 0; count < bytesPerLine && at < end; ) {
      const b = bytes[at++];
      if (b >= 0xc0) {
        const n = b & 0x3f;
        const v = bytes[at++];
        for (let k = 0; k < n; ++k, ++out) if (out < pixels.length) pixels[out] = v;
        count += n;
      } else {
        if (out < pixels.length) pixels[out] = b;
        ++out;
        ++count;
      }
    }
  }
  return { palette, pixels };
}

class Canvas {
  constructor(rgba) {
    this.rgba = rgba;
  }
  at(x, y) {
    const i = 4 * (y * W + x);
    return [this.rgba[i], this.rgba[i + 1], this.rgba[i + 2]];
  }
  is(x, y, colour) {
    const [r, g, b] = this.at(x, y);
    return r === colour[0] && g === colour[1] && b === colour[2];
  }
  // The share of the pixels of a rectangle (inclusive bounds) that pass.
  share(x1, y1, x2, y2, test) {
    let hits = 0, all = 0;
    for (let y = y1; y <= y2; ++y)
      for (let x = x1; x <= x2; ++x, ++all) if (test(x, y)) ++hits;
    return hits / all;
  }
  allOf(x1, y1, x2, y2, colour) {
    return this.share(x1, y1, x2, y2, (x, y) => this.is(x, y, colour)) === 1;
  }
  // True when the rectangle shows the picture exactly.
  shows(picture, x1 = 0, y1 = 0, x2 = W - 1, y2 = H - 1) {
    return this.share(x1, y1, x2, y2, (x, y) => this.is(x, y, picture.palette[picture.pixels[y * W + x]])) === 1;
  }
  sameAs(other, x1 = 0, y1 = 0, x2 = W - 1, y2 = H - 1) {
    return this.share(x1, y1, x2, y2, (x, y) => {
      const a = this.at(x, y), b = other.at(x, y);
      return a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
    }) === 1;
  }
  black() {
    for (let i = 0; i < this.rgba.length; i += 4) if (this.rgba[i] || this.rgba[i + 1] || this.rgba[i + 2]) return false;
    return true;
  }
}

// --- The run ---

const checks = [];
function check(description) {
  checks.push(description);
  console.log(`ok ${checks.length} - ${description}`);
}

// A reload brings the kept settings back: the game's settings file holds
// what the page's storage kept.
async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
  const [file, kept] = await page.evaluate(() => [
    FS.readFile('/settings/settings.toml', { encoding: 'utf8' }), localStorage.getItem('brummelikasto.settings')]);
  if (file !== kept || !file.includes('player2 = "kone:vaikea"')) fail('the settings did not come back with a reload');
  check('a reload gives the game its kept settings');
}

async function main() {
  for (const name of ['index.html', 'brummelikasto.js', 'brummelikasto.wasm.gz'])
    if (!fs.existsSync(path.join(site, name))) fail(`${site} lacks ${name}: build it with ./web/build.sh`);

  const { server, served, site: siteState } = await startServer();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const problems = [];
  const foreign = [];
  // A fresh browser profile with the page's problems noted; only the site's
  // own address is reached.
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  async function watch(context) {
    await context.route('**/*', (route) => {
      const url = route.request().url();
      if (url.startsWith(origin + '/')) return route.continue();
      foreign.push(url);
      return route.abort();
    });
    const page = context.pages()[0] ?? (await context.newPage());
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    return page;
  }
  async function openBrowser(options) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brummelikasto-chromium-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(), headless: true, args, ...options });
    const page = await watch(context);
    const close = async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    };
    return { context, page, close };
  }
  // Visits of one browser, each in a context of its own: as fresh as a new
  // profile (no cache, no storage, no service worker), without starting
  // Chromium each time.
  const visitor = await chromium.launch({ executablePath: findChromium(), headless: true, args });
  async function openVisit(options) {
    const context = await visitor.newContext(options);
    const page = await watch(context);
    return { context, page, close: () => context.close() };
  }
  await measureFirstPicture(openVisit, origin);
  await brokenData(visitor, origin, siteState);
  await fixturesInPage(visitor, origin);
  await visitor.close();
  const desktop = await openBrowser({ viewport: { width: 1024, height: 800 } });
  const { context, page } = desktop;
  try {
    // A scripted gamepad in the page, in the browser's standard layout,
    // connected once the test says so.
    await context.addInitScript(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
      window.fakePad = { id: 'scripted pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                         buttons, axes: [0, 0, 0, 0] };
      window.fakePadOn = false;
      navigator.getGamepads = () => [window.fakePadOn ? window.fakePad : null, null, null, null];
    });
    await play(page, origin);
    await reload(page);
    const plain = await page.evaluate(() => ({ touch: document.body.classList.contains('touch'),
                                               controls: document.querySelectorAll('#touch canvas').length }));
    if (plain.touch || plain.controls) fail(`the page shows touch controls without touch: ${JSON.stringify(plain)}`);
    check('without touch the page shows no touch controls');
    await desktop.close();
    for (const touchCase of touchCases) {
      const browser = await openBrowser({ viewport: touchCase.viewport, hasTouch: true, isMobile: true });
      try {
        await playByTouch(browser, origin, touchCase, siteState);
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.close();
  }

  if (foreign.length) fail(`the page reached beyond its own files: ${foreign.join(', ')}`);
  const missing = served.filter((entry) => entry.status !== 200);
  if (missing.length) fail(`the page asked for files the site lacks: ${missing.map((e) => e.name).join(', ')}`);
  check('the page loaded only its own files');
  if (problems.length) fail(problems.join('\n'));
  check('no errors in the page or its console');
  // The page's size: each file once (the reload asks for them again).
  const once = [...new Map(served.map((entry) => [entry.name, entry])).values()];
  const total = once.reduce((sum, entry) => sum + entry.bytes, 0);
  const parts = once.map((entry) => `${entry.name} ${entry.bytes}`).join(', ');
  console.log(`page size: ${total} bytes loaded (${parts})`);
  console.log(`browser test passed: ${checks.length} checks`);
}

// The canvas of a page, its packaged data files, and waits on what it shows.
function pageHelpers(page) {
  async function canvas() {
    const base64 = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      const data = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(text);
    });
    return new Canvas(Buffer.from(base64, 'base64'));
  }
  // Polls the canvas until the test holds; returns the canvas that passed.
  async function waitFor(description, test, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const shown = await canvas();
      if (test(shown)) return shown;
      if (Date.now() > until) fail(`timed out waiting for ${description}`);
      await page.waitForTimeout(40);
    }
  }
  // A packaged data file, read through the page script's own file system.
  async function dataFile(name) {
    const base64 = await page.evaluate((file) => {
      const bytes = FS.readFile(file);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    }, `/data/${name}`);
    return new Uint8Array(Buffer.from(base64, 'base64'));
  }
  return { canvas, waitFor, dataFile };
}

// The screens the tests wait for, from the pictures' palettes: the main
// menu with its bar on an item, the shop, the arena selection, a match and
// its pause menu.
function screens(menu, pitch) {
  const c = (index) => menu.palette[index];
  const p = (index) => pitch.palette[index];
  const pitchColours = new Set(pitch.palette.map(String));
  const bar = [212, 213, 214, 248];
  return {
    c, p,
    // The main menu: the picture, the panel and the bar on the item. Below
    // the panel the picture shows, but for the line "F1: LISÄÄ - ..." at its foot.
    menuPanel: (item) => (s) =>
      s.shows(menu, 0, 130, 319, 189) && s.shows(menu, 280, 190, 319, 199) && !s.shows(menu, 3, 190, 50, 197) &&
      s.allOf(98, 68, 251, 68, c(248)) && s.allOf(99, 69, 250, 69, c(14)) &&
      s.share(101, 61 + 10 * item, 249, 70 + 10 * item, (x, y) => bar.some((i) => s.is(x, y, c(i)))) === 1,
    // The paddle shop: its still picture, the heading and the paddle.
    shop: (s) => s.shows(menu, 230, 30, 319, 170) && s.shows(menu, 1, 185, 55, 199) && !s.shows(menu, 1, 1, 60, 10) &&
      !s.shows(menu, 127, 67, 193, 133),
    arenaSelection: (s) =>
      s.shows(menu, 230, 30, 319, 170) && !s.shows(menu, 1, 190, 55, 197) && !s.shows(menu, 139, 59, 221, 141),
    // Every pixel in the backdrop's palette at full strength (not fading).
    inPitchPalette: (s) => s.share(0, 0, 319, 199, (x, y) => pitchColours.has(String(s.at(x, y)))) === 1,
    pause: (item) => (s) =>
      s.allOf(98, 78, 251, 78, p(248)) && s.allOf(99, 79, 250, 79, p(14)) &&
      s.share(101, 71 + 10 * item, 249, 80 + 10 * item, (x, y) => bar.some((i) => s.is(x, y, p(i)))) === 1,
  };
}

// --- Touch ---

// The keys each side's touch controls press, with the original keys.
const sideKeys = { 1: { down: 'ArrowDown', right: 'ArrowRight', catch: 'KeyP' }, 2: { down: 'KeyS', right: 'KeyD', catch: 'Tab' } };

// A phone alone against the computer, upright and on its side, and a tablet
// on its side with both players; the upright phone also enters a name on the
// letter pad and plays offline after its first visit.
const touchCases = [
  { name: 'phone-portrait', viewport: { width: 390, height: 844 }, people: [1], names: true, offline: true },
  { name: 'phone-landscape', viewport: { width: 844, height: 390 }, people: [1] },
  { name: 'tablet-landscape', viewport: { width: 1024, height: 768 }, people: [1, 2] },
];

// Plays the page by touch alone: the greeting, the menus, the shop, the
// arena selection and a match steered with the direction controls and the
// catch buttons, several fingers at once; checks where the controls stand
// (screenshots in build-web/touch-shots/) and that the match's replay holds
// the actions the fingers pressed.
async function playByTouch({ context, page }, origin, touchCase, siteState) {
  const { canvas, waitFor, dataFile } = pageHelpers(page);
  const name = touchCase.name;
  const shots = path.join(site, '..', 'touch-shots');
  fs.mkdirSync(shots, { recursive: true });
  const touchState = () => page.evaluate(() => window.brummelikastoTouch.state());
  const onScreen = (kind, timeout = 10000) =>
    page.waitForFunction((k) => window.brummelikastoTouch.kind === k, kind, { timeout });
  const MENU = 1, NAME_ENTRY = 4, BROWSE = 5, MATCH = 6, KEY_TO_BIND = 8;
  async function tapControl(kind) {
    const box = await page.locator(`#touch canvas.${kind}`).first().boundingBox();
    if (!box) fail(`${name}: no "${kind}" control on the screen`);
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForTimeout(300);
  }
  // A tap on a spot of the 320 x 200 picture.
  async function tapPicture(x, y) {
    const box = await page.locator('#screen').boundingBox();
    await page.touchscreen.tap(box.x + x * box.width / 320, box.y + y * box.height / 200);
    await page.waitForTimeout(300);
  }
  // The controls stand beside or below the picture, inside the window, none
  // over another; a screenshot of the screen.
  async function checkPlaces(what, expected) {
    const state = await touchState();
    const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
    const { width, height } = touchCase.viewport;
    const p = state.picture;
    if (Math.abs(p.width / p.height - 4 / 3) > 0.02 || p.left < 0 || p.top < 0 || p.right > width + 0.5 || p.bottom > height + 0.5)
      fail(`${name} ${what}: the picture is not a 4:3 box in the window: ${JSON.stringify(p)}`);
    state.controls.forEach((control, i) => {
      const r = control.rect;
      if (overlap(r, p)) fail(`${name} ${what}: the ${control.kind} control lies over the picture`);
      if (r.left < 0 || r.top < 0 || r.right > width + 0.5 || r.bottom > height + 0.5 || r.width < 30 || r.height < 30)
        fail(`${name} ${what}: the ${control.kind} control is not wholly in the window: ${JSON.stringify(r)}`);
      state.controls.slice(i + 1).forEach((other) => {
        if (overlap(r, other.rect)) fail(`${name} ${what}: the ${control.kind} and ${other.kind} controls overlap`);
      });
    });
    for (const [kind, count] of Object.entries(expected)) {
      const n = state.controls.filter((c) => c.kind.split(' ').includes(kind)).length;
      if (n !== count) fail(`${name} ${what}: ${n} "${kind}" controls instead of ${count}`);
    }
    await page.screenshot({ path: path.join(shots, `${name}-${what}.png`) });
    return state;
  }
  // Taps JATKA from the logo through both greeting boxes to the main menu.
  async function greeting(sc) {
    for (const box of ['the logo', 'the first greeting box', 'the second greeting box']) {
      await page.waitForFunction(() => window.brummelikastoTouch.kind === 2 || window.brummelikastoTouch.kind === 3);
      const before = await canvas();
      if (box === 'the logo') await checkPlaces('logo', { go: 2 });
      await tapControl('go');
      await waitFor(`the screen after ${box}`, (s) => !s.sameAs(before));
    }
    await waitFor('the main menu', sc.menuPanel(1));
  }
  // The menu's items (from its top left corner) by a tap on each picture:
  // the first tap moves the bar there, the second chooses it.
  async function chooseInMenu(x, y, item, movedTo) {
    const spot = [x + 40, y + 10 * item - 4];
    await tapPicture(...spot);
    if (movedTo) await waitFor(`the bar on item ${item}`, movedTo, 3000);
    await tapPicture(...spot);
  }

  await page.goto(origin + '/');
  await page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
  const menu = decodePcx(await dataFile('kauppa.pcx'));
  const pitch = decodePcx(await dataFile('btausta2.pcx'));
  const sc = screens(menu, pitch);
  await greeting(sc);
  const menuState = await checkPlaces('menu', { up: 1, down: 1, extra: 1, choose: 1 });
  const settings = await page.evaluate(() => {
    try { return FS.readFile('/settings/settings.toml', { encoding: 'utf8' }); } catch (e) { return ''; }
  });
  const phone = touchCase.people.length === 1;
  if (phone !== settings.includes('player2 = "kone:sopiva"'))
    fail(`${name}: player 2 is not ${phone ? 'the computer' : 'a person'} on a first visit: ${settings}`);
  check(`${name}: by touch through the greeting to the main menu; controls beside the picture (${menuState.controls.length}), player 2 ${phone ? 'the computer' : 'a person'}`);

  if (touchCase.names) {
    // ASETUKSET, then NIMET...: player 1's name loses its last letter and
    // gains an X on the letter pad; player 2's stays.
    const optionsPanel = (s) => s.allOf(68, 48, 221, 48, sc.c(248)) && s.allOf(69, 49, 220, 49, sc.c(14));
    await chooseInMenu(100, 70, 2, sc.menuPanel(2));
    await waitFor('the options menu', optionsPanel, 5000);
    await page.waitForTimeout(300);
    await chooseInMenu(70, 50, 4);
    await onScreen(NAME_ENTRY);
    await checkPlaces('name-entry', { 'letter-A': 1, 'letter-Z': 1, backspace: 1, enter: 1 });
    await page.waitForTimeout(500);
    for (const key of ['backspace', 'letter-X', 'enter']) await tapControl(key);
    await page.waitForTimeout(600);
    await tapControl('enter');
    await onScreen(MENU);
    const kept = await page.evaluate(() => localStorage.getItem('brummelikasto.settings'));
    if (!kept || !kept.includes('"PELAAJAX"') || !kept.includes('"PELAAJA2"')) fail(`${name}: the names from the letter pad were not kept: ${kept}`);
    check(`${name}: a name entered on the letter pad is kept`);
    await page.waitForTimeout(300);
    await chooseInMenu(70, 50, 5);
    await waitFor('the main menu after the options', sc.menuPanel(1), 5000);

    // LISÄÄ, NÄPPÄIMET 1, YLÖS: while the key is awaited the only control
    // is the way back, which leaves the key as it was.
    await tapControl('extra');
    await onScreen(MENU);
    await page.waitForTimeout(500);
    await chooseInMenu(20, 70, 3);
    await page.waitForTimeout(1200);
    await tapPicture(60, 45);
    await onScreen(KEY_TO_BIND);
    await checkPlaces('key-to-bind', { back: 1, choose: 0, up: 0, down: 0 });
    await tapControl('back');
    await onScreen(MENU);
    const keysKept = await page.evaluate(() => localStorage.getItem('brummelikasto.settings') || '');
    if (/up = "ENTER"/.test(keysKept)) fail(`${name}: a tap while a key was awaited bound Enter: ${keysKept}`);
    check(`${name}: waiting for a key to bind, the touch controls show only the way back`);
    await page.waitForTimeout(300);
    await chooseInMenu(20, 40, 8);
    await page.waitForTimeout(1200);
    await chooseInMenu(20, 70, 9);  // POIS, below KIELI and VERKKOPELI
    await waitFor('the main menu after the extras', sc.menuPanel(1), 8000);
  }

  // ALOITA PELI: the bar is on it, so one tap chooses it.
  await tapPicture(140, 75);
  await waitFor('the paddle shop', sc.shop);
  await onScreen(BROWSE);
  await checkPlaces('shop', { left: 1, right: 1, choose: 1 });
  let before = await canvas();
  await tapControl('right');
  await waitFor('the next paddle', (s) => !s.sameAs(before, 1, 1, 60, 10), 3000);
  await page.waitForTimeout(700);
  if (touchCase.people.includes(2)) {
    before = await canvas();
    await tapControl('choose');
    await waitFor("player 2's turn", (s) => !s.sameAs(before, 250, 1, 319, 10), 5000);
    await page.waitForTimeout(700);
    // Player 2 takes the same paddle: the labels still differ in colour.
    before = await canvas();
    await tapControl('right');
    await waitFor("player 2's next paddle", (s) => !s.sameAs(before, 1, 1, 60, 10), 3000);
    await page.waitForTimeout(700);
  }
  await tapControl('choose');
  await waitFor('the arena selection', sc.arenaSelection, 15000);
  await checkPlaces('arena', { left: 1, right: 1, choose: 1 });
  await page.waitForTimeout(800);
  await tapControl('choose');
  await waitFor('the match', (s) => !s.black() && sc.inPitchPalette(s), 10000);
  await onScreen(MATCH);
  const people = touchCase.people;
  const match = await checkPlaces('match', { direction: people.length, catch: people.length, label: people.length === 2 ? 2 : 0, pause: 1 });
  for (const control of match.controls)
    if (control.kind.split(' ').some((k) => k === 'pause' || k === 'fullscreen') && (control.rect.height < 44 || control.rect.width < 44))
      fail(`${name}: the ${control.kind} button is smaller than a thumb: ${JSON.stringify(control.rect)}`);
  if (!touchCase.viewport || touchCase.viewport.width < touchCase.viewport.height) {
    // Upright: the controls reach up to the picture, no empty band between.
    const top = Math.min(...match.controls.filter((c) => !c.kind.includes('pause') && !c.kind.includes('fullscreen')).map((c) => c.rect.top));
    if (top - match.picture.bottom > 120) fail(`${name}: an empty band of ${Math.round(top - match.picture.bottom)} px under the picture`);
  }
  if (people.length === 2) {
    const colours = await page.evaluate(() => [1, 2].map((p) => window.brummelikastoTouch.players[p].colour));
    if (colours[0] === colours[1]) fail(`${name}: both players' labels in colour ${colours[0]} with the same paddle`);
  }
  check(`${name}: a match by touch alone; ${people.length === 2 ? "both players' controls at their sides" : 'the direction control and the catch button'} beside the picture`);

  // Every thumb at once: each person's direction control dragged down and
  // right from where it touched, and each catch button held.
  const cdp = await context.newCDPSession(page);
  const middle = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });
  const directions = match.controls.filter((c) => c.kind === 'direction').map((c) => middle(c.rect));
  const catches = match.controls.filter((c) => c.kind === 'catch').map((c) => middle(c.rect));
  const points = (drag) => [
    ...directions.map((d, i) => ({ x: d.x + drag, y: d.y + drag, id: i })),
    ...catches.map((c, i) => ({ x: c.x, y: c.y, id: 10 + i })),
  ];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(0) });
  for (const drag of [15, 30, 45]) {
    await page.waitForTimeout(50);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(drag) });
  }
  await page.waitForTimeout(700);
  const held = (await touchState()).held;
  await page.screenshot({ path: path.join(shots, `${name}-match-held.png`) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const wanted = people.flatMap((p) => Object.values(sideKeys[p]));
  if (wanted.some((key) => !held.includes(key)) || held.length !== wanted.length)
    fail(`${name}: the fingers hold ${held.join(' ')}, not ${wanted.join(' ')}`);
  await page.waitForTimeout(300);
  if ((await touchState()).held.length) fail(`${name}: keys stay held after the fingers lifted`);
  // One finger alone: straight left.
  const [first] = directions;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: first.x, y: first.y, id: 1 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: first.x - 50, y: first.y + 3, id: 1 }] });
  await page.waitForTimeout(500);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForTimeout(300);

  // TAUKO, then "POIS PELISTÄ" by two taps.
  await tapControl('pause');
  await waitFor('the pause menu', sc.pause(1), 5000);
  await checkPlaces('pause', { up: 1, down: 1, choose: 1 });
  await page.waitForTimeout(300);
  await chooseInMenu(100, 80, 2, sc.pause(2));
  await waitFor('the main menu after the match', sc.menuPanel(1), 15000);
  check(`${name}: the pause button and two taps on "POIS PELIST\u00c4" leave the match`);

  // The replay holds the actions: all thumbs' in one frame, then the left alone.
  const replay = Buffer.from(await page.evaluate(() => {
    const names = FS.readdir('/replays').filter((n) => n.endsWith('.bkr')).sort();
    const bytes = FS.readFile('/replays/' + names[names.length - 1]);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }), 'base64');
  if (!finishedReplay(replay)) fail(`${name}: the match's replay is not finished`);
  // (The computer's actions split the runs.)
  const runs = replayRuns(replay);
  const frames = (test) => runs.filter((run) => test(run.keys)).reduce((sum, run) => sum + run.count, 0);
  const together = people.reduce((bits, p) => bits | actionBits[p].down | actionBits[p].right | actionBits[p].catch, 0);
  const all = frames((keys) => (keys & together) === together);
  const own = actionBits[people[0]];
  const leftAlone = frames((keys) => (keys & (own.left | own.up | own.down | own.right | own.catch)) === own.left);
  if (all < 10 || leftAlone < 10)
    fail(`${name}: the replay lacks the touched actions (${all} and ${leftAlone} frames): ${JSON.stringify(runs.filter((r) => r.keys))}`);
  check(`${name}: the replay holds the fingers' actions (${all} frames of all together, ${leftAlone} of left alone)`);

  if (touchCase.offline) {
    // The offline copy: once the service worker has kept every file, the
    // page loads and reaches the main menu with no network at all.
    const kept = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      for (let k = 0; k < 100; ++k) {
        const keys = (await caches.keys()).filter((n) => n.startsWith('brummelikasto-'));
        if (keys.length === 1) {
          const entries = await (await caches.open(keys[0])).keys();
          if (entries.length >= 8) return entries.map((r) => new URL(r.url).pathname);
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      return [];
    });
    for (const file of ['/', '/touch.js', '/brummelikasto.js', '/brummelikasto.wasm.gz', '/brummelikasto.data',
                        '/manifest.webmanifest', '/icon-192.png'])
      if (!kept.includes(file)) fail(`${name}: the offline copy lacks ${file}: ${kept.join(' ')}`);
    siteState.offline = true;
    await context.setOffline(true);
    try {
      await page.reload();
      await page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
      await greeting(sc);
    } finally {
      await context.setOffline(false);
      siteState.offline = false;
    }
    check(`${name}: offline after the first visit the page loads and reaches the main menu`);

    // A new version on the server: the next visit with a network loads it,
    // and the kept copy of the old one goes.
    const version = () => page.evaluate(() =>
      new URL(document.querySelector('script[src*="brummelikasto.js"]').src).searchParams.get('v'));
    const old = await version();
    const fresh = 'feedfacefeedface';
    siteState.rewrite = [old, fresh];
    try {
      await page.reload();
      await page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
      if (await version() !== fresh) fail(`${name}: the reload kept version ${await version()}, not the new one`);
      const caches_ = await page.evaluate(async (want) => {
        for (let k = 0; k < 150; ++k) {
          const keys = (await caches.keys()).filter((n) => n.startsWith('brummelikasto-'));
          if (keys.length === 1 && keys[0] === want) return keys;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
        return caches.keys();
      }, 'brummelikasto-' + fresh);
      if (caches_.length !== 1 || caches_[0] !== 'brummelikasto-' + fresh)
        fail(`${name}: after the new version the kept copies are ${JSON.stringify(caches_)}`);
      await greeting(sc);
    } finally {
      siteState.rewrite = null;
    }
    check(`${name}: a new version on the server replaces the kept copy on the next visit`);
  }
}

// How soon the page shows its first picture: ten visits, each as from a
// fresh profile (nothing cached, no service worker), timed from the navigation's
// start to the animation frame after the first picture went onto the game's
// canvas, and after the first that is not all black. Printed, not checked
// (a figure of the machine it runs on); goal: at most 100 ms.
async function measureFirstPicture(openVisit, origin) {
  const drawn = [], lit = [];
  for (let run = 0; run < 10; ++run) {
    const browser = await openVisit({ viewport: { width: 1024, height: 800 } });
    try {
      await browser.context.addInitScript(() => {
        const first = (window.brummelikastoFirstPictureMs = { drawn: null, lit: null, blackAfter: false });
        const note = (canvas, isLit) => {
          if (canvas.id !== 'screen') return;
          // Nothing black comes between the page's logo and the game's.
          if (first.lit !== null && !isLit) first.blackAfter = true;
          if (first.lit !== null) return;
          requestAnimationFrame(() => {
            const now = performance.now();
            if (first.drawn === null) first.drawn = now;
            if (isLit && first.lit === null) first.lit = now;
          });
        };
        const proto = CanvasRenderingContext2D.prototype;
        const put = proto.putImageData, draw = proto.drawImage;
        proto.putImageData = function(image, ...rest) {
          let isLit = false;
          for (let i = 0; i < image.data.length && !isLit; i += 4)
            isLit = (image.data[i] | image.data[i + 1] | image.data[i + 2]) !== 0;
          note(this.canvas, isLit);
          return put.call(this, image, ...rest);
        };
        proto.drawImage = function(...args) {
          note(this.canvas, true);
          return draw.apply(this, args);
        };
      });
      await browser.page.goto(origin + '/');
      await browser.page.waitForFunction(() => window.brummelikastoFirstPictureMs.lit !== null, null, { timeout: 20000 });
      await browser.page.waitForFunction(() => window.brummelikastoGameShown === true, null, { timeout: 20000 });
      await browser.page.waitForTimeout(200);
      const first = await browser.page.evaluate(() => window.brummelikastoFirstPictureMs);
      if (first.blackAfter) fail('a black picture came between the first picture and the game\'s logo');
      drawn.push(first.drawn);
      lit.push(first.lit);
    } finally {
      await browser.close();
    }
  }
  // The logo the page shows while the program loads is the game's own first
  // picture, pixel for pixel: a visit whose program comes late shows it
  // alone, then the game's.
  const browser = await openVisit({ viewport: { width: 1024, height: 800 } });
  try {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await browser.page.route('**/brummelikasto.wasm*', async (route) => {
      await held;
      await route.continue();
    });
    const { canvas, waitFor } = pageHelpers(browser.page);
    await browser.page.goto(origin + '/');
    const pageLogo = await waitFor('the page\'s logo', (c) => !c.black(), 10000);
    if (await browser.page.evaluate(() => window.brummelikastoGameShown === true)) fail('the game drew before its program was in');
    release();
    await browser.page.waitForFunction(() => window.brummelikastoGameShown === true, null, { timeout: 20000 });
    const gameLogo = await canvas();
    if (!gameLogo.sameAs(pageLogo)) fail('the logo the page shows while the program loads differs from the game\'s');
    check('while the program loads the page shows the logo, the same pixels as the game\'s first picture');
  } finally {
    await browser.close();
  }
  const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return (v[4] + v[5]) / 2;
  };
  const size = fs.readdirSync(site).reduce((sum, name) => sum + fs.statSync(path.join(site, name)).size, 0);
  check('ten visits from a fresh profile show the logo with nothing black after it');
  console.log(`first picture after navigation (headless Chromium, fresh profile, median of 10): ` +
              `${median(drawn).toFixed(1)} ms, the first not black ${median(lit).toFixed(1)} ms ` +
              `(runs: ${lit.map((ms) => ms.toFixed(0)).join(' ')}); the page is ${size} bytes`);
}

// The packed program and data package: a file that does not come, comes cut
// short or (the data) holds a name that is no plain file name ends the page
// with the cause, instead of loading for ever or letting the game report
// missing pictures; sent unpacked by the server, both are taken as they come.
async function brokenData(visitor, origin, siteState) {
  const packed = (file) => fs.readFileSync(path.join(site, file));
  const half = (file) => packed(file).subarray(0, packed(file).length >> 1);
  const header = Buffer.alloc(1024);
  header.write('../logo.pcx', 0);
  header.write('00000000000\0', 124);
  header.write('0', 156);
  const cases = [
    ['the data not found', 'brummelikasto.data', { status: 404 }, /files did not load: brummelikasto\.data: HTTP 404/],
    ['the data cut short', 'brummelikasto.data', { status: 200, body: half('brummelikasto.data') }, /files did not load/],
    ['a data file with a folder', 'brummelikasto.data', { status: 200, body: zlib.gzipSync(header) },
     /files did not load: a name in the data package is not a plain file name/],
    ['the program not found', 'brummelikasto.wasm.gz', { status: 404 },
     /program did not load: brummelikasto\.wasm\.gz: HTTP 404/],
    ['the program cut short', 'brummelikasto.wasm.gz', { status: 200, body: half('brummelikasto.wasm.gz') },
     /program did not load/],
  ];
  async function visit(broken) {
    const context = await visitor.newContext({ viewport: { width: 1024, height: 800 } });
    await context.route('**/*', (route) => {
      const url = route.request().url();
      if (!url.startsWith(origin + '/')) return route.abort();
      const name = new URL(url).pathname.slice(1);
      if (broken && name === broken[0]) return route.fulfill(broken[1]);
      return route.continue();
    });
    const page = await context.newPage();
    const said = [];
    page.on('console', (message) => said.push(message.text()));
    await page.goto(origin + '/');
    return { context, page, said };
  }
  for (const [name, file, answer, cause] of cases) {
    const { context, page } = await visit([file, answer]);
    try {
      await page.waitForFunction(() => document.body.classList.contains('ended'), null, { timeout: 20000 });
      const end = await page.evaluate(() => ({
        title: document.getElementById('end-title').textContent,
        errors: document.getElementById('end-errors').textContent,
        gameShown: window.brummelikastoGameShown === true,
      }));
      if (end.title !== 'PELI PYSÄHTYI' || !cause.test(end.errors) || end.gameShown)
        fail(`${name}: the page ends with ${JSON.stringify(end)}`);
    } finally {
      await context.close();
    }
  }
  check('the program or the data missing or cut short, or a data file named with a folder, stop the page with the cause');
  siteState.encoded = true;
  try {
    const { context, page, said } = await visit(null);
    try {
      await page.waitForFunction(() => window.brummelikastoGameShown === true || document.body.classList.contains('ended'),
                                 null, { timeout: 20000 });
      if (await page.evaluate(() => document.body.classList.contains('ended')))
        fail(`sent unpacked by the server, the page stopped: ${said.join(' | ')}`);
    } finally {
      await context.close();
    }
  } finally {
    siteState.encoded = false;
  }
  check('the program and the data sent unpacked by the server (Content-Encoding: gzip) start the game');
}

// The recorded matches (tests/fixtures/matches) played by the page's own
// program, headless and as fast as it goes: every frame's checksum as the
// native game logged it when they were recorded. The page is built with its
// own compiler and optimisation; the matches must not change with them.
async function fixturesInPage(visitor, origin) {
  const folder = path.join(import.meta.dirname, '../../tests/fixtures/matches');
  const names = fs.readdirSync(folder).filter((name) => name.endsWith('.frames')).map((name) => name.slice(0, -7));
  if (!names.length) fail(`no recorded matches in ${folder}`);
  for (const name of names.sort()) {
    const context = await visitor.newContext();
    try {
      const replay = fs.readFileSync(path.join(folder, name + '.bkr'));
      const frames = fs.readFileSync(path.join(folder, name + '.frames'), 'utf8');
      // The replay as if dropped onto the page, and the program started on
      // it headless with a frame log instead of the page's arguments.
      await context.addInitScript((base64) => {
        sessionStorage.setItem('brummelikasto-dropped-replay', base64);
        let module;
        Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (value) => {
          module = value;
          module.arguments = ['--headless', '--replay', '/dropped.bkr', '--frame-log', '/frames.log'];
        } });
      }, replay.toString('base64'));
      const page = await context.newPage();
      const said = [];
      page.on('console', (message) => said.push(message.text()));
      await page.goto(origin + '/');
      await page.waitForFunction(() => document.body.classList.contains('ended'), null, { timeout: 60000 });
      const logged = await page.evaluate(() => FS.readFile('/frames.log', { encoding: 'utf8' }));
      if (logged !== frames) {
        const got = logged.split('\n'), want = frames.split('\n');
        let at = 0;
        while (at < want.length && got[at] === want[at]) ++at;
        fail(`${name} in the page: frame ${at} differs from its recording (${got[at]} instead of ${want[at]}; ` +
             `${got.length - 1} of ${want.length - 1} frames)`);
      }
      if (!said.some((line) => line.endsWith(', as recorded'))) fail(`${name} in the page: ${said.join(' | ')}`);
    } finally {
      await context.close();
    }
  }
  check(`the page's program plays the recorded matches frame for frame (${names.join(', ')})`);
}

async function play(page, origin) {
  const hold = 80;  // ms a key stays down: less than the menus' 100 ms wait
  async function tap(key, holdMs = hold) {
    await page.keyboard.down(key);
    await page.waitForTimeout(holdMs);
    await page.keyboard.up(key);
  }
  const { canvas, waitFor, dataFile } = pageHelpers(page);
  const focused = () => page.evaluate(() => document.activeElement?.id ?? null);

  await page.goto(origin + '/');
  await page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
  const logo = decodePcx(await dataFile('logo.pcx'));
  const menu = decodePcx(await dataFile('kauppa.pcx'));
  const pitch = decodePcx(await dataFile('btausta2.pcx'));
  const { c, p, menuPanel, shop: shopShown, arenaSelection, inPitchPalette, pause } = screens(menu, pitch);

  // The logo, exactly, and the canvas has the keyboard.
  await waitFor('the logo', (c) => c.shows(logo), 20000);
  check('the logo is shown exactly as its picture, through its palette');
  if ((await focused()) !== 'screen') fail(`the canvas lacks the focus on load (${await focused()} has it)`);
  const box = await page.evaluate(() => {
    const screen = document.getElementById('screen');
    const r = screen.getBoundingClientRect();
    return { width: r.width, height: r.height, left: r.left, top: r.top, innerWidth, innerHeight,
             rendering: getComputedStyle(screen).imageRendering };
  });
  if (Math.abs(box.width / box.height - 4 / 3) > 0.01 || box.left < 0 || box.top < 0 ||
      box.left + box.width > box.innerWidth + 0.5 || box.top + box.height > box.innerHeight + 0.5 || box.width < 640)
    fail(`the canvas is not a 4:3 box inside the window: ${JSON.stringify(box)}`);
  if (box.rendering !== 'pixelated') fail(`the canvas is scaled with ${box.rendering}, not pixelated`);
  check(`the canvas has the focus and fills a 4:3 box of ${box.width} x ${box.height} with sharp pixels`);

  // The greeting: two message boxes on a black screen in the menu picture's
  // palette. The logo takes any key; a confirm key held on would close the
  // first box at once.
  const silentBefore = await page.evaluate(() => window.Module.webPage.audio === null);
  await tap('KeyA');
  const sound = await page.evaluate(async () => {
    const webPage = window.Module.webPage;
    for (let k = 0; k < 50 && (!webPage.audio || webPage.audio.state !== 'running' || !webPage.soundPulls); ++k)
      await new Promise((resolve) => setTimeout(resolve, 40));
    return { state: webPage.audio?.state, rate: webPage.soundRate, pulls: webPage.soundPulls };
  });
  if (!silentBefore || sound.state !== 'running' || sound.rate <= 0 || sound.pulls === 0)
    fail(`the sound did not start with the first key: ${JSON.stringify({ silentBefore, ...sound })}`);
  check(`the first key starts the sound: an audio context at ${sound.rate} Hz pulls the mix`);
  await waitFor('the first greeting box', (s) =>
    s.allOf(0, 0, 319, 60, c(0)) && s.allOf(46, 84, 273, 84, c(248)) && s.allOf(47, 85, 272, 85, c(14)) &&
    s.allOf(47, 86, 47, 115, c(14)) && s.share(48, 86, 272, 115, (x, y) => s.is(x, y, c(12))) > 0.6);
  check('the first greeting box: fill columns 48 to 272, rows 86 to 115, with its rings');
  await tap('Space');
  await waitFor('the second greeting box', (s) =>
    s.allOf(63, 79, 255, 79, c(14)) && s.allOf(62, 78, 256, 78, c(248)) &&
    s.share(64, 80, 255, 121, (x, y) => s.is(x, y, c(12))) > 0.6 && s.allOf(50, 90, 56, 110, c(12)));
  check('the second greeting box over the first, whose ends stay beside it');

  // The main menu, the bar on the first item.
  await tap('Enter');
  await waitFor('the main menu', menuPanel(1));
  check('the main menu on its picture, the bar on "ALOITA PELI"');

  // A gamepad works the menus: its D-pad moves the bar, both ways.
  await page.evaluate(() => { window.fakePadOn = true; });
  await page.waitForTimeout(300);
  async function padButton(k, holdMs = hold) {
    await page.evaluate((b) => { window.fakePad.buttons[b].pressed = true; }, k);
    await page.waitForTimeout(holdMs);
    await page.evaluate((b) => { window.fakePad.buttons[b].pressed = false; }, k);
  }
  await padButton(13);
  await waitFor('the bar moved down by the gamepad', menuPanel(2), 3000);
  await page.waitForTimeout(200);
  await padButton(12);
  await waitFor('the bar moved up by the gamepad', menuPanel(1), 3000);
  check('a gamepad in the page moves the menu bar');

  // The game's keys neither scroll the page nor move the focus.
  await page.evaluate(() => {
    const spacer = document.createElement('div');
    spacer.id = 'spacer';
    spacer.style.height = '4000px';
    document.body.appendChild(spacer);
    window.scrollTo(0, 0);
  });
  for (const key of ['Tab', 'Space', 'Backspace', 'ArrowDown', 'ArrowUp', 'Tab', 'ArrowRight', 'ArrowLeft']) {
    await tap(key);
    await page.waitForTimeout(200);
    const where = await page.evaluate(() => ({ y: scrollY, x: scrollX, focus: document.activeElement?.id }));
    if (where.y !== 0 || where.x !== 0 || where.focus !== 'screen')
      fail(`${key} scrolled the page or moved the focus: ${JSON.stringify(where)}`);
    if (key === 'ArrowDown') await waitFor('the bar on the second item', menuPanel(2), 3000);
    if (key === 'ArrowUp') await waitFor('the bar back on the first item', menuPanel(1), 3000);
  }
  await page.evaluate(() => document.getElementById('spacer').remove());
  check('Tab, Space, Backspace and the arrows reach the game without scrolling or moving the focus');

  // A key pressed and released in one turn of the page's script, so both
  // come between two polls of the game, still moves the bar.
  const tapAtOnce = (code) => page.evaluate((key) => {
    const screen = document.getElementById('screen');
    for (const type of ['keydown', 'keyup']) screen.dispatchEvent(new KeyboardEvent(type, { code: key, bubbles: true }));
  }, code);
  // Each after a pause: every fresh press is one step, however short.
  for (const [key, item] of [['ArrowDown', 2], ['ArrowUp', 1]]) {
    await page.waitForTimeout(300);
    await tapAtOnce(key);
    await waitFor(`the bar on item ${item} after ${key} without delay`, menuPanel(item), 3000);
  }
  check('a key pressed and released between two polls of the game still moves the bar');

  // The paddle shop: its still picture, the heading and the spinning paddle.
  await tap('Enter');
  const shop = await waitFor('the paddle shop', shopShown);
  check('the paddle shop: its picture, the heading and the paddle');
  await page.waitForTimeout(150);
  const spun = await canvas();
  if (spun.sameAs(shop, 127, 67, 193, 133)) fail('the paddle in the shop does not spin');
  check('the paddle spins from frame to frame');

  // A held arrow steps through the paddles until the page loses the
  // keyboard: then the key counts as released.
  for (const loss of ['window blur', 'page hidden']) {
    const before = await canvas();
    await page.keyboard.down('ArrowRight');
    await waitFor('the next paddle', (s) => !s.sameAs(before, 1, 1, 60, 10), 3000);
    await page.evaluate((how) => {
      if (how === 'window blur') {
        window.dispatchEvent(new Event('blur'));
      } else {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
        delete document.visibilityState;
      }
    }, loss);
    await page.waitForTimeout(1000);
    const settled = await canvas();
    await page.waitForTimeout(1000);
    const later = await canvas();
    await page.keyboard.up('ArrowRight');
    if (!settled.sameAs(later, 1, 1, 60, 10)) fail(`Right stayed down after the ${loss}`);
  }
  check('a key held when the window loses focus or the page is hidden is released');

  // Player 1 takes the paddle on offer, player 2 paddle 1; the heading names the player.
  const player1 = await canvas();
  await tap('Enter');
  await waitFor("player 2's turn", (s) => !s.sameAs(player1, 250, 1, 319, 10), 5000);
  await page.waitForTimeout(600);
  await tap('Enter');
  await waitFor('the arena selection', arenaSelection);
  check('both players chose their paddles; the arena selection follows');

  // A match on the first arena: every pixel in its backdrop's palette at full
  // strength (not fading), the players steer; then the pause menu.
  await page.waitForTimeout(800);
  await tap('Enter');
  await waitFor('the match', (s) => !s.black() && inPitchPalette(s) && !s.shows(menu, 230, 30, 319, 170));
  await page.waitForTimeout(500);
  const resting = await canvas();
  await page.keyboard.down('KeyS');
  await page.keyboard.down('ArrowDown');
  await page.waitForTimeout(600);
  await page.keyboard.up('KeyS');
  await page.keyboard.up('ArrowDown');
  const moved = await canvas();
  if (moved.sameAs(resting)) fail('the match screen did not change while the players steered');
  check('a match runs and the players steer');
  const heard = await page.evaluate(() => window.Module.webPage.soundHeard);
  if (heard === 0) fail('nothing was heard from the menus to the kick-off');
  check(`the mix is heard in the page by the kick-off (${heard} blocks with sound)`);
  // The sound runs in an audio worklet; the time from an effect asked for to
  // its first sample played, over the menus' ticks and the match's events.
  const latency = await page.evaluate(() => ({ path: window.Module.webPage.soundPath,
                                               times: window.Module.webPage.soundLatency.slice() }));
  if (latency.path !== 'worklet') fail(`the sound does not run in an audio worklet (${latency.path})`);
  const times = latency.times.slice().sort((a, b) => a - b);
  if (times.length < 5) fail(`too few effects timed from asking to sound: ${times.length}`);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  const deviation = Math.sqrt(times.reduce((a, b) => a + (b - mean) * (b - mean), 0) / times.length);
  if (times[0] < 0 || at(0.5) > 100 || at(0.95) > 150)
    fail(`from an effect asked for to its sound: ${JSON.stringify(times.map(Math.round))}`);
  check(`the sound runs in an audio worklet: an effect is heard ${at(0.5).toFixed(1)} ms after it is asked for ` +
        `(median of ${times.length}; ${times[0].toFixed(1)} to ${times[times.length - 1].toFixed(1)} ms, ` +
        `95 % within ${at(0.95).toFixed(1)}, standard deviation ${deviation.toFixed(1)} ms)`);
  // Esc, then "POIS PELISTÄ": out of the match to the main menu.
  async function leaveMatch(onPause = () => {}) {
    await tap('Escape');
    await waitFor('the pause menu', pause(1));
    onPause();
    await page.waitForTimeout(150);
    await tap('ArrowDown');
    await waitFor('the bar on "POIS PELISTÄ"', pause(2), 3000);
    await page.waitForTimeout(150);
    await tap('Enter');
    await waitFor('the main menu after the match', menuPanel(1), 15000);
  }
  await leaveMatch(() => check('Esc pauses the match with its menu'));
  check('"POIS PELISTÄ" leaves the match for the main menu');

  // The match's replay, downloaded through the page's button.
  await page.waitForFunction(() => !document.getElementById('download').hidden, null, { timeout: 5000 });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const replay = fs.readFileSync(await download.path());
  if (!/^match-\d{8}-\d{6}-\d+\.bkr$/.test(download.suggestedFilename()) || !finishedReplay(replay))
    fail(`the download is not the finished replay of the match: ${download.suggestedFilename()}, ${replay.length} bytes`);
  if ((await focused()) !== 'screen') fail('the download button kept the focus');
  check(`the page offers the match's replay as a download (${replay.length} bytes, finished)`);

  // The computer: F1 opens the extras screen, player 1 becomes "KONE:
  // HELPPO" and player 2 "KONE: VAIKEA", and in the match the harder one
  // scores (its score's digits change; against a player who does nothing it
  // may take longer than a test should wait).
  const extras = (item) => (s) =>
    s.allOf(18, 68, 171, 68, c(248)) && s.allOf(19, 69, 170, 69, c(14)) &&
    s.share(21, 61 + 10 * item, 169, 70 + 10 * item, (x, y) => [212, 213, 214, 248].some((i) => s.is(x, y, c(i)))) === 1;
  await tap('F1');
  await waitFor('the extras screen', extras(1));
  await page.waitForTimeout(150);
  await tap('Enter');
  await page.waitForTimeout(700);
  await waitFor('the extras screen again', extras(1), 3000);
  await page.waitForTimeout(150);
  await tap('ArrowDown');
  await waitFor('the bar on "PELAAJA 2"', extras(2), 3000);
  for (let k = 0; k < 3; ++k) {
    await page.waitForTimeout(150);
    await tap('Enter');
    await page.waitForTimeout(700);
    await waitFor('the extras screen again', extras(2), 3000);
  }
  await page.waitForTimeout(150);
  await tap('Escape');  // the way back, "POIS"
  await waitFor('the main menu after the extras', menuPanel(1), 5000);
  check('F1 opens the extras screen, where both players become the computer');
  const kept = await page.evaluate(() => localStorage.getItem('brummelikasto.settings'));
  if (!kept || !kept.includes('player1 = "kone:helppo"') || !kept.includes('player2 = "kone:vaikea"'))
    fail(`the page did not keep the choice: ${kept}`);
  check('the choice is kept in the page\'s storage');
  // The goal kick off, so that a ball at rest by the idle player's end wall
  // stays within the computer's reach.
  const optionsPanel = (s) => s.allOf(68, 48, 221, 48, c(248)) && s.allOf(69, 49, 220, 49, c(14));
  await page.waitForTimeout(150);
  await tap('ArrowDown');
  await waitFor('the bar on "ASETUKSET"', menuPanel(2), 3000);
  await page.waitForTimeout(150);
  await tap('Enter');
  await waitFor('the options menu', optionsPanel, 5000);
  await page.waitForTimeout(300);
  await tap('Enter');  // it opens on "MAALIPOTKU"
  await page.waitForTimeout(900);
  await waitFor('the options menu again', optionsPanel, 5000);
  await tap('Escape');
  await waitFor('the main menu after the options', menuPanel(1), 5000);
  await page.waitForTimeout(150);
  await tap('Enter');
  await page.waitForTimeout(1500);
  await tap('Enter');  // player 1's paddle; the computer takes its own
  await waitFor('the arena selection', arenaSelection, 15000);
  await page.waitForTimeout(800);
  await tap('Enter');
  const started = await waitFor('the match against the computer', (s) => !s.black() && inPitchPalette(s));
  // Player 2's score: its white digits over their black shadow, which the
  // pitch behind them never shows.
  const digits = (s) => {
    let ink = '';
    for (let y = 188; y <= 199; ++y)
      for (let x = 30; x <= 60; ++x) if (s.is(x, y, p(15)) && s.is(x + 1, y + 1, [0, 0, 0])) ink += `${x},${y};`;
    return ink;
  };
  const atStart = digits(started);
  if (!atStart) fail('no score of player 2 at the start of the match');
  await waitFor('a goal by the computer', (s) => inPitchPalette(s) && digits(s) !== '' && digits(s) !== atStart, 90000);
  check('the computer plays the match in the page and scores');
  await leaveMatch();

  // Quitting: item 5, then "POIS HETI!".
  for (let item = 2; item <= 5; ++item) {
    await tap('ArrowDown');
    await waitFor(`the bar on item ${item}`, menuPanel(item), 3000);
    await page.waitForTimeout(150);
  }
  await tap('Enter');
  const confirm = (item) => (s) =>
    s.allOf(108, 78, 261, 78, c(248)) && s.allOf(109, 79, 260, 79, c(14)) &&
    s.share(111, 71 + 10 * item, 259, 80 + 10 * item, (x, y) => [212, 213, 214, 248].some((i) => s.is(x, y, c(i)))) === 1;
  await waitFor('the quit confirmation', confirm(1), 3000);
  await page.waitForTimeout(150);
  await tap('ArrowDown');
  await waitFor('the bar on "POIS HETI!"', confirm(2), 3000);
  await page.waitForTimeout(150);
  await tap('Enter');
  await page.waitForFunction(() => document.body.classList.contains('ended'), null, { timeout: 10000 });
  const end = await page.evaluate(() => ({
    text: document.getElementById('end').innerText,
    endShown: document.getElementById('end').offsetParent !== null,
    canvasShown: document.getElementById('screen').offsetParent !== null,
    running: window.Module.webPage.running,
  }));
  if (!end.endShown || end.canvasShown || !end.text.includes('KIITOS PELISTÄ!') || !/uudelleen/i.test(end.text))
    fail(`the closing state is wrong: ${JSON.stringify(end)}`);
  check('quitting shows "KIITOS PELISTÄ!" with a line to reload, instead of the canvas');
  const polls = await page.evaluate(() => [window.Module.webPage.polls, window.Module.webPage.presents]);
  // Enter, as if still held from the game's last menu: no key reaches the
  // game and nothing on the page takes it (the page is not reloaded).
  await page.keyboard.down('Enter');
  await page.waitForTimeout(700);
  await page.keyboard.up('Enter');
  const after = await page.evaluate(() => [window.Module.webPage.polls, window.Module.webPage.presents,
                                           window.Module.webPage.events.length]);
  if (end.running || after[0] !== polls[0] || after[1] !== polls[1] || after[2] !== 0)
    fail(`the game still runs after its end: ${JSON.stringify({ end, polls, after })}`);
  check('after the end nothing of the game runs and no key is taken');

  // The replay dropped onto the page: the page plays it back.
  const said = [];
  page.on('console', (message) => said.push(message.text()));
  await Promise.all([page.waitForEvent('load'), page.evaluate((base64) => {
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'match.bkr'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, replay.toString('base64'))]);
  await page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
  await waitFor('the match of the replay', (s) => !s.black() && inPitchPalette(s), 20000);
  check('a replay dropped onto the page plays its match');
  const until = Date.now() + 30000;
  while (!said.some((line) => line.includes('as recorded'))) {
    if (Date.now() > until) fail(`the replay did not end as recorded: ${said.join(' | ')}`);
    await page.waitForTimeout(100);
  }
  check('the dropped replay ends as recorded');
  await page.waitForTimeout(500);
  await tap('Enter');
  await page.waitForFunction(() => document.body.classList.contains('ended'), null, { timeout: 10000 });
  check('after the replay\'s final score the page shows its closing state');

  // A settings file dropped onto the page: its lines join the kept settings
  // (the rest stay), and the game starts again with them.
  const keptBefore = await page.evaluate(() => localStorage.getItem('brummelikasto.settings'));
  await Promise.all([page.waitForEvent('load'), page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['[online]\nsignalling = "wss://play.example.org:444/"\n'], 'verkko.toml'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  })]);
  await page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
  const read = await page.evaluate(() => FS.readFile('/settings/settings.toml', { encoding: 'utf8' }));
  const line = /^\[online\][^[]*^signalling = "wss:\/\/play\.example\.org:444\/"$/m;
  const others = (keptBefore || '').split('\n').filter((l) => /=/.test(l) && !/^signalling\b/.test(l));
  if (!line.test(read) || !others.length || !others.every((l) => read.includes(l)))
    fail(`the dropped settings: the game read ${JSON.stringify(read)} (kept before: ${JSON.stringify(keptBefore)})`);
  check('a settings file dropped onto the page names the signalling service, the other settings kept');
}

main().catch((error) => {
  console.error(`browser test FAILED: ${error.message}`);
  process.exit(1);
});
