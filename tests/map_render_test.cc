// The map as a browser draws it: headless Chromium renders the SVG to a
// PNG, and the pixels show the parcels and a red mark where a fault was
// planted. Chromium is installed by scripts/setup.sh; without it the test
// fails, naming what is missing.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "map/svg_map.h"
#include "sima/sima_reader.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// A row of three parcels; the middle one is a bow tie (its outline crosses
// itself), the kind of fault the check pass marks.
const char kRow[] =
    "A01,1,P1,0.000,0.000,,\r\n"
    "A01,2,P2,0.000,20.000,,\r\n"
    "A01,3,P3,0.000,40.000,,\r\n"
    "A01,4,P4,0.000,60.000,,\r\n"
    "A01,5,P5,20.000,0.000,,\r\n"
    "A01,6,P6,20.000,20.000,,\r\n"
    "A01,7,P7,20.000,40.000,,\r\n"
    "A01,8,P8,20.000,60.000,,\r\n"
    "A01,9,T1,-8.000,-8.000,,\r\n"
    "D00,1,11,1,\r\nB01,1,\r\nB01,2,\r\nB01,6,\r\nB01,5,\r\nD99,\r\n"
    "D00,2,12,1,\r\nB01,2,\r\nB01,3,\r\nB01,6,\r\nB01,7,\r\nD99,\r\n"
    "D00,3,13,1,\r\nB01,3,\r\nB01,4,\r\nB01,8,\r\nB01,7,\r\nD99,\r\n";

struct Rgba {
  int width = 0, height = 0;
  std::vector<unsigned char> px;
  const unsigned char* At(int x, int y) const {
    return &px[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  }
};

bool ReadPng(const std::string& path, Rgba* img) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  img->width = static_cast<int>(image.width);
  img->height = static_cast<int>(image.height);
  img->px.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, img->px.data(), 0, nullptr) != 0;
}

bool IsRed(const unsigned char* p) { return p[0] > 180 && p[1] < 90 && p[2] < 90; }

// Red pixels in the square of half side `r` around (x, y).
int RedAround(const Rgba& img, double x, double y, int r) {
  int n = 0;
  for (int j = static_cast<int>(y) - r; j <= static_cast<int>(y) + r; ++j) {
    for (int i = static_cast<int>(x) - r; i <= static_cast<int>(x) + r; ++i) {
      if (i >= 0 && j >= 0 && i < img.width && j < img.height && IsRed(img.At(i, j))) ++n;
    }
  }
  return n;
}

// The number after `key="` in `svg`, from `from` on.
double Number(const std::string& svg, const std::string& key, size_t from = 0) {
  size_t at = svg.find(key + "=\"", from);
  if (at == std::string::npos) {
    ADD_FAILURE() << key << " missing";
    return 0;
  }
  return std::strtod(svg.c_str() + at + key.size() + 2, nullptr);
}

TEST(MapRenderTest, ChromiumDrawsTheParcelsAndARedMarkAtThePlantedFault) {
  ASSERT_EQ(std::system("command -v chromium >/dev/null 2>&1"), 0)
      << "chromium がありません: scripts/setup.sh で Debian のパッケージ chromium を入れてください";
  TempDir dir;
  RecordingUi ui;
  SurveyStores stores;
  WriteFileBytes(dir.File("row.sim"), Sjis(kRow));
  int err = 0;
  ASSERT_TRUE(ReadSima(Env::Default(), dir.File("row.sim"), stores, ui, &err));
  std::vector<Finding> findings(1);
  findings[0].place = FindingPlace::kParcel;
  findings[0].fude_index = 2;
  findings[0].message = "筆の外周が自分と交差しています";
  MapSource source;
  source.stores = &stores;
  source.findings = &findings;
  source.input_files = {dir.File("row.sim")};
  std::string svg;
  MapOptions options;
  options.frame_px = 600;
  WriteSvgMap(source, options, &svg);
  WriteFileBytes(dir.File("row.svg"), svg);

  // Where a point of the stores lands on the picture.
  const int width = static_cast<int>(Number(svg, "width"));
  const int height = static_cast<int>(Number(svg, "height"));
  size_t vb = svg.find("viewBox=\"");
  double vx = 0, vy = 0, vw = 0, vh = 0;
  ASSERT_EQ(std::sscanf(svg.c_str() + vb, "viewBox=\"%lf %lf %lf %lf\"", &vx, &vy, &vw, &vh), 4);
  // The first boundary point P1 (SIMA 0, 0) and the last P8 (20, 60) give
  // the scale of the data.
  size_t p1 = svg.find("<circle", svg.find("id=\"boundary-points\""));
  double u1 = Number(svg, "cx", p1), v1 = Number(svg, "cy", p1);
  double scale = width / vw;
  auto pixel_of = [&](double sima_x, double sima_y, double* px, double* py) {
    // P8 is 60 m east and 20 m north of P1.
    size_t p8 = svg.find("<circle", p1);
    for (int k = 0; k < 7; ++k) p8 = svg.find("<circle", p8 + 1);
    double per_m = (Number(svg, "cx", p8) - u1) / 60.0;
    *px = (u1 + sima_y * per_m - vx) * scale;
    *py = (v1 - sima_x * per_m - vy) * scale;
  };

  std::string user_dir = dir.File("chromium-profile");
  std::string cmd = "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                    " --disable-background-networking --disable-component-update --disable-sync"
                    " --hide-scrollbars --user-data-dir='" + user_dir + "' --window-size=" +
                    std::to_string(width) + "," + std::to_string(height) + " --screenshot='" +
                    dir.File("row.png") + "' 'file://" + dir.File("row.svg") + "' >'" +
                    dir.File("chromium.log") + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFileBytes(dir.File("chromium.log"));
  Rgba img;
  ASSERT_TRUE(ReadPng(dir.File("row.png"), &img)) << ReadFileBytes(dir.File("chromium.log"));
  ASSERT_EQ(img.width, width);
  ASSERT_EQ(img.height, height);

  // Not blank: the parcels' light fill covers a good part of the picture.
  long fill = 0, dark = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const unsigned char* p = img.At(x, y);
      if (std::abs(p[0] - 0xff) < 12 && std::abs(p[1] - 0xf1) < 12 && std::abs(p[2] - 0xbd) < 16) ++fill;
      if (p[0] + p[1] + p[2] < 200) ++dark;
    }
  }
  EXPECT_GT(fill, static_cast<long>(img.width) * img.height / 10) << "parcel fill pixels";
  EXPECT_GT(dark, 1000) << "text, outlines and frame";

  // Red on the bow tie's outline (its corners P2 and P7 and the crossing at
  // its middle), none on the outer corners of the good parcels.
  double x = 0, y = 0;
  pixel_of(0, 20, &x, &y);
  EXPECT_GT(RedAround(img, x, y, 4), 5) << "at P2 " << x << "," << y;
  pixel_of(20, 40, &x, &y);
  EXPECT_GT(RedAround(img, x, y, 4), 5) << "at P7 " << x << "," << y;
  pixel_of(10, 30, &x, &y);
  EXPECT_GT(RedAround(img, x, y, 4), 5) << "at the crossing " << x << "," << y;
  for (auto [sx, sy] : {std::pair{0.0, 0.0}, {20.0, 0.0}, {0.0, 60.0}, {20.0, 60.0}, {10.0, 10.0}}) {
    pixel_of(sx, sy, &x, &y);
    EXPECT_EQ(RedAround(img, x, y, 6), 0) << "at " << sx << "," << sy;
  }
}

}  // namespace
}  // namespace sima2mif
