// Replay files as the game writes them (docs/replay-format.md), read by the
// page's tests.

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A finished replay file of the current version: its magic, version 2, an
// end block before the checksum of the whole file.
export function finishedReplay(bytes) {
  const n = bytes.length;
  return n > 40 && bytes.subarray(0, 8).toString('latin1') === 'BKREPLAY' && bytes[8] === 2 && bytes[9] === 0 &&
    bytes.readUInt32LE(n - 4) === crc32(bytes.subarray(0, n - 4)) && bytes.lastIndexOf(0x45, n - 8) > 30;
}

// The frames of a replay file of version 2 (docs/replay-format.md): each
// run of equal frames as the players' actions (the 10-bit keys word) and
// how many frames it lasts.
export function replayRuns(bytes) {
  let at = 0;
  const varint = () => {
    let value = 0, shift = 0, b;
    do {
      b = bytes[at++];
      value += (b & 0x7f) * 2 ** shift;
      shift += 7;
    } while (b & 0x80);
    return value;
  };
  const runs = [];
  let keys = 0;
  at = 24 + bytes[22] + bytes[23 + bytes[22]] + 4;
  while (at < bytes.length) {
    const kind = bytes[at++];
    const length = varint();
    const end = at + length;
    if (kind === 0x46) {
      const seeds = varint();
      at += 4 * seeds;
      const states = varint();
      at += 12 * states;
      while (at < end) {
        const b = bytes[at++];
        let count;
        if (b <= 125) {
          count = b + 1;
        } else if (b === 126) {
          count = 127 + varint();
        } else if (b === 127) {
          keys = bytes[at + 1] | (bytes[at + 2] << 8);
          at += 3;
          count = 1 + varint();
        } else {
          const low = bytes[at++];
          keys = ((b & 0x3f) << 4) | (low >> 4);
          count = (low & 15) < 15 ? (low & 15) + 1 : 16 + varint();
        }
        runs.push({ keys, count });
      }
    }
    at = end + 4;
  }
  return runs;
}

// The bits of the players' actions in a frame's keys word.
export const actionBits = {
  1: { up: 1 << 0, left: 1 << 1, right: 1 << 2, down: 1 << 3, catch: 1 << 4 },
  2: { up: 1 << 5, left: 1 << 6, down: 1 << 7, right: 1 << 8, catch: 1 << 9 },
};
