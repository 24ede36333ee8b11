// Two pages of the site in one headless Chromium, linked to each other as
// two players online: page A hosts, page B opens A's invitation address and
// joins, and datagrams go both ways on both channels through the page's
// online API (web/net.js). Then the refusals: an unknown room, a code of the
// wrong form, a signalling service that is not there.
// Run by webrtc_netns.sh inside a network namespace of its own, where the
// page and the signalling service are served:
//
//   CHROMIUM=/usr/bin/chromium node webrtc_netns.mjs http://127.0.0.1:PORT/
//
// linkedPages() brings up two connected pages for longer scripts.
import { chromium } from 'playwright-core';

const State = { closed: 0, waiting: 1, connecting: 2, open: 3, lost: 4, failed: 5 };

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
export async function launchBrowser() {
  if (!process.env.CHROMIUM) fail('CHROMIUM must name the Chromium to run');
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-features=WebRtcHideLocalIpsWithMdns'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: process.env.CHROMIUM, headless: true, args });
}

// A page of its own (its own storage) at the address, once the game runs;
// its errors are gathered into problems.
export async function openPage(browser, address, problems, name) {
  const context = await browser.newContext();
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
  const reason = await guest.evaluate(() => brummelikastoNet.error());
  if (reason !== 'the other player closed the link') fail(`the guest's reason: "${reason}"`);
  check('the host closes: the guest sees the link lost, with the reason');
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
     'unknown or expired room code'],
    ['a code of the wrong form', (c) => brummelikastoNet.join(c, ''), 'ABC',
     'a room code has ten letters and digits, like ABCDE-FGHJK'],
    ['no signalling service at the address', () => brummelikastoNet.host({ signalling: 'ws://127.0.0.1:8009/' }), null,
     'cannot reach the signalling service'],
    ['a TURN server without its password', () => brummelikastoNet.host({ iceServers: 'turn:someone@10.252.0.1:3478' }),
     null, 'ICE server 1 is not stun:host:port or turn:user:password@host:port'],
  ];
  for (const [what, begin, arg, reason] of cases) {
    await page.evaluate(begin, arg);
    await until(page, what, (failed) => brummelikastoNet.state() === failed, State.failed, 10000);
    const said = await page.evaluate(() => brummelikastoNet.error());
    if (said !== reason) fail(`${what}: "${said}", not "${reason}"`);
    check(`${what}: the link fails with "${reason}"`);
  }
  await page.evaluate(() => brummelikastoNet.close());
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
