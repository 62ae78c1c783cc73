#include "run/input_files.h"

#include <algorithm>
#include <memory>

#include "core/errors.h"
#include "mapxml/inflate_budget.h"
#include "mapxml/xml_doc.h"
#include "mapxml/zip_archive.h"
#include "sima/sima_reader.h"

namespace sima2mif {

namespace {

// Enough of a file to tell what it is, and to reach a map XML's 座標系.
constexpr size_t kHeadBytes = 64 * 1024;

// An empty path takes precedence over `err`, so callers may pass 0 for it when no file was tried.
[[noreturn]] void CannotOpen(const std::string& path, int err) {
  if (path.empty()) throw ConvError("", 0, "入力ファイルが指定されていません");
  throw ConvError(path, 0, "入力ファイルを開けません: " + SystemReason(err));
}

// The first `limit` bytes of the file (all of it when limit is 0).
std::string ReadFileBytes(Env* env, const std::string& path, size_t limit) {
  std::string bytes;
  bool opened = false;
  if (const int err = env->ReadFileToString(path, &bytes, limit == 0 ? SIZE_MAX : limit, &opened)) {
    if (!opened) CannotOpen(path, err);
    throw ConvError(path, 0, "入力ファイルを読めません: " + SystemReason(err));
  }
  return bytes;
}

std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MB"; }

// What the archives of one input inflate: each member checked against the
// limits before it is inflated, what the input holds at once kept within
// its share of the process's budget, and what it inflates in all within a
// multiple of the input's size (a municipality's archive inflates to
// gigabytes, but one document at a time and in proportion to its size).
class Inflation {
 public:
  explicit Inflation(uint64_t input_bytes)
      : share_(InflateBudget::Process()),
        total_cap_(std::max(limits_.max_ratio * input_bytes, limits_.min_ratio_bytes * 64)) {}

  const ZipLimits& Limits() const { return limits_; }

  // Checks the member `m` of `zip` and holds its size until the result
  // ends; throws ConvError naming the member when it is refused.
  std::unique_ptr<HeldBytes> Take(const ZipArchive& zip, const ZipArchive::Member& m) {
    const std::string name = zip.display() + "/" + m.name;
    zip.CheckSize(m, limits_);
    inflated_ += m.size;
    if (inflated_ > total_cap_) {
      throw ConvError(name, 0,
                      "展開した中身の合計が " + Megabytes(inflated_) + " になり、入力の大きさの " +
                          std::to_string(limits_.max_ratio) + " 倍を超えます");
    }
    if (!share_.Hold(m.size)) {
      throw ConvError(name, 0,
                      "展開すると、入れ子の ZIP と文書を合わせて一度に " + Megabytes(share_.Held() + m.size) +
                          " を持つことになり、上限の " + Megabytes(share_.Cap()) + " を超えます");
    }
    return std::make_unique<HeldBytes>(share_, m.size);
  }

  // The member ZIP `m` of `zip`, opened from memory.
  std::unique_ptr<ZipArchive> OpenInner(const ZipArchive& zip, const ZipArchive::Member& m) {
    const std::string name = zip.display() + "/" + m.name;
    if (m.size == 0) throw ConvError(name, 0, "ZIP ファイルとして読めません (空のファイルです)");
    return ZipArchive::OpenMemory(zip.Read(m, limits_), name);
  }

 private:
  const ZipLimits limits_;
  InflateBudget::Input share_;
  const uint64_t total_cap_;
  uint64_t inflated_ = 0;
};

// Reads the map XML documents of inputs, bare or in archives.
class MapReading {
 public:
  // Keeps references and pointers to all its arguments, so they must outlive it; `checker` may be
  // null.
  MapReading(SurveyStores& stores, UiPort& ui, Checker* checker, const InputOptions& options,
             InputResult* result)
      : stores_(stores), ui_(ui), checker_(checker), options_(options), result_(result) {}

  // An unwanted document is dropped before the checker hears of it. The result is added to only
  // after ReadMapXml returns, so a document that throws is not listed.
  void Document(std::string& bytes, const std::string& name) {
    if (!Wanted(name)) return;
    if (checker_) checker_->BeginFile(name);
    const MapXmlInfo info = ReadMapXml(bytes, name, stores_, ui_, options_.map_xml, checker_);
    result_->maps.push_back({name, info.zone, info.map_name});
    result_->outside += info.outside;
    result_->sheets += info.sheets;
  }

  // The archive's .xml members as documents, its .zip members as archives.
  void Archive(const ZipArchive& zip, int depth, uint64_t progress_total, Inflation& inflation) {
    const int max_depth = inflation.Limits().max_depth;
    const std::vector<ZipArchive::Member>& members = zip.Members();
    for (size_t i = 0; i < members.size(); ++i) {
      const ZipArchive::Member& m = members[i];
      const std::string name = zip.display() + "/" + m.name;
      if (depth == 1 && progress_total > 0) {
        ui_.ReadProgress(progress_total * i / members.size(), progress_total);
      }
      if (EndsWithIgnoringCase(m.name, ".xml")) {
        if (!WantedSomewhere(name)) continue;
        const std::unique_ptr<HeldBytes> held = inflation.Take(zip, m);
        zip.ReadInto(m, inflation.Limits(), &buffer_);
        Document(buffer_, name);
      } else if (EndsWithIgnoringCase(m.name, ".zip")) {
        if (depth >= max_depth) {
          throw ConvError(name, 0, "ZIP の入れ子が深すぎます (" + std::to_string(max_depth) + " 段まで)");
        }
        if (!WantedSomewhere(name)) continue;
        const std::unique_ptr<HeldBytes> held = inflation.Take(zip, m);
        Archive(*inflation.OpenInner(zip, m), depth + 1, 0, inflation);
      }
    }
  }

 private:
  bool Wanted(const std::string& name) const {
    const std::vector<std::string>& only = options_.only_maps;
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  }
  // A wanted document lies at or below `name`.
  bool WantedSomewhere(const std::string& name) const {
    // Used to prune the walk, while Wanted needs the exact name. The slash test keeps the match to
    // whole path parts: for a wanted "a.zip/b.zip/m.xml", the name "a.zip/b.zip" passes but
    // "a.zip/b" does not.
    if (options_.only_maps.empty()) return true;
    for (const std::string& w : options_.only_maps) {
      if (w == name || (w.size() > name.size() && w.compare(0, name.size(), name) == 0 &&
                        w[name.size()] == '/')) {
        return true;
      }
    }
    return false;
  }

  SurveyStores& stores_;
  UiPort& ui_;
  Checker* checker_;
  const InputOptions& options_;
  InputResult* result_;
  std::string buffer_;  // the documents' bytes, one after the other
};

enum class InputKind { kSima, kXml, kZip };

// What a file is, by its first bytes `head`, and for an archive by its
// name too (an empty or damaged .zip is refused as a ZIP, not read as
// SIMA); throws ConvError for an empty archive.
InputKind KindOf(std::string_view head, const std::string& path) {
  if (LooksLikeZip(head) || EndsWithIgnoringCase(path, ".zip")) {
    if (head.empty()) throw ConvError(path, 0, "ZIP ファイルとして読めません (空のファイルです)");
    return InputKind::kZip;
  }
  if (SniffXml(head) != XmlKind::kNotXml) return InputKind::kXml;
  return InputKind::kSima;
}

void ReadSimaInput(Env* env, const std::string& path, SurveyStores& stores, UiPort& ui,
                   Checker* checker) {
  int err = 0;
  if (checker) checker->BeginFile(path);
  if (!ReadSima(env, path, stores, ui, &err, checker)) CannotOpen(path, err);
}

}  // namespace

InputResult ReadInputFile(Env* env, const std::string& path, SurveyStores& stores, UiPort& ui,
                          Checker* checker, const InputOptions& options) {
  if (path.empty()) CannotOpen(path, 0);
  const std::string head = ReadFileBytes(env, path, kHeadBytes);
  const InputKind kind = KindOf(head, path);
  InputResult result;
  if (kind == InputKind::kSima) {
    ReadSimaInput(env, path, stores, ui, checker);
    return result;
  }
  const SurveyStores::Mark mark = stores.GetMark();
  try {
    MapReading reading(stores, ui, checker, options, &result);
    if (kind == InputKind::kXml) {
      ui.ReadProgress(0, head.size());
      std::string bytes = ReadFileBytes(env, path, 0);
      reading.Document(bytes, path);
      ui.ReadProgress(bytes.size(), bytes.size());
    } else {
      const std::unique_ptr<ZipArchive> zip = ZipArchive::OpenFile(env, path, path);
      FileInfo info;
      const uint64_t size = env->Stat(path, true, &info) == 0 ? info.size : 0;
      Inflation inflation(size);
      reading.Archive(*zip, 1, size, inflation);
      if (result.maps.empty()) throw ConvError(path, 0, "ZIP ファイルに地図XMLがありません");
      ui.ReadProgress(size, size);
    }
  } catch (...) {
    stores.Rollback(mark);
    throw;
  }
  return result;
}

std::vector<MapDocument> ListMapDocuments(Env* env, const std::string& path) {
  const std::string head = ReadFileBytes(env, path, kHeadBytes);
  const InputKind kind = KindOf(head, path);
  std::vector<MapDocument> maps;
  const auto peek = [&maps](const std::string& bytes, const std::string& name,
                            const std::function<std::string()>& whole) {
    MapXmlInfo info;
    if (const std::string_view wide = WideEncodingOf(bytes); !wide.empty()) {
      throw ConvError(name, 0, "UTF-8 ではありません (" + std::string(wide) + ")");
    }
    if (SniffXml(bytes) != XmlKind::kMapXml) throw ConvError(name, 0, "地図XMLではありません");
    // A header longer than the head: read the document.
    if (!PeekMapXml(bytes, &info) && !PeekMapXml(whole(), &info)) {
      throw ConvError(name, 0, "地図XMLの座標系を読み取れません");
    }
    maps.push_back({name, info.zone, info.map_name, info.has_point, info.point_x, info.point_y});
  };
  switch (kind) {
    case InputKind::kSima:
      break;
    case InputKind::kXml:
      peek(head, path, [&] { return ReadFileBytes(env, path, 0); });
      break;
    case InputKind::kZip: {
      const std::unique_ptr<ZipArchive> zip = ZipArchive::OpenFile(env, path, path);
      FileInfo info;
      Inflation inflation(env->Stat(path, true, &info) == 0 ? info.size : 0);
      const ZipLimits& limits = inflation.Limits();
      std::function<void(const ZipArchive&, int)> walk = [&](const ZipArchive& archive, int depth) {
        for (const ZipArchive::Member& m : archive.Members()) {
          const std::string name = archive.display() + "/" + m.name;
          if (EndsWithIgnoringCase(m.name, ".xml")) {
            archive.CheckSize(m, limits);
            peek(archive.ReadHead(m, kHeadBytes), name, [&] {
              const std::unique_ptr<HeldBytes> held = inflation.Take(archive, m);
              return archive.Read(m, limits);
            });
          } else if (EndsWithIgnoringCase(m.name, ".zip") && depth < limits.max_depth) {
            const std::unique_ptr<HeldBytes> held = inflation.Take(archive, m);
            walk(*inflation.OpenInner(archive, m), depth + 1);
          }
        }
      };
      walk(*zip, 1);
      break;
    }
  }
  return maps;
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view ext) {
  const size_t n = ext.size();
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

}  // namespace sima2mif
