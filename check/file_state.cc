#include "check/file_state.h"

#include <algorithm>
#include <new>

#include "platform/env.h"

namespace sima2mif {

namespace {

// SIMA's point numbers, 1..999,999: the table of NotePointOfParcel starts
// this large, so that a SIMA file never makes it grow.
constexpr size_t kFirstPoints = 1'000'000;

// The table lives in a block mapped from the system: zeroed, and touched
// only where a file's point numbers fall (no allocator fills 4 MB for each
// file).
int32_t* Zeroed(size_t n) {
  void* p = MapBlock(n * sizeof(int32_t), BlockUse::kSparse);
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<int32_t*>(p);
}

}  // namespace

FileState::FileState(int32_t file_index, FileFindings& file_findings)
    : index(file_index),
      findings(file_findings),
      last_parcel_(Zeroed(kFirstPoints)),
      last_parcel_size_(kFirstPoints) {}

FileState::~FileState() { DropLastParcel(); }

// Room for what an input of this size may hold (a SIMA line takes 16
// bytes or more), so that the arrays are not copied as they grow; room
// never written takes no memory. The guess for the records and the
// vertices' line runs (a parcel every four lines at most) is far above
// what most inputs hold, and what is touched of a mapped block is backed
// by huge pages: they get room only when even a tenth of it would be a
// megabyte.
void FileState::Reserve(uint64_t size_hint) {
  const size_t lines = static_cast<size_t>(std::min<uint64_t>(size_hint / 16, 1u << 26));
  finals.Reserve(std::min<size_t>(lines, 2 * kFirstPoints));
  if (lines / 4 * sizeof(Record) >= (size_t{10} << 20)) {
    records_.reserve(lines / 4);
    line_runs_.reserve(lines / 4);
  }
}

void FileState::FinalList::Add(const Final& f) {
  if (flat_mode_) {
    flat_.push_back(f);
    ++size_;
    return;
  }
  if (size_ % 64 == 0) boundary_.push_back(0);
  boundary_.back() |= uint64_t{f.Boundary()} << (size_ % 64);
  const bool continues = !runs_.empty() && f.Point() == next_point_ && f.Line() == next_line_ &&
                         f.Numbered() == runs_.back().first.Numbered();
  if (!continues) runs_.push_back({static_cast<uint32_t>(size_), f});
  next_point_ = int64_t{f.Point()} + 1;
  next_line_ = f.Line() + 1;
  ++size_;
  // Runs that take more than the plain list would: the plain list.
  if (runs_.size() * sizeof(Run) > size_ * sizeof(Final) + 4096) Flatten();
}

void FileState::FinalList::Flatten() {
  flat_.reserve(std::max(reserve_, 2 * size_));
  ForEach([&](size_t, const Final& f) { flat_.push_back(f); });
  std::vector<Run>().swap(runs_);
  std::vector<uint64_t>().swap(boundary_);
  flat_mode_ = true;
}

FileState::Final FileState::FinalList::At(size_t seq) const {
  if (flat_mode_) return flat_[seq];
  const auto it = std::upper_bound(runs_.begin(), runs_.end(), seq,
                                   [](size_t s, const Run& r) { return s < r.seq; });
  return InRun(*(it - 1), seq);
}

void FileState::FinalList::Clear() {
  std::vector<Run>().swap(runs_);
  std::vector<uint64_t>().swap(boundary_);
  std::vector<Final>().swap(flat_);
  flat_mode_ = false;
  size_ = 0;
}

void FileState::SetVertexLine(uint32_t k, int64_t line) {
  const uint32_t l = static_cast<uint32_t>(line);
  if (line_runs_.empty() || k != next_vertex_ || l != next_line_) line_runs_.push_back({k, l});
  next_vertex_ = k + 1;
  next_line_ = l + 1;
}

int64_t FileState::VertexLine(uint32_t k) const {
  auto it = std::upper_bound(line_runs_.begin(), line_runs_.end(), k,
                             [](uint32_t v, const LineRun& r) { return v < r.vertex; });
  if (it == line_runs_.begin() || k >= next_vertex_) return 0;
  --it;
  return int64_t{it->line} + (k - it->vertex);
}

void FileState::NotePointOfParcel(int32_t point, int32_t parcel) {
  if (shared || point <= 0) return;
  const size_t at = static_cast<size_t>(point);
  if (at >= last_parcel_size_) {
    const size_t size = std::max(2 * last_parcel_size_, at + 1);
    void* grown = last_parcel_ == nullptr
                      ? MapBlock(size * sizeof(int32_t), BlockUse::kSparse)
                      : GrowBlock(last_parcel_, last_parcel_size_ * sizeof(int32_t),
                                  size * sizeof(int32_t));
    if (grown == nullptr) throw std::bad_alloc();
    last_parcel_ = static_cast<int32_t*>(grown);
    last_parcel_size_ = size;
  }
  int32_t& last = last_parcel_[at];
  if (last != 0 && last != parcel) shared = true;
  last = parcel;
}

void FileState::DropLastParcel() {
  if (last_parcel_ != nullptr) UnmapBlock(last_parcel_, last_parcel_size_ * sizeof(int32_t));
  last_parcel_ = nullptr;
  last_parcel_size_ = 0;
}

void FileState::SetRecord(int32_t parcel, int64_t line, bool closed) {
  if (parcel < first_fude) return;  // not the input's
  const size_t at = static_cast<size_t>(parcel - first_fude);
  if (at >= records_.size()) records_.resize(at + 1);
  records_[at] = {static_cast<uint32_t>(line), closed};
}

FileState::Record FileState::RecordOf(int32_t parcel) const {
  const size_t at = static_cast<size_t>(parcel - first_fude);
  return at < records_.size() ? records_[at] : Record{};
}

}  // namespace sima2mif
