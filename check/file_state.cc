#include "check/file_state.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace sima2mif {

namespace {

constexpr int32_t kMaxPoint = 999999;

}  // namespace

FileState::FileState(int32_t file_index, FileFindings& file_findings)
    : index(file_index),
      findings(file_findings),
      last_parcel_(static_cast<int32_t*>(std::calloc(kMaxPoint + 1, sizeof(int32_t)))) {
  if (!last_parcel_) throw std::bad_alloc();
}

FileState::~FileState() { std::free(last_parcel_); }

// Room for what a file of this size may hold (a SIMA line takes 16 bytes
// or more), so that the arrays are not copied as they grow; room never
// written takes no memory.
void FileState::Reserve(uint64_t file_bytes) {
  const size_t lines = static_cast<size_t>(std::min<uint64_t>(file_bytes / 16, 1u << 26));
  finals[0].reserve(std::min<size_t>(lines, kMaxPoint));
  finals[1].reserve(std::min<size_t>(lines, kMaxPoint));
  blocks.reserve(lines / 4);
  line_runs_.reserve(lines / 4);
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

void FileState::NotePointOfParcel(int32_t number, int32_t parcel) {
  if (shared) return;
  int32_t& last = last_parcel_[number];
  if (last != 0 && last != parcel) shared = true;
  last = parcel;
}

void FileState::DropLastParcel() {
  std::free(last_parcel_);
  last_parcel_ = nullptr;
}

}  // namespace sima2mif
