// Two pages of the site in one headless Chromium, linked to each other as
// two players online: page A hosts, page B opens A's invitation address and
// joins, and datagrams go both ways on both channels through the page's
// online API (web/net.js). Then the refusals: an unknown room, a code of the
// wrong form, a signalling service that is not there. Last a match played
// through the game's own screens by keys: A hosts from the menus, B opens
// the invitation, both shop, A chooses the arena, both play about ten
// seconds with keys of their own (no input delay, so both roll back), A
// pauses and leaves. The pages' event logs (#events) must hold the same
// checksum for every confirmed frame on both, the same frames on both, and
// both pages the same replay file.
// Run by webrtc_netns.sh inside a network namespace of its own, where the
// page and the signalling service are served:
//
//   CHROMIUM=/usr/bin/chromium node webrtc_netns.mjs http://127.0.0.1:PORT/
//
// linkedPages() brings up two connected pages for longer scripts.
import { chromium } from 'playwright-core';
import { actionBits, finishedReplay, replayRuns } from './replay_file.mjs';

const State = { closed: 0, waiting: 1, connecting: 2, open: 3, lost: 4, failed: 5 };
const Failure = { none: 0, unreachable: 1, unknownRoom: 2, roomFull: 3, noPath: 4, otherLeft: 5, silent: 6, busy: 7 };

function fail(message) {
  throw new Error(message);
}

const checks = [];
function check(description) {
  checks.push(description);
  console.log(`ok ${checks.length} - ${description}`);
}

// Chromium that reaches nothing beyond the namespace by itself; host
// candidates shown as they are (no mDNS names: nothing here answers them).
export async function launchBrowser(executable = process.env.CHROMIUM) {
  if (!executable) fail('CHROMIUM must name the Chromium to run');
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-features=WebRtcHideLocalIpsWithMdns'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: executable, headless: true, args });
}

// A page of its own (its own storage) at the address, once the game runs;
// its errors are gathered into problems. init: a script for the page to run
// before its own, if any.
export async function openPage(browser, address, problems, name, init = null) {
  const context = await browser.newContext();
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  page.on('pageerror', (error) => problems.push(`${name}: page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`${name}: console error: ${message.text()}`);
  });
  await page.goto(address);
  await page.waitForFunction(() => window.Module?.webPage?.running === true && window.brummelikastoNet, null,
                             { timeout: 20000 });
  return page;
}

async function until(page, what, test, arg, timeout = 15000) {
  try {
    await page.waitForFunction(test, arg, { timeout, polling: 50 });
  } catch {
    const [state, error] = await page.evaluate(() => [brummelikastoNet.state(), brummelikastoNet.error()]);
    fail(`${what}: not within ${timeout} ms (link state ${state}, "${error}")`);
  }
}

// Page A hosts, page B joins through A's invitation address; both links
// open. settings: as the game gives them to both (an object or JSON text).
export async function linkedPages(browser, address, problems, settings = '') {
  const host = await openPage(browser, address, problems, 'host');
  if (!(await host.evaluate((settings) => brummelikastoNet.host(settings), settings)))
    fail('the host could not begin');
  await until(host, 'a room code', () => brummelikastoNet.roomCode() !== '');
  const [code, state, share, shown] = await host.evaluate(() => [
    brummelikastoNet.roomCode(), brummelikastoNet.state(), brummelikastoNet.shareAddress(),
    document.getElementById('online')?.hidden === false ? document.getElementById('online-link').value : null]);
  if (!/^[2-9A-HJKMNP-TV-Z]{5}-[2-9A-HJKMNP-TV-Z]{5}$/.test(code)) fail(`a room code of the wrong form: ${code}`);
  if (state !== State.waiting) fail(`the host waits with its code: state ${state}`);
  if (share !== new URL(address).href + '#room=' + code || shown !== share)
    fail(`the invitation address ${share} (on the page: ${shown})`);

  const guest = await openPage(browser, share, problems, 'guest');
  const fromAddress = await guest.evaluate(() => brummelikastoNet.roomFromAddress());
  if (fromAddress !== code) fail(`the guest page read "${fromAddress}" from its address, not ${code}`);
  // Typed by hand: lower case and a space instead of the dash.
  if (!(await guest.evaluate(([typed, settings]) => brummelikastoNet.join(typed, settings),
                              [code.toLowerCase().replace('-', ' '), settings])))
    fail('the guest could not begin');
  for (const [page, name] of [[host, 'the host'], [guest, 'the guest']])
    await until(page, `${name}'s link opens`, (open) => brummelikastoNet.state() === open, State.open, 20000);
  const invitation = await host.evaluate(() => document.getElementById('online').hidden);
  if (!invitation) fail('the invitation stays on the page after the guest came');
  return { host, guest, code };
}

// Sends count datagrams of size bytes from one page on a channel: byte 0 the
// number, the rest its low byte plus the offset.
async function sendNumbered(page, channel, count, size) {
  return page.evaluate(([channel, count, size]) => {
    let sent = 0;
    for (let n = 0; n < count; ++n) {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; ++i) bytes[i] = (n + i) & 255;
      if (brummelikastoNet.send(channel, bytes)) ++sent;
    }
    return sent;
  }, [channel, count, size]);
}

// Takes what came on the page until count datagrams of the channel are in
// (or the time is up): their numbers, and whether each one's bytes held.
async function receiveNumbered(page, channel, count, timeout = 5000) {
  return page.evaluate(async ([channel, count, timeout]) => {
    const numbers = [];
    let whole = true;
    const end = performance.now() + timeout;
    while (numbers.length < count && performance.now() < end) {
      let datagram;
      while ((datagram = brummelikastoNet.receive())) {
        if (datagram.channel !== channel) continue;
        const bytes = datagram.data;
        numbers.push(bytes[0]);
        for (let i = 0; i < bytes.length; ++i) if (bytes[i] !== ((bytes[0] + i) & 255)) whole = false;
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return { numbers, whole };
  }, [channel, count, timeout]);
}

async function exchange(host, guest) {
  for (const [from, to, direction] of [[host, guest, 'host to guest'], [guest, host, 'guest to host']]) {
    // Messages: every one, in order, of the largest size.
    if ((await sendNumbered(from, 1, 100, 1200)) !== 100) fail(`messages ${direction}: not all queued`);
    const messages = await receiveNumbered(to, 1, 100);
    const inOrder = messages.numbers.every((n, i) => n === i);
    if (messages.numbers.length !== 100 || !inOrder || !messages.whole)
      fail(`messages ${direction}: ${messages.numbers.length} of 100 came, in order ${inOrder}, whole ${messages.whole}`);
    check(`100 messages of 1200 bytes ${direction}, all of them, in order and whole`);

    // Frames: unordered and never resent, so only that they come and hold.
    if ((await sendNumbered(from, 0, 20, 300)) !== 20) fail(`frames ${direction}: not all queued`);
    const frames = await receiveNumbered(to, 0, 20);
    if (frames.numbers.length === 0 || !frames.whole)
      fail(`frames ${direction}: ${frames.numbers.length} of 20 came, whole ${frames.whole}`);
    check(`frames ${direction}: ${frames.numbers.length} of 20 came whole`);
  }

  const refused = await host.evaluate(() => [
    brummelikastoNet.send(0, new Uint8Array(1201)), brummelikastoNet.send(1, new Uint8Array(0)),
    brummelikastoNet.send(2, new Uint8Array(10)), brummelikastoNet.send(1, [1, 2, 3])]);
  if (refused.some(Boolean)) fail(`sends that should be refused: ${refused}`);
  check('a datagram over 1200 bytes, an empty one, an unknown channel and a plain array are refused');

  // Nothing but what was sent came: the keep-alives are not handed up.
  const extra = await guest.evaluate(() => brummelikastoNet.receive());
  if (extra !== null) fail(`the guest received more than was sent: ${extra.data.length} bytes`);
  await until(host, 'a round trip', () => brummelikastoNet.rtt() > 0, null, 5000);
  check('only the datagrams sent arrive; the round trip is measured');
}

async function closing(host, guest) {
  await host.evaluate(() => brummelikastoNet.close());
  if ((await host.evaluate(() => brummelikastoNet.state())) !== State.closed) fail('the host is not closed');
  await until(guest, 'the guest sees the link lost', (lost) => brummelikastoNet.state() === lost, State.lost, 10000);
  const [reason, failure, rtt] = await guest.evaluate(() => [brummelikastoNet.error(), brummelikastoNet.failure(),
                                                            brummelikastoNet.rtt()]);
  if (reason !== 'the other player closed the link' || failure !== Failure.otherLeft)
    fail(`the guest's reason: "${reason}", failure ${failure}`);
  if (!(rtt > 0)) fail(`the round trip after the lost link: ${rtt} ms, not the last one measured`);
  check('the host closes: the guest sees the link lost, with the reason and the last round trip');
}

// A page closed (as a tab is) or reloaded: the other page's link is lost
// within a second, as closed by the other player.
async function pageGone(browser, address, problems) {
  for (const how of ['closed', 'reloaded']) {
    const { host, guest } = await linkedPages(browser, address, problems);
    const since = Date.now();
    if (how === 'closed') await guest.close({ runBeforeUnload: false });
    else await guest.reload({ waitUntil: 'commit' });
    await until(host, `the host hears that the guest's page was ${how}`,
                (lost) => brummelikastoNet.state() === lost, State.lost, 1000);
    const failure = await host.evaluate(() => brummelikastoNet.failure());
    if (failure !== Failure.otherLeft) fail(`a page ${how}: the host's failure ${failure}`);
    check(`the guest's page ${how}: the host's link is lost as closed by the other, in ${Date.now() - since} ms`);
    await host.context().close();
    await guest.context().close();
  }
}

// Before the link opens: a guest that gives up is heard by the host at
// once, a third player finds the room full, and a side that finds no path
// tells the other, so both say the same.
async function beforeTheLink(browser, address, problems) {
  const host = await openPage(browser, address, problems, 'host');
  const hostRoom = async () => {
    await host.evaluate(() => brummelikastoNet.host(''));
    await until(host, 'a room code', () => brummelikastoNet.roomCode() !== '');
    return host.evaluate(() => brummelikastoNet.roomCode());
  };
  // A guest of the service's own words: joins, then leaves before any offer is answered.
  const rawGuest = (code, leave) => host.evaluate(([code, leave, url]) => new Promise((resolve) => {
    const socket = new WebSocket(url);
    socket.onopen = () => socket.send(JSON.stringify({ type: 'join', code }));
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.type === 'offer' && leave === 'leave') socket.close();
      if (message.type === 'offer' && leave === 'unreachable') socket.send(JSON.stringify({ type: 'unreachable' }));
      if (message.type === 'error' || message.type === 'offer') resolve(message.type === 'error' ? message.reason : 'offer');
    };
    socket.onclose = () => resolve('closed');
  }), [code, leave, address.replace(/^http/, 'ws').replace(/:(\d+)\/$/, (_, p) => `:${Number(p) + 1}/`)]);

  for (const [what, leave, failure] of [['a guest that gives up', 'leave', Failure.otherLeft],
                                        ['a guest that finds no path', 'unreachable', Failure.noPath]]) {
    const code = await hostRoom();
    const since = Date.now();
    await rawGuest(code, leave);
    await until(host, `the host hears of ${what}`, (failed) => brummelikastoNet.state() === failed, State.failed, 1000);
    const said = await host.evaluate(() => brummelikastoNet.failure());
    if (said !== failure) fail(`${what}: the host's failure ${said}, not ${failure}`);
    check(`${what}: the host's link fails with its own reason within ${Date.now() - since} ms`);
  }

  const code = await hostRoom();
  const guest = await openPage(browser, address, problems, 'guest');
  await guest.evaluate((code) => brummelikastoNet.join(code, ''), code);
  await until(guest, 'the guest joins', (open) => brummelikastoNet.state() === open, State.open, 20000);
  const third = await openPage(browser, address, problems, 'third');
  await third.evaluate((code) => brummelikastoNet.join(code, ''), code);
  await until(third, 'a third player', (failed) => brummelikastoNet.state() === failed, State.failed, 5000);
  const full = await third.evaluate(() => [brummelikastoNet.failure(), brummelikastoNet.error()]);
  // Once met, the room is forgotten: unknown. Met or not, never a third player.
  if (full[0] !== Failure.roomFull && full[0] !== Failure.unknownRoom) fail(`a third player: ${full}`);
  check(`a third player with the code is refused ("${full[1]}")`);
  await Promise.all([host, guest, third].map((page) => page.context().close()));
}

// A link with a time-out of a second: idle, it stays open; once the guest
// page stops sending anything (keep-alives too), the host's link is lost.
async function silence(host, guest) {
  // First the keep-alives carry a quiet link past twice its time-out.
  await new Promise((resolve) => setTimeout(resolve, 2000));
  if ((await host.evaluate(() => brummelikastoNet.state())) !== State.open) fail('a quiet link was lost');
  await guest.evaluate(() => { RTCDataChannel.prototype.send = function() {}; });
  await until(host, 'the host sees the silence', (lost) => brummelikastoNet.state() === lost, State.lost, 10000);
  const reason = await host.evaluate(() => brummelikastoNet.error());
  if (reason !== 'the other player went silent') fail(`the host's reason: "${reason}"`);
  check("an idle link stays open; a guest gone silent: the host's link is lost after its time-out");
}

async function refusals(page, code) {
  const cases = [
    ['the room of a meeting that is over', (c) => brummelikastoNet.join(c, ''), code,
     'unknown or expired room code', Failure.unknownRoom],
    ['a code of the wrong form', (c) => brummelikastoNet.join(c, ''), 'ABC',
     'a room code has ten letters and digits, like ABCDE-FGHJK', Failure.none],
    ['no signalling service at the address', () => brummelikastoNet.host({ signalling: 'ws://127.0.0.1:8009/' }), null,
     'cannot reach the signalling service', Failure.unreachable],
    ['a TURN server without its password', () => brummelikastoNet.host({ iceServers: 'turn:someone@10.252.0.1:3478' }),
     null, 'ICE server 1 is not stun:host:port or turn:user:password@host:port', Failure.none],
  ];
  for (const [what, begin, arg, reason, failure] of cases) {
    await page.evaluate(begin, arg);
    await until(page, what, (failed) => brummelikastoNet.state() === failed, State.failed, 10000);
    const [said, kind] = await page.evaluate(() => [brummelikastoNet.error(), brummelikastoNet.failure()]);
    if (said !== reason || kind !== failure) fail(`${what}: "${said}" (${kind}), not "${reason}" (${failure})`);
    check(`${what}: the link fails with "${reason}"`);
  }
  await page.evaluate(() => brummelikastoNet.close());
}

// --- A match between the two pages, played through the game's own screens ---

// The screens the game tells the page's touch controls (platform.h
// TouchScreen), kept in brummelikastoSeen: every screen in turn, and the
// menu on show with its count of items and the selected one. Installed
// before the page's scripts, where touch.js makes its object.
const Screen = { freshPress: 2, confirmKey: 3, browse: 5, match: 6 };
function watchScreens() {
  // No input delay on either side: each runs its frames on guesses of the
  // other's keys and rolls back when they were wrong.
  if (localStorage.getItem('brummelikasto.settings') === null)
    localStorage.setItem('brummelikasto.settings', '[online]\ninput_delay = 0\n');
  const seen = { screens: [], menu: null };
  window.brummelikastoSeen = seen;
  let touch;
  Object.defineProperty(window, 'brummelikastoTouch', {
    configurable: true,
    get() { return touch; },
    set(value) {
      touch = value;
      const screen = value.screen, menu = value.menu;
      value.screen = function(kind) {
        seen.screens.push(kind);
        seen.menu = null;
        return screen.apply(this, arguments);
      };
      value.menu = function(shown) {
        seen.menu = { count: shown.count, selected: shown.selected };
        return menu.apply(this, arguments);
      };
    },
  });
}

const holdMs = 120;  // the game polls the keys: a tap stays down this long

async function tap(page, key, hold = holdMs) {
  await page.keyboard.down(key);
  await page.waitForTimeout(hold);
  await page.keyboard.up(key);
}

// Waits on the page; on a time-out names what was awaited, with what the
// page showed last.
async function awaitOn(page, what, test, arg, timeout = 10000) {
  try {
    await page.waitForFunction(test, arg, { timeout, polling: 20 });
  } catch {
    const shown = await page.evaluate(() => JSON.stringify({
      screens: brummelikastoSeen.screens.slice(-5), menu: brummelikastoSeen.menu, link: brummelikastoNet.state(),
      lastEvent: window.brummelikastoEvents?.at(-1) }));
    fail(`${what}: not within ${timeout} ms (${shown})`);
  }
}

const screensSeen = (page) => page.evaluate(() => brummelikastoSeen.screens.length);
// A screen of the kind told after the first `after` screens.
const screenAfter = (page, what, kind, after, timeout) =>
  awaitOn(page, what, ([kind, after]) => brummelikastoSeen.screens.slice(after).includes(kind), [kind, after], timeout);
const menuOf = (page, what, count, selected = 1, timeout) =>
  awaitOn(page, what, ([count, selected]) => brummelikastoSeen.menu?.count === count &&
          brummelikastoSeen.menu.selected === selected, [count, selected], timeout);

// The bar one row down: the key stays down until the bar moved, less than
// the menu's pause between steps.
async function menuDown(page, what) {
  const from = await page.evaluate(() => brummelikastoSeen.menu?.selected ?? 0);
  await page.keyboard.down('ArrowDown');
  try {
    await awaitOn(page, what, (to) => brummelikastoSeen.menu?.selected === to, from + 1, 3000);
  } finally {
    await page.keyboard.up('ArrowDown');
  }
}

// The logo (a fresh key press) and the two greeting boxes (each a confirm key).
async function greet(page, name) {
  await screenAfter(page, `${name}: the logo`, Screen.freshPress, 0, 20000);
  await tap(page, 'KeyA');
  await awaitOn(page, `${name}: the first greeting box`,
                (kind) => brummelikastoSeen.screens.filter((k) => k === kind).length >= 1, Screen.confirmKey);
  await tap(page, 'Enter');
  await awaitOn(page, `${name}: the second greeting box`,
                (kind) => brummelikastoSeen.screens.filter((k) => k === kind).length >= 2, Screen.confirmKey);
  await tap(page, 'Space');
}

// Keys held in turns on one page while the match runs: a direction up or
// down, one sideways, the grab key now and then, each choice held 150 to
// 600 ms. Seeded, so a run is the same each time.
async function playKeys(page, keys, seed, ms) {
  let state = seed;
  const random = () => ((state = (state * 1103515245 + 12345) >>> 0) >>> 8) / (1 << 24);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const [up, down, left, right, grab] = keys;
  const held = new Set();
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const wanted = new Set([pick([up, down, null]), pick([left, right, null, null])]);
    if (random() < 0.5) wanted.add(grab);
    wanted.delete(null);
    for (const key of [...held].filter((k) => !wanted.has(k))) await page.keyboard.up(key);
    for (const key of [...wanted].filter((k) => !held.has(k))) await page.keyboard.down(key);
    held.clear();
    for (const key of wanted) held.add(key);
    await page.waitForTimeout(150 + Math.floor(random() * 450));
  }
  for (const key of held) await page.keyboard.up(key);
}

// "FRAME CHECKSUM" of each confirmed frame in the page's event log, and
// whether each frame came once and in order from 0.
async function confirmedFrames(page) {
  const [lines, dropped] = await page.evaluate(() => [brummelikastoEvents, brummelikastoEventsDropped]);
  const frames = new Map();
  let inOrder = dropped === 0;
  for (const line of lines) {
    const found = /^\d+ confirmed (\d+) (\d+)$/.exec(line);
    if (!found) continue;
    const frame = Number(found[1]);
    if (frame !== frames.size) inOrder = false;
    frames.set(frame, found[2]);
  }
  return { frames, inOrder };
}

// The newest replay in the page's /replays: its bytes.
async function newestReplay(page) {
  const bytes = await page.evaluate(() => {
    const names = FS.readdir('/replays').filter((n) => n.endsWith('.bkr'));
    if (names.length !== 1) return names.length;
    return Array.from(FS.readFile('/replays/' + names[0]));
  });
  return typeof bytes === 'number' ? bytes : Buffer.from(bytes);
}

// Page A hosts through the menus, page B opens A's invitation; both shop,
// A chooses the arena, both play a stretch with keys of their own, A pauses
// and leaves. Every frame both confirmed has the same world on both, both
// confirmed the same frames, both replays are the same file, and B tells
// that A left.
export async function playMatch(browser, address, guestBrowser = browser, playMs = 10000) {
  const said = { host: [], guest: [] };
  const listen = (page, name) => page.on('console', (message) => said[name].push(message.text()));
  const problems = [];
  const host = await openPage(browser, address + '#events', problems, 'host', watchScreens);
  listen(host, 'host');
  await hostFromTheMenus(host);
  const [code, share] = await host.evaluate(() => [brummelikastoNet.roomCode(), brummelikastoNet.shareAddress()]);
  if (share !== address + '#room=' + code) fail(`the host's invitation address ${share}`);
  check(`the host's menus open a room: ${code}`);

  const guest = await openPage(guestBrowser, share + '&events', problems, 'guest', watchScreens);
  listen(guest, 'guest');
  await greet(guest, 'guest');
  for (const [page, name] of [[host, 'the host'], [guest, 'the guest']])
    await until(page, `${name}'s link opens`, (open) => brummelikastoNet.state() === open, State.open, 20000);
  check('the guest page opened with the invitation joins after its greeting; both links open');
  // The way each link took, from its peer connection's statistics.
  const paths = {};
  for (const [page, name] of [[host, 'host'], [guest, 'guest']]) {
    await until(page, `${name}: the link's path`, () => brummelikastoNet.path()?.local !== '', null, 5000);
    paths[name] = await page.evaluate(() => brummelikastoNet.path());
  }

  // Both shops at once, each its own paddle; then the host's arena.
  await Promise.all([host, guest].map(async (page) => {
    const name = page === host ? 'host' : 'guest';
    await screenAfter(page, `${name}: the shop`, Screen.browse, 0);
    await page.waitForTimeout(300);
    await tap(page, 'Enter');
  }));
  const shopped = await screensSeen(host);
  await screenAfter(host, 'the arena selection', Screen.browse, shopped, 15000);
  await host.waitForTimeout(300);
  await tap(host, 'Enter');
  for (const [page, name] of [[host, 'host'], [guest, 'guest']])
    await screenAfter(page, `${name}: the match`, Screen.match, 0, 15000);
  check('both chose a paddle, the host the arena: the match runs on both pages');

  await Promise.all([playKeys(host, ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'KeyP'], 1, playMs),
                     playKeys(guest, ['KeyW', 'KeyS', 'KeyA', 'KeyD', 'Tab'], 2, playMs)]);

  // Esc pauses both; "POIS PELISTÄ" leaves.
  await tap(host, 'Escape');
  await menuOf(host, "the host's pause menu", 2);
  await menuOf(guest, "the guest's pause menu", 2);
  await menuDown(host, 'the bar on "POIS PELISTÄ"');
  const paused = await screensSeen(guest);
  await tap(host, 'Enter');
  await menuOf(host, 'the online screen after the match', 3, 1, 15000);
  await screenAfter(guest, 'the guest told that the host left', Screen.confirmKey, paused, 15000);
  if (!said.guest.some((line) => line.includes('online: the other side left the match')))
    fail(`the guest did not tell that the host left: ${said.guest.join(' | ')}`);
  check('the host pauses and leaves; the guest tells that the other player left');

  const [a, b] = [await confirmedFrames(host), await confirmedFrames(guest)];
  if (a.frames.size < playMs * 0.03) fail(`the host confirmed only ${a.frames.size} frames`);
  if (!a.inOrder || !b.inOrder) fail(`confirmed frames not each once in order from 0: host ${a.inOrder}, guest ${b.inOrder}`);
  const differing = [...a.frames.keys()].filter((f) => b.frames.has(f) && b.frames.get(f) !== a.frames.get(f));
  if (differing.length) fail(`${differing.length} confirmed frames differ between the pages, the first ${differing[0]}`);
  if (a.frames.size !== b.frames.size) fail(`the host confirmed ${a.frames.size} frames, the guest ${b.frames.size}`);
  const figures = (name) => said[name].find((line) => line.includes('frames confirmed'))?.replace(/^brummelikasto: online: /, '');
  console.log(`host:  ${figures('host')}`);
  console.log(`guest: ${figures('guest')}`);
  check(`both pages confirmed the same ${a.frames.size} frames, each with the same world checksum`);

  const [hostReplay, guestReplay] = [await newestReplay(host), await newestReplay(guest)];
  if (typeof hostReplay === 'number' || typeof guestReplay === 'number')
    fail(`one replay on each page, not ${hostReplay.length ?? hostReplay} and ${guestReplay.length ?? guestReplay}`);
  if (!finishedReplay(hostReplay) || !hostReplay.equals(guestReplay))
    fail(`the replays: the host's finished ${finishedReplay(hostReplay)}, ${hostReplay.length} and ` +
         `${guestReplay.length} bytes, the same ${hostReplay.equals(guestReplay)}`);
  check(`both pages recorded the same replay, byte for byte (${hostReplay.length} bytes)`);
  // The replay holds what the frames were run with: every confirmed frame,
  // with each side's keys in some of them.
  const runs = replayRuns(hostReplay);
  const frames = runs.reduce((sum, run) => sum + run.count, 0);
  const held = (player) => runs.filter((run) => Object.values(actionBits[player]).some((bit) => run.keys & bit))
    .reduce((sum, run) => sum + run.count, 0);
  if (frames !== a.frames.size || held(1) === 0 || held(2) === 0)
    fail(`the replay has ${frames} frames of ${a.frames.size} confirmed, ${held(1)} with the host's keys, ` +
         `${held(2)} with the guest's`);
  check(`the replay has the ${frames} frames, ${held(1)} with the host's keys held and ${held(2)} with the guest's`);
  await Promise.all([host.context().close(), guest.context().close()]);
  return { problems, paths };
}

// Through the greeting, the main menu, F1's extras screen (VERKKOPELI on
// its eighth row) and the online screen: a room to host.
async function hostFromTheMenus(host) {
  await greet(host, 'host');
  await menuOf(host, 'the main menu', 5);
  await tap(host, 'F1');
  await menuOf(host, 'the extras screen', 9);
  for (let row = 2; row <= 8; ++row) await menuDown(host, `the extras screen's row ${row}`);
  await tap(host, 'Enter');
  await menuOf(host, 'the online screen', 3);
  await tap(host, 'Enter');
  await until(host, 'a room code from the menus', () => brummelikastoNet.roomCode() !== '');
}

// The game's own word on a page closed in the shop: the host's page shows
// its message box within a second, and says why on its console.
async function closedInTheShop(browser, address) {
  const said = [];
  const problems = [];
  const host = await openPage(browser, address, problems, 'host', watchScreens);
  host.on('console', (message) => said.push(message.text()));
  await hostFromTheMenus(host);
  const guest = await openPage(browser, await host.evaluate(() => brummelikastoNet.shareAddress()), problems,
                               'guest', watchScreens);
  await greet(guest, 'guest');
  for (const page of [host, guest]) await screenAfter(page, 'the shop', Screen.browse, 0, 20000);
  const shown = await screensSeen(host);
  const since = Date.now();
  await guest.close({ runBeforeUnload: false });
  await screenAfter(host, "the host's message box", Screen.confirmKey, shown, 1000);
  const ms = Date.now() - since;
  await host.waitForTimeout(100);
  if (!said.some((line) => line.includes('online: the connection was lost (the other player closed the link)')))
    fail(`the host did not say why: ${said.slice(-5).join(' | ')}`);
  check(`the guest's page closed in the shop: the host's game tells it within ${ms} ms`);
  await host.context().close();
  await guest.context().close();
  // That line itself goes to the console as an error.
  return problems.filter((text) => !text.includes('online: the connection was lost'));
}

async function main() {
  const address = process.argv[2];
  if (!address) fail('usage: node webrtc_netns.mjs http://127.0.0.1:PORT/');
  const problems = [];
  const browser = await launchBrowser();
  try {
    const { host, guest, code } = await linkedPages(browser, address, problems);
    check(`the guest joins the host's room ${code} through the invitation address; both links open`);
    await exchange(host, guest);
    await closing(host, guest);
    const quiet = await linkedPages(browser, address, problems, JSON.stringify({ timeoutMs: 1000 }));
    await silence(quiet.host, quiet.guest);
    await refusals(guest, code);
    await pageGone(browser, address, problems);
    await beforeTheLink(browser, address, problems);
    problems.push(...(await closedInTheShop(browser, address)));
    problems.push(...(await playMatch(browser, address)).problems);
  } finally {
    await browser.close();
  }
  // The browser's own word on the refused connection is no fault.
  const faults = problems.filter((text) => !text.includes("WebSocket connection to 'ws://127.0.0.1:8009/' failed"));
  if (faults.length) fail(faults.join('\n'));
  check('no errors in the pages or their consoles');
  console.log(`webrtc test passed: ${checks.length} checks`);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  main().catch((error) => {
    console.error(`webrtc test FAILED: ${error.message}`);
    process.exit(1);
  });
}
