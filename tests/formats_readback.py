#!/usr/bin/python3
"""An input read on its own, and the output formats read by another GDAL.

  formats_readback.py INPUT OUTDIR CRS [--include-outside] [--only=NAME]

INPUT is a SIMA file, a map XML document or a ZIP of them (nested ZIPs
too), read here by this script alone: the SIMA records as the reader's
rules say, the XML with Python's own parser. OUTDIR holds the tables of
that input in every format (sima2mif -f mif,tab,gpkg,shp,dxf,sima); they
are read with Debian's GDAL (python3-gdal), not the GDAL the program is
built with, and the SIMA file with the reading here. CRS is "epsg:N" (the
GeoPackage and the Shapefile carry N, the TAB the zone and datum of N)
or "local" (no coordinate system). --only=NAME keeps the map-XML
documents whose 座標系 or 地図名 is NAME (one set of --each).

Compared: every point and ring within 0.1 mm (the stores' thousandths),
the names, the field names, every value against the MIF's, the CRS; the
DXF's layers, rings, points and texts; the SIMA file's records, CP932 and
CR LF, and what it holds read back. Prints each fault; exit status 1 when
there is one.
"""
import io
import os
import sys
import zipfile
import xml.etree.ElementTree as ET
from fractions import Fraction

from osgeo import gdal, ogr, osr

gdal.UseExceptions()
faults = []


def fault(message):
    faults.append(message)
    print("FAULT:", message)


def thousandths(text):
    """A coordinate as the stores hold it: the exact value of its double
    times 1000, rounded half to even."""
    t = text.strip(b" \0").decode()
    return round(Fraction(float(t)) * 1000) if t else 0


def canon(b):
    """CP932 bytes in one form: CP932 holds some characters twice (NEC and
    IBM forms), and readers turn either into the same character."""
    return b.decode("cp932", "replace").encode("cp932", "replace")


def cp932_cut(b, limit):
    """The first bytes of b up to limit, ending on a character boundary."""
    i = 0
    while i < len(b):
        n = 2 if (0x81 <= b[i] <= 0x9F or 0xE0 <= b[i] <= 0xFC) else 1
        if i + n > limit:
            break
        i += n
    return b[:i]


# ------------------------------------------------------------ SIMA
def sima_lines(data):
    data = data.split(b"\x1a")[0]
    lines, pos = [], 0
    while pos < len(data):
        cr = data.find(b"\r", pos)
        if cr < 0:
            lines.append(data[pos:])
            break
        lines.append(data[pos:cr])
        pos = cr + 1 + (data[cr + 1:cr + 2] == b"\n")
    return lines


def read_sima(data):
    """(points, parcels): points as (name, x east, y north, kind) in point
    number order, parcels as (name, [ring]) in block order."""
    pts, parcels = {}, []
    btype = b01 = 0
    cur = first = None
    bname = b""
    for line in sima_lines(data):
        f = line.split(b",")
        field = lambda i: f[i] if i < len(f) else b""
        code = f[0]
        if code == b"A01":
            pts[int(field(1))] = [1, thousandths(field(4)), thousandths(field(3)), field(2)[:61]]
        elif code == b"B01":
            b01 += 1
            p = pts.setdefault(int(field(1)), [0, 0, 0, b""])
            p[0] = 2
            if btype == 1:
                if b01 == 1:
                    cur = (bname, [])
                    parcels.append(cur)
                    first = (p[1], p[2])
                cur[1].append((p[1], p[2]))
        elif code == b"D00":
            bname, btype, b01, cur = field(2), int(field(3)), 0, None
        elif code == b"D99" and btype == 1 and b01 >= 1:
            cur[1].append(first)
    points = [(name, x, y, "boundary" if s == 2 else "control")
              for n, (s, x, y, name) in sorted(pts.items())]
    return points, [(n, [r]) for n, r in parcels]


# ------------------------------------------------------------ map XML
Z = "{http://www.moj.go.jp/MINJI/tizuzumen}"
M = "{http://www.moj.go.jp/MINJI/tizuxml}"


def xml_documents(path):
    def walk(z):
        for name in sorted(z.namelist()):
            b = z.read(name)
            if name.lower().endswith(".zip"):
                yield from walk(zipfile.ZipFile(io.BytesIO(b)))
            elif name.lower().endswith(".xml"):
                yield b
    if path.lower().endswith(".zip"):
        yield from walk(zipfile.ZipFile(path))
    else:
        with open(path, "rb") as f:
            yield f.read()


def position(el):
    return (round(Fraction(el.find(Z + "Y").text.strip()) * 1000),
            round(Fraction(el.find(Z + "X").text.strip()) * 1000))


def read_map(data, include_outside):
    root = ET.fromstring(data)
    space = root.find(M + "空間属性")
    points, curves = {}, {}
    for p in space.findall(Z + "GM_Point"):
        points[p.get("id")] = position(p.find(Z + "GM_Point.position/" + Z + "DirectPosition"))
    for c in space.findall(Z + "GM_Curve"):
        seq = []
        for col in c.iter(Z + "GM_PointArray.column"):
            ref = col.find(Z + "GM_Position.indirect/" + Z + "GM_PointRef.point")
            seq.append(points[ref.get("idref")] if ref is not None
                       else position(col.find(Z + "GM_Position.direct")))
        curves[c.get("id")] = seq

    def chain(ring):
        out = []
        for g in ring.findall(Z + "GM_CompositeCurve.generator"):
            c = curves[g.get("idref")]
            if not out:
                out = list(c)
            elif c[0] == out[-1]:
                out += c[1:]
            elif c[-1] == out[-1]:
                out += c[-2::-1]
            elif c[0] == out[0] or c[-1] == out[0]:  # the first curve ran the other way
                out.reverse()
                out += c[1:] if c[0] == out[-1] else c[-2::-1]
            else:
                raise ValueError("a ring whose curves do not chain")
        return out

    surfaces = {}
    for s in space.findall(Z + "GM_Surface"):
        b = s.find(".//" + Z + "GM_SurfaceBoundary")
        rings = [chain(b.find(Z + "GM_SurfaceBoundary.exterior/" + Z + "GM_Ring"))]
        rings += [chain(i.find(Z + "GM_Ring")) for i in b.findall(Z + "GM_SurfaceBoundary.interior")]
        surfaces[s.get("id")] = rings
    theme = root.find(M + "主題属性")
    parcels = []
    for f in theme.findall(M + "筆"):
        chiban = (f.findtext(M + "地番") or "").strip()
        if not include_outside and chiban.startswith(("地区外", "別図")):
            continue
        shape = f.find(M + "形状")
        parcels.append((chiban.encode("cp932"), surfaces.get(shape.get("idref"), []) if shape is not None else []))
    pts = []
    for tag, name, kind in (("筆界点", "点番名", "boundary"), ("基準点", "名称", "control")):
        for p in theme.findall(M + tag):
            x, y = points[p.find(M + "形状").get("idref")]
            pts.append(((p.findtext(M + name) or "").encode("cp932"), x, y, kind))
    sheets = []
    for z in root.findall(M + "図郭"):
        corners = [position(z.find(M + k)) for k in ("左下座標", "右下座標", "右上座標", "左上座標")]
        sheets.append(((z.findtext(M + "地図番号") or "").encode("cp932"), [corners + corners[:1]]))
    return pts, parcels, sheets, (root.findtext(M + "座標系"), root.findtext(M + "地図名"))


# ------------------------------------------------------------ comparing
def normal_ring(r):
    """A ring from its smallest vertex, in the direction that makes it
    smallest, without its closing vertex: rings compare in any form."""
    r = list(r)
    if len(r) > 1 and r[0] == r[-1]:
        r.pop()
    if len(r) < 2:
        return tuple(r)
    k = min(range(len(r)), key=lambda i: r[i])
    return tuple(min([r[(k + i) % len(r)] for i in range(len(r))],
                     [r[(k - i) % len(r)] for i in range(len(r))]))


def thousandths_of(v):
    return round(v * 1000)


def rings_of(g):
    if g is None:
        return []
    t = ogr.GT_Flatten(g.GetGeometryType())
    if t in (ogr.wkbPolygon, ogr.wkbMultiPolygon, ogr.wkbGeometryCollection):
        return [r for i in range(g.GetGeometryCount()) for r in rings_of(g.GetGeometryRef(i))]
    return [[(g.GetX(i), g.GetY(i)) for i in range(g.GetPointCount())]]


def read_layer(path, name=None):
    ds = gdal.OpenEx(path, gdal.OF_VECTOR)
    layer = ds.GetLayerByName(name) if name else ds.GetLayer(0)
    if layer is None:
        return None
    defn = layer.GetLayerDefn()
    fields = [defn.GetFieldDefn(i) for i in range(defn.GetFieldCount())]
    rows = []
    for f in layer:
        values = [f.GetFieldAsString(i) if f.IsFieldSetAndNotNull(i) else "" for i in range(len(fields))]
        rows.append((values, [[(thousandths_of(x), thousandths_of(y)) for x, y in r]
                              for r in rings_of(f.GetGeometryRef())]))
    srs = layer.GetSpatialRef()
    return {"names": [d.GetName() for d in fields], "widths": [d.GetWidth() for d in fields],
            "rows": rows, "srs": srs.Clone() if srs else None}


def mif_columns(path):
    with open(path, "rb") as f:
        lines = f.read().decode("cp932").split("\r\n")
    i = next(k for k, l in enumerate(lines) if l.strip().startswith("Columns"))
    cols = [lines[i + 1 + k].split() for k in range(int(lines[i].split()[1]))]
    widths = []
    for c in cols:
        t = " ".join(c[1:])
        widths.append(int(t[t.index("(") + 1:t.index(")")]) if t.startswith("Char") else 0)
    return [c[0] for c in cols], widths


# The Shapefile's names of the columns longer than 10 bytes (the guide's table).
SHP_NAMES = {"数値取得方法": "数値取得法", "図根点等の兼用": "図根点兼用", "図根点の等級又は次数": "等級次数",
             "所有者コード": "所有者CD", "市区町村コード": "市区町村CD"}


def shp_names(columns):
    out = []
    for c in columns:
        n = SHP_NAMES.get(c, c)
        out.append(cp932_cut(n.encode("cp932"), 10).decode("cp932"))
    return out


def compare_table(label, got, kind, want, name_column, name_rule):
    """got's features against the input's points (kind boundary/control)
    or parcels/sheets, matched as sets of (name, geometry)."""
    if kind in ("boundary", "control"):
        want = [w for w in want if w[3] == kind]
        exp = sorted((canon(name_rule(w[0])), ((w[1], w[2]),)) for w in want)
        have = sorted((v[name_column].encode("cp932"), tuple(r[0] for r in rings[:1]))
                      for v, rings in got["rows"])
    else:
        exp = sorted((canon(name_rule(n)), tuple(sorted(normal_ring(r) for r in rings))) for n, rings in want)
        have = sorted((v[name_column].encode("cp932"), tuple(sorted(normal_ring(r) for r in rings)))
                      for v, rings in got["rows"])
    if len(have) != len(exp):
        fault(f"{label}: {len(have)} features, the input has {len(exp)}")
        return
    for h, e in zip(have, exp):
        if h != e:
            fault(f"{label}: {e[0].decode('cp932')} {e[1][:1]} read back as {h[0].decode('cp932')} {h[1][:1]}")
            return


def same_value(mif, other, fmt, width):
    if mif == other:
        return True
    if fmt == "SHP" and mif.rstrip(" ") == other:  # a DBF pads text with blanks
        return True
    if fmt == "TAB" and width and cp932_cut(mif.encode("cp932"), width).decode("cp932") == other:
        return True
    logical = {"T": 1, "F": 0, "": 0}
    try:
        a = logical[mif] if mif in logical else float(mif)
        b = logical[other] if other in logical else float(other)
        return abs(a - b) <= 1e-9 * max(1.0, abs(a))
    except ValueError:
        return bool(mif) and mif.replace("/", "") == other.replace("/", "")


def compare_values(label, mif, got, fmt, widths, columns):
    for i, (a, b) in enumerate(zip(mif["rows"], got["rows"])):
        for c, (x, y) in enumerate(zip(a[0], b[0])):
            if not same_value(x, y, fmt, widths[c]):
                fault(f"{label}: row {i + 1}, {columns[c]}: the MIF's {x!r}, here {y!r}")
                return


def check_crs(label, srs, crs, fmt, empty):
    if fmt == "TAB" and empty:
        return  # GDAL reads a table without objects as one without geometry
    if crs == "local":
        ok = srs is None or srs.IsLocal()
        if fmt == "GPKG":
            ok = srs is not None and "Undefined Cartesian SRS" in srs.ExportToWkt()
        if not ok:
            fault(f"{label}: a plane of no coordinate system expected, not {srs.ExportToWkt() if srs else None}")
        return
    code = int(crs.split(":")[1])
    if srs is None:
        fault(f"{label}: no coordinate system, EPSG:{code} expected")
        return
    want = osr.SpatialReference()
    want.ImportFromEPSG(code)
    if fmt in ("GPKG", "SHP"):
        got = srs.GetAuthorityCode(None)
        if got is None:
            matches = srs.FindMatches()
            got = matches[0][0].GetAuthorityCode(None) if matches and matches[0][1] >= 70 else None
        if got != str(code):
            fault(f"{label}: EPSG:{got}, EPSG:{code} expected")
    for p in ("central_meridian", "latitude_of_origin", "scale_factor", "false_easting", "false_northing"):
        if abs(srs.GetProjParm(p, -1) - want.GetProjParm(p, -2)) > 1e-9:
            fault(f"{label}: {p} {srs.GetProjParm(p, -1)}, {want.GetProjParm(p, -2)} expected")
    if abs(srs.GetSemiMajor() - want.GetSemiMajor()) > 1e-6 or \
            abs(srs.GetInvFlattening() - want.GetInvFlattening()) > 1e-9:
        fault(f"{label}: another ellipsoid than EPSG:{code}'s")
    if fmt == "TAB" and ("Tokyo" in (want.GetAttrValue("DATUM") or "")) != ("Tokyo" in (srs.GetAttrValue("DATUM") or "")):
        fault(f"{label}: datum {srs.GetAttrValue('DATUM')}, that of EPSG:{code} expected")


def check_dxf(path, points, parcels, sheets, name_rule):
    with open(path, "rb") as f:
        if b"$DWGCODEPAGE\r\n  3\r\nANSI_932\r\n" not in f.read():
            fault("DXF: $DWGCODEPAGE is not ANSI_932")
    ds = gdal.OpenEx(path, gdal.OF_VECTOR)
    layer = ds.GetLayer(0)
    rings, texts, pts = {}, {}, {}
    for f in layer:
        name, g, text = f.GetField("Layer"), f.GetGeometryRef(), f.GetField("Text")
        if text:
            texts.setdefault(name, []).append(text.encode("cp932"))
        elif g is not None and ogr.GT_Flatten(g.GetGeometryType()) == ogr.wkbPoint:
            # a point, or a polyline of one vertex (a parcel of one point)
            pts.setdefault(name, []).append((thousandths_of(g.GetX()), thousandths_of(g.GetY())))
        elif g is not None:
            for r in rings_of(g):
                rings.setdefault(name, []).append(normal_ring([(thousandths_of(x), thousandths_of(y)) for x, y in r]))
    for name, kind in (("筆界点", "boundary"), ("図根点", "control")):
        want = [w for w in points if w[3] == kind]
        if sorted(pts.get(name, [])) != sorted((w[1], w[2]) for w in want):
            fault(f"DXF {name}: the points differ from the input's")
        if sorted(texts.get(name, [])) != sorted(canon(name_rule(w[0])) for w in want if w[0]):
            fault(f"DXF {name}: the texts differ from the names")
    for name, want in (("調査後", parcels), ("図郭", sheets)):
        exp = [normal_ring(r) for _, rs in want for r in rs]
        got = rings.get(name, []) + [(p,) for p in pts.get(name, [])]
        if sorted(got) != sorted(exp):
            fault(f"DXF {name}: {len(got)} rings, {len(exp)} expected, or other rings")
        if sorted(texts.get(name, [])) != sorted(canon(name_rule(n)) for n, _ in want if n):
            fault(f"DXF {name}: the texts differ from the names")


def check_sima(path, points, parcels):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        raw.decode("cp932")
    except UnicodeDecodeError as e:
        fault(f"SIMA: not CP932 ({e})")
    if not raw.endswith(b"\r\n") or raw.count(b"\n") != raw.count(b"\r\n") or raw.count(b"\r") != raw.count(b"\r\n"):
        fault("SIMA: a line that does not end in CR LF")
    lines = raw.split(b"\r\n")[:-1]
    if not lines or not lines[0].startswith(b"G00,") or lines[-1] != b"A99,END":
        fault("SIMA: it does not begin with G00 and end with A99,END")
    defined, block = {}, 0
    for i, l in enumerate(lines, 1):
        f = l.split(b",")
        code = f[0]
        if code == b"A01":
            n = int(f[1])
            if len(f) != 7 or f[6] or not 1 <= n <= 999999 or n in defined:
                fault(f"SIMA line {i}: {l!r}")
            for v in f[3:5]:
                t = v.strip().decode()
                if "." not in t or len(t.split(".")[1]) != 3:
                    fault(f"SIMA line {i}: the coordinate {t!r}")
            if f[5].strip():
                float(f[5])
            defined[n] = f[2]
        elif code == b"B01":
            n = int(f[1])
            if defined.get(n) != f[2]:
                fault(f"SIMA line {i}: B01 of point {n} named {f[2]!r}, its A01 {defined.get(n)!r}")
        elif code == b"D00":
            block += 1
            if len(f) != 5 or int(f[1]) != block or f[3] != b"1":
                fault(f"SIMA line {i}: {l!r}")
            if b"(\x8c\x8a" in f[2] and not lines[i - 2].startswith(b"Z00," + f[2] + " は ".encode("cp932")):
                fault(f"SIMA line {i}: the hole's block {f[2].decode('cp932')} has no Z00 note before it")
        elif code not in (b"G00", b"Z00", b"A00", b"A99", b"D99"):
            fault(f"SIMA line {i}: the record {code!r}")
    got_points, got_parcels = read_sima(raw)
    for kind in ("boundary", "control"):
        want = [(canon(w[0]), w[1], w[2]) for w in points if w[3] == kind]
        got = [(canon(g[0]), g[1], g[2]) for g in got_points if g[3] == kind]
        # Corners of map XML on no boundary point come back as unnamed points.
        extra = [g for g in got if g not in want]
        if any(w not in got for w in want) or (kind == "control" and extra) or any(g[0] for g in extra):
            fault(f"SIMA: the {kind} points read back differ from the input's")
    exp = []
    for name, rings in parcels:
        name = canon(name)
        exp.append((name, normal_ring(rings[0]) if rings else ()))
        exp += [(name + f"(穴{k})".encode("cp932"), normal_ring(h)) for k, h in enumerate(rings[1:], 1)]
    got = [(canon(n), normal_ring(r[0])) for n, r in got_parcels]
    if sorted(got) != sorted(exp):
        fault(f"SIMA: {len(got)} parcel blocks read back, {len(exp)} expected, or other rings")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3:
        sys.exit(__doc__)
    source, out, crs = args
    include_outside = "--include-outside" in sys.argv
    only = [a.split("=", 1)[1] for a in sys.argv if a.startswith("--only=")]
    sheets = []
    if source.lower().endswith((".xml", ".zip")):
        points, parcels = [], []
        for doc in xml_documents(source):
            p, f, s, ids = read_map(doc, include_outside)
            if not only or only[0] in ids:
                points, parcels, sheets = points + p, parcels + f, sheets + s
        # The map-XML tables hold names cut to 20 bytes.
        name_rule = lambda n: cp932_cut(n, 20)
    else:
        with open(source, "rb") as f:
            points, parcels = read_sima(f.read())
        name_rule = lambda n: n
    o = lambda name: os.path.join(out, name)
    tables = [("筆界点", "boundary"), ("図根点", "control"), ("調査後", "parcels")] + \
             ([("図郭", "sheets")] if sheets else [])
    for table, kind in tables:
        columns, widths = mif_columns(o(table + ".MIF"))
        mif = read_layer(o(table + ".MIF"))
        name_column = 0 if kind == "sheets" else 1 if kind in ("boundary", "control") else columns.index("地番")
        want = sheets if kind == "sheets" else parcels if kind == "parcels" else points
        for fmt, path, layer, names in (("MIF", o(table + ".MIF"), None, columns),
                                        ("TAB", o(table + ".tab"), None, columns),
                                        ("GPKG", o("調査後.gpkg"), table, columns),
                                        ("SHP", o(table + ".shp"), None, shp_names(columns))):
            label = f"{table} {fmt}"
            got = read_layer(path, layer)
            if got is None:
                fault(f"{label}: no such layer")
                continue
            if got["names"] != names:
                fault(f"{label}: the fields {got['names']}, {names} expected")
            rule = name_rule
            if fmt == "TAB":
                rule = lambda n: cp932_cut(name_rule(n), widths[name_column])
            elif fmt == "SHP":
                rule = lambda n: name_rule(n).rstrip(b" ")
            compare_table(label, got, kind, want, name_column, rule)
            if fmt != "MIF":
                compare_values(label, mif, got, fmt, widths, columns)
                check_crs(label, got["srs"], crs, fmt, not got["rows"])
    check_dxf(o("調査後.dxf"), points, parcels, sheets, name_rule)
    check_sima(o("調査後.sim"), points, parcels)
    print(f"{source}{' ' + only[0] if only else ''}: {len(points)} points, {len(parcels)} parcels, "
          f"{len(sheets)} sheets; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
