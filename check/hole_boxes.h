// The boxes of a parcel's holes in a tree, so that the holes near a small
// box (a neighbour's, a point's) are found without going over every hole:
// a road parcel of hundreds of holes, or one of thousands, each filled by
// a lot, meets each lot in a few holes only. A hole whose box does not
// meet a box has no edge in it and holds no point of it, so the tests
// that go only to the holes found here answer as those over all holes.
#ifndef SIMA2MIF_CHECK_HOLE_BOXES_H_
#define SIMA2MIF_CHECK_HOLE_BOXES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/exact_geometry.h"
#include "check/ring.h"

namespace sima2mif {

class HoleBoxes {
 public:
  // The boxes of the `count` rings `holes` (each of one corner or more).
  // Keeps no pointer to them.
  HoleBoxes(const Ring* holes, size_t count);

  // Calls fn(h) (h: the hole's index among those given) for the holes
  // whose boxes meet the closed box `box` (stores' units), each once, in
  // no particular order, until fn returns true; returns whether it did.
  template <typename Fn>
  bool Any(const Box& box, Fn&& fn) const {
    return nodes_.empty() ? false : AnyBelow(Depth() - 1, 0, box, fn);
  }

 private:
  // Each node of the tree holds kFan of the level below: a node of level
  // 0 kFan holes (in order_), one of level l + 1 kFan nodes of level l.
  static constexpr size_t kFan = 8;

  static bool Meet(const Box& a, const Box& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
  }
  size_t Depth() const { return level_start_.size() - 1; }
  size_t LevelSize(size_t level) const { return level_start_[level + 1] - level_start_[level]; }
  template <typename Fn>
  bool AnyBelow(size_t level, size_t node, const Box& box, Fn& fn) const {
    if (!Meet(nodes_[level_start_[level] + node], box)) return false;
    const size_t first = node * kFan;
    if (level == 0) {
      const size_t end = first + kFan < order_.size() ? first + kFan : order_.size();
      for (size_t k = first; k < end; ++k) {
        if (Meet(boxes_[k], box) && fn(size_t{order_[k]})) return true;
      }
      return false;
    }
    const size_t below = LevelSize(level - 1);
    const size_t end = first + kFan < below ? first + kFan : below;
    for (size_t k = first; k < end; ++k) {
      if (AnyBelow(level - 1, k, box, fn)) return true;
    }
    return false;
  }
  void Order(const Ring* holes, size_t count);
  void Build();

  std::vector<uint32_t> order_;      // the holes, near ones together
  std::vector<Box> boxes_;           // of order_'s holes
  std::vector<Box> nodes_;           // the nodes' boxes, level by level from 0
  std::vector<size_t> level_start_;  // of each level in nodes_, and the end
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_HOLE_BOXES_H_
