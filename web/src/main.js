// The map page that sima2mif writes beside its tables: one HTML file with
// this script and the data in it, opened from the disk without a server
// or a network. OpenLayers draws it in the tables' own plane: a zone of
// the plane rectangular system (with 地理院タイル as optional background,
// reprojected by OpenLayers through proj4) or a local plane in metres.
import olCss from 'ol/ol.css';
import pageCss from './page.css';
import Map from 'ol/Map.js';
import View from 'ol/View.js';
import Overlay from 'ol/Overlay.js';
import Feature from 'ol/Feature.js';
import RenderFeature from 'ol/render/Feature.js';
import TileLayer from 'ol/layer/Tile.js';
import VectorLayer from 'ol/layer/Vector.js';
import VectorTileLayer from 'ol/layer/VectorTile.js';
import VectorSource from 'ol/source/Vector.js';
import VectorTileSource from 'ol/source/VectorTile.js';
import XYZ from 'ol/source/XYZ.js';
import ImageTile from 'ol/source/ImageTile.js';
import TileGrid from 'ol/tilegrid/TileGrid.js';
import Projection from 'ol/proj/Projection.js';
import { addCoordinateTransforms, addProjection, fromLonLat, toLonLat, transform } from 'ol/proj.js';
import { bbox as bboxStrategy } from 'ol/loadingstrategy.js';
import Point from 'ol/geom/Point.js';
import Polygon from 'ol/geom/Polygon.js';
import LineString from 'ol/geom/LineString.js';
import MultiLineString from 'ol/geom/MultiLineString.js';
import { Style, Fill, Stroke, Text, Circle as CircleStyle, RegularShape } from 'ol/style.js';
import ScaleLine from 'ol/control/ScaleLine.js';
import Zoom from 'ol/control/Zoom.js';
import Attribution from 'ol/control/Attribution.js';
import Control from 'ol/control/Control.js';
import { defaults as defaultInteractions } from 'ol/interaction/defaults.js';
import proj4 from 'proj4';
import {
  BoxGrid,
  columnText,
  decodeParcels,
  decodePoints,
  parcelArea,
  parcelContains,
  parcelFlat,
} from './data.js';

// The view's zoom z: 2^(16 - z) metres a pixel (z 16: 1 m; z 20: 6 cm).
const MAX_RESOLUTION = 65536;
const MAX_ZOOM = 26;
const TILE_PX = 512;

const COLOURS = {
  parcelFill: 'rgba(255, 236, 160, 0.55)',
  parcelStroke: '#8a6a14',
  boundary: '#1f4e9c',
  control: '#0a7d2c',
  sheet: '#505050',
  warning: '#e00000',
  info: '#8c8c8c',
  residual: '#b0009c',
  selected: '#0050ff',
};

function injectCss(text) {
  const style = document.createElement('style');
  style.textContent = text;
  document.head.appendChild(style);
}

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === 'class') e.className = v;
    else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else if (v !== null && v !== undefined) e.setAttribute(k, v);  // null: no attribute
  }
  for (const c of children) {
    if (c === null || c === undefined) continue;
    e.appendChild(typeof c === 'string' ? document.createTextNode(c) : c);
  }
  return e;
}

// A text as the search compares it: full-width letters and digits as
// ASCII (NFKC), every dash as "-", blanks as one space.
function normalized(t) {
  return t
    .normalize('NFKC')
    .replace(/[\u2010-\u2015\u2212\uff0d]/g, '-')
    .replace(/\s+/g, ' ')
    .trim();
}

// The width of a text in em: half for ASCII and half-width katakana.
function textEm(s) {
  let em = 0;
  for (const ch of s) {
    const c = ch.codePointAt(0);
    em += c < 0x80 || (c >= 0xff61 && c <= 0xff9f) ? 0.6 : 1;
  }
  return em;
}

function baseName(path) {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut < 0 ? path : path.slice(cut + 1);
}

function metres(v) {
  return v.toFixed(3);
}

// Thousands separated, as the summary prints counts.
function count(n) {
  return n.toLocaleString('ja-JP');
}

function dms(deg) {
  const sign = deg < 0 ? '-' : '';
  let a = Math.abs(deg);
  const d = Math.floor(a);
  a = (a - d) * 60;
  const m = Math.floor(a);
  const s = (a - m) * 60;
  return `${sign}${d}°${String(m).padStart(2, '0')}′${s.toFixed(2).padStart(5, '0')}″`;
}

// The plane's projection: a zone of the plane rectangular system, or a
// local plane without a place on the earth.
function makeProjection(crs, extent) {
  if (!crs) {
    const proj = new Projection({ code: 'SIMA2MIF:LOCAL', units: 'm', extent, global: false });
    addProjection(proj);
    return { proj, geographic: false };
  }
  const datum = crs.tokyo ? '+ellps=bessel +towgs84=-146.414,507.337,680.507,0,0,0,0' : '+ellps=GRS80 +towgs84=0,0,0,0,0,0,0';
  const def =
    `+proj=tmerc +lat_0=${crs.lat0} +lon_0=${crs.lon0} +k=${crs.k} ` +
    `+x_0=${crs.x0} +y_0=${crs.y0} ${datum} +units=m +no_defs`;
  // The zone's own transforms to longitude and latitude and to the tiles'
  // Web Mercator (proj4's registration of every projection it knows costs
  // a tenth of a second).
  const tm = proj4(def);  // WGS 84 longitude and latitude to the plane
  const proj = new Projection({ code: 'SIMA2MIF:ZONE', units: 'm', extent, global: false });
  addProjection(proj);
  addCoordinateTransforms(proj, 'EPSG:4326', (c) => tm.inverse(c), (c) => tm.forward(c));
  addCoordinateTransforms(proj, 'EPSG:3857', (c) => fromLonLat(tm.inverse(c)), (c) => tm.forward(toLonLat(c)));
  return { proj, geographic: true };
}

function union(extent, x, y) {
  if (x < extent[0]) extent[0] = x;
  if (y < extent[1]) extent[1] = y;
  if (x > extent[2]) extent[2] = x;
  if (y > extent[3]) extent[3] = y;
}

function dataExtent(parcels, ften, zten, sheets, findings) {
  const e = [Infinity, Infinity, -Infinity, -Infinity];
  for (let i = 0; i < parcels.n; i++) {
    if (parcels.box[4 * i] > parcels.box[4 * i + 2]) continue;
    union(e, parcels.box[4 * i], parcels.box[4 * i + 1]);
    union(e, parcels.box[4 * i + 2], parcels.box[4 * i + 3]);
  }
  for (const p of [ften, zten]) {
    for (let i = 0; i < p.n; i++) union(e, p.xy[2 * i], p.xy[2 * i + 1]);
  }
  for (const s of sheets) for (let k = 0; k < 4; k++) union(e, s.x[k], s.y[k]);
  for (const f of findings) {
    if (f.place === 'point' || f.place === 'segment' || f.place === 'box') union(e, f.x, f.y);
    if (f.place === 'segment' || f.place === 'box') union(e, f.x2, f.y2);
  }
  if (e[0] > e[2]) return [-5, -5, 5, 5];
  // At least 10 m across.
  for (const k of [0, 1]) {
    const grow = 10 - (e[k + 2] - e[k]);
    if (grow > 0) {
      e[k] -= grow / 2;
      e[k + 2] += grow / 2;
    }
  }
  return e;
}

function pointGrid(p, extent) {
  const grid = new BoxGrid(extent, p.n / 4 + 1);
  for (let i = 0; i < p.n; i++) {
    const x = p.xy[2 * i];
    const y = p.xy[2 * i + 1];
    grid.insert(i, x, y, x, y);
  }
  return grid;
}

export function start(data) {
  const t0 = performance.now();
  injectCss(olCss);
  injectCss(pageCss);
  const m = (v) => v / 1000;  // millimetres as metres
  const origin = data.origin || [0, 0];
  const parcels = decodeParcels(data.fude, origin);
  const ften = decodePoints(data.ften, origin);
  const zten = decodePoints(data.zten, origin);
  const sheets = (data.sheets || []).map((s) => ({ ...s, x: s.x.map(m), y: s.y.map(m) }));
  const findings = (data.findings || []).map((f, i) => ({
    ...f,
    id: i,
    x: m(f.x || 0),
    y: m(f.y || 0),
    x2: m(f.x2 || 0),
    y2: m(f.y2 || 0),
  }));
  const residuals = (data.residuals || []).map((r) => ({ ...r, x: m(r.x), y: m(r.y) }));
  const extent = dataExtent(parcels, ften, zten, sheets, findings);
  const tDecoded = performance.now();
  const width = extent[2] - extent[0];
  const height = extent[3] - extent[1];
  const pad = Math.max(width, height) * 0.02 + 1;
  const world = [extent[0] - pad * 50, extent[1] - pad * 50, extent[2] + pad * 50, extent[3] + pad * 50];
  const { proj, geographic } = makeProjection(data.crs, world);
  const tProjected = performance.now();

  // Indexes over the data.
  const parcelGrid = new BoxGrid(extent, parcels.n / 2 + 1);
  for (let i = 0; i < parcels.n; i++) {
    const b = parcels.box;
    if (b[4 * i] > b[4 * i + 2]) continue;
    parcelGrid.insert(i, b[4 * i], b[4 * i + 1], b[4 * i + 2], b[4 * i + 3]);
  }
  const ftenGrid = pointGrid(ften, extent);
  const ztenGrid = pointGrid(zten, extent);
  const tIndexed = performance.now();

  // ---- the page around the map ----
  const panel = el('aside', { id: 'panel' });
  const mapDiv = el('div', { id: 'map' });
  document.body.append(panel, mapDiv);

  const state = { labelsDrawn: new Set(), selected: -1, ready: false, timings: { decoded: tDecoded - t0, projected: tProjected - tDecoded, indexed: tIndexed - tProjected } };

  // The parcels: vector tiles made from the data of each tile's extent.
  const levels = [];
  {
    let r = MAX_RESOLUTION;
    const span = Math.max(width, height) + 2 * pad;
    while (r / 2 >= span / TILE_PX && r > 1 / 64) r /= 2;
    for (; r >= 1 / 64; r /= 2) levels.push(r);
  }
  const tileOrigin = [extent[0] - pad, extent[3] + pad];
  const tileGrid = new TileGrid({ origin: tileOrigin, resolutions: levels, tileSize: TILE_PX });
  const parcelStyle = new Style({
    fill: new Fill({ color: COLOURS.parcelFill }),
    stroke: new Stroke({ color: COLOURS.parcelStroke, width: 1 }),
  });
  // Where parcels are a few pixels across, their outlines would hide the
  // fill: a faint one only.
  const parcelFaint = new Style({
    fill: new Fill({ color: COLOURS.parcelFill }),
    stroke: new Stroke({ color: 'rgba(138, 106, 20, 0.25)', width: 0.5 }),
  });
  const typical = typicalParcelSize(parcels);
  const strokeRes = typical / 6;
  // Coarser than this, a tile holds so many parcels that it is drawn as a
  // picture from the decoded arrays (the overview layer), not as vectors.
  const overviewRes = parcels.n > 5000 ? typical / 12 : Infinity;
  const parcelSource = new VectorTileSource({
    projection: proj,
    tileGrid,
    overlaps: false,
    wrapX: false,
    tileUrlFunction: (c) => c.join('/'),
    // One tile a task, so that the tiles a view needs are drawn over
    // several frames rather than all in one.
    tileLoadFunction: (tile) =>
      later(() => {
        const e = tileGrid.getTileCoordExtent(tile.getTileCoord());
        const features = [];
        for (const i of parcelsIn(e)) {
          const { flat, ends } = parcelFlat(parcels, i);
          features.push(new RenderFeature('Polygon', Array.from(flat), ends, 2, { i }, i + 1));
        }
        tile.setFeatures(features);
        return true;
      }),
  });
  const parcelLayer = new VectorTileLayer({
    source: parcelSource,
    style: (feature, resolution) => (resolution > strokeRes ? parcelFaint : parcelStyle),
    renderMode: 'hybrid',
    renderBuffer: 2,
    maxResolution: overviewRes,
    zIndex: 10,
  });
  // The overview: where parcels are a few pixels across, each tile a
  // picture of the parcels' fill and faint outlines, drawn in slices of a
  // few thousand parcels a task.
  const overviewLayer =
    overviewRes === Infinity
      ? null
      : new TileLayer({
          minResolution: overviewRes,
          opacity: 0.55,
          zIndex: 10,
          source: new ImageTile({
            projection: proj,
            tileGrid,
            wrapX: false,
            transition: 0,
            loader: (z, x, y) => drawOverviewTile(z, x, y),
          }),
        });
  function parcelsIn(e) {
    return parcelGrid.search(e[0], e[1], e[2], e[3], parcels.box);
  }
  function drawOverviewTile(z, x, y) {
    const e = tileGrid.getTileCoordExtent([z, x, y]);
    const r = tileGrid.getResolution(z);
    const canvas = document.createElement('canvas');
    canvas.width = TILE_PX;
    canvas.height = TILE_PX;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    // Opaque, the layer translucent as a whole: the many parcels of an
    // overview pixel, filled a slice at a time, would otherwise add up to
    // a darker colour (the outline's colour is its faint one over the fill).
    ctx.fillStyle = 'rgb(255, 236, 160)';
    ctx.strokeStyle = 'rgb(220, 197, 118)';
    ctx.lineWidth = 0.5;
    const { ringStart, vtxStart, xy } = parcels;
    // Outlines only where parcels are a few pixels across at least.
    const outline = r < typical / 4;
    // The tile's parcels are found in its first task, not when the map
    // asks for the tile (in the middle of drawing a frame); they are drawn
    // a slice at a time, each slice's path filled before the next (the
    // filling is the larger part of the cost), until the task's time is up.
    let ids = null;
    let next = 0;
    let slice = 200;
    return later((deadline) => {
      if (!ids) {
        ids = parcelsIn(e);
        if (performance.now() >= deadline) return undefined;
      }
      while (next < ids.length && performance.now() < deadline) {
        const t0 = performance.now();
        const end = Math.min(ids.length, next + slice);
        ctx.beginPath();
        for (; next < end; next++) {
          const i = ids[next];
          const bx = parcels.box;
          const w = (bx[4 * i + 2] - bx[4 * i]) / r;
          const h = (bx[4 * i + 3] - bx[4 * i + 1]) / r;
          if (w < 2 && h < 2) {
            // A parcel of a pixel or two: its box says as much.
            ctx.rect((bx[4 * i] - e[0]) / r, (e[3] - bx[4 * i + 3]) / r, Math.max(w, 0.5), Math.max(h, 0.5));
            continue;
          }
          for (let ring = ringStart[i]; ring < ringStart[i + 1]; ring++) {
            const a = vtxStart[ring];
            const b = vtxStart[ring + 1];
            if (b <= a) continue;
            const sx = (xy[2 * a] - e[0]) / r;
            const sy = (e[3] - xy[2 * a + 1]) / r;
            let px = sx;
            let py = sy;
            ctx.moveTo(px, py);
            // Vertices within half a pixel of the last one drawn add nothing.
            for (let k = a + 1; k < b; k++) {
              const qx = (xy[2 * k] - e[0]) / r;
              const qy = (e[3] - xy[2 * k + 1]) / r;
              if (Math.abs(qx - px) + Math.abs(qy - py) < 0.5) continue;
              ctx.lineTo(qx, qy);
              px = qx;
              py = qy;
            }
            // Back to the start (the fill closes the ring itself): a
            // closePath costs Chromium's canvas far more than a line.
            if (outline) ctx.lineTo(sx, sy);
          }
        }
        ctx.fill('evenodd');
        if (outline) ctx.stroke();
        // The browser paints a canvas's recorded drawing later, all of it
        // in the frame that shows it; reading a pixel paints it now, in
        // this task, where it is timed.
        ctx.getImageData(0, 0, 1, 1);
        // Slices of about 3 ms.
        const took = performance.now() - t0;
        slice = Math.max(50, Math.min(5000, Math.round((slice * 3) / Math.max(took, 0.1))));
      }
      return next >= ids.length ? canvas : undefined;
    });
  }

  // 地番 labels where they fit inside their parcel.
  const labelFont = 12;
  const labelRes = largestLabelResolution();
  function largestLabelResolution() {
    // Beyond this resolution no parcel's name fits.
    let best = 0;
    for (let i = 0; i < parcels.n; i++) {
      const w = parcels.box[4 * i + 2] - parcels.box[4 * i];
      const h = parcels.box[4 * i + 3] - parcels.box[4 * i + 1];
      const name = parcels.name[i] || '';
      if (!name) continue;
      const r = Math.min(w / (textEm(name) * labelFont + 4), h / (labelFont + 2));
      if (r > best) best = r;
    }
    return best;
  }
  // A vector source's loader that makes its features in tasks (later),
  // not in the frame that asks for them: make(id, extent) for each id that
  // search(extent) gives, a feature or nothing.
  function loadLater(search, make) {
    return (e) => {
      let ids = null;
      let k = 0;
      const features = [];
      return later((deadline) => {
        if (!ids) ids = search(e);
        while (k < ids.length && (k % 256 !== 0 || performance.now() < deadline)) {
          const f = make(ids[k++], e);
          if (f) features.push(f);
        }
        return k >= ids.length ? features : undefined;
      });
    };
  }
  const labelSource = new VectorSource({
    strategy: bboxStrategy,
    loader: loadLater(
      (e) => parcelGrid.search(e[0], e[1], e[2], e[3]),
      (i, e) => {
        if (loadedLabels.has(i) || !parcels.name[i]) return null;
        const x = parcels.label[2 * i];
        const y = parcels.label[2 * i + 1];
        if (x < e[0] || x > e[2] || y < e[1] || y > e[3]) return null;
        loadedLabels.add(i);
        const f = new Feature(new Point([x, y]));
        f.set('i', i);
        return f;
      },
    ),
  });
  const loadedLabels = new Set();
  const labelStyleCache = new globalThis.Map();
  const labelLayer = new VectorLayer({
    source: labelSource,
    maxResolution: labelRes > 0 ? labelRes * 1.0001 : 1e-9,
    zIndex: 40,
    style: (feature, resolution) => {
      const i = feature.get('i');
      const name = parcels.name[i];
      const w = (parcels.box[4 * i + 2] - parcels.box[4 * i]) / resolution;
      const h = (parcels.box[4 * i + 3] - parcels.box[4 * i + 1]) / resolution;
      if (textEm(name) * labelFont + 4 > w || labelFont + 2 > h) return null;
      // The labels of the latest drawing at this resolution.
      if (resolution !== state.labelResolution) {
        state.labelsDrawn.clear();
        state.labelResolution = resolution;
      }
      state.labelsDrawn.add(i);
      let s = labelStyleCache.get(name);
      if (!s) {
        s = new Style({
          text: new Text({
            text: name,
            font: `${labelFont}px sans-serif`,
            fill: new Fill({ color: '#202020' }),
            stroke: new Stroke({ color: 'rgba(255,255,255,0.8)', width: 3 }),
            overflow: true,
          }),
        });
        labelStyleCache.set(name, s);
      }
      return s;
    },
  });

  // Boundary and control points, with their names closer in.
  // Points where they stand a dozen pixels apart (their typical spacing
  // over the data's box), at a metre a pixel at most.
  const POINT_RES = Math.max(0.02, Math.min(1, Math.sqrt((width * height) / Math.max(ften.n + zten.n, 1)) / 12));
  const NAME_RES = POINT_RES / 8;
  function pointSource(points, grid, kind) {
    const loaded = new Set();
    return new VectorSource({
      strategy: bboxStrategy,
      loader: loadLater(
        (e) => grid.search(e[0], e[1], e[2], e[3]),
        (i) => {
          if (loaded.has(i)) return null;
          loaded.add(i);
          const f = new Feature(new Point([points.xy[2 * i], points.xy[2 * i + 1]]));
          f.set('name', points.name[i] || '');
          f.set('kind', kind);
          return f;
        },
      ),
    });
  }
  const ftenSymbol = new CircleStyle({ radius: 3, fill: new Fill({ color: COLOURS.boundary }) });
  const ztenSymbol = new RegularShape({
    points: 3,
    radius: 6,
    fill: new Fill({ color: COLOURS.control }),
    stroke: new Stroke({ color: '#fff', width: 1 }),
  });
  function pointStyle(symbol, colour) {
    const plain = new Style({ image: symbol });
    return (feature, resolution) => {
      if (resolution > NAME_RES || !feature.get('name')) return plain;
      return new Style({
        image: symbol,
        text: new Text({
          text: feature.get('name'),
          font: '11px sans-serif',
          offsetX: 6,
          offsetY: -8,
          textAlign: 'left',
          fill: new Fill({ color: colour }),
          stroke: new Stroke({ color: '#fff', width: 3 }),
        }),
      });
    };
  }
  const ftenLayer = new VectorLayer({
    source: pointSource(ften, ftenGrid, 'ften'),
    style: pointStyle(ftenSymbol, COLOURS.boundary),
    maxResolution: POINT_RES,
    declutter: 'points',
    zIndex: 30,
  });
  const ztenLayer = new VectorLayer({
    source: pointSource(zten, ztenGrid, 'zten'),
    style: pointStyle(ztenSymbol, COLOURS.control),
    maxResolution: zten.n > 50 ? POINT_RES : Infinity,
    declutter: 'points',
    zIndex: 31,
  });

  // Sheets (図郭) above the fill, with their numbers; each map's 地図名.
  const sheetSource = new VectorSource();
  for (const s of sheets) {
    const ring = [0, 1, 2, 3, 0].map((k) => [s.x[k], s.y[k]]);
    const f = new Feature(new Polygon([ring]));
    f.set('name', s.name);
    f.set('w', Math.max(...s.x) - Math.min(...s.x));
    f.set('corner', new Point([Math.min(...s.x), Math.max(...s.y)]));
    sheetSource.addFeature(f);
  }
  const sheetStroke = new Stroke({ color: COLOURS.sheet, width: 1.5, lineDash: [8, 4] });
  const sheetPlain = new Style({ stroke: sheetStroke });
  const sheetLayer = new VectorLayer({
    source: sheetSource,
    zIndex: 20,
    style: (feature, resolution) => {
      const w = feature.get('w') / resolution;
      const name = feature.get('name');
      if (!name || w < textEm(name) * 12 + 20) return sheetPlain;
      // The number inside the upper left corner.
      return [
        sheetPlain,
        new Style({
          geometry: feature.get('corner'),
          text: new Text({
            text: name,
            font: '12px sans-serif',
            textAlign: 'left',
            textBaseline: 'top',
            offsetX: 4,
            offsetY: 4,
            fill: new Fill({ color: COLOURS.sheet }),
            stroke: new Stroke({ color: '#fff', width: 3 }),
          }),
        }),
      ];
    },
  });

  const maps = mapsOf(parcels);
  const mapNameSource = new VectorSource();
  for (const mp of maps) {
    const f = new Feature(new Point([(mp.extent[0] + mp.extent[2]) / 2, (mp.extent[1] + mp.extent[3]) / 2]));
    f.set('name', mp.name);
    f.set('w', mp.extent[2] - mp.extent[0]);
    mapNameSource.addFeature(f);
  }
  const mapNameLayer = new VectorLayer({
    source: mapNameSource,
    zIndex: 45,
    declutter: 'maps',
    style: (feature, resolution) => {
      const w = feature.get('w') / resolution;
      const name = feature.get('name');
      // Where the maps are told apart: the map is small on the screen,
      // yet wide enough for its name.
      if (maps.length < 2 || w < textEm(name) * 6 || w > 900 || resolution < labelRes) return null;
      return new Style({
        text: new Text({
          text: name,
          font: 'bold 12px sans-serif',
          fill: new Fill({ color: '#303030' }),
          stroke: new Stroke({ color: '#fff', width: 4 }),
        }),
      });
    },
  });

  // Residuals of a fit to control points: enlarged arrows, in mm.
  const residualSource = new VectorSource();
  let residualFactor = 1;
  if (residuals.length) {
    const largest = Math.max(...residuals.map((r) => Math.hypot(r.e, r.n)), 1e-6);
    residualFactor = niceFactor(Math.max(width, height) / 15 / largest);
    for (const r of residuals) {
      const tipX = r.x + r.e * residualFactor;
      const tipY = r.y + r.n * residualFactor;
      const f = new Feature(new LineString([[r.x, r.y], [tipX, tipY]]));
      f.set('text', `${r.name} ${(Math.hypot(r.e, r.n) * 1000).toFixed(1)} mm`);
      residualSource.addFeature(f);
      const c = new Feature(new Point([r.x, r.y]));
      c.set('ring', true);
      residualSource.addFeature(c);
    }
  }
  const residualLayer = new VectorLayer({
    source: residualSource,
    zIndex: 50,
    style: (feature) =>
      feature.get('ring')
        ? new Style({ image: new CircleStyle({ radius: 7, stroke: new Stroke({ color: COLOURS.residual, width: 2 }) }) })
        : new Style({
            stroke: new Stroke({ color: COLOURS.residual, width: 2 }),
            text: new Text({
              text: feature.get('text'),
              font: '11px sans-serif',
              placement: 'point',
              offsetY: -12,
              fill: new Fill({ color: COLOURS.residual }),
              stroke: new Stroke({ color: '#fff', width: 3 }),
            }),
          }),
  });

  // Findings: warnings red, information grey and smaller.
  const findingSource = new VectorSource();
  for (const f of findings) {
    const g = findingGeometry(f);
    if (!g) continue;
    const feature = new Feature(g);
    feature.set('warn', !!f.w);
    feature.set('id', f.id);
    findingSource.addFeature(feature);
  }
  const findingStyles = {};
  for (const warn of [true, false]) {
    const colour = warn ? COLOURS.warning : COLOURS.info;
    const stroke = new Stroke({ color: colour, width: warn ? 2.5 : 1.5, lineDash: warn ? undefined : [4, 3] });
    findingStyles[warn] = new Style({
      stroke,
      image: new CircleStyle({ radius: warn ? 9 : 6, stroke }),
      zIndex: warn ? 2 : 1,
    });
  }
  const findingLayer = new VectorLayer({
    source: findingSource,
    zIndex: 60,
    style: (feature) => findingStyles[feature.get('warn')],
  });

  function findingGeometry(f) {
    if (f.place === 'point') return new Point([f.x, f.y]);
    if (f.place === 'segment') return new LineString([[f.x, f.y], [f.x2, f.y2]]);
    // A whole map's extent: its outline.
    if (f.place === 'box') {
      return new LineString([[f.x, f.y], [f.x2, f.y], [f.x2, f.y2], [f.x, f.y2], [f.x, f.y]]);
    }
    if (f.place === 'parcel' && f.fude >= 1 && f.fude <= parcels.n) {
      return parcelOutline(f.fude - 1);
    }
    return null;
  }

  function parcelOutline(i) {
    const lines = [];
    const { ringStart, vtxStart, xy } = parcels;
    for (let r = ringStart[i]; r < ringStart[i + 1]; r++) {
      const ring = [];
      for (let k = vtxStart[r]; k < vtxStart[r + 1]; k++) ring.push([xy[2 * k], xy[2 * k + 1]]);
      if (ring.length) ring.push(ring[0]);
      lines.push(ring);
    }
    return new MultiLineString(lines);
  }

  // The selected parcel.
  const selectSource = new VectorSource();
  const selectLayer = new VectorLayer({
    source: selectSource,
    zIndex: 70,
    style: new Style({
      stroke: new Stroke({ color: COLOURS.selected, width: 3 }),
      fill: new Fill({ color: 'rgba(0, 80, 255, 0.12)' }),
    }),
  });

  // Background: 地理院タイル, for a zone only, off at first.
  const backgrounds = [];
  if (geographic) {
    const gsi = '<a href="https://maps.gsi.go.jp/development/ichiran.html" target="_blank" rel="noopener">地理院タイル</a>';
    for (const [key, label, path, ext, maxZoom] of [
      ['std', '標準地図', 'std', 'png', 18],
      ['pale', '淡色地図', 'pale', 'png', 18],
      ['photo', '写真', 'seamlessphoto', 'jpg', 18],
    ]) {
      backgrounds.push({
        key,
        label,
        layer: new TileLayer({
          visible: false,
          className: 'background-layer',
          zIndex: 0,
          source: new XYZ({
            url: `https://cyberjapandata.gsi.go.jp/xyz/${path}/{z}/{x}/{y}.${ext}`,
            attributions: gsi,
            maxZoom,
            minZoom: 2,
            crossOrigin: 'anonymous',
          }),
        }),
      });
    }
  }

  const view = new View({
    projection: proj,
    maxResolution: MAX_RESOLUTION,
    maxZoom: MAX_ZOOM,
    constrainResolution: false,
    showFullExtent: true,
  });
  const map = new Map({
    target: mapDiv,
    view,
    layers: [
      ...backgrounds.map((b) => b.layer),
      ...(overviewLayer ? [overviewLayer] : []),
      parcelLayer,
      sheetLayer,
      ftenLayer,
      ztenLayer,
      labelLayer,
      mapNameLayer,
      residualLayer,
      findingLayer,
      selectLayer,
    ],
    controls: [
      new Zoom({ zoomInTipLabel: '拡大', zoomOutTipLabel: '縮小' }),
      new ScaleLine({ units: 'metric', bar: true, steps: 4, text: false, minWidth: 120 }),
      new Attribution({ collapsible: false }),
      northArrow(),
    ],
    interactions: defaultInteractions(),
  });

  // The popup of a parcel.
  const popupEl = el('div', { id: 'popup', class: 'popup' });
  const popup = new Overlay({ element: popupEl, positioning: 'bottom-center', offset: [0, -10], stopEvent: true });
  map.addOverlay(popup);

  function parcelSourceText(i) {
    const file = columnText(parcels.file, i);
    if (!file) return '';
    const line = parcels.line ? parcels.line[i] : 0;
    return line ? `${baseName(file)}:${line}` : baseName(file);
  }

  function showParcel(i, at, others = 0) {
    state.selected = i;
    selectSource.clear();
    const { flat, ends } = parcelFlat(parcels, i);
    selectSource.addFeature(new Feature(new Polygon(Array.from(flat), 'XY', ends)));
    const rows = [
      ['地番', parcels.name[i] || '（なし）'],
      ['大字名', columnText(parcels.oaza, i)],
      ['小字名', columnText(parcels.koaza, i)],
    ];
    const mapName = columnText(parcels.map, i);
    if (mapName) rows.push(['地図名', mapName]);
    const src = parcelSourceText(i);
    if (src) rows.push([mapName ? 'ファイル' : '入力', src]);
    const area = Math.floor(parcelArea(parcels, i) * 100) / 100;
    rows.push(['面積（座標から）', `${area.toFixed(2)} m²`]);
    const nv = parcels.vtxStart[parcels.ringStart[i] + 1] - parcels.vtxStart[parcels.ringStart[i]];
    const holes = parcels.ringStart[i + 1] - parcels.ringStart[i] - 1;
    rows.push(['頂点数', holes ? `${nv}（穴 ${holes}）` : String(nv)]);
    rows.push(['ID', String(i + 1)]);
    if (others > 0) rows.push(['同じ地番', `ほかに ${count(others)} 筆（左の一覧から選べます）`]);
    popupEl.replaceChildren(
      el('button', { class: 'popup-close', title: '閉じる', onclick: () => closePopup() }, '×'),
      el(
        'table',
        {},
        ...rows.filter((r) => r[1]).map(([k, v]) => el('tr', {}, el('th', {}, k), el('td', { 'data-key': k }, v))),
      ),
    );
    popup.setPosition(at || [parcels.label[2 * i], parcels.label[2 * i + 1]]);
  }
  function closePopup() {
    popup.setPosition(undefined);
    selectSource.clear();
    state.selected = -1;
  }

  function parcelAt(x, y) {
    const ids = parcelGrid.search(x, y, x, y);
    let found = -1;
    for (const i of ids) {
      const b = parcels.box;
      if (x < b[4 * i] || x > b[4 * i + 2] || y < b[4 * i + 1] || y > b[4 * i + 3]) continue;
      if (parcelContains(parcels, i, x, y)) found = i;  // the later one is drawn on top
    }
    return found;
  }

  map.on('singleclick', (evt) => {
    const [x, y] = evt.coordinate;
    const i = parcelAt(x, y);
    if (i < 0) closePopup();
    else showParcel(i, evt.coordinate);
  });

  // ---- the panel ----
  const inputs = (data.title && data.title.inputs) || [];
  const titleEl = el('header', { id: 'title' });
  const inputList = el('ul', { class: 'inputs' }, ...inputs.map((p) => el('li', { title: p }, baseName(p))));
  titleEl.append(el('h1', {}, inputs.length ? inputs.map(baseName).join('、') : '（入力なし）'));
  if (inputs.length > 1) {
    titleEl.replaceChildren(
      el('h1', {}, `${baseName(inputs[0])} ほか ${inputs.length - 1} ファイル`),
      el('details', { class: 'inputs-box', open: inputs.length <= 8 ? '' : null }, el('summary', {}, `入力 ${inputs.length} ファイル`), inputList),
    );
  }
  const c = data.title && data.title.counts ? data.title.counts : {};
  titleEl.append(
    el('p', { class: 'zone' }, (data.title && data.title.zone) || '座標系なし'),
    el(
      'p',
      { class: 'counts' },
      `筆 ${count(c.fude || parcels.n)} 筆、筆界点 ${count(c.ften || ften.n)} 点、図根点 ${count(c.zten || zten.n)} 点` +
        (sheets.length ? `、図郭 ${count(sheets.length)} 枚` : ''),
    ),
  );
  document.title = `${inputs.length ? baseName(inputs[0]) : '地図'}${inputs.length > 1 ? ` ほか ${inputs.length - 1}` : ''} — 地図`;

  // Search by 地番 (and 大字名).
  const searchBox = el('input', { type: 'search', id: 'search', placeholder: '地番で探す（大字名 地番 も可）', autocomplete: 'off' });
  const results = el('ul', { id: 'results', class: 'results' });
  // The 地番 as the search compares them, made while the page is idle
  // after the first view (a municipality's take a few hundred
  // milliseconds), or at once by a search before that.
  const byName = new Array(parcels.n);
  let byNameMade = 0;
  function makeNames(until = Infinity) {
    while (byNameMade < parcels.n && performance.now() < until) {
      const end = Math.min(parcels.n, byNameMade + 2000);
      for (let i = byNameMade; i < end; i++) byName[i] = normalized(parcels.name[i] || '');
      byNameMade = end;
    }
    return byNameMade >= parcels.n;
  }
  // The parcels a search finds: every parcel whose 地番 is the text (the
  // exact ones, in the data's order), then the first 2,000 whose 地番
  // begins with it; "大字名 地番" keeps those of that 大字.
  function matches(query) {
    const q = query.trim().replace(/[\u3000\s]+/g, ' ');
    if (!q) return { list: [], exact: 0, chiban: '' };
    makeNames();
    const parts = normalized(q).split(' ');
    const chiban = parts[parts.length - 1];
    const oaza = parts.length > 1 ? parts.slice(0, -1).join(' ') : '';
    const exact = [];
    const prefix = [];
    for (let i = 0; i < parcels.n; i++) {
      const name = byName[i];
      if (!name.startsWith(chiban)) continue;
      if (oaza && !normalized(columnText(parcels.oaza, i)).includes(oaza)) continue;
      if (name === chiban) exact.push(i);
      else if (prefix.length < 2000) prefix.push(i);
    }
    return { list: exact.concat(prefix), exact: exact.length, chiban };
  }
  // The matches in the panel: every exact one (a 地番 that several 大字
  // share is each of them, with its 大字名), then those beginning with
  // the text; `shown` is the one the map shows.
  const SHOWN_MATCHES = 500;
  function listMatches(found, shown) {
    results.replaceChildren();
    const { list, exact, chiban } = found;
    if (exact > 1) {
      results.append(
        el('li', { class: 'more', id: 'ambiguous' }, `地番「${chiban}」の筆は ${count(exact)} 筆あります。` + (shown !== undefined ? '1 件目を表示しています。' : '') + '大字名で選んでください。'),
      );
    }
    const limit = Math.max(exact, 100);
    for (const i of list.slice(0, Math.min(limit, SHOWN_MATCHES))) {
      const label = [columnText(parcels.oaza, i), columnText(parcels.koaza, i), parcels.name[i]].filter(Boolean).join(' ');
      const where = columnText(parcels.map, i) || parcelSourceText(i);
      const item = el('li', { 'data-i': String(i), class: i === shown ? 'match current' : 'match', onclick: () => chooseMatch(i) }, label, where ? el('small', {}, ` ${where}`) : null);
      results.append(item);
    }
    const listed = Math.min(list.length, limit, SHOWN_MATCHES);
    if (list.length > listed) results.append(el('li', { class: 'more' }, `ほか ${count(list.length - listed)} 件`));
    if (!list.length && searchBox.value.trim()) results.append(el('li', { class: 'more' }, '見つかりません'));
    lastFound = found;
  }
  let lastFound = null;
  // A match chosen in the list: shown, and marked as the one shown.
  function chooseMatch(i) {
    for (const li of results.querySelectorAll('li.match')) li.classList.toggle('current', li.dataset.i === String(i));
    goToParcel(i, sameNameCount(i));
  }
  // How many other parcels the last search found with the same 地番.
  function sameNameCount(i) {
    if (!lastFound || lastFound.exact < 2 || !lastFound.list.slice(0, lastFound.exact).includes(i)) return 0;
    return lastFound.exact - 1;
  }
  // Finds the text and shows its first match (and the list of all).
  function find(query) {
    const found = matches(query);
    listMatches(found, found.list.length ? found.list[0] : undefined);
    if (found.list.length) goToParcel(found.list[0], sameNameCount(found.list[0]));
    return found;
  }
  searchBox.addEventListener('input', () => listMatches(matches(searchBox.value)));
  searchBox.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') find(searchBox.value);
  });

  function fitBox(box) {
    view.fit(box, { padding: [60, 60, 60, 60], maxZoom: MAX_ZOOM - 2, duration: 0 });
  }
  // Shows parcel i and its popup; `others`: how many other parcels a
  // search found with the same 地番.
  function goToParcel(i, others = 0) {
    const b = parcels.box.subarray(4 * i, 4 * i + 4);
    const w = b[2] - b[0];
    const h = b[3] - b[1];
    const grow = Math.max(w, h) * 0.8 + 2;
    fitBox([b[0] - grow, b[1] - grow, b[2] + grow, b[3] + grow]);
    showParcel(i, undefined, others);
  }

  // Findings, by file (a map XML document is one map), in the file's order.
  const findingsEl = el('section', { id: 'findings' });
  const warnCount = findings.filter((f) => f.w).length;
  const infoCount = findings.length - warnCount;
  const fileMap = new globalThis.Map();  // file -> its map's name, from the parcels
  const fileBox = new globalThis.Map();
  for (let i = 0; i < parcels.n; i++) {
    const file = columnText(parcels.file, i);
    if (!file) continue;
    if (!fileMap.has(file)) fileMap.set(file, columnText(parcels.map, i));
    let b = fileBox.get(file);
    if (!b) fileBox.set(file, (b = [Infinity, Infinity, -Infinity, -Infinity]));
    union(b, parcels.box[4 * i], parcels.box[4 * i + 1]);
    union(b, parcels.box[4 * i + 2], parcels.box[4 * i + 3]);
  }
  {
    const head = el('h2', {}, findings.length ? `点検: 警告 ${count(warnCount)} 件、情報 ${count(infoCount)} 件` : '点検で見つかったことはありません');
    findingsEl.append(head);
    const groups = new globalThis.Map();
    for (const f of findings) {
      if (!groups.has(f.file)) groups.set(f.file, []);
      groups.get(f.file).push(f);
    }
    // Files in natural order (…-2, …-10, …-100), as a municipality's
    // maps are numbered.
    const natural = new Intl.Collator('ja', { numeric: true });
    const files = [...groups.keys()].sort((a, b) => natural.compare(baseName(a), baseName(b)) || natural.compare(a, b));
    for (const file of files) {
      const list = groups.get(file);
      const mapName = fileMap.get(file);
      const w = list.filter((f) => f.w).length;
      const details = el(
        'details',
        { class: 'finding-file', open: groups.size <= 3 || w > 0 ? '' : null },
        el('summary', { title: file }, baseName(file) + (mapName ? `（${mapName}）` : ''), el('span', { class: 'tally' }, ` 警告 ${w}・情報 ${list.length - w}`)),
      );
      const ul = el('ul', {});
      for (const f of list) {
        const where = f.line ? `行 ${f.line}${f.line2 ? `・${f.line2}` : ''}` : f.place === 'box' ? '地図の範囲' : 'ファイル全体';
        ul.append(
          el(
            'li',
            { class: f.w ? 'warning' : 'info', 'data-id': String(f.id), onclick: () => goToFinding(f) },
            el('span', { class: 'kind' }, f.w ? '警告' : '情報'),
            ` ${where}: `,
            f.subject ? `「${f.subject}」` : '',
            f.message,
          ),
        );
      }
      details.append(ul);
      findingsEl.append(details);
    }
  }
  function goToFinding(f) {
    if (f.place === 'point') {
      view.setCenter([f.x, f.y]);
      view.setResolution(Math.min(view.getResolution(), 0.05 * Math.max(1, Math.min(width, height) / 100)));
    } else if (f.place === 'segment' || f.place === 'box') {
      const g = 5 + Math.hypot(f.x2 - f.x, f.y2 - f.y);
      fitBox([Math.min(f.x, f.x2) - g, Math.min(f.y, f.y2) - g, Math.max(f.x, f.x2) + g, Math.max(f.y, f.y2) + g]);
    } else if (f.place === 'parcel' && f.fude >= 1 && f.fude <= parcels.n) {
      goToParcel(f.fude - 1);
      return;
    } else {
      const b = fileBox.get(f.file);
      fitBox(b && b[0] <= b[2] ? b : extent);
    }
    state.finding = f.id;
  }

  // Layers and legend.
  const layersEl = el('section', { id: 'layers' }, el('h2', {}, '背景'));
  if (backgrounds.length) {
    const choose = (key) => {
      for (const b of backgrounds) b.layer.setVisible(b.key === key);
    };
    layersEl.append(
      el('label', {}, el('input', { type: 'radio', name: 'bg', value: '', checked: '', onchange: () => choose('') }), 'なし'),
      ...backgrounds.map((b) => el('label', {}, el('input', { type: 'radio', name: 'bg', value: b.key, onchange: () => choose(b.key) }), b.label)),
      el('p', { class: 'note' }, '地理院タイルはインターネットから読み込みます。つながらないときは表示されません。'),
    );
  } else {
    layersEl.append(el('p', { class: 'note', id: 'no-background' }, '座標系がない（任意座標の）データなので、背景地図とは重ねられません。平面直角座標系の系を指定して変換すると、地理院タイルを背景にできます。'));
  }
  const legendEl = el(
    'section',
    { id: 'legend' },
    el('h2', {}, '凡例'),
    legendRow('parcel', '筆（地番）'),
    ften.n ? legendRow('ften', '筆界点（拡大すると表示）') : null,
    zten.n ? legendRow('zten', '図根点') : null,
    sheets.length ? legendRow('sheet', '図郭（地図番号）') : null,
    legendRow('warning', '警告'),
    legendRow('info', '情報'),
    residuals.length ? legendRow('residual', `基準点の残差（${count(residualFactor)} 倍）`) : null,
  );
  function legendRow(kind, text) {
    return el('div', { class: 'legend-row' }, el('span', { class: `swatch ${kind}` }), text);
  }
  const coordEl = el('div', { id: 'coords', class: 'coords' }, ' ');
  panel.append(titleEl, el('section', { id: 'find' }, searchBox, results), findingsEl, layersEl, legendEl);
  mapDiv.append(coordEl);

  // Plane coordinates under the cursor (X north, Y east), and latitude
  // and longitude in a zone.
  map.on('pointermove', (evt) => {
    const [x, y] = evt.coordinate;
    let text = `X ${metres(y)}  Y ${metres(x)}`;
    if (geographic) {
      const [lon, lat] = transform([x, y], proj, 'EPSG:4326');
      text += `　北緯 ${dms(lat)} 東経 ${dms(lon)}`;
    }
    coordEl.textContent = text;
  });

  // ---- the URL fragment: #x=X&y=Y&z=Z (plane X north, Y east), #find=地番 ----
  // #find= stays while the view is the one the find gave; once the user
  // moves away the fragment says where the view is, as without a find.
  const viewKey = () => `${view.getCenter()}/${view.getResolution()}`;
  function applyHash() {
    const params = new URLSearchParams(location.hash.slice(1));
    if (params.has('find')) {
      const q = params.get('find');
      searchBox.value = q;
      find(q);
      state.findView = viewKey();
      return true;
    }
    if (params.has('x') && params.has('y')) {
      const X = Number(params.get('x'));
      const Y = Number(params.get('y'));
      if (Number.isFinite(X) && Number.isFinite(Y)) {
        view.setCenter([Y, X]);
        const z = Number(params.get('z'));
        view.setZoom(Number.isFinite(z) && params.has('z') ? z : 20);
        return true;
      }
    }
    return false;
  }
  window.addEventListener('hashchange', applyHash);
  map.on('moveend', () => {
    if (!state.ready) return;
    if (new URLSearchParams(location.hash.slice(1)).has('find') && viewKey() === state.findView) return;
    const [x, y] = view.getCenter();
    const z = view.getZoom();
    history.replaceState(null, '', `#x=${metres(y)}&y=${metres(x)}&z=${z.toFixed(2)}`);
  });

  const mapRect = () => mapDiv.getBoundingClientRect();
  view.fit([extent[0] - pad, extent[1] - pad, extent[2] + pad, extent[3] + pad], {
    size: map.getSize() || [mapRect().width, mapRect().height],
    padding: [50, 70, 60, 70],
  });
  applyHash();
  state.timings.setup = performance.now() - tIndexed;
  state.timings.start = t0;

  const ready = new Promise((resolve) => {
    map.once('rendercomplete', () => {
      state.ready = true;
      document.documentElement.dataset.ready = 'true';
      state.firstDraw = performance.now();
      resolve(state.firstDraw);
      whenIdle(() => makeNames(performance.now() + 8));
    });
  });

  // For tests and the benchmark.
  window.sima2mifMap = {
    map,
    view,
    ready,
    parcels,
    findings,
    labelRes,
    state,
    // The 地番 labels drawn at the view's resolution (none where the
    // label layer is not shown).
    labelsDrawn: () =>
      view.getResolution() === state.labelResolution && view.getResolution() < labelLayer.getMaxResolution()
        ? [...state.labelsDrawn].map((i) => parcels.name[i])
        : [],
    parcelAt,
    goToParcel,
    toLonLat: (c) => (geographic ? transform(c, proj, 'EPSG:4326') : null),
  };
}

// The median size of the parcels (the root of their boxes' areas), metres.
function typicalParcelSize(parcels) {
  const sizes = [];
  const step = Math.max(1, Math.floor(parcels.n / 2000));
  for (let i = 0; i < parcels.n; i += step) {
    const b = parcels.box;
    const w = b[4 * i + 2] - b[4 * i];
    const h = b[4 * i + 3] - b[4 * i + 1];
    if (w >= 0 && h >= 0) sizes.push(Math.sqrt(w * h));
  }
  if (!sizes.length) return 1;
  sizes.sort((a, b) => a - b);
  return sizes[Math.floor(sizes.length / 2)] || 1;
}

// Work done in tasks of about TASK_MS, so that frames come between them:
// later(step) calls step(deadline) in such tasks until it returns
// something, and resolves to that; a step may work until the deadline
// (a performance.now() time).
const TASK_MS = 12;
const work = [];
let working = false;
// The next task: a message, which (unlike a timer) the browser does not
// hold back.
const channel = new MessageChannel();
channel.port1.onmessage = () => runWork();
const nextTask = () => channel.port2.postMessage(0);
function later(step) {
  return new Promise((resolve, reject) => {
    work.push({ step, resolve, reject });
    if (!working) {
      working = true;
      nextTask();
    }
  });
}
function runWork() {
  const t0 = performance.now();
  while (work.length && performance.now() - t0 < TASK_MS) {
    const w = work[0];
    try {
      const done = w.step(t0 + TASK_MS);
      if (done !== undefined) {
        work.shift();
        w.resolve(done);
      }
    } catch (e) {
      work.shift();
      w.reject(e);
    }
  }
  if (work.length) nextTask();
  else working = false;
}

// Work for when the page is idle: step() is called in idle time until it
// returns true (a step of a few milliseconds).
function whenIdle(step) {
  const idle = globalThis.requestIdleCallback || ((f) => setTimeout(() => f(), 50));
  const run = () => {
    if (!step()) idle(run, { timeout: 5000 });
  };
  idle(run, { timeout: 5000 });
}

function niceFactor(v) {
  if (!(v > 1)) return 1;
  let p = 1;
  while (p * 10 <= v) p *= 10;
  if (5 * p <= v) return 5 * p;
  if (2 * p <= v) return 2 * p;
  return p;
}

// The maps of the data (地図名 of the parcels), each with its extent.
function mapsOf(parcels) {
  const byName = new globalThis.Map();
  if (!parcels.map) return [];
  for (let i = 0; i < parcels.n; i++) {
    const name = columnText(parcels.map, i);
    if (!name) continue;
    let e = byName.get(name);
    if (!e) byName.set(name, (e = [Infinity, Infinity, -Infinity, -Infinity]));
    union(e, parcels.box[4 * i], parcels.box[4 * i + 1]);
    union(e, parcels.box[4 * i + 2], parcels.box[4 * i + 3]);
  }
  return [...byName].filter(([, e]) => e[0] <= e[2]).map(([name, extent]) => ({ name, extent }));
}

function northArrow() {
  const e = document.createElement('div');
  e.className = 'north-arrow ol-unselectable ol-control';
  e.title = '北';
  e.innerHTML =
    '<svg width="28" height="40" viewBox="0 0 28 40" aria-label="北"><path d="M14 2 L24 30 L14 24 L4 30 Z" fill="#333"/><text x="14" y="39" font-size="10" text-anchor="middle" fill="#333">N</text></svg>';
  return new Control({ element: e });
}

const dataEl = document.getElementById('sima2mif-data');
if (dataEl) start(JSON.parse(dataEl.textContent));
