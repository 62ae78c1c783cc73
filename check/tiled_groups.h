// Groups of parcels that tile an area without overlapping one another,
// shown for a whole group at once instead of pair by pair: the lots of a
// block, whose neighbours share their sides.
//
// Each parcel of a group is a ring that neither crosses nor touches
// itself, taken counterclockwise, so that its winding number is 1 inside
// it and 0 outside. Summed over the group's parcels, the winding number of
// a point counts the parcels it lies in. A side that two parcels share,
// run one way by one and back by the other, adds nothing to that sum, and
// is struck out; what is left of the edges gives the same sum. When the
// edges left form closed paths that each neither cross nor touch
// themselves, at most one of them counterclockwise (the group's outline)
// and the others clockwise (parcels of other groups, or none, within it),
// the sum is at most 1 everywhere off the edges: no point lies in two of
// the group's parcels, and no two of them overlap. A group whose edges
// left are anything else (a corner of one parcel on a side of another, a
// parcel twice, parcels laid over one another) proves nothing, and its
// pairs are tested one by one as any others.
#ifndef SIMA2MIF_CHECK_TILED_GROUPS_H_
#define SIMA2MIF_CHECK_TILED_GROUPS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/block_array.h"
#include "check/exact_geometry.h"
#include "core/stores.h"

namespace sima2mif {

// A directed edge, its ends as keys (VertexKey).
struct DirectedEdge {
  uint64_t from, to;
};

// Whether edges, as a sum of edges, wind at most once round every point
// that lies on none of them. Reused from test to test, so that its lists
// are allocated once.
class WindingTest {
 public:
  // True when the edges, followed into closed paths (turning as far
  // clockwise as they can where several leave one corner), form rings that
  // each neither cross nor touch themselves, of which at most one runs
  // counterclockwise. The rings may touch or cross one another: each adds
  // 1 inside it (counterclockwise) or -1 (clockwise), so the sum is at
  // most 1. False when that cannot be shown (then nothing is known).
  // Work about n log n for n edges of rings of ordinary shape; a ring
  // whose edges lie over one another's spans in great numbers is given up
  // on (false) rather than searched through.
  bool AtMostOnce(const std::vector<DirectedEdge>& edges);

 private:
  uint32_t Next(const std::vector<DirectedEdge>& edges, size_t e, size_t first) const;
  bool SimpleRing();

  std::vector<uint32_t> by_start_;  // the edges in the order of their first vertex
  std::vector<uint8_t> used_;
  std::vector<TFudeVtxRec> ring_;
};

class TiledGroups {
 public:
  // For parcels 0 .. count - 1.
  explicit TiledGroups(size_t count);

  // Parcel i's outer ring v[0 .. n-1] (without a closing repeat), which
  // neither crosses nor touches itself and goes round counterclockwise
  // (turn 1) or clockwise (-1). v must stay valid until Finish. Each
  // parcel at most once. Parcels whose sides are shared are best added
  // near one another: the sides are matched through a table of those seen
  // lately, and a side whose match comes long after it is left unmatched
  // (which only costs its group the proof).
  void Add(uint32_t i, const TFudeVtxRec* v, uint32_t n, int turn);

  // After the last Add: finds the groups, and which of them are shown not
  // to overlap.
  void Finish();

  // a and b (a != b) belong to one group shown not to overlap: they do not
  // overlap one another.
  bool Together(uint32_t a, uint32_t b) const {
    return group_[a] != kNone && group_[a] == group_[b];
  }
  // How many parcels lie in groups shown not to overlap.
  size_t Shown() const { return shown_; }
  // After Finish: each group shown not to overlap, by the number that
  // GroupOf gives its parcels, with the box of their corners (doubled
  // coordinates, as P).
  struct GroupBox {
    uint32_t group;
    Box box;
  };
  const std::vector<GroupBox>& ShownBoxes() const { return shown_boxes_; }
  // The group of parcel i that is shown not to overlap, kNone for none.
  uint32_t GroupOf(uint32_t i) const { return group_[i]; }
  static constexpr uint32_t kNone = UINT32_MAX;

 private:
  struct Member {
    const TFudeVtxRec* v;
    uint32_t n, parcel, first_edge;
    int32_t turn;
  };
  // What is known of a group, kept by its root while the groups are made:
  // the sums of its parcels' corners (a point to see it from) and their
  // box, and what its edges left show from the corners' mean.
  struct Sums {
    int64_t x, y;
    int32_t x0, y0, x1, y1;
    uint32_t corners, members;
    int32_t winding;
    uint8_t astray;  // some edge left does not go round the mean
    uint8_t shown;
    uint8_t boxed;  // in shown_boxes_
  };
  // An edge waiting for its partner run the other way: its ends (keys),
  // its number and its parcel.
  struct Waiting {
    uint64_t from, to;
    uint32_t edge, owner;
  };
  using Slot = Waiting;  // of the table; edge kEmpty when empty
  // Strikes out the edge and its partner when the table holds the
  // partner; else keeps the edge there.
  void Match(const Waiting& e);
  void StrikeOut(uint32_t edge) { struck_[edge / 64] |= uint64_t{1} << (edge % 64); }
  uint64_t StruckBits(uint32_t first, uint32_t len) const;
  uint32_t Find(uint32_t i);
  void Join(uint32_t a, uint32_t b);
  // fn(from, to) (VertexKey) for each edge of member m that is left, run the
  // way round that its turn says.
  template <typename Fn>
  void ForEdgesLeft(const Member& m, Fn&& fn) const;
  void SeeFromMeans();
  void TestTheOthers();

  BlockArray<uint32_t> group_;  // by parcel: first the union-find's parent
  BlockArray<Sums> sums_;       // by parcel, of the groups it is root of
  BlockArray<Member> members_;  // members_count_ of them
  BlockArray<uint32_t> roots_;  // by member, once Finish has found them
  size_t members_count_ = 0;
  std::vector<Slot> slots_;      // sets of kWays, by the hash of the edge's ends
  std::vector<uint64_t> struck_;  // a bit an edge, from each member's first_edge
  std::vector<GroupBox> shown_boxes_;
  WindingTest winding_;
  uint32_t edges_ = 0;
  size_t shown_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_TILED_GROUPS_H_
