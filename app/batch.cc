#include "app/batch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "core/errors.h"
#include "core/new_folders.h"
#include "core/stores.h"
#include "core/ui_port.h"
#include "platform/env.h"
#include "run/conversion.h"
#include "run/input_files.h"

namespace sima2mif {

namespace {

// The file name of a path, and its stem: without the extension, the last
// dot not at the name's start beginning it (as for the companion files).
std::string FileName(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

bool IsDirectory(const std::string& path) {
  FileInfo info;
  return !path.empty() && Env::Default()->Stat(path, true, &info) == 0 &&
         info.kind == FileKind::kDirectory;
}

std::string Stem(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// True for the names of the inputs a folder stands for: .sim, .xml, .zip.
bool HasInputExtension(const std::string& name) {
  if (name.size() <= 4) return false;  // ".sim" alone is a hidden name
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return ext == ".sim" || ext == ".xml" || ext == ".zip";
}

// The inputs of `folder`, sorted; false with *message when it cannot be
// listed.
bool ListFolder(const std::string& folder, std::vector<std::string>* files,
                std::string* message) {
  std::vector<std::string> names;
  int err = Env::Default()->ListDir(folder, &names);
  if (err != 0) {
    *message = "フォルダ " + folder + " を読めません: " + SystemReason(err);
    return false;
  }
  std::sort(names.begin(), names.end());
  std::string prefix = IsPathSeparator(folder.back()) ? folder : folder + PreferredSeparator();
  for (const std::string& name : names) {
    if (HasInputExtension(name) && !IsDirectory(prefix + name)) files->push_back(prefix + name);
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
  return folder;
}

// The items of one input: one, or one per coordinate system of the map XML
// documents in it (each 任意座標系 document on its own).
void PlanInput(const std::string& input, const std::string& out_dir,
               std::vector<BatchItem>* items) {
  std::vector<MapDocument> maps;
  try {
    maps = ListMapDocuments(Env::Default(), input);
  } catch (const ConvError&) {
    maps.clear();  // the conversion reports it
  }
  const bool one_set =
      maps.empty() || std::all_of(maps.begin(), maps.end(), [&maps](const MapDocument& m) {
        return m.zone == maps.front().zone && (m.zone != 0 || maps.size() == 1);
      });
  if (one_set) {
    items->push_back(BatchItem{input, out_dir, {}});
    return;
  }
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
}

// The failure of an input as one line.
std::string FailureText(const BatchItem& item, const ConvError& e) {
  return e.path() == item.input ? e.what() : item.input + ": " + e.what();
}

// What a conversion of the batch tells besides its result: the notices
// (a repaired earlier write, a wait for another run), kept for the report.
class NoticeUi : public NullUi {
 public:
  explicit NoticeUi(std::vector<std::string>* notices) : notices_(notices) {}
  void Notice(const std::string& text) override { notices_->push_back(text); }

 private:
  std::vector<std::string>* notices_;
};

BatchResult ConvertOne(const BatchItem& item, const BatchSettings& settings) {
  BatchResult result;
  try {
    NoticeUi ui(&result.notices);
    SurveyStores stores;
    ConversionContext ctx{stores, ui, Env::Default(), settings.exe_path, settings.coordsys_params};
    ctx.zone_text = settings.zone_text;
    ctx.datum = settings.datum;
    if (settings.maps.html || settings.maps.svg) {
      ctx.extra_files = [&](const ExtraFileInputs& in) {
        return MapFiles(stores, in, settings.fude_table, settings.maps);
      };
    }
    ConversionOptions options = settings.options;
    options.only_maps = item.only_maps;
    ConversionSummary summary =
        ConvertFiles(ctx, {item.input}, item.out_dir, settings.fude_table, settings.ften_table,
                     settings.zten_table, options);
    result.ok = true;
    result.text = SummaryText(summary);
    result.warnings = summary.warnings;
    result.infos = summary.infos;
  } catch (const ConvError& e) {
    result.text = FailureText(item, e);
  } catch (const std::bad_alloc&) {
    result.text = item.input + ": メモリが足りません (-j で同時に変換する数を減らすか、ほかのプログラムを閉じてください)";
  }
  return result;
}

}  // namespace

bool PlanBatch(const std::vector<std::string>& args, const std::string& output_dir,
               std::vector<BatchItem>* items, std::string* message) {
  std::vector<std::string> inputs;
  for (const std::string& arg : args) {
    if (IsDirectory(arg)) {
      size_t before = inputs.size();
      if (!ListFolder(arg, &inputs, message)) return false;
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
    PlanInput(input, out + stem + PreferredSeparator(), items);
  }
  return true;
}

std::vector<BatchResult> RunBatch(
    const std::vector<BatchItem>& items, unsigned jobs, const BatchSettings& settings,
    const std::function<void(size_t finished, size_t failed)>& finished) {
  std::vector<BatchResult> results(items.size());
  // The umask can only be read by setting it for a moment, which must not
  // happen while another thread creates a file or folder: the first call
  // reads it once for the whole program, here, before any thread starts;
  // and the folders are made before any conversion starts.
  DefaultFileMode();
  std::vector<bool> ready(items.size(), true);
  std::vector<NewFolders> made;
  made.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    made.emplace_back(Env::Default());
    try {
      CreateOutputFolder(made[i], items[i].out_dir);
    } catch (const ConvError& e) {
      results[i].text = FailureText(items[i], e);
      ready[i] = false;
    }
  }
  std::atomic<size_t> next{0};
  std::mutex report_mutex;
  size_t done = 0;
  size_t failed = 0;
  auto work = [&] {
    for (size_t i = next++; i < items.size(); i = next++) {
      if (ready[i]) results[i] = ConvertOne(items[i], settings);
      std::lock_guard<std::mutex> lock(report_mutex);
      ++done;
      if (!results[i].ok) ++failed;
      if (finished) finished(done, failed);
    }
  };
  size_t threads = std::min<size_t>(std::max(jobs, 1u), items.size());
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads: the ones running take the rest
    }
  }
  work();  // this thread is one of the workers
  for (std::thread& t : pool) t.join();
  // A failed input leaves nothing, not even the folders made for it. The
  // last inputs' first: a folder made for an earlier input may hold theirs.
  for (size_t i = items.size(); i-- > 0;) {
    if (results[i].ok) {
      made[i].Keep();
    } else {
      made[i].Remove();
    }
  }
  return results;
}

unsigned DefaultJobs() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace sima2mif
