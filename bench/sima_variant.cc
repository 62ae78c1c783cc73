// sima_variant: writes a variant of a SIMA file (one that sima_gen wrote)
// for the check pass's benchmark and its byte-for-byte comparisons.
//
//   sima_variant faults SEED IN.sim OUT.sim
//   sima_variant ring CORNERS IN.sim OUT.sim
//   sima_variant roads COUNT IN.sim OUT.sim
//
// faults: the same file with planted faults, the same for the same SEED:
//   about 3 % of the points moved by up to 8 m and 0.2 % put on the
//   coordinates of an earlier point (overlaps, crossings, duplicates,
//   repeated corners, areas of zero); a few points moved 300 km and more
//   (out of the zone, long spikes across the lots); points redefined with
//   other coordinates or names, elevations out of range; blocks left open
//   (their D99 dropped), D99 and B01 lines outside a block, and with an
//   odd SEED the last block left open at the end of the file. With a SEED
//   divisible by 4 the file is written in UTF-8, some names holding
//   characters that CP932 cannot hold.
// ring: the same file and one more parcel, a road of CORNERS corners
//   round all the others, a little outside their points' box.
// roads: the same file and COUNT long road parcels (4 m wide, 100
//   corners each) running straight across the whole area at all angles,
//   so that their boxes span it.
//
// New points take the numbers after the file's highest.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/rng.h"
#include "core/cp932.h"

namespace {

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "sima_variant: %s\n", message.c_str());
  std::exit(1);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& l : lines) out << l << "\r\n";
  if (!out.flush()) Die("cannot write " + path);
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, ',')) fields.push_back(f);
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

std::string Join(const std::vector<std::string>& fields) {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) s += (i ? "," : "") + fields[i];
  return s;
}

// A coordinate field as thousandths ("  -41234.606" -> -41234606).
int64_t Thousandths(const std::string& field) {
  return std::llround(std::strtod(field.c_str(), nullptr) * 1000.0);
}

std::string Coord(int64_t t) {
  char buf[40];
  const int64_t m = t < 0 ? -t : t;
  std::snprintf(buf, sizeof buf, "%s%" PRId64 ".%03" PRId64, t < 0 ? "-" : "", m / 1000, m % 1000);
  return buf;
}

bool Is(const std::string& line, const char* code) { return line.compare(0, 3, code) == 0; }

struct Xy {
  int64_t north, east;  // thousandths, as the file's first and second number
};

std::string A01(int32_t number, const std::string& name, const Xy& p) {
  return "A01," + std::to_string(number) + "," + name + "," + Coord(p.north) + "," +
         Coord(p.east) + ",,";
}

// The points' box and highest number.
struct Extent {
  int64_t n0 = INT64_MAX, e0 = INT64_MAX, n1 = INT64_MIN, e1 = INT64_MIN;
  int32_t highest = 0;
};

Extent ExtentOf(const std::vector<std::string>& lines) {
  Extent x;
  for (const std::string& l : lines) {
    if (!Is(l, "A01")) continue;
    const std::vector<std::string> f = Split(l);
    const int64_t n = Thousandths(f[3]), e = Thousandths(f[4]);
    x.n0 = std::min(x.n0, n);
    x.n1 = std::max(x.n1, n);
    x.e0 = std::min(x.e0, e);
    x.e1 = std::max(x.e1, e);
    x.highest = std::max(x.highest, std::atoi(f[1].c_str()));
  }
  if (x.highest == 0) Die("no A01 line");
  return x;
}

// Appends a parcel block named `name` (UTF-8; the file is CP932) of the
// given corners, their points numbered from *next, to `lines`.
void AppendParcel(const std::string& name, const std::vector<Xy>& corners, int32_t* next,
                  std::vector<std::string>* lines) {
  std::string cp932;
  if (!sima2mif::Utf8ToCp932(name, &cp932)) Die("not CP932: " + name);
  std::vector<std::string> block = {"D00,1," + cp932 + ",1,"};
  for (const Xy& c : corners) {
    if (*next > 999999) Die("more points than SIMA numbers");
    lines->push_back(A01(*next, "R", c));
    block.push_back("B01," + std::to_string(*next) + ",");
    ++*next;
  }
  block.push_back("D99,");
  lines->insert(lines->end(), block.begin(), block.end());
}

// An A01 line with planted faults, or as it was.
std::string PlantedPoint(const std::string& line, Rng& rng, std::vector<Xy>* seen,
                         std::vector<std::string>* extra) {
  std::vector<std::string> f = Split(line);
  if (f.size() < 5) return line;
  Xy p{Thousandths(f[3]), Thousandths(f[4])};
  if (rng.ChancePerMillion(30000)) {
    p.north += rng.Range(-8000, 8000);
    p.east += rng.Range(-8000, 8000);
  } else if (rng.ChancePerMillion(2000) && !seen->empty()) {
    p = (*seen)[static_cast<size_t>(rng.Range(0, static_cast<int64_t>(seen->size()) - 1))];
  } else if (rng.ChancePerMillion(40)) {
    p.north += rng.Range(300'000'000, 400'000'000);
  }
  seen->push_back(p);
  f[3] = Coord(p.north);
  f[4] = Coord(p.east);
  if (f.size() > 5 && rng.ChancePerMillion(500)) f[5] = "3000000.000";  // beyond any elevation
  if (rng.ChancePerMillion(300)) {
    // Redefined at once, with other coordinates or another name.
    std::vector<std::string> again = f;
    if (rng.ChancePerMillion(500000)) {
      again[3] = Coord(p.north + rng.Range(1, 500));
    } else {
      again[2] = "X" + again[2];
    }
    extra->push_back(Join(again));
  }
  return Join(f);
}

// Names with characters that CP932 cannot hold (a UTF-8 file only).
std::string Exotic(const std::string& utf8_line, Rng& rng) {
  if (!rng.ChancePerMillion(200)) return utf8_line;
  std::vector<std::string> f = Split(utf8_line);
  if (f.size() < 3) return utf8_line;
  f[2] += rng.ChancePerMillion(500000) ? "\xF0\x9F\x98\x80" : "\xE2\x82\xAC";  // 😀, €
  return Join(f);
}

int Faults(uint64_t seed, const std::string& in, const std::string& out) {
  const std::vector<std::string> lines = ReadLines(in);
  Rng rng(seed * 0x2545F4914F6CDD1Dull + 1);
  std::vector<std::string> result;
  std::vector<Xy> seen;
  std::string last_b01;
  for (const std::string& line : lines) {
    std::vector<std::string> extra;
    if (Is(line, "A01")) {
      result.push_back(PlantedPoint(line, rng, &seen, &extra));
    } else if (Is(line, "D99")) {
      if (!rng.ChancePerMillion(1000)) result.push_back(line);  // else left open
      if (rng.ChancePerMillion(500)) extra.push_back("D99,");
      if (rng.ChancePerMillion(500) && !last_b01.empty()) extra.push_back(last_b01);  // after D99
    } else {
      result.push_back(line);
      if (Is(line, "B01")) last_b01 = line;
    }
    result.insert(result.end(), extra.begin(), extra.end());
  }
  if (seed % 2 == 1) {
    for (size_t k = result.size(); k-- > 0;) {
      if (Is(result[k], "D99")) {
        result.erase(result.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      }
    }
  }
  if (seed % 4 == 0) {
    for (std::string& l : result) {
      std::string utf8;
      if (!sima2mif::Cp932ToUtf8(l, &utf8)) Die("not CP932: " + l);
      l = Is(l, "A01") ? Exotic(utf8, rng) : utf8;
    }
  }
  WriteLines(out, result);
  return 0;
}

int Ring(int corners, const std::string& in, const std::string& out) {
  std::vector<std::string> lines = ReadLines(in);
  const Extent x = ExtentOf(lines);
  const int64_t margin = 10000;
  const Xy c0{x.n0 - margin, x.e0 - margin}, c1{x.n1 + margin, x.e1 + margin};
  const int64_t h = c1.north - c0.north, w = c1.east - c0.east, perimeter = 2 * (h + w);
  std::vector<Xy> ring;
  for (int k = 0; k < corners; ++k) {
    int64_t d = perimeter * k / corners;
    Xy p = c0;
    if (d < w) {
      p.east += d;
    } else if ((d -= w) < h) {
      p = {c0.north + d, c1.east};
    } else if ((d -= h) < w) {
      p = {c1.north, c1.east - d};
    } else {
      p = {c1.north - (d - w), c0.east};
    }
    ring.push_back(p);
  }
  int32_t next = x.highest + 1;
  AppendParcel("道", ring, &next, &lines);
  WriteLines(out, lines);
  return 0;
}

int Roads(int count, const std::string& in, const std::string& out) {
  std::vector<std::string> lines = ReadLines(in);
  const Extent x = ExtentOf(lines);
  Rng rng(static_cast<uint64_t>(count) * 7919 + 17);
  const double cn = static_cast<double>(x.n0 + x.n1) / 2, ce = static_cast<double>(x.e0 + x.e1) / 2;
  const double reach = static_cast<double>(std::max(x.n1 - x.n0, x.e1 - x.e0)) * 0.75;
  int32_t next = x.highest + 1;
  constexpr int kSide = 50;        // corners on each side of a road
  constexpr double kHalf = 2000;   // half the width, thousandths
  for (int r = 0; r < count; ++r) {
    const double angle = 3.14159265358979 * static_cast<double>(r) / count +
                         static_cast<double>(rng.Range(0, 1000)) * 1e-4;
    const double dn = std::sin(angle), de = std::cos(angle);
    // Through a point near the centre, across the whole area.
    const double on = cn + static_cast<double>(rng.Range(-500, 500)) * reach / 1000;
    const double oe = ce + static_cast<double>(rng.Range(-500, 500)) * reach / 1000;
    std::vector<Xy> corners;
    for (int side = 0; side < 2; ++side) {
      const double offset = side == 0 ? kHalf : -kHalf;
      for (int k = 0; k < kSide; ++k) {
        const int j = side == 0 ? k : kSide - 1 - k;
        const double t = -reach + 2 * reach * j / (kSide - 1);
        corners.push_back({std::llround(on + t * dn - offset * de),
                           std::llround(oe + t * de + offset * dn)});
      }
    }
    AppendParcel("道" + std::to_string(r + 1), corners, &next, &lines);
  }
  WriteLines(out, lines);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: sima_variant faults SEED IN.sim OUT.sim\n"
               "       sima_variant ring CORNERS IN.sim OUT.sim\n"
               "       sima_variant roads COUNT IN.sim OUT.sim\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  const std::string mode = argv[1];
  const long n = std::strtol(argv[2], nullptr, 10);
  if (n < 1) return Usage();
  if (mode == "faults") return Faults(static_cast<uint64_t>(n), argv[3], argv[4]);
  if (mode == "ring") return Ring(static_cast<int>(n), argv[3], argv[4]);
  if (mode == "roads") return Roads(static_cast<int>(n), argv[3], argv[4]);
  return Usage();
}
