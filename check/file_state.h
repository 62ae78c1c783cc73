// What the checker gathers about one file while it is read: the lines of
// its final points, of its parcels' vertices and of its blocks, and
// whether two parcels share a point. The content checks run on it, and on
// the stores, once the file has ended.
#ifndef SIMA2MIF_CHECK_FILE_STATE_H_
#define SIMA2MIF_CHECK_FILE_STATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "check/file_findings.h"

namespace sima2mif {

struct FileState {
  // A point as the file finally defines it, with the line of that A01;
  // its coordinates are in its store.
  struct Final {
    int32_t number;
    uint32_t line;
  };
  // Vertices from `vertex` on (counted from first_vtx) were read from
  // consecutive lines, starting at `line`: a parcel's B01 lines and its
  // D99 usually follow one another, so a run per parcel gives every
  // vertex's line.
  struct LineRun {
    uint32_t vertex, line;
  };
  struct Block {
    uint32_t d00_line = 0;
    uint32_t d99_line = 0;
    int32_t parcel = 0;  // FudeStore index, 0 when it made none
  };

  // `findings` must outlive the state.
  FileState(int32_t index, FileFindings& findings);
  ~FileState();
  FileState(const FileState&) = delete;
  FileState& operator=(const FileState&) = delete;

  // Room for what a file of `file_bytes` bytes may hold.
  void Reserve(uint64_t file_bytes);
  // Vertex k (counted from first_vtx) was read at `line`; k ascends.
  void SetVertexLine(uint32_t k, int64_t line);
  // The line of vertex k, 0 when none was set.
  int64_t VertexLine(uint32_t k) const;
  // A vertex of parcel `parcel` names point `number`: notes whether some
  // point is a vertex of two parcels.
  void NotePointOfParcel(int32_t number, int32_t parcel);
  // Once the file has ended: the table of NotePointOfParcel has done its
  // work.
  void DropLastParcel();

  int32_t index;  // of the file, in reading order
  FileFindings& findings;
  bool shared = false;  // some point is a vertex of two parcels
  // The final points, control [0] and boundary [1], each in ascending
  // number; the store indexes of each kind follow one another from
  // first_ref.
  std::vector<Final> finals[2];
  int32_t first_ref[2] = {0, 0};
  int32_t first_vtx = 0;  // FudeVtxStore index of the file's first vertex
  std::vector<Block> blocks;
  std::string block_name;  // of the last D00
  bool in_block = false;
  int32_t first_fude = 0;  // FudeStore index of the file's first parcel
  int32_t last_fude = 0;   // and of its last, once it has ended

 private:
  std::vector<LineRun> line_runs_;  // ascending vertex
  uint32_t next_vertex_ = 0, next_line_ = 0;
  // The last parcel each point number was a vertex of. calloc: only the
  // pages of the point numbers the file uses are touched, and none once a
  // shared point is found. Null once the file has ended.
  int32_t* last_parcel_;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_FILE_STATE_H_
