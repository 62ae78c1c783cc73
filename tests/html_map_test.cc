#include "map/html_map.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "run/conversion.h"
#include "run/map_files.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

using nlohmann::json;

// The data object of a page, parsed.
json PageData(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"sima2mif-data\">";
  const size_t at = page.find(open);
  if (at == std::string::npos) return json();
  const size_t from = at + open.size();
  const size_t end = page.find("</script>", from);
  if (end == std::string::npos) return json();
  return json::parse(page.substr(from, end - from), nullptr, false);
}

// What the page's script decodes: varints of digits (five bits a
// character, the lowest first, 32 added while more follow; digits 0-24
// are '#' to ';', 25-31 '=' to 'C', digit d + 32 is digit d's character
// + 58).
std::vector<uint64_t> Varints(const std::string& digits) {
  auto value = [](char c) -> int {
    const int more = c >= 0x5D ? 32 : 0;
    const int low = c - (more ? 58 : 0);
    if (low >= 0x23 && low <= 0x3B) return more + low - 0x23;
    if (low >= 0x3D && low <= 0x43) return more + 25 + low - 0x3D;
    return -1;
  };
  std::vector<uint64_t> out;
  uint64_t v = 0;
  int shift = 0;
  for (char c : digits) {
    const int d = value(c);
    EXPECT_GE(d, 0) << "not a digit: " << c;
    v |= static_cast<uint64_t>(d & 31) << shift;
    shift += 5;
    if ((d & 32) == 0) {
      out.push_back(v);
      v = 0;
      shift = 0;
    }
  }
  EXPECT_EQ(shift, 0) << "a varint runs past the end";
  return out;
}

int64_t Unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

struct PageXy {
  int64_t x, y;
  bool operator==(const PageXy& o) const { return x == o.x && y == o.y; }
};

// Delta-encoded points from the origin on.
std::vector<PageXy> Points(const std::string& b64, const json& origin) {
  const std::vector<uint64_t> raw = Varints(b64);
  EXPECT_EQ(raw.size() % 2, 0u);
  std::vector<PageXy> out;
  int64_t x = origin[0].get<int64_t>(), y = origin[1].get<int64_t>();
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    x += Unzigzag(raw[i]);
    y += Unzigzag(raw[i + 1]);
    out.push_back({x, y});
  }
  return out;
}

std::string Utf8(std::string_view cp932) { return Cp932ToUtf8Lossy(cp932); }

// Names as the page holds them, {"code", "bytes"}: each a number, its code
// (the stem's place among the last eight, 8 a new one; +16 with a number)
// plus 32 times its number's change from its stem's last number (a new
// stem's: from the last name's), then a new stem's shared length, rest
// length and rest.
std::vector<std::string> Names(const json& names) {
  EXPECT_TRUE(names.is_object()) << "names not coded";
  if (!names.is_object()) return {};
  const std::vector<uint64_t> code = Varints(names["code"].get<std::string>());
  std::vector<std::string> out;
  std::vector<std::pair<std::string, int64_t>> stems;  // the latest first, with its last number
  size_t at = 0;
  auto next = [&]() -> uint64_t { return at < code.size() ? code[at++] : 0; };
  int64_t last = 0;
  while (at < code.size()) {
    const uint64_t head = next();
    const uint64_t c = head & 31;
    const size_t slot = c & 15;
    std::pair<std::string, int64_t> stem;
    int64_t base = last;
    if (slot < 8) {
      EXPECT_LT(slot, stems.size());
      if (slot >= stems.size()) return out;
      stem = stems[slot];
      base = stem.second;
      stems.erase(stems.begin() + static_cast<std::ptrdiff_t>(slot));
    } else {
      EXPECT_EQ(slot, 8u);
      const size_t shared = next(), rest = next();
      stem.first = (stems.empty() ? std::string() : stems[0].first).substr(0, shared);
      EXPECT_EQ(stem.first.size(), shared);
      for (size_t k = 0; k < rest; ++k) {
        const uint64_t byte = next();
        EXPECT_LT(byte, 256u);
        stem.first.push_back(static_cast<char>(byte));
      }
      if (stems.size() == 8) stems.pop_back();
    }
    std::string name = stem.first;
    if (c & 16) {
      stem.second = last = base + Unzigzag(head >> 5);
      name += std::to_string(stem.second);
    }
    stems.insert(stems.begin(), stem);
    out.push_back(name);
  }
  size_t bytes = out.empty() ? 0 : out.size() - 1;
  for (const std::string& n : out) bytes += n.size();
  EXPECT_EQ(names["bytes"].get<size_t>(), bytes);
  return out;
}

// A dictionary column's indexes, given one a record or as runs.
std::vector<uint64_t> Indexes(const json& column) {
  if (column.contains("idx")) return Varints(column["idx"].get<std::string>());
  const std::vector<uint64_t> runs = Varints(column["runs"].get<std::string>());
  std::vector<uint64_t> out;
  for (size_t r = 0; r + 1 < runs.size(); r += 2) out.insert(out.end(), runs[r + 1], runs[r]);
  return out;
}

// Values each a change from the one before.
std::vector<int64_t> Running(const std::string& b64) {
  std::vector<int64_t> out;
  int64_t v = 0;
  for (uint64_t d : Varints(b64)) out.push_back(v += Unzigzag(d));
  return out;
}

std::string TrimmedName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

// Converts `input` as the command line does, keeping the page of the map
// and the stores it was made from.
class HtmlMapTest : public ::testing::Test {
 protected:
  ConversionSummary Convert(const std::string& input, const std::string& params) {
    ConversionContext ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), params};
    ctx.zone_text = params.empty() ? "" : "平面直角座標系 第IX系";
    ctx.extra_files = [this](const ExtraFileInputs& in) {
      return MapFiles(stores, in, "調査後", MapChoice{});
    };
    std::filesystem::create_directories(dir.File("out"));
    const ConversionSummary summary =
        ConvertFiles(ctx, {input}, dir.File("out/"), "調査後", "筆界点", "図根点");
    page = ReadFileBytes(dir.File("out/調査後.html"));
    return summary;
  }

  // Every parcel and ring of the page against the stores.
  void ExpectParcelsAsStored(const json& data) {
    const json& f = data["fude"];
    ASSERT_EQ(f["n"].get<int32_t>(), stores.fude.FudeCount());
    const std::vector<uint64_t> rings = Varints(f["rings"].get<std::string>());
    const std::vector<PageXy> xy = Points(f["xy"].get<std::string>(), data["origin"]);
    const std::vector<uint64_t> labels = Varints(f["label"].get<std::string>());
    const std::vector<std::string> names = Names(f["name"]);
    ASSERT_EQ(names.size(), static_cast<size_t>(stores.fude.FudeCount()));
    ASSERT_EQ(labels.size(), 2u * static_cast<size_t>(stores.fude.FudeCount()));
    size_t r = 0, v = 0;
    int32_t vertices = 0;
    for (int32_t i = 1; i <= stores.fude.FudeCount(); ++i) {
      const TFudeRec& rec = stores.fude.Get(i);
      SCOPED_TRACE("parcel " + std::to_string(i));
      ASSERT_LT(r, rings.size());
      ASSERT_EQ(rings[r++], 1u + static_cast<uint64_t>(rec.HoleCount));
      std::vector<std::pair<int32_t, int32_t>> stored = {{rec.FirstVtx, rec.VtxCount}};
      for (int32_t h = 0; h < rec.HoleCount; ++h) {
        const THoleRec& hole = stores.fude_vtx.Hole(rec.FirstHole + h);
        stored.emplace_back(hole.FirstVtx, hole.VtxCount);
      }
      const size_t first = v;
      for (const auto& [from, n] : stored) {
        // Twice the vertices, plus one when the last repeats the first
        // and the page leaves it out.
        ASSERT_LT(r, rings.size());
        const uint64_t code = rings[r++];
        ASSERT_EQ(code / 2, static_cast<uint64_t>(n));
        const TFudeVtxRec& a = stores.fude_vtx.Get(from);
        const TFudeVtxRec& b = stores.fude_vtx.Get(from + n - 1);
        const bool closed = n >= 2 && a.X == b.X && a.Y == b.Y;
        EXPECT_EQ(code % 2 == 1, closed);
        const int32_t written = code % 2 == 1 ? n - 1 : n;
        for (int32_t k = 0; k < written; ++k) {
          const TFudeVtxRec& s = stores.fude_vtx.Get(from + k);
          ASSERT_LT(v, xy.size());
          EXPECT_EQ(xy[v], (PageXy{s.X, s.Y})) << "vertex " << k;
          ++v;
        }
        vertices += n;
      }
      const PageXy base = rec.VtxCount > 0 ? xy[first]
                                       : PageXy{data["origin"][0].get<int64_t>(),
                                            data["origin"][1].get<int64_t>()};
      const size_t li = 2 * static_cast<size_t>(i - 1);
      EXPECT_EQ(base.x + Unzigzag(labels[li]), rec.LabelX);
      EXPECT_EQ(base.y + Unzigzag(labels[li + 1]), rec.LabelY);
      EXPECT_EQ(names[static_cast<size_t>(i - 1)], TrimmedName(stores.fude.FudeNameView(rec)));
    }
    EXPECT_EQ(r, rings.size());
    EXPECT_EQ(v, xy.size());
    EXPECT_EQ(vertices, stores.fude_vtx.Count());
  }

  template <typename Rec, typename Store, typename NameOf>
  void ExpectPointsAsStored(const json& points, const json& origin, const Store& recs,
                            NameOf name_of) {
    ASSERT_EQ(points["n"].get<int32_t>(), recs.Count());
    const std::vector<PageXy> xy = Points(points["xy"].get<std::string>(), origin);
    ASSERT_EQ(xy.size(), static_cast<size_t>(recs.Count()));
    const std::vector<std::string> names = Names(points["name"]);
    ASSERT_EQ(names.size(), static_cast<size_t>(recs.Count()));
    for (int32_t i = 1; i <= recs.Count(); ++i) {
      const Rec& p = recs.At(i);
      EXPECT_EQ(xy[static_cast<size_t>(i - 1)], (PageXy{p.X, p.Y})) << i;
      EXPECT_EQ(names[static_cast<size_t>(i - 1)], TrimmedName(name_of(p)));
    }
  }

  void ExpectPointsAsStored(const json& data) {
    ExpectPointsAsStored<TFTenRec>(data["ften"], data["origin"], stores.ften.Records(),
                                   [this](const TFTenRec& p) { return stores.ften.FTenNameView(p); });
    ExpectPointsAsStored<TZTenRec>(data["zten"], data["origin"], stores.zten.Records(),
                                   [this](const TZTenRec& p) { return stores.zten.ZTenNameView(p); });
  }

  RecordingUi ui;
  SurveyStores stores;
  TempDir dir;
  std::string page;
};

// Names with what would end the script element or break the JSON, a
// half-width katakana one, a parcel with a repeated closing vertex, a
// block without vertices (no parcel) and a parcel of zero area.
const char kOdd[] =
    "A01,1,</script><b>,-100.000,-200.000,,\r\n"
    "A01,2,\"引用\"\\,-100.000,-180.000,,\r\n"
    "A01,3,ｶﾅ,-80.000,-180.000,,\r\n"
    "A01,4,<!--,-80.000,-200.000,,\r\n"
    "A01,9,図根,-120.000,-220.000,,\r\n"
    "D00,1,</script>1,1,\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\nB01,4,\r\nB01,1,\r\nD99,\r\n"
    "D00,2,空,1,\r\nD99,\r\n"
    "D00,3,線,1,\r\nB01,1,\r\nB01,2,\r\nB01,1,\r\nD99,\r\n";

TEST_F(HtmlMapTest, SimaDataDecodesToTheStoresAndStaysInsideItsScript) {
  WriteFileBytes(dir.File("odd.sim"), Sjis(kOdd));
  const ConversionSummary summary =
      Convert(dir.File("odd.sim"), "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"ja\">", 0), 0u);
  EXPECT_TRUE(IsValidUtf8(page));
  // Exactly the page's two script elements end: the data and the code.
  size_t ends = 0;
  for (size_t at = page.find("</script"); at != std::string::npos; at = page.find("</script", at + 1)) {
    ++ends;
  }
  EXPECT_EQ(ends, 2u);
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  // Nothing the page loads from elsewhere but the optional background tiles.
  for (const char* banned : {"<script src", "<link", "@import", "fetch(\"http"}) {
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  }

  // The page carries the licences of the packages its script holds.
  const size_t notices = page.find("/*! The map's script holds these packages");
  ASSERT_NE(notices, std::string::npos);
  for (const char* notice : {"== ol ==", "OpenLayers Contributors", "== proj4 =="}) {
    EXPECT_NE(page.find(notice, notices), std::string::npos) << notice;
  }

  const json data = PageData(page);
  ASSERT_TRUE(data.is_object()) << "the data is not JSON";
  ExpectParcelsAsStored(data);
  ExpectPointsAsStored(data);
  EXPECT_EQ(Names(data["fude"]["name"])[0], "</script>1");
  EXPECT_EQ(Names(data["ften"]["name"])[1], Sjis("\"引用\"\\"));
  EXPECT_EQ(Names(data["ften"]["name"])[2], Sjis("ｶﾅ"));
  // Where each parcel was read: the file, and the line of its D00.
  const json& fude = data["fude"];
  const std::vector<uint64_t> files = Indexes(fude["file"]);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(fude["file"]["dict"][files[1]], dir.File("odd.sim"));
  EXPECT_EQ(Running(fude["line"]), (std::vector<int64_t>{6, 15}));
  // The zone: latitude and longitude of its origin for the projection.
  EXPECT_DOUBLE_EQ(data["crs"]["lat0"].get<double>(), 36.0);
  EXPECT_NEAR(data["crs"]["lon0"].get<double>(), 139.8333333, 1e-6);
  EXPECT_EQ(data["crs"]["tokyo"], false);
  EXPECT_EQ(data["title"]["inputs"], json::array({dir.File("odd.sim")}));
  EXPECT_EQ(data["title"]["zone"], "平面直角座標系 第IX系");
  // Every finding, with its place.
  ASSERT_EQ(data["findings"].size(), summary.findings.size());
  bool parcel_finding = false;
  for (size_t i = 0; i < summary.findings.size(); ++i) {
    const Finding& f = summary.findings[i];
    const json& j = data["findings"][i];
    EXPECT_EQ(j["w"].get<int>() == 1, f.kind == FindingKind::kWarning);
    EXPECT_EQ(j["line"].get<int64_t>(), f.line);
    EXPECT_EQ(j["message"].get<std::string>(), f.message);
    if (f.place == FindingPlace::kParcel) {
      parcel_finding = true;
      EXPECT_EQ(j["fude"].get<int32_t>(), f.fude_index);
    }
  }
  EXPECT_TRUE(parcel_finding) << "the parcel of zero area is a finding about that parcel";
}

// Names as a stem and a number: running numbers, leading zeros, a number
// alone, no number, more digits than a number takes, more stems than the
// coder keeps, half-width katakana and kanji before the digits, none, two
// running numbers interleaved.
TEST_F(HtmlMapTest, NamesOfEveryShapeDecodeAsStored) {
  const std::vector<std::string> names = {
      "K1", "K2", "K3", "K01", "K007", "T.000", "0", "境界杭9", "境界杭10", "ｶﾅ1",
      "A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1", "A2", "K4",
      "12345678901234567890", "1234567890123456", "X000000000000005", "0", "境界杭0070",
      "AB-1234567", "ABCDEFGH", "地番", "", "P-3",
      "P-2", "P-12", "Q5", "R90", "Q6", "R91"};
  std::string sima;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    sima += "A01," + n + "," + names[i] + "," + n + ".000," + n + ".500,,\r\n";
    sima += "D00," + n + "," + names[i] + ",1,\r\nB01," + n + ",\r\nD99,\r\n";
  }
  WriteFileBytes(dir.File("names.sim"), Sjis(sima));
  Convert(dir.File("names.sim"), "");
  const json data = PageData(page);
  ASSERT_TRUE(data.is_object());
  ExpectPointsAsStored(data);
  ExpectParcelsAsStored(data);
  std::vector<std::string> want;
  for (const std::string& n : names) want.push_back(Sjis(n));
  EXPECT_EQ(Names(data["ften"]["name"]), want);
  EXPECT_EQ(Names(data["fude"]["name"]), want);
}

// Names taking turns at random between more stems than the coder keeps:
// stems found at every place of its order, the oldest given up again and
// again, stems of the same first eight bytes and length that differ
// after them, of the same length that differ in their first bytes, and
// many enough pairs of stems for some to look alike at first glance.
TEST_F(HtmlMapTest, NamesTakingTurnsBetweenManyStemsDecode) {
  std::vector<std::string> stems = {"", "K", "T.", "境界杭", "境界鋲", "ABCDEFGH-1-", "ABCDEFGH-2-",
                                    "ABCDEFGH-12-", "字表町", "字西浦", "P-", "Q-"};
  for (int k = 0; k < 40; ++k) stems.push_back("S" + std::to_string(k) + "-");
  std::string sima;
  uint32_t state = 12345;
  std::vector<int> numbers(stems.size(), 0);
  const int count = 4000;
  for (int i = 1; i <= count; ++i) {
    state = state * 1103515245u + 12345u;
    // Mostly the first dozen stems, now and then one of the rest.
    const size_t pick = (state >> 16) % 16 < 14 ? (state >> 8) % 12 : 12 + (state >> 4) % 40;
    numbers[pick] += 1 + static_cast<int>((state >> 20) % 3);
    const std::string name = stems[pick] + std::to_string(numbers[pick]);
    const std::string n = std::to_string(i);
    sima += "A01," + n + "," + name + "," + n + ".000," + n + ".500,,\r\n";
  }
  WriteFileBytes(dir.File("turns.sim"), Sjis(sima));
  Convert(dir.File("turns.sim"), "");
  const json data = PageData(page);
  ASSERT_TRUE(data.is_object());
  ASSERT_EQ(stores.zten.ZTenCount(), count);  // points of no parcel
  ExpectPointsAsStored(data);
}

// Coordinate deltas of every size the page writes: digit counts from one
// to five and the places they change (the zigzag of a delta at 31/32,
// 1023/1024, 2^15, 2^20), a big delta beside a small one, in pages long
// enough to fill the digit buffer more than twice.
TEST_F(HtmlMapTest, DeltasOfEverySizeDecodeAcrossBuffers) {
  const std::vector<int64_t> deltas = {0,     1,      -1,     15,      -16,     16,     511,
                                       -512,  512,    16383,  -16384,  16384,   524287, -524288,
                                       524288, -524289, 1500000, -1500000, 3,    -2000000};
  auto metres = [](int64_t mm) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%03lld", mm < 0 ? "-" : "", static_cast<long long>(std::llabs(mm) / 1000),
                  static_cast<long long>(std::llabs(mm) % 1000));
    return std::string(buf);
  };
  std::string sima;
  int64_t x = 0, y = 0;
  const int points = 12000;
  for (int i = 1; i <= points; ++i) {
    x += deltas[static_cast<size_t>(i) % deltas.size()];
    y += deltas[static_cast<size_t>(i * 7 + 3) % deltas.size()];
    sima += "A01," + std::to_string(i) + ",P" + std::to_string(i) + "," + metres(x) + "," + metres(y) + ",,\r\n";
  }
  // Parcels of four points, every other one closed by its first again.
  for (int p = 0; p < points / 4; ++p) {
    sima += "D00," + std::to_string(p + 1) + "," + std::to_string(p + 1) + ",1,\r\n";
    for (int k = 1; k <= 4; ++k) sima += "B01," + std::to_string(4 * p + k) + ",\r\n";
    if (p % 2 == 0) sima += "B01," + std::to_string(4 * p + 1) + ",\r\n";
    sima += "D99,\r\n";
  }
  WriteFileBytes(dir.File("deltas.sim"), sima);
  Convert(dir.File("deltas.sim"), "");
  const json data = PageData(page);
  ASSERT_TRUE(data.is_object());
  ASSERT_EQ(stores.ften.FTenCount(), points);
  ASSERT_GT(data["ften"]["xy"].get<std::string>().size(), 2u * 32768u);  // the buffer's size
  ExpectPointsAsStored(data);
  ExpectParcelsAsStored(data);
}

TEST_F(HtmlMapTest, MapXmlHolesSheetsAndTextsDecode) {
  const ConversionSummary summary =
      Convert(std::string(SIMA2MIF_SOURCE_DIR) + "/examples/sample-map.xml", "");
  ASSERT_GT(summary.sheets, 0);
  const json data = PageData(page);
  ASSERT_TRUE(data.is_object());
  ExpectParcelsAsStored(data);
  ExpectPointsAsStored(data);
  bool hole = false;
  for (int32_t i = 1; i <= stores.fude.FudeCount(); ++i) hole = hole || stores.fude.Get(i).HoleCount > 0;
  EXPECT_TRUE(hole) << "the sample has a parcel with a hole";
  // 大字名 and 地図名 by dictionary, a parcel's index into it.
  const json& fude = data["fude"];
  const std::vector<uint64_t> oaza = Indexes(fude["oaza"]);
  ASSERT_EQ(oaza.size(), static_cast<size_t>(stores.fude.FudeCount()));
  for (int32_t i = 1; i <= stores.fude.FudeCount(); ++i) {
    EXPECT_EQ(fude["oaza"]["dict"][oaza[static_cast<size_t>(i - 1)]].get<std::string>(),
              Utf8(stores.fude.Texts().Text(i, FudeStore::kOazaName)));
  }
  ASSERT_EQ(data["sheets"].size(), static_cast<size_t>(stores.sheet.SheetCount()));
  const TSheetRec& s = stores.sheet.Get(1);
  EXPECT_EQ(data["sheets"][0]["name"], Utf8(stores.sheet.SheetNameView(s)));
  EXPECT_EQ(data["sheets"][0]["x"][2].get<int32_t>(), s.X[2]);
  EXPECT_EQ(data["sheets"][0]["y"][2].get<int32_t>(), s.Y[2]);
  // The map XML fixes its zone: the page knows it without the user's.
  EXPECT_TRUE(data["crs"].is_object());
}

TEST_F(HtmlMapTest, LocalPlaneHasNoEarthPosition) {
  WriteFileBytes(dir.File("odd.sim"), Sjis(kOdd));
  Convert(dir.File("odd.sim"), "");
  const json data = PageData(page);
  ASSERT_TRUE(data.is_object());
  EXPECT_TRUE(data["crs"].is_null());
  EXPECT_EQ(data["title"]["zone"], "座標系なし");
}

}  // namespace
}  // namespace sima2mif
