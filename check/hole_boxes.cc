#include "check/hole_boxes.h"

#include <algorithm>
#include <bit>

namespace sima2mif {

namespace {

// The box of ring r's corners.
Box BoxOfRing(const Ring& r) {
  Box b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (size_t k = 0; k < r.n; ++k) {
    b = Box{std::min<int64_t>(b.x0, r.v[k].X), std::min<int64_t>(b.y0, r.v[k].Y),
            std::max<int64_t>(b.x1, r.v[k].X), std::max<int64_t>(b.y1, r.v[k].Y)};
  }
  return b;
}

Box Union(const Box& a, const Box& b) {
  return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
             std::max(a.y1, b.y1)};
}

// The bits of v spread to the even places.
uint64_t Spread(uint32_t v) {
  uint64_t x = v;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x << 2)) & 0x3333333333333333ull;
  x = (x | (x << 1)) & 0x5555555555555555ull;
  return x;
}

}  // namespace

HoleBoxes::HoleBoxes(const Ring* holes, size_t count) {
  Order(holes, count);
  Build();
}

// The holes in the Z order of their boxes' centres, so that consecutive
// ones lie near one another.
void HoleBoxes::Order(const Ring* holes, size_t count) {
  std::vector<Box> boxes(count);
  int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
  for (size_t h = 0; h < count; ++h) {
    boxes[h] = BoxOfRing(holes[h]);
    min_x = std::min(min_x, boxes[h].x0 + boxes[h].x1);
    min_y = std::min(min_y, boxes[h].y0 + boxes[h].y1);
    max_x = std::max(max_x, boxes[h].x0 + boxes[h].x1);
    max_y = std::max(max_y, boxes[h].y0 + boxes[h].y1);
  }
  if (count == 0) return;
  // The centres (doubled) from the lowest, cut to 32 bits.
  const uint64_t span =
      std::max(static_cast<uint64_t>(max_x - min_x), static_cast<uint64_t>(max_y - min_y));
  const int shift = std::max(0, static_cast<int>(std::bit_width(span)) - 32);
  std::vector<uint64_t> keys(count);
  for (size_t h = 0; h < count; ++h) {
    const auto cut = [&](int64_t c, int64_t lo) {
      return static_cast<uint32_t>(static_cast<uint64_t>(c - lo) >> shift);
    };
    keys[h] = Spread(cut(boxes[h].x0 + boxes[h].x1, min_x)) |
              (Spread(cut(boxes[h].y0 + boxes[h].y1, min_y)) << 1);
  }
  order_.resize(count);
  for (size_t h = 0; h < count; ++h) order_[h] = static_cast<uint32_t>(h);
  std::sort(order_.begin(), order_.end(),
            [&](uint32_t a, uint32_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
  boxes_.resize(count);
  for (size_t k = 0; k < count; ++k) boxes_[k] = boxes[order_[k]];
}

// The levels of nodes, each of the boxes of kFan of the level below,
// until one node holds them all.
void HoleBoxes::Build() {
  if (boxes_.empty()) return;
  const std::vector<Box>* below = &boxes_;
  size_t below_start = 0, below_size = boxes_.size();
  level_start_.push_back(0);
  for (;;) {
    for (size_t k = 0; k < below_size; k += kFan) {
      Box b = (*below)[below_start + k];
      for (size_t m = k + 1; m < std::min(k + kFan, below_size); ++m)
        b = Union(b, (*below)[below_start + m]);
      nodes_.push_back(b);
    }
    level_start_.push_back(nodes_.size());
    below = &nodes_;
    below_start = level_start_[level_start_.size() - 2];
    below_size = nodes_.size() - below_start;
    if (below_size == 1) return;
  }
}

}  // namespace sima2mif
