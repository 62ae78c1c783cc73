#include "fuzz/fuzz_util.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace sima2mif {

void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what.c_str());
  std::fflush(stderr);
  abort();
}

namespace {

void Add(std::string* out, std::string_view name, int64_t a, int64_t b) {
  *out += std::to_string(name.size());
  *out += ':';
  out->append(name);
  *out += ' ' + std::to_string(a) + ' ' + std::to_string(b) + '\n';
}

}  // namespace

std::string DumpStores(SurveyStores& s) {
  std::string out = "Z\n";
  const auto& z = s.zten.Records();
  for (int32_t i = 1; i <= z.Count(); ++i) Add(&out, s.zten.ZTenNameView(z.At(i)), z.At(i).X, z.At(i).Y);
  out += "F\n";
  const auto& f = s.ften.Records();
  for (int32_t i = 1; i <= f.Count(); ++i) Add(&out, s.ften.FTenNameView(f.At(i)), f.At(i).X, f.At(i).Y);
  out += "P\n";
  const auto& p = s.fude.Records();
  for (int32_t i = 1; i <= p.Count(); ++i) {
    const TFudeRec& r = p.At(i);
    Add(&out, s.fude.FudeNameView(r), r.LabelX, r.LabelY);
    out += std::to_string(r.FirstVtx) + ' ' + std::to_string(r.VtxCount) + ' ' +
           std::to_string(r.MinX) + ' ' + std::to_string(r.MinY) + ' ' + std::to_string(r.MaxX) +
           ' ' + std::to_string(r.MaxY) + '\n';
    for (int32_t k = 0; k < r.VtxCount; ++k) {
      const TFudeVtxRec& v = s.fude_vtx.Get(r.FirstVtx + k);
      out += ' ' + std::to_string(v.X) + ',' + std::to_string(v.Y);
    }
    out += '\n';
  }
  return out;
}

void CheckStoreInvariants(SurveyStores& s) {
  const auto& z = s.zten.Records();
  for (int32_t i = 1; i <= z.Count(); ++i) Require(z.At(i).NameLen <= 61, "control point name > 61 bytes");
  const auto& f = s.ften.Records();
  for (int32_t i = 1; i <= f.Count(); ++i) Require(f.At(i).NameLen <= 61, "boundary point name > 61 bytes");
  const auto& p = s.fude.Records();
  int32_t next_vtx = 1;
  for (int32_t i = 1; i <= p.Count(); ++i) {
    const TFudeRec& r = p.At(i);
    Require(r.NameLen >= 0 && r.NameLen <= 255, "parcel name length");
    Require(r.VtxCount >= 1, "parcel without vertices");
    Require(r.FirstVtx == next_vtx, "parcel vertices not contiguous");
    next_vtx = r.FirstVtx + r.VtxCount;
    Require(next_vtx - 1 <= s.fude_vtx.Count(), "parcel vertices past the store");
    int32_t min_x = kNoMin, min_y = kNoMin, max_x = kNoMax, max_y = kNoMax;
    for (int32_t k = 0; k < r.VtxCount; ++k) {
      const TFudeVtxRec& v = s.fude_vtx.Get(r.FirstVtx + k);
      min_x = std::min(min_x, v.X);
      min_y = std::min(min_y, v.Y);
      max_x = std::max(max_x, v.X);
      max_y = std::max(max_y, v.Y);
    }
    Require(min_x == r.MinX && min_y == r.MinY && max_x == r.MaxX && max_y == r.MaxY,
            "parcel box is not the hull of its vertices");
    Require(r.LabelX >= r.MinX && r.LabelX <= r.MaxX, "label x outside the box");
    Require(int64_t{r.LabelY} == r.MinY + (int64_t{r.MaxY} - r.MinY) / 2,
            "label y is not the box's middle");
  }
  Require(next_vtx - 1 == s.fude_vtx.Count(), "vertices that belong to no parcel");
}

void CheckMessageText(const std::string& m) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(m.data());
  const size_t n = m.size();
  Require(n > 0, "empty message");
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    Require(c >= 0x20 && c != 0x7F, "control byte in message: " + m);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    Require(len != 0 && i + len <= n, "invalid UTF-8 in message: " + m);
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (size_t k = 1; k < len; ++k) {
      Require((p[i + k] & 0xC0) == 0x80, "invalid UTF-8 in message: " + m);
      cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    const uint32_t min_cp[] = {0, 0, 0x80, 0x800, 0x10000};
    Require(cp >= min_cp[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF),
            "invalid UTF-8 in message: " + m);
    Require(!(cp >= 0x80 && cp < 0xA0), "C1 control in message: " + m);
    i += len;
  }
}

namespace {

std::string* scratch = nullptr;

void RemoveScratch() {
  std::error_code ec;
  if (scratch) std::filesystem::remove_all(*scratch, ec);
}

}  // namespace

const std::string& ScratchDir() {
  if (scratch == nullptr) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sima2mif-fuzz-XXXXXX").string();
    Require(mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
    scratch = new std::string(tmpl);
    atexit(RemoveScratch);
  }
  return *scratch;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  Require(static_cast<bool>(out), "cannot write " + path);
}

}  // namespace sima2mif
