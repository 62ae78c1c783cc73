#include "run/batch_plan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "core/errors.h"
#include "platform/env.h"
#include "mapxml/map_xml.h"
#include "run/input_files.h"

namespace sima2mif {

namespace {

// The file name of a path, and its stem: without the extension, the last
// dot not at the name's start beginning it (as for the companion files).
std::string FileName(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

bool IsDirectory(Env* env, const std::string& path) {
  FileInfo info;
  return !path.empty() && env->Stat(path, true, &info) == 0 &&
         info.kind == FileKind::kDirectory;
}

std::string Stem(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// True for the names of the inputs a folder stands for: .sim, .xml, .zip.
bool HasInputExtension(const std::string& name) {
  if (name.size() <= 4) return false;  // ".sim" alone is a hidden name
  return EndsWithIgnoringCase(name, ".sim") || EndsWithIgnoringCase(name, ".xml") ||
         EndsWithIgnoringCase(name, ".zip");
}

// The inputs of `folder`, sorted; false with *message when it cannot be
// listed.
bool ListFolder(Env* env, const std::string& folder, std::vector<std::string>* files,
                std::string* message) {
  std::vector<std::string> names;
  int err = env->ListDir(folder, &names);
  if (err != 0) {
    *message = "フォルダ " + folder + " を読めません: " + SystemReason(err);
    return false;
  }
  std::sort(names.begin(), names.end());
  std::string prefix = IsPathSeparator(folder.back()) ? folder : folder + PreferredSeparator();
  for (const std::string& name : names) {
    if (HasInputExtension(name) && !IsDirectory(env, prefix + name)) files->push_back(prefix + name);
  }
  return true;
}

// A folder name made of `name` (UTF-8): the characters file systems refuse
// become "_"; empty when nothing usable is left.
std::string FolderName(const std::string& name) {
  std::string folder;
  for (char c : name) {
    const bool refused = static_cast<unsigned char>(c) < 0x20 || std::strchr("/\\:*?\"<>|", c);
    folder += refused ? '_' : c;
  }
  if (folder.find_first_not_of(". ") == std::string::npos) return std::string();
  // No longer than a name any file system takes (UTF-8, cut between
  // characters), and the same folder on Windows, which drops dots and
  // blanks at a name's end and keeps device names (CON, COM1 …) for the
  // devices.
  constexpr size_t kMaxBytes = 100;
  if (folder.size() > kMaxBytes) {
    size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(folder[cut]) & 0xC0) == 0x80) --cut;
    folder.resize(cut);
  }
  if (folder.back() == '.' || folder.back() == ' ') folder.back() = '_';
  std::string stem = folder.substr(0, folder.find('.'));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool device = stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" ||
                      (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                       std::isdigit(static_cast<unsigned char>(stem[3])));
  if (device) folder.insert(stem.size(), "_");
  return folder;
}

}  // namespace

size_t PlanInputSets(Env* env, const std::string& input, const std::string& out_dir,
                     std::vector<BatchItem>* items) {
  std::vector<MapDocument> maps;
  try {
    maps = ListMapDocuments(env, input);
  } catch (const ConvError&) {
    maps.clear();  // the conversion reports it
  }
  const bool one_set =
      maps.empty() || std::all_of(maps.begin(), maps.end(), [&maps](const MapDocument& m) {
        return m.zone == maps.front().zone && (m.zone != 0 || maps.size() == 1);
      });
  if (one_set) {
    items->push_back(BatchItem{input, out_dir, {}});
    return 1;
  }
  const size_t before = items->size();
  const std::string sep(1, PreferredSeparator());
  std::map<int, size_t> zone_items;   // zone → index into *items
  std::set<std::string> arbitrary;    // folder keys taken under 任意座標系
  for (const MapDocument& m : maps) {
    if (m.zone != 0) {
      auto [it, added] = zone_items.emplace(m.zone, items->size());
      if (added) items->push_back(BatchItem{input, out_dir + CrsText(m.zone) + sep, {}});
      (*items)[it->second].only_maps.push_back(m.name);
      continue;
    }
    std::string name = FolderName(m.map_name);
    if (name.empty()) name = FolderName(Stem(FileName(m.name)));
    std::string folder = name;
    for (int n = 2; !arbitrary.insert(FileNameKey(folder)).second; ++n) {
      folder = name + "-" + std::to_string(n);
    }
    items->push_back(BatchItem{input, out_dir + CrsText(0) + sep + folder + sep, {m.name}});
  }
  // Each set is told where the documents of the others lie, for the check
  // of where its maps lie (a map declared in another zone than its
  // neighbours' lands in a set of its own).
  for (size_t i = before; i < items->size(); ++i) {
    BatchItem& item = (*items)[i];
    for (const MapDocument& m : maps) {
      if (m.zone == 0 || !m.has_point ||
          std::find(item.only_maps.begin(), item.only_maps.end(), m.name) != item.only_maps.end()) {
        continue;
      }
      item.neighbour_maps.push_back(NeighbourMap{m.name, m.zone, m.point_x, m.point_y});
    }
  }
  return items->size() - before;
}

bool PlanBatch(Env* env, const std::vector<std::string>& args, const std::string& output_dir,
               std::vector<BatchItem>* items, std::string* message) {
  std::vector<std::string> inputs;
  for (const std::string& arg : args) {
    if (IsDirectory(env, arg)) {
      size_t before = inputs.size();
      if (!ListFolder(env, arg, &inputs, message)) return false;
      if (inputs.size() == before) {
        *message = "フォルダ " + arg + " に .sim、.xml、.zip のファイルがありません";
        return false;
      }
    } else {
      inputs.push_back(arg);
    }
  }
  if (inputs.empty()) {
    *message = "入力ファイルが指定されていません";
    return false;
  }
  std::string out =
      IsPathSeparator(output_dir.back()) ? output_dir : output_dir + PreferredSeparator();
  std::map<std::string, std::string> by_stem;
  items->clear();
  for (const std::string& input : inputs) {
    std::string stem = Stem(FileName(input));
    if (stem.empty() || stem == "." || stem == "..") {
      *message = "入力ファイル \"" + input + "\" からは出力先のフォルダ名が決まりません";
      return false;
    }
    // Stems the file system takes for one name (A and a on Windows) would
    // share a folder, the later conversion replacing the earlier's tables.
    auto [it, added] = by_stem.emplace(FileNameKey(stem), input);
    if (!added) {
      *message = "入力ファイル " + it->second + " と " + input + " は名前 (拡張子を除く) \"" +
                 stem + "\" が同じで、出力先のフォルダ " + out + stem + "/ が重なります";
      return false;
    }
    PlanInputSets(env, input, out + stem + PreferredSeparator(), items);
  }
  return true;
}

}  // namespace sima2mif
