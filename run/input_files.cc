#include "run/input_files.h"

#include <algorithm>
#include <memory>

#include "core/errors.h"
#include "mapxml/zip_archive.h"
#include "sima/sima_reader.h"

namespace sima2mif {

namespace {

// Enough of a file to tell what it is, and to reach a map XML's 座標系.
constexpr size_t kHeadBytes = 64 * 1024;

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

bool EndsWithIgnoringCase(const std::string& name, const char* ext) {
  const size_t n = std::char_traits<char>::length(ext);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

// Reads the map XML documents of inputs, bare or in archives.
class MapReading {
 public:
  MapReading(SurveyStores& stores, UiPort& ui, Checker* checker, const InputOptions& options,
             InputResult* result)
      : stores_(stores), ui_(ui), checker_(checker), options_(options), result_(result) {}

  void Document(std::string& bytes, const std::string& name) {
    if (!Wanted(name)) return;
    if (checker_) checker_->BeginFile(name);
    const MapXmlInfo info = ReadMapXml(bytes, name, stores_, ui_, options_.map_xml, checker_);
    result_->maps.push_back({name, info.zone, info.map_name});
    result_->outside += info.outside;
    result_->sheets += info.sheets;
  }

  // The archive's .xml members as documents, its .zip members as archives.
  void Archive(const ZipArchive& zip, int depth, uint64_t progress_total) {
    const ZipLimits limits;
    const std::vector<ZipArchive::Member>& members = zip.Members();
    for (size_t i = 0; i < members.size(); ++i) {
      const ZipArchive::Member& m = members[i];
      const std::string name = zip.display() + "/" + m.name;
      if (depth == 1 && progress_total > 0) {
        ui_.ReadProgress(progress_total * i / members.size(), progress_total);
      }
      if (EndsWithIgnoringCase(m.name, ".xml")) {
        if (!WantedSomewhere(name)) continue;
        zip.ReadInto(m, limits, &buffer_);
        Document(buffer_, name);
      } else if (EndsWithIgnoringCase(m.name, ".zip")) {
        if (depth >= limits.max_depth) {
          throw ConvError(name, 0, "ZIP の入れ子が深すぎます (" + std::to_string(limits.max_depth) + " 段まで)");
        }
        if (!WantedSomewhere(name)) continue;
        const std::unique_ptr<ZipArchive> inner = ZipArchive::OpenMemory(zip.Read(m, limits), name);
        Archive(*inner, depth + 1, 0);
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

InputKind KindOf(std::string_view head) {
  if (LooksLikeZip(head)) return InputKind::kZip;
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
  const InputKind kind = KindOf(head);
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
      reading.Archive(*zip, 1, size);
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
  std::vector<MapDocument> maps;
  const auto peek = [&maps](const std::string& bytes, const std::string& name,
                            const std::function<std::string()>& whole) {
    MapXmlInfo info;
    if (SniffXml(bytes) != XmlKind::kMapXml) throw ConvError(name, 0, "地図XMLではありません");
    // A header longer than the head: read the document.
    if (!PeekMapXml(bytes, &info) && !PeekMapXml(whole(), &info)) {
      throw ConvError(name, 0, "地図XMLの座標系を読み取れません");
    }
    maps.push_back({name, info.zone, info.map_name});
  };
  switch (KindOf(head)) {
    case InputKind::kSima:
      break;
    case InputKind::kXml:
      peek(head, path, [&] { return ReadFileBytes(env, path, 0); });
      break;
    case InputKind::kZip: {
      const ZipLimits limits;
      std::function<void(const ZipArchive&, int)> walk = [&](const ZipArchive& zip, int depth) {
        for (const ZipArchive::Member& m : zip.Members()) {
          const std::string name = zip.display() + "/" + m.name;
          if (EndsWithIgnoringCase(m.name, ".xml")) {
            peek(zip.ReadHead(m, kHeadBytes), name, [&] { return zip.Read(m, limits); });
          } else if (EndsWithIgnoringCase(m.name, ".zip") && depth < limits.max_depth) {
            walk(*ZipArchive::OpenMemory(zip.Read(m, limits), name), depth + 1);
          }
        }
      };
      walk(*ZipArchive::OpenFile(env, path, path), 1);
      break;
    }
  }
  return maps;
}

}  // namespace sima2mif
