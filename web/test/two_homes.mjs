// One round of the two-homes test (two_homes.sh): a Chromium in each home,
// each page with the page's default settings; the page in home A hosts
// through the game's menus, the page in home B opens its invitation, and
// the two play a short match (webrtc_netns.mjs playMatch: the same
// confirmed frames with the same checksums, the same replay on both).
// Then the path each link took, from its peer connection's statistics:
//   keep    routers that keep a socket's port: straight, no relay;
//   random  routers with a new port per destination: through TURN.
//   nopath  the same routers, and both pages' settings name only the STUN
//           server (overriding what the service hands out): no path, and
//           both pages say so within a second of each other.
//
//   CHROMIUM_HOME_A=... CHROMIUM_HOME_B=... node two_homes.mjs ADDRESS keep|random|nopath
import { launchBrowser, openPage, playMatch } from './webrtc_netns.mjs';

const failed = 5, noPath = 4;

async function withoutTurn(a, b, address) {
  const problems = [];
  const settings = JSON.stringify({ iceServers: `stun:${new URL(address).hostname}:3478` });
  const host = await openPage(a, address, problems, 'host');
  const guest = await openPage(b, address, problems, 'guest');
  await host.evaluate((settings) => brummelikastoNet.host(settings), settings);
  await host.waitForFunction(() => brummelikastoNet.roomCode() !== '', null, { timeout: 10000 });
  const code = await host.evaluate(() => brummelikastoNet.roomCode());
  await guest.evaluate(([code, settings]) => brummelikastoNet.join(code, settings), [code, settings]);
  const told = await Promise.all([host, guest].map(async (page) => {
    await page.waitForFunction((failed) => brummelikastoNet.state() === failed, failed, { timeout: 45000, polling: 20 });
    return [Date.now(), ...(await page.evaluate(() => [brummelikastoNet.failure(), brummelikastoNet.error()]))];
  }));
  const apart = Math.abs(told[0][0] - told[1][0]);
  if (told.some(([, failure]) => failure !== noPath) || apart > 1000)
    throw new Error(`without TURN: ${JSON.stringify(told)}, ${apart} ms apart`);
  console.log(`ok - without TURN both say there is no path, ${apart} ms apart ("${told[0][2]}", "${told[1][2]}")`);
  const faults = problems.filter((text) => !/ICE|stun|turn/i.test(text));
  if (faults.length) throw new Error(faults.join('\n'));
}

async function main() {
  const [address, mode] = process.argv.slice(2);
  if (!address || !['keep', 'random', 'nopath'].includes(mode))
    throw new Error('usage: node two_homes.mjs ADDRESS keep|random|nopath');
  const [a, b] = await Promise.all([launchBrowser(process.env.CHROMIUM_HOME_A),
                                    launchBrowser(process.env.CHROMIUM_HOME_B)]);
  try {
    if (mode === 'nopath') {
      await withoutTurn(a, b, address);
      return;
    }
    const { problems, paths } = await playMatch(a, address, b, 4000);
    if (problems.length) throw new Error(problems.join('\n'));
    const relayed = ['host', 'guest'].map((side) => [paths[side].local, paths[side].remote].includes('relay'));
    const shown = ['host', 'guest'].map((side) =>
      `${side} ${paths[side].local} to ${paths[side].remote} in ${paths[side].connectMs} ms`).join(', ');
    if (mode === 'keep' && relayed.some(Boolean)) throw new Error(`routers that keep ports, yet relayed: ${shown}`);
    if (mode === 'random' && !relayed.every(Boolean)) throw new Error(`a new port per destination, yet not relayed: ${shown}`);
    console.log(`ok - ${mode === 'keep' ? 'straight through STUN' : 'through TURN'}: ${shown}`);
  } finally {
    await Promise.all([a.close(), b.close()]);
  }
  console.log(`two homes (${mode}) passed`);
}

main().catch((error) => {
  console.error(`two homes test FAILED: ${error.message}`);
  process.exit(1);
});
