# awk -v dpi=DPI [-v system_dpi=DPI] -f form_in_place.awk CLIENT.pgm
#
# The Windows window's client area (a plain PGM screenshot, grey) shows
# every control where the form puts it at DPI and nothing else: edit and
# combo boxes framed and white, buttons framed with a caption, labels with
# text as tall as the form's font at DPI makes it, check boxes with their
# box (ticked: chkArea and chkFmtMif, not: chkElev, chkOutside and the other
# formats) and caption, radio buttons with their circle (the dot in
# rbHelmert's, not in rbAffine's) and caption; everywhere else the form's
# bare face (the progress bar hidden). Places are the form's at
# 96 dpi times DPI / 96, rounded to the nearest as the program rounds.
# Wine draws a check box's square at the system's resolution (system_dpi,
# by default DPI) even in a window moved to another one.
# Prints a line per control; exits 1 when anything is out of place.
BEGIN {
  if (dpi == "") dpi = 96
  if (system_dpi == "") system_dpi = dpi
  # Boxes overlap where the form's do (Button1 and eInName by a pixel at
  # 96 dpi, by two at 144): at another resolution one side of a button
  # may lie under its neighbour.
  button_frame = dpi == 96 ? 0.9 : 0.7
  # kind name left top width height at 96 dpi (labels as wide as their
  # text in the 12-pixel font).
  n = split("edit eInName 16 32 329 20|edit eOutName 16 80 329 20|" \
    "button Button1 296 8 49 25|button Button2 296 56 49 25|" \
    "button Button3 360 8 57 33|button Button4 360 64 57 33|" \
    "edit eFudeName 16 128 113 20|edit eFTenName 16 176 113 20|" \
    "edit eZTenName 16 224 113 20|combo cCoord 16 272 409 20|" \
    "edit eKijunFile 16 320 329 20|button Button5 296 296 49 25|" \
    "chosen rbHelmert 16 348 137 17|unchosen rbAffine 168 348 137 17|" \
    "checked chkArea 16 376 137 17|unchecked chkElev 168 376 137 17|" \
    "unchecked chkOutside 16 396 289 17|" \
    "checked chkFmtMif 16 440 130 17|unchecked chkFmtTab 152 440 130 17|" \
    "unchecked chkFmtGpkg 288 440 130 17|unchecked chkFmtShp 16 460 130 17|" \
    "unchecked chkFmtDxf 152 460 130 17|unchecked chkFmtSima 288 460 130 17|" \
    "label Label1 16 16 65 12|label Label2 16 64 65 12|label Label3 16 112 82 12|" \
    "label Label4 16 160 94 12|label Label5 16 208 94 12|label Label6 16 256 36 12|" \
    "label Label7 16 304 82 12|label Label8 16 424 48 12", rows, "|")
  for (i = 1; i <= n; i++) {
    split(rows[i], f, " ")
    kind[i] = f[1]; name[i] = f[2]
    X[i] = S(f[3]); Y[i] = S(f[4]); W[i] = S(f[5]); H[i] = S(f[6])
  }
}
# A length at 96 dpi at `dpi` (at the system's: G), rounded half up.
function S(v) { return int((v * dpi + 48) / 96) }
function G(v) { return int((v * system_dpi + 48) / 96) }
{ for (j = 1; j <= NF; j++) tok[++t] = $j }
function px(x, y) { return x < 0 || y < 0 || x >= w || y >= h ? 999 : tok[5 + y * w + x] + 0 }
# The number, and the share, of the pixels of a rectangle whose grey lies
# in [lo, hi].
function count(x0, y0, ww, hh, lo, hi,   x, y, c, v) {
  c = 0
  for (y = y0; y < y0 + hh; y++)
    for (x = x0; x < x0 + ww; x++) { v = px(x, y); if (v >= lo && v <= hi) c++ }
  return c
}
function share(x0, y0, ww, hh, lo, hi) {
  return ww > 0 && hh > 0 ? count(x0, y0, ww, hh, lo, hi) / (ww * hh) : 0
}
# Share of a rectangle's one-pixel outline (corners left out) that is
# drawn, i.e. not the form's face; every side lies inside the client area
# (a side beyond it counts as not drawn).
function outline(x0, y0, ww, hh) {
  return (share(x0 + 2, y0, ww - 4, 1, 0, face - 8) + share(x0 + 2, y0 + hh - 1, ww - 4, 1, 0, face - 8) + \
          share(x0, y0 + 2, 1, hh - 4, 0, face - 8) + share(x0 + ww - 1, y0 + 2, 1, hh - 4, 0, face - 8)) / 4
}
# The height of the text in a rectangle: from its first row with a dark
# pixel to its last.
function text_height(x0, y0, ww, hh,   y, top, bottom) {
  top = -1
  for (y = y0; y < y0 + hh; y++)
    if (count(x0, y, ww, 1, 0, 127) > 0) { if (top < 0) top = y; bottom = y }
  return top < 0 ? 0 : bottom - top + 1
}
function verdict(i, ok, what) {
  printf "%-9s %-9s %s %s\n", name[i], kind[i], ok ? "ok  " : "FAIL", what
  if (!ok) bad = 1
}
END {
  if (tok[1] != "P2") { print "not a PGM picture"; exit 1 }
  w = tok[2] + 0; h = tok[3] + 0
  face = px(4, 4)
  bad = 0
  for (i = 1; i <= n; i++) {
    x = X[i]; y = Y[i]; ww = W[i]; hh = H[i]
    if (kind[i] == "edit" || kind[i] == "combo") {
      o = outline(x, y, ww, hh); white = share(x + 2, y + 2, ww - S(24), hh - 4, 250, 255)
      verdict(i, o > 0.9 && white > 0.6, sprintf("frame %.2f, white inside %.2f", o, white))
    } else if (kind[i] == "button") {
      o = outline(x, y, ww, hh); dark = count(x + 3, y + 3, ww - 6, hh - 6, 0, 127)
      verdict(i, o > button_frame && dark >= S(20), sprintf("frame %.2f, %d caption pixels", o, dark))
    } else if (kind[i] == "label") {
      # The glyphs of a 12-pixel font at 96 dpi are 10 or 11 pixels tall:
      # at least 9 times dpi / 96 (a font left at 12 pixels is not).
      dark = count(x, y, ww, hh, 0, 127); tall = text_height(x, y - 2, ww, hh + 4)
      verdict(i, dark >= S(30) && tall >= S(9) && tall <= hh + 1,
              sprintf("%d text pixels, %d tall", dark, tall))
    } else if (kind[i] == "chosen" || kind[i] == "unchosen") {
      # A circle of 13 pixels at 96 dpi centred on the left (drawn, not
      # the face), a dot in its middle when chosen, its caption to the
      # right.
      bs = G(13); by = y + int((hh - bs) / 2); mid = int(bs / 2)
      ring = count(x, by, bs, bs, 0, face - 8)
      dot = count(x + mid - 1, by + mid - 1, 3, 3, 0, 127)
      dark = count(x + S(16), y, ww - S(16), hh, 0, 127)
      want = kind[i] == "chosen" ? dot >= 5 : dot == 0
      verdict(i, ring >= G(20) && want && dark >= S(30),
              sprintf("circle %d pixels, %d dot pixels, %d caption pixels", ring, dot, dark))
    } else {
      # A box of 13 pixels at 96 dpi centred on the left, its caption to
      # the right.
      bs = G(13); by = y + int((hh - bs) / 2)
      o = outline(x, by, bs, bs); mark = count(x + 3, by + 3, bs - 6, bs - 6, 0, 200)
      dark = count(x + S(16), y, ww - S(16), hh, 0, 127)
      want = kind[i] == "checked" ? mark >= G(8) : mark == 0
      verdict(i, o > 0.9 && want && dark >= S(30),
              sprintf("box frame %.2f, %d tick pixels, %d caption pixels", o, mark, dark))
    }
  }
  # Everywhere else the bare form: nothing misplaced, the progress bar
  # (16,367 409x5) hidden.
  for (i = 1; i <= n; i++) {
    slack = kind[i] == "label" ? S(8) : 1
    for (y = Y[i] - 1; y < Y[i] + H[i] + 1; y++)
      for (x = X[i] - 1; x < X[i] + W[i] + slack; x++) covered[y * w + x] = 1
  }
  other = 0; all = 0
  for (y = 0; y < h; y++)
    for (x = 0; x < w; x++) {
      if ((y * w + x) in covered) continue
      all++
      if (px(x, y) != face) { other++; if (other <= 5) printf "stray pixel at %d,%d: %d\n", x, y, px(x, y) }
    }
  printf "form: %d of %d pixels outside the controls differ from its face (grey %d)\n", other, all, face
  if (other > 0 || face < 200) bad = 1
  exit bad
}
