// What the checker gathers while an input is read (check/file_state.h):
// the list of final points, held as runs of consecutive points and lines
// or as a plain list, must give back every point as it was added.
#include "check/file_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sima2mif {
namespace {

using Final = FileState::Final;

struct AddedFinal {
  int32_t point;
  bool numbered;
  int64_t line;
  bool boundary;
};

// A final point as a text, for comparing.
std::string FinalText(const Final& f) {
  return std::to_string(f.Point()) + "/" + std::to_string(f.Number()) + "/" +
         std::to_string(f.Line()) + (f.Boundary() ? "/b" : "/c");
}

struct ListCase {
  std::string name;
  std::vector<AddedFinal> points;
};

std::vector<ListCase> FinalListCases() {
  std::vector<ListCase> cases;
  // SIMA: numbers 1.. on consecutive lines, the two stores mixed.
  ListCase sima{"consecutive numbers and lines", {}};
  for (int32_t n = 1; n <= 5000; ++n) sima.points.push_back({n, true, 3 + n, n % 7 == 0});
  cases.push_back(sima);
  // The map XML: ordinals, elements a few lines apart, no numbers.
  ListCase xml{"lines three apart", {}};
  for (int32_t n = 1; n <= 5000; ++n) xml.points.push_back({n, false, 10 + 3 * n, n % 3 == 0});
  cases.push_back(xml);
  // Runs first, then points that break them (the plain list from there).
  ListCase mixed = sima;
  mixed.name = "runs, then none";
  for (int32_t n = 5001; n <= 12000; ++n) mixed.points.push_back({n, true, 10 * n, n % 2 == 0});
  cases.push_back(mixed);
  // Breaks of every kind: a line skipped, a number skipped, a number
  // again, the numbering flag changing, points without one (0), lines
  // beyond the last one kept (shown as that one).
  cases.push_back({"breaks",
                   {{1, true, 5, false},
                    {2, true, 6, true},
                    {3, true, 8, false},
                    {5, true, 9, false},
                    {5, true, 10, true},
                    {6, false, 11, false},
                    {7, false, 12, false},
                    {0, false, 13, true},
                    {1, false, 14, true},
                    {8, true, 0x3FFFFFFE, false},
                    {9, true, 0x3FFFFFFF, false},
                    {10, true, 0x40000000, true},
                    {11, true, 0x40000001, false}}});
  return cases;
}

TEST(FileStateTest, FinalPointsComeBackAsAdded) {
  for (const ListCase& c : FinalListCases()) {
    FileState::FinalList list;
    list.Reserve(c.points.size());
    std::vector<std::string> expected;
    for (const AddedFinal& a : c.points) {
      const Final f(a.point, a.numbered, a.line, a.boundary);
      list.Add(f);
      expected.push_back(FinalText(f));
    }
    ASSERT_EQ(list.Size(), c.points.size()) << c.name;
    std::vector<std::string> walked, at;
    size_t next = 0;
    list.ForEach([&](size_t seq, const Final& f) {
      EXPECT_EQ(seq, next++) << c.name;
      walked.push_back(FinalText(f));
    });
    for (size_t k = 0; k < list.Size(); ++k) at.push_back(FinalText(list.At(k)));
    EXPECT_EQ(walked, expected) << c.name;
    EXPECT_EQ(at, expected) << c.name;
    list.Clear();
    EXPECT_EQ(list.Size(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace sima2mif
