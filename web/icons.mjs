// The page's icon as PNG files of any size, drawn as src/icon.svg draws
// it (a chip: a white square with pins on a blue tile), for the browsers
// that install an app only with bitmap icons.
import zlib from 'node:zlib';

const kBlue = [0x1d, 0x5f, 0xa8, 255];
const kWhite = [255, 255, 255, 255];
const kClear = [0, 0, 0, 0];

// The colour at (x, y) of the 64-unit drawing.
function colourAt(x, y) {
  const corner = 10;
  const cx = Math.min(Math.max(x, corner), 64 - corner);
  const cy = Math.min(Math.max(y, corner), 64 - corner);
  if ((x - cx) ** 2 + (y - cy) ** 2 > corner ** 2) return kClear;
  const onSquare = x >= 12 && x <= 52 && y >= 12 && y <= 52 && !(x > 16 && x < 48 && y > 16 && y < 48);
  const pinAt = (v) => [22, 32, 42].some((p) => Math.abs(v - p) <= 1.5);
  const onPin = (pinAt(x) && ((y >= 6 && y < 14) || (y > 50 && y <= 58))) ||
    (pinAt(y) && ((x >= 6 && x < 14) || (x > 50 && x <= 58)));
  return onSquare || onPin ? kWhite : kBlue;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

/// The icon as a PNG of `size` x `size` pixels.
export function iconPng(size) {
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 4); // filter byte 0, then RGBA
    for (let x = 0; x < size; x++) {
      Buffer.from(colourAt(((x + 0.5) * 64) / size, ((y + 0.5) * 64) / size)).copy(row, 1 + x * 4);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, no filter, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
