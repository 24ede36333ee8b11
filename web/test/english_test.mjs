// The page for a player who reads no Finnish: headless Chromium loads it
// with the event log and its texts (#events&texts), the line under the
// picture says in English where the language is, the player switches to
// English on the extras screen and walks every screen by keyboard: the
// extras, a player's keys, online play, the options and name entry, the
// rules and credits pictures, the shop, the arena and a match with its pause
// menu. Every text drawn after the switch must be free of Finnish and fit
// its place; on a phone the line under the picture shows too.
//
//   node english_test.mjs SITE_FOLDER
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const site = path.resolve(process.argv[2] ?? path.join(import.meta.dirname, '../../build-web/site'));
const checks = [];
function fail(message) {
  throw new Error(message);
}
function check(description) {
  checks.push(description);
  console.log(`ok ${checks.length} - ${description}`);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter))
    for (const name of ['chromium', 'chromium-browser'])
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  fail('no Chromium on PATH (Debian package chromium)');
}

function serve() {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, name);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function open(origin, options) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brummelikasto-english-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, { executablePath: findChromium(), headless: true, args, ...options });
  await context.route('**/*', (route) => (route.request().url().startsWith(origin + '/') ? route.continue() : route.abort()));
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  return { page, problems, close: async () => { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

// Finnish words of the game's screens without Å, Ä or Ö, which alone would
// not give them away.
const finnishWords = /\b(ALOITA|ASETUKSET|POIS|PELAAJA|PELAAJA1|PELAAJA2|KONE|IHMINEN|HELPPO|NORMAALI|VAIKEA|NUOLET|KIELI|VERKKOPELI|LIITY|PELIIN|ISANNOI|TAKAISIN|PELISTA|MAALI|LAUTA|NOPEUS|KULJETUSNOPEUS|KIIHTYVYYS|LAUKAUKSEN|LIUKKAUS|PALLON|VIERIMINEN|SEINIEN|KIMMOISUUS|KENTTA|VARJOT|MAALIPOTKU|SPRITET|NIMET|KELLO|TUOMARI|MAILAT|KYLLA|EI|YLOS|ALAS|VASEN|OIKEA|KOPPI|TAUKO|OLETUKSET|VARATTU|HUONE|KOODI|PERUUTA|ODOTETAAN|YHTEYS|KATKESI)\b/;

// The texts the game drew after `from` (ms), checked as the native test
// checks them: no Finnish, on the screen and inside the panel they stand in.
function checkTexts(lines, from) {
  let screenTexts = [], panels = [], count = 0;
  const bad = [];
  const flush = () => {
    for (const t of screenTexts) {
      let inside = null;
      for (const p of panels)
        if (t.x >= p.x1 && t.x <= p.x2 && t.y >= p.y1 && t.y <= p.y2 &&
            (!inside || (p.x2 - p.x1) * (p.y2 - p.y1) < (inside.x2 - inside.x1) * (inside.y2 - inside.y1)))
          inside = p;
      if (inside && t.x + t.width - 1 > inside.x2 + 1) bad.push(`past its panel: ${t.line}`);
    }
    screenTexts = [];
    panels = [];
  };
  for (const line of lines) {
    const words = line.split(' ');
    if (Number(words[0]) < from) continue;
    if (words[2] === 'picture') flush();
    if (words[2] === 'panel') panels.push({ x1: +words[3], y1: +words[4], x2: +words[5], y2: +words[6] });
    if (words[2] !== 'text') continue;
    const t = { page: words[3], x: +words[4], y: +words[5], width: +words[6], text: words.slice(7).join(' '), line };
    ++count;
    if (/[ÅÄÖ]/.test(t.text) || finnishWords.test(t.text)) bad.push(`Finnish: ${line}`);
    if (t.x < 0 || t.x + t.width > 321) bad.push(`off the screen: ${line}`);
    if (t.page === 'screen') screenTexts.push(t);
  }
  flush();
  return { count, bad };
}

async function walk(page, origin) {
  const tap = async (key, gap = 250, hold = 80) => {
    await page.keyboard.down(key);
    await page.waitForTimeout(hold);
    await page.keyboard.up(key);
    await page.waitForTimeout(gap);
  };
  // The item n of a menu from its top, whatever was lit: each short tap
  // moves the bar once.
  const choose = async (n, after = 1500) => {
    for (let k = 0; k < 8; ++k) await tap('ArrowUp', 60, 50);
    for (let k = 1; k < n; ++k) await tap('ArrowDown', 60, 50);
    await tap('Enter', after);
  };
  const events = () => page.evaluate(() => window.brummelikastoEvents.slice());
  const drawn = async (text) => (await events()).some((line) => line.split(' ').slice(7).join(' ').trim() === text);
  // The place in the event log now, counting the lines it has dropped.
  const mark = () => page.evaluate(() => (window.brummelikastoEventsDropped || 0) + window.brummelikastoEvents.length);
  // Waits for a line with `part` logged since `from` (on a busy machine a
  // screen may come later than a fixed pause allows) and gives it back.
  const until = async (what, part, from, timeout = 15000) => {
    const since = ([n, p]) => window.brummelikastoEvents.slice(Math.max(0, n - (window.brummelikastoEventsDropped || 0)))
      .filter((l) => l.includes(p)).pop();
    try {
      await page.waitForFunction(since, [from, part], { timeout, polling: 50 });
    } catch {
      fail(`${what} did not come within ${timeout / 1000} s`);
    }
    return page.evaluate(since, [from, part]);
  };

  await page.goto(origin + '/#events&texts');
  await page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
  const hint = await page.evaluate(() => {
    const e = document.getElementById('lang-hint');
    const r = e.getBoundingClientRect();
    return { text: e.textContent, shown: r.width > 0 && r.height > 0 && r.bottom <= innerHeight };
  });
  if (!hint.shown || !/In English: F1 \(or LIS.{2}\), then KIELI/.test(hint.text)) fail(`the line under the picture: ${JSON.stringify(hint)}`);
  check('the line under the picture says in English where the language is');

  await page.waitForTimeout(1500);
  await tap('KeyA', 700);
  await tap('Space', 700);
  await tap('Enter', 1200);
  if (!(await drawn('ALOITA PELI'))) fail('the main menu is not in Finnish at first');
  check('the page starts in Finnish');
  await tap('F1', 1500);
  const switched = Math.max(...(await events()).map((line) => Number(line.split(' ')[0])));
  await choose(7, 800);
  if (!(await drawn('LANGUAGE')) || !(await drawn('ENGLISH'))) fail('the language row did not switch to English');
  const button = await page.evaluate(() => document.getElementById('fullscreen').textContent);
  if (button !== 'Full screen') fail(`the page's own button did not follow: "${button}"`);
  check('KIELI on the extras screen switches every text to English at once, the page\'s buttons too');

  // The extras: a player's keys, online play.
  await choose(3);
  await tap('Enter', 400);
  await tap('Escape', 400);
  await choose(8);
  await choose(8);
  await choose(2, 1000);
  await tap('Escape', 1500);
  await choose(3);
  await choose(9);
  // The options and name entry, the rules and the credits.
  await choose(2);
  await choose(3);
  await choose(4);
  await choose(4, 1200);
  await tap('Enter', 900);
  await tap('Enter', 900);
  // Does `action`, then waits for the screen it leads to (a line with
  // `part` logged since) and a moment for it to fade in before the keys.
  const leadsTo = async (action, what, part) => {
    const from = await mark();
    await action();
    const line = await until(what, part, from);
    await page.waitForTimeout(800);
    return line;
  };
  // The main menu's panel (its texts are logged once, when first drawn).
  const mainMenu = 'panel 100 70 250 121';
  const enter = () => tap('Enter', 0);
  await leadsTo(() => choose(5, 0), 'the main menu after the options', mainMenu);
  const rules = await leadsTo(() => choose(3, 0), 'the rules picture', 'picture ohjeet');
  await leadsTo(enter, 'the main menu after the rules', mainMenu);
  const credits = await leadsTo(() => choose(4, 0), 'the credits picture', 'picture credits');
  await leadsTo(enter, 'the main menu after the credits', mainMenu);
  if (!rules?.endsWith('ohjeet-en.pcx') || !credits?.endsWith('credits-en.pcx')) fail(`the pictures: ${rules}, ${credits}`);
  check('the rules and credits pictures are their English ones');
  // A match: both shops, the arena, the pause menu, and leaving.
  await leadsTo(() => choose(1, 0), "player 1's shop", 'PADDLE 1/16');
  await leadsTo(enter, "player 2's shop", 'PLAYER2');
  await leadsTo(enter, 'the arena', 'ARENA 1/4');
  await leadsTo(enter, 'the match', 'kickoff');
  await leadsTo(() => tap('Escape', 0), 'the pause menu', 'BACK TO THE GAME');
  await leadsTo(() => choose(2, 0), 'the main menu after the match', mainMenu);

  const lines = await events();
  for (const text of ['MORE', 'KEYS: PLAYER 1', 'PRESS A KEY', 'HOST A GAME', 'ROOM CODE:', 'SHADOWS', 'SPRITES...',
                      'PLAYER1_', 'PADDLE 1/16', 'CARRY SPEED', 'ARENA 1/4', 'SHOT ACCURACY', 'BACK TO THE GAME', 'LEAVE THE GAME'])
    if (!(await drawn(text))) fail(`the walk did not show "${text}"; it showed ${[...new Set(lines.filter((l) => l.includes(" text ")).map((l) => l.split(" ").slice(7).join(" ")))].join("|")}`);
  const { count, bad } = checkTexts(lines, switched + 1);
  if (bad.length) fail(`texts in English that are not right:\n${bad.join('\n')}`);
  check(`every screen walked in English: ${count} texts drawn, none Finnish, none cut off`);
}

async function main() {
  const server = await serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    const desktop = await open(origin, { viewport: { width: 1024, height: 800 } });
    try {
      await walk(desktop.page, origin);
      if (desktop.problems.length) fail(desktop.problems.join('\n'));
    } finally {
      await desktop.close();
    }
    // On a phone the line shows too, over nothing of the picture; with
    // English kept, the touch controls' labels are English.
    const phone = await open(origin, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    try {
      await phone.page.addInitScript(() => {
        if (!localStorage.getItem('brummelikasto.settings'))
          localStorage.setItem('brummelikasto.settings', '[extras]\nlanguage = "en"\n');
      });
      await phone.page.goto(origin + '/');
      await phone.page.waitForFunction(() => window.Module?.webPage?.running === true, null, { timeout: 20000 });
      await phone.page.waitForTimeout(500);
      const placed = await phone.page.evaluate(() => {
        const r = document.getElementById('lang-hint').getBoundingClientRect();
        const p = document.getElementById('screen').getBoundingClientRect();
        return { shown: r.width > 0 && r.height > 0 && r.bottom <= innerHeight + 0.5,
                 overPicture: r.top < p.bottom && r.bottom > p.top, touch: document.body.classList.contains('touch'),
                 labels: window.brummelikastoTouch.texts, controls: window.brummelikastoTouch.state().controls.length };
      });
      if (!placed.touch || !placed.shown || placed.overPicture) fail(`the line on a phone: ${JSON.stringify(placed)}`);
      check('on a phone the line shows at the foot, clear of the picture');
      if (placed.labels !== 'en' || placed.controls === 0 || phone.problems.length)
        fail(`the touch controls in English: ${JSON.stringify(placed)} ${phone.problems.join('; ')}`);
      check('with English kept, the touch controls are labelled in English');
    } finally {
      await phone.close();
    }
  } finally {
    server.close();
  }
  console.log(`english test passed: ${checks.length} checks`);
}

main().catch((error) => {
  console.error(error.stack ?? String(error));
  process.exit(1);
});
