#include "check/checker.h"

#include <algorithm>
#include <utility>

#include "check/file_findings.h"
#include "check/file_parcels.h"
#include "check/file_state.h"
#include "check/overlaps.h"
#include "check/point_checks.h"
#include "check/ring_checks.h"
#include "check/same_names.h"
#include "check/wording.h"

namespace sima2mif {

Checker::Checker(const SurveyStores& stores, std::string coordsys_params)
    : stores_(stores), coordsys_params_(std::move(coordsys_params)) {}

Checker::~Checker() = default;

void Checker::BeginFile(const std::string& path) {
  findings_.push_back(std::make_unique<FileFindings>(path));
  file_ = std::make_unique<FileState>(static_cast<int32_t>(files_.size()), *findings_.back());
  files_.push_back(path);
  file_->first_vtx = stores_.fude_vtx.Count() + 1;
  file_->first_fude = stores_.fude.FudeCount() + 1;
  if (first_fude_ == 0) first_fude_ = file_->first_fude;
  // Parcels of a failed earlier file were rolled back: forget their sources.
  sources_.resize(static_cast<size_t>(file_->first_fude - first_fude_));
}

void Checker::Add(Kind kind, Finding f) { file_->findings.Add(kind, std::move(f)); }

void Checker::OnEncoding(int64_t /*line*/, SimaEncoding encoding) {
  Finding f;
  f.kind = FindingKind::kInfo;
  f.message = std::string("文字コード ") + EncodingName(encoding) + " として読みました";
  Add(kEncoding, std::move(f));
}

void Checker::OnSubstituted(int64_t line, std::string_view name) {
  Finding f;
  f.line = line;
  f.subject = std::string(name);
  f.message = "CP932 で表せない文字を「〓」に置き換えました";
  Add(kSubstituted, std::move(f));
}

void Checker::OnPoint(const PointLine& p) {
  if (p.redefined && (p.x != p.before_x || p.y != p.before_y || p.name != p.before_name)) {
    Finding f;
    f.line = p.line;
    f.line2 = p.before_line;
    f.subject = PointSubject(p.number, p.name);
    f.message = "点番号 " + std::to_string(p.number) + " が " + Line(f.line2) + " と異なる" +
                (p.x != p.before_x || p.y != p.before_y ? "座標" : "名前") +
                "で再定義されています (後の定義が使われます)";
    f.place = FindingPlace::kPoint;
    f.x = p.x;
    f.y = p.y;
    Add(kRedefined, std::move(f));
  }
  if (p.elevation_out_of_range) {
    Finding f;
    f.line = p.line;
    f.subject = PointSubject(p.number, p.name);
    f.message = "標高が範囲外です (0 として扱います)";
    f.place = FindingPlace::kPoint;
    f.x = p.x;
    f.y = p.y;
    Add(kElevation, std::move(f));
  }
}

void Checker::OnFinalPoint(int32_t number, int32_t /*x*/, int32_t /*y*/, bool boundary,
                           int32_t store_index, int64_t line) {
  std::vector<FileState::Final>& finals = file_->finals[boundary];
  if (finals.empty()) file_->first_ref[boundary] = store_index;
  finals.push_back({number, static_cast<uint32_t>(line)});
}

void Checker::OnBegin(uint64_t file_bytes) { file_->Reserve(file_bytes); }

void Checker::OnBlockStart(int64_t line, std::string_view name, int32_t /*type*/) {
  FileState& fs = *file_;
  if (fs.in_block) {
    const FileState::Block& open = fs.blocks.back();
    Finding f;
    f.line = line;
    f.line2 = open.d00_line;
    f.subject = fs.block_name;
    f.message = "区画 (" + Line(open.d00_line) +
                " の D00) が D99 で閉じられないまま、次の D00 が始まっています";
    if (open.parcel) {
      f.place = FindingPlace::kParcel;
      f.fude_index = open.parcel;
    }
    Add(kD00InBlock, std::move(f));
  }
  FileState::Block b;
  b.d00_line = static_cast<uint32_t>(line);
  fs.blocks.push_back(b);
  fs.block_name.assign(name.data(), name.size());
  fs.in_block = true;
}

void Checker::OnVertex(int64_t line, int32_t number, int32_t parcel, int32_t vertex,
                       bool in_block) {
  FileState& fs = *file_;
  if (!in_block) {
    Finding f;
    f.line = line;
    f.subject = std::to_string(number);
    f.message = parcel ? "B01 が D00 と D99 の間にありません (直前の区画の頂点に加えられます)"
                       : "B01 が D00 と D99 の間にありません";
    Add(kB01Alone, std::move(f));
  }
  if (parcel == 0) return;
  if (!fs.blocks.empty() && fs.blocks.back().parcel == 0 && in_block) fs.blocks.back().parcel = parcel;
  fs.NotePointOfParcel(number, parcel);
  fs.SetVertexLine(static_cast<uint32_t>(vertex - fs.first_vtx), line);
}

void Checker::OnBlockEnd(int64_t line, int32_t parcel, bool in_block) {
  FileState& fs = *file_;
  if (!in_block) {
    Finding f;
    f.line = line;
    f.message = "D99 に対応する D00 がありません";
    Add(kD99Alone, std::move(f));
  } else {
    fs.blocks.back().d99_line = static_cast<uint32_t>(line);
    fs.in_block = false;
  }
  if (parcel != 0) {
    // The closing vertex the reader appended: the first one again.
    const TFudeRec& r = stores_.fude.Get(parcel);
    fs.SetVertexLine(static_cast<uint32_t>(r.FirstVtx + r.VtxCount - 1 - fs.first_vtx), line);
  }
}

void Checker::OnEnd(int64_t /*lines*/) {
  FileState& fs = *file_;
  if (fs.in_block) {
    const FileState::Block& open = fs.blocks.back();
    Finding f;
    f.line = open.d00_line;
    f.subject = fs.block_name;
    f.message = "区画が D99 で閉じられないままファイルが終わっています";
    if (open.parcel) {
      f.place = FindingPlace::kParcel;
      f.fude_index = open.parcel;
    }
    Add(kOpenAtEnd, std::move(f));
  }
  fs.last_fude = stores_.fude.FudeCount();
  fs.DropLastParcel();
  NoteSources(fs);
  ended_.push_back(std::move(file_));
}

// Where each parcel of the file came from (the area list needs no check).
void Checker::NoteSources(const FileState& fs) {
  sources_.reserve(static_cast<size_t>(fs.last_fude - first_fude_ + 1));
  for (int32_t p = fs.first_fude; p <= fs.last_fude; ++p) {
    sources_.push_back({fs.index, 0, stores_.fude.Get(p).VtxCount});
  }
  for (const FileState::Block& b : fs.blocks) {
    if (b.parcel < fs.first_fude || b.parcel > fs.last_fude) continue;
    const int32_t n = stores_.fude.Get(b.parcel).VtxCount;
    sources_[static_cast<size_t>(b.parcel - first_fude_)] = {
        fs.index, b.d00_line, b.d99_line != 0 && n > 0 ? n - 1 : n};
  }
}

void Checker::Finish() {
  for (std::unique_ptr<FileState>& ended : ended_) {
    CheckContent(*ended);
    ended.reset();
  }
  ended_.clear();
}

void Checker::CheckContent(FileState& fs) {
  CheckPoints(fs, stores_, coordsys_params_);
  CheckParcels(fs);
  fs.findings.AddCapNotes();
}

void Checker::CheckParcels(const FileState& fs) {
  const FileParcels parcels(fs, stores_);
  std::vector<uint32_t> corners(parcels.Count(), 0);
  for (size_t i = 0; i < parcels.Count(); ++i) corners[i] = CheckRing(parcels, i, fs.findings);
  CheckSameNames(parcels, fs.findings);
  CheckOverlaps(parcels, corners, fs.findings);
}

int32_t Checker::Warnings() {
  Finish();
  int32_t n = 0;
  for (const auto& f : findings_) n += f->Warnings();
  return n;
}

int32_t Checker::Infos() {
  Finish();
  int32_t n = 0;
  for (const auto& f : findings_) n += f->Infos();
  return n;
}

std::vector<Finding> Checker::SortedFindings() {
  Finish();
  std::vector<Finding> out;
  for (const auto& file : findings_) {
    const size_t first = out.size();
    out.insert(out.end(), file->List().begin(), file->List().end());
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const Finding& a, const Finding& b) {
                       if (a.line != b.line) return a.line < b.line;
                       return a.line2 < b.line2;
                     });
  }
  return out;
}

const ParcelSource* Checker::Source(int32_t fude_index) const {
  if (first_fude_ == 0 || fude_index < first_fude_) return nullptr;
  const size_t k = static_cast<size_t>(fude_index - first_fude_);
  return k < sources_.size() ? &sources_[k] : nullptr;
}

}  // namespace sima2mif
