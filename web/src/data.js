// The map's data as sima2mif writes it into the page (a JSON object in the
// script element #sima2mif-data), decoded into typed arrays.
//
// Coordinates are integers in millimetres in map orientation (x easting,
// y northing), relative to `origin`. Number sequences are varints of
// digits in a string: each character a digit, five bits of the number,
// the lowest first, plus 32 while more follow. Digits 0-24 are the
// characters '#' to ';', 25-31 '=' to 'C', and digit d + 32 is digit d's
// character + 58 (map/html_map.cc, DigitChar). A signed value is
// zigzag-encoded first ((v << 1) ^ (v >> 63)). Vertices and points are
// deltas from the one before (the first from the origin).

const DIGIT = new Int8Array(128);
for (let d = 0; d < 64; d++) {
  const low = d & 31;
  DIGIT[(low < 25 ? 0x23 + low : 0x3d + low - 25) + (d >= 32 ? 58 : 0)] = d;
}

// The numbers of a text of digit varints. `count`, if known, sizes the
// result.
export function varints(text, count) {
  const t = text || '';
  const out = new Float64Array(count !== undefined ? count : t.length);
  let n = 0;
  let v = 0;
  let scale = 1;
  for (let i = 0; i < t.length; i++) {
    const d = DIGIT[t.charCodeAt(i) & 127];
    v += (d & 31) * scale;
    if (d & 32) {
      scale *= 32;
    } else {
      out[n++] = v;
      v = 0;
      scale = 1;
    }
  }
  return n === out.length ? out : out.subarray(0, n);
}

function unzigzag(v) {
  return v % 2 === 0 ? v / 2 : -(v + 1) / 2;
}

// Deltas of (x, y) pairs from the origin on, as metres: a Float64Array of
// x0, y0, x1, y1 ...
export function points(text, count, origin) {
  const raw = varints(text, count * 2);
  const out = new Float64Array(raw.length);
  let x = 0;
  let y = 0;
  for (let i = 0; i + 1 < raw.length; i += 2) {
    x += unzigzag(raw[i]);
    y += unzigzag(raw[i + 1]);
    out[i] = (origin[0] + x) / 1000;
    out[i + 1] = (origin[1] + y) / 1000;
  }
  return out;
}

// Names (map/html_map.cc, NameCoder): each a stem and a number; their
// CP932 bytes are made here, one a line, and decoded as Shift_JIS at
// once. Each name is a number: its code plus 32 times the change of its
// number (zigzag) from the last number of its stem, or of any name for a
// new stem; the code is the stem's place among the last eight (8: a new
// stem, then the bytes it shares with the latest, the length of the rest
// and the rest), plus 16 when the name has a number.
export function names(x, n) {
  if (!n || !x) return n ? new Array(n).fill('') : [];
  const src = varints(x.code);
  const out = new Uint8Array(x.bytes);
  // The last stems, the latest first: where each lies in out, its length,
  // the last number of a name with it.
  const stemAt = [];
  const stemLen = [];
  const stemLast = [];
  const digits = new Uint8Array(16);
  let at = 0;
  let o = 0;
  let last = 0;
  for (let i = 0; at < src.length; i++) {
    if (i) out[o++] = 10;
    const head = src[at++];
    const code = head % 32;
    const slot = code & 15;
    const start = o;
    let len;
    let base = last;
    if (slot < 8) {
      const from = stemAt[slot];
      len = stemLen[slot];
      base = stemLast[slot];
      for (let k = 0; k < len; k++) out[o + k] = out[from + k];
      stemAt.splice(slot, 1);
      stemLen.splice(slot, 1);
      stemLast.splice(slot, 1);
    } else {
      const shared = src[at++];
      const rest = src[at++];
      const from = stemAt[0];
      for (let k = 0; k < shared; k++) out[o + k] = out[from + k];
      for (let k = 0; k < rest; k++) out[o + shared + k] = src[at + k];
      at += rest;
      len = shared + rest;
      if (stemAt.length === 8) {
        stemAt.pop();
        stemLen.pop();
        stemLast.pop();
      }
    }
    o += len;
    let number = 0;
    if (code & 16) {
      number = base + unzigzag((head - code) / 32);
      last = number;
      let v = number;
      let d = 0;
      do {
        digits[d++] = 48 + (v % 10);
        v = Math.floor(v / 10);
      } while (v > 0);
      while (d > 0) out[o++] = digits[--d];
    } else {
      number = slot < 8 ? base : 0;
    }
    stemAt.unshift(start);
    stemLen.unshift(len);
    stemLast.unshift(number);
  }
  const list = new TextDecoder('shift_jis').decode(out).split('\n');
  while (list.length < n) list.push('');
  return list;
}

// A text column: the index of each record's text in its dictionary, given
// one a record ("idx") or as runs of records with the same ("runs").
export function column(col, count) {
  if (!col) return null;
  if (col.idx !== undefined) return { dict: col.dict, idx: varints(col.idx, count) };
  const runs = varints(col.runs);
  const idx = new Uint32Array(count);
  let i = 0;
  for (let r = 0; r + 1 < runs.length; r += 2) {
    idx.fill(runs[r], i, Math.min(count, i + runs[r + 1]));
    i += runs[r + 1];
  }
  return { dict: col.dict, idx };
}

export function columnText(col, i) {
  if (!col) return '';
  return col.dict[col.idx[i]] || '';
}

// Values each a change from the one before (zigzag), as the values.
function running(text, count) {
  const raw = varints(text, count);
  let v = 0;
  for (let i = 0; i < raw.length; i++) {
    v += unzigzag(raw[i]);
    raw[i] = v;
  }
  return raw;
}

// The parcels: for parcel i (0-based), its rings are ringStart[i] ..
// ringStart[i + 1] - 1; ring r's vertices are vtxStart[r] ..
// vtxStart[r + 1] - 1 in xy (pairs). Boxes in metres.
export function decodeParcels(f, origin) {
  const n = f.n;
  // Each parcel's ring count, then each ring's: twice its vertex count,
  // plus one when its last vertex repeats the first (left out of xy).
  const counts = varints(f.rings);
  const ringStart = new Uint32Array(n + 1);
  const ringCode = [];
  let at = 0;
  for (let i = 0; i < n; i++) {
    ringStart[i] = ringCode.length;
    const rings = counts[at++];
    for (let r = 0; r < rings; r++) ringCode.push(counts[at++]);
  }
  ringStart[n] = ringCode.length;
  const vtxStart = new Uint32Array(ringCode.length + 1);
  let v = 0;
  let written = 0;
  for (let r = 0; r < ringCode.length; r++) {
    vtxStart[r] = v;
    v += Math.floor(ringCode[r] / 2);
    written += Math.floor(ringCode[r] / 2) - (ringCode[r] % 2);
  }
  vtxStart[ringCode.length] = v;
  const raw = points(f.xy, written, origin);
  let xy = raw;
  if (written < v) {
    // The closing vertices again.
    xy = new Float64Array(2 * v);
    let from = 0;
    for (let r = 0; r < ringCode.length; r++) {
      const a = vtxStart[r];
      const count = vtxStart[r + 1] - a;
      const closedRing = ringCode[r] % 2 === 1;
      const stored = closedRing ? count - 1 : count;
      xy.set(raw.subarray(2 * from, 2 * (from + stored)), 2 * a);
      if (closedRing) {
        xy[2 * (a + count - 1)] = xy[2 * a];
        xy[2 * (a + count - 1) + 1] = xy[2 * a + 1];
      }
      from += stored;
    }
  }
  const box = new Float64Array(n * 4);
  const label = new Float64Array(n * 2);
  const lab = varints(f.label, n * 2);
  for (let i = 0; i < n; i++) {
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    const r0 = ringStart[i];
    // The box of the outer ring.
    for (let k = vtxStart[r0]; k < vtxStart[r0 + 1]; k++) {
      const x = xy[2 * k];
      const y = xy[2 * k + 1];
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
    box[4 * i] = minX;
    box[4 * i + 1] = minY;
    box[4 * i + 2] = maxX;
    box[4 * i + 3] = maxY;
    const first = vtxStart[r0];
    label[2 * i] = xy[2 * first] + unzigzag(lab[2 * i]) / 1000;
    label[2 * i + 1] = xy[2 * first + 1] + unzigzag(lab[2 * i + 1]) / 1000;
  }
  return {
    n,
    ringStart,
    vtxStart,
    xy,
    box,
    label,
    name: names(f.name, n),
    oaza: column(f.oaza, n),
    koaza: column(f.koaza, n),
    map: column(f.map, n),
    file: column(f.file, n),
    line: f.line ? running(f.line, n) : null,
  };
}

export function decodePoints(p, origin) {
  if (!p || !p.n) return { n: 0, xy: new Float64Array(0), name: [] };
  return { n: p.n, xy: points(p.xy, p.n, origin), name: names(p.name, p.n) };
}

// The flat coordinates of parcel i (outer ring, then holes) and the ends
// of its rings in them, as OpenLayers' polygons take them.
export function parcelFlat(parcels, i) {
  const { ringStart, vtxStart, xy } = parcels;
  const first = vtxStart[ringStart[i]];
  const last = vtxStart[ringStart[i + 1]];
  const flat = xy.subarray(2 * first, 2 * last);
  const ends = [];
  for (let r = ringStart[i]; r < ringStart[i + 1]; r++) ends.push(2 * (vtxStart[r + 1] - first));
  return { flat, ends };
}

// The area of parcel i in square metres (outer ring less its holes).
export function parcelArea(parcels, i) {
  const { ringStart, vtxStart, xy } = parcels;
  let area = 0;
  for (let r = ringStart[i]; r < ringStart[i + 1]; r++) {
    const a = vtxStart[r];
    const b = vtxStart[r + 1];
    if (b - a < 3) continue;
    const ox = xy[2 * a];
    const oy = xy[2 * a + 1];
    let twice = 0;
    for (let k = a + 1; k + 1 < b; k++) {
      const x1 = xy[2 * k] - ox;
      const y1 = xy[2 * k + 1] - oy;
      const x2 = xy[2 * k + 2] - ox;
      const y2 = xy[2 * k + 3] - oy;
      twice += x1 * y2 - x2 * y1;
    }
    const ring = Math.abs(twice) / 2;
    area += r === ringStart[i] ? ring : -ring;
  }
  return area;
}

// Whether (x, y) lies inside parcel i (even-odd over all its rings).
export function parcelContains(parcels, i, x, y) {
  const { ringStart, vtxStart, xy } = parcels;
  let inside = false;
  for (let r = ringStart[i]; r < ringStart[i + 1]; r++) {
    const a = vtxStart[r];
    const b = vtxStart[r + 1];
    for (let k = a, j = b - 1; k < b; j = k++) {
      const xk = xy[2 * k];
      const yk = xy[2 * k + 1];
      const xj = xy[2 * j];
      const yj = xy[2 * j + 1];
      if (yk > y !== yj > y && x < ((xj - xk) * (y - yk)) / (yj - yk) + xk) inside = !inside;
    }
  }
  return inside;
}

// A grid over boxes, to find the records near a place quickly.
export class BoxGrid {
  constructor(extent, count) {
    this.extent = extent;
    const w = Math.max(extent[2] - extent[0], 1e-3);
    const h = Math.max(extent[3] - extent[1], 1e-3);
    const cells = Math.max(1, Math.min(1 << 20, count));
    this.size = Math.sqrt((w * h) / cells) || 1;
    this.cols = Math.max(1, Math.ceil(w / this.size));
    this.rows = Math.max(1, Math.ceil(h / this.size));
    this.cells = new Array(this.cols * this.rows);
    // Which search saw an id last (an id in several cells is found once).
    this.seen = new Uint32Array(0);
    this.searches = 0;
  }

  cellRange(minX, minY, maxX, maxY) {
    const e = this.extent;
    const clamp = (v, hi) => Math.max(0, Math.min(hi - 1, v));
    return [
      clamp(Math.floor((minX - e[0]) / this.size), this.cols),
      clamp(Math.floor((minY - e[1]) / this.size), this.rows),
      clamp(Math.floor((maxX - e[0]) / this.size), this.cols),
      clamp(Math.floor((maxY - e[1]) / this.size), this.rows),
    ];
  }

  insert(id, minX, minY, maxX, maxY) {
    const [c0, r0, c1, r1] = this.cellRange(minX, minY, maxX, maxY);
    for (let r = r0; r <= r1; r++) {
      for (let c = c0; c <= c1; c++) {
        const key = r * this.cols + c;
        const list = this.cells[key];
        if (list) list.push(id);
        else this.cells[key] = [id];
      }
    }
    if (id >= this.seen.length) {
      const grown = new Uint32Array(Math.max(id + 1, 2 * this.seen.length));
      grown.set(this.seen);
      this.seen = grown;
    }
  }

  // The ids whose cells meet the box, each once; with `boxes` (minX,
  // minY, maxX, maxY of each id), only those whose box meets it.
  search(minX, minY, maxX, maxY, boxes) {
    const [c0, r0, c1, r1] = this.cellRange(minX, minY, maxX, maxY);
    const out = [];
    const seen = this.seen;
    const stamp = ++this.searches;
    if (stamp === 0xffffffff) {
      seen.fill(0);
      this.searches = 1;
    }
    for (let r = r0; r <= r1; r++) {
      for (let c = c0; c <= c1; c++) {
        const list = this.cells[r * this.cols + c];
        if (!list) continue;
        for (let k = 0; k < list.length; k++) {
          const id = list[k];
          if (seen[id] === this.searches) continue;
          seen[id] = this.searches;
          if (boxes && (boxes[4 * id + 2] < minX || boxes[4 * id] > maxX || boxes[4 * id + 3] < minY || boxes[4 * id + 1] > maxY)) continue;
          out.push(id);
        }
      }
    }
    return out;
  }
}
