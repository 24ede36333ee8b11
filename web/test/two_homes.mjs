// One round of the two-homes test (two_homes.sh): a Chromium in each home,
// each page with the page's default settings; the page in home A hosts
// through the game's menus, the page in home B opens its invitation, and
// the two play a short match (webrtc_netns.mjs playMatch: the same
// confirmed frames with the same checksums, the same replay on both).
// Then the path each link took, from its peer connection's statistics:
//   keep    routers that keep a socket's port: straight, no relay;
//   random  routers with a new port per destination: through TURN.
//
//   CHROMIUM_HOME_A=... CHROMIUM_HOME_B=... node two_homes.mjs ADDRESS keep|random
import { launchBrowser, playMatch } from './webrtc_netns.mjs';

async function main() {
  const [address, mode] = process.argv.slice(2);
  if (!address || !['keep', 'random'].includes(mode)) throw new Error('usage: node two_homes.mjs ADDRESS keep|random');
  const [a, b] = await Promise.all([launchBrowser(process.env.CHROMIUM_HOME_A),
                                    launchBrowser(process.env.CHROMIUM_HOME_B)]);
  let checks = 0;
  try {
    const { problems, paths } = await playMatch(a, address, b, 4000);
    if (problems.length) throw new Error(problems.join('\n'));
    const relayed = ['host', 'guest'].map((side) => [paths[side].local, paths[side].remote].includes('relay'));
    const shown = ['host', 'guest'].map((side) =>
      `${side} ${paths[side].local} to ${paths[side].remote} in ${paths[side].connectMs} ms`).join(', ');
    if (mode === 'keep' && relayed.some(Boolean)) throw new Error(`routers that keep ports, yet relayed: ${shown}`);
    if (mode === 'random' && !relayed.every(Boolean)) throw new Error(`a new port per destination, yet not relayed: ${shown}`);
    console.log(`ok - ${mode === 'keep' ? 'straight through STUN' : 'through TURN'}: ${shown}`);
    checks = 1;
  } finally {
    await Promise.all([a.close(), b.close()]);
  }
  console.log(`two homes (${mode}) passed`);
  return checks;
}

main().catch((error) => {
  console.error(`two homes test FAILED: ${error.message}`);
  process.exit(1);
});
