// What the checker gathers about one input while it is read (as the
// reader reports it through ReadObserver): the lines of its final points,
// of its parcels' vertices and of its parcel records, and whether two
// parcels share a point. The content checks run on it, and on the stores,
// once the input has ended.
#ifndef SIMA2MIF_CHECK_FILE_STATE_H_
#define SIMA2MIF_CHECK_FILE_STATE_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "check/block_array.h"
#include "check/file_findings.h"

namespace sima2mif {

struct FileState {
  // A point as the input finally defines it: the input's point it stands
  // for (ReadObserver::OnFinalPoint), whether that is its number, the line
  // that states it and which store it went into; its coordinates are in
  // that store.
  class Final {
   public:
    Final(int32_t point, bool numbered, int64_t line, bool boundary)
        : point_(point),
          line_(static_cast<uint32_t>(std::min<int64_t>(line, kMaxLine)) |
                (numbered ? kNumbered : 0) | (boundary ? kBoundary : 0)) {}
    // The input's point, 0 for none.
    int32_t Point() const { return point_; }
    // Its number, 0 when the input numbers none.
    int32_t Number() const { return Numbered() ? point_ : 0; }
    bool Numbered() const { return (line_ & kNumbered) != 0; }
    int64_t Line() const { return line_ & kMaxLine; }
    bool Boundary() const { return (line_ & kBoundary) != 0; }

   private:
    // Lines beyond are shown as this one (an input of a billion lines is
    // no survey).
    static constexpr uint32_t kMaxLine = 0x3FFFFFFF;
    static constexpr uint32_t kNumbered = 0x40000000u;
    static constexpr uint32_t kBoundary = 0x80000000u;
    int32_t point_;
    uint32_t line_;  // and the two bits
  };
  // The final points in the order reported. While that is smaller they
  // are held as runs: points whose input's points and lines each go up by
  // one from the one before (SIMA's A01 lines in the order of their
  // numbers) take one entry, and the store of each point is a bit of its
  // own. Otherwise (the map XML's points, whose elements span several
  // lines) they are a plain list of 8 bytes a point, as soon as runs
  // would take more.
  class FinalList {
   public:
    // Room for about `points` points in the plain list, should it come
    // to that.
    void Reserve(size_t points) { reserve_ = points; }
    void Add(const Final& f);
    size_t Size() const { return size_; }
    // The point reported as the seq-th (from 0).
    Final At(size_t seq) const;
    // fn(seq, final) for every point in the order reported.
    template <typename Fn>
    void ForEach(Fn&& fn) const;
    // Frees what the list holds.
    void Clear();

   private:
    struct Run {
      uint32_t seq;  // of its first point
      Final first;   // its store bit unused
    };
    void Flatten();
    Final InRun(const Run& r, size_t seq) const {
      const int32_t k = static_cast<int32_t>(seq - r.seq);
      return Final(r.first.Point() + k, r.first.Numbered(), r.first.Line() + k,
                   (boundary_[seq / 64] >> (seq % 64) & 1) != 0);
    }

    std::vector<Run> runs_;
    // What the next point must be to continue the last run.
    int64_t next_point_ = 0, next_line_ = 0;
    std::vector<uint64_t> boundary_;  // a bit a point, while runs_ holds them
    std::vector<Final> flat_;         // once runs would take more
    bool flat_mode_ = false;
    size_t size_ = 0;
    size_t reserve_ = 0;
  };
  // The parcel record that gave a parcel: its line, and whether the last
  // vertex of its outer ring repeats the first (ReadObserver::OnParcel).
  struct Record {
    uint32_t line = 0;
    bool closed = false;
  };

  // `findings` must outlive the state.
  FileState(int32_t index, FileFindings& findings);
  ~FileState();
  FileState(const FileState&) = delete;
  FileState& operator=(const FileState&) = delete;

  // Room for what an input of `size_hint` bytes may hold.
  void Reserve(uint64_t size_hint);
  // Vertex k (counted from first_vtx) was stated at `line`; k ascends.
  void SetVertexLine(uint32_t k, int64_t line);
  // The line of vertex k, 0 when none was set.
  int64_t VertexLine(uint32_t k) const;
  // A vertex of parcel `parcel` stands for the input's point `point`
  // (1-based): notes whether some point is a vertex of two parcels.
  void NotePointOfParcel(int32_t point, int32_t parcel);
  // Once the input has ended: the table of NotePointOfParcel has done its
  // work.
  void DropLastParcel();
  // Parcel `parcel` (FudeStore index) came from the record at `line`.
  void SetRecord(int32_t parcel, int64_t line, bool closed);
  // The record of parcel `parcel`: line 0 and not closed for none.
  Record RecordOf(int32_t parcel) const;

  int32_t index;  // of the input, in reading order
  FileFindings& findings;
  bool shared = false;  // some point is a vertex of two parcels
  // The final points in the order reported; the store indexes of each
  // kind follow one another from first_ref (control [0], boundary [1]).
  FinalList finals;
  int32_t first_ref[2] = {0, 0};
  int32_t first_vtx = 0;  // FudeVtxStore index of the input's first vertex
  int32_t first_fude = 0;  // FudeStore index of the input's first parcel
  int32_t last_fude = 0;   // and of its last, once it has ended
  int64_t records = 0;     // parcel records, with a parcel or without
  std::string parcel_records;  // what findings call them (UTF-8)

 private:
  // Vertices from `vertex` on (counted from first_vtx) were stated on
  // consecutive lines, starting at `line`: a SIMA parcel's B01 lines and
  // its D99 usually follow one another, so a run per parcel gives every
  // vertex's line.
  struct LineRun {
    uint32_t vertex, line;
  };
  BlockVector<LineRun> line_runs_;  // ascending vertex
  uint32_t next_vertex_ = 0, next_line_ = 0;
  BlockVector<Record> records_;  // by parcel from first_fude
  // The last parcel each point was a vertex of, by point; grows when a
  // point beyond it comes. calloc: only the pages of the points the input
  // uses are touched, and none once a shared point is found. Null once
  // the input has ended.
  int32_t* last_parcel_;
  size_t last_parcel_size_;
};

template <typename Fn>
void FileState::FinalList::ForEach(Fn&& fn) const {
  if (flat_mode_) {
    for (size_t seq = 0; seq < size_; ++seq) fn(seq, flat_[seq]);
    return;
  }
  for (size_t r = 0; r < runs_.size(); ++r) {
    const size_t end = r + 1 < runs_.size() ? runs_[r + 1].seq : size_;
    for (size_t seq = runs_[r].seq; seq < end; ++seq) fn(seq, InRun(runs_[r], seq));
  }
}

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_FILE_STATE_H_
