#include "app/cli.h"

#include <cstdint>
#include <new>
#include <optional>
#include <set>

#include "app/batch.h"
#include "check/checker.h"
#include "core/companion.h"
#include "core/coordsys_list.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "core/plane_zones.h"
#include "core/stores.h"
#include "core/ui_port.h"
#include "map/svg_map.h"
#include "mif/mif_writer.h"
#include "mif/out_file.h"
#include "mif/output_set.h"
#include "platform/env.h"
#include "run/conversion.h"

namespace sima2mif {

namespace {

constexpr const char* kProgram = "sima2mif";

struct Options {
  std::string output_dir = ".";
  std::optional<std::string> coordsys;        // UTF-8, as given
  std::optional<std::string> coordsys_entry;  // the number, as given
  std::optional<std::string> zone;            // as given
  std::optional<std::string> datum;           // as given
  std::optional<std::string> epsg;            // as given
  bool list_coordsys = false;
  std::string fude_table = kDefaultParcelTable;
  std::string ften_table = kDefaultBoundaryTable;
  std::string zten_table = kDefaultControlTable;
  bool no_map = false;
  std::optional<std::string> map_only;  // the map's path, as given
  bool quiet = false;
  bool check = false;
  bool area = false;
  bool elevation = false;
  bool each = false;
  std::optional<std::string> jobs;  // the number, as given
  bool help = false;
  bool version = false;
  std::vector<std::string> inputs;
};

// A mistake in the arguments: exit status 2.
struct UsageError {
  std::string message;
};

// The option that takes the next argument, or null when `name` is a flag.
std::string* ValueOf(Options& o, const std::string& name) {
  if (name == "output-dir" || name == "o") return &o.output_dir;
  if (name == "parcel-table") return &o.fude_table;
  if (name == "boundary-table") return &o.ften_table;
  if (name == "control-table") return &o.zten_table;
  if (name == "coordsys" || name == "c") return &o.coordsys.emplace();
  if (name == "coordsys-entry") return &o.coordsys_entry.emplace();
  if (name == "map-only") return &o.map_only.emplace();
  if (name == "zone") return &o.zone.emplace();
  if (name == "datum") return &o.datum.emplace();
  if (name == "epsg") return &o.epsg.emplace();
  if (name == "jobs" || name == "j") return &o.jobs.emplace();
  return nullptr;
}

bool SetFlag(Options& o, const std::string& name) {
  if (name == "list-coordsys") {
    o.list_coordsys = true;
  } else if (name == "no-map") {
    o.no_map = true;
  } else if (name == "quiet" || name == "q") {
    o.quiet = true;
  } else if (name == "check") {
    o.check = true;
  } else if (name == "area") {
    o.area = true;
  } else if (name == "elevation") {
    o.elevation = true;
  } else if (name == "each") {
    o.each = true;
  } else if (name == "help" || name == "h") {
    o.help = true;
  } else if (name == "version" || name == "V") {
    o.version = true;
  } else {
    return false;
  }
  return true;
}

std::string Shown(const std::string& name) {
  return (name.size() == 1 ? "-" : "--") + name;
}

Options Parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      o.inputs.insert(o.inputs.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      size_t eq = a.find('=');
      std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      if (std::string* value = ValueOf(o, name)) {
        if (eq != std::string::npos) {
          *value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
          *value = args[++i];
        } else {
          throw UsageError{"オプション " + Shown(name) + " には値が必要です"};
        }
      } else if (eq != std::string::npos && SetFlag(o, name)) {
        throw UsageError{"オプション " + Shown(name) + " は値を取りません"};
      } else if (!SetFlag(o, name)) {
        throw UsageError{"不明なオプションです: " + a};
      }
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      // Short options, possibly bundled: -qo DIR, -oDIR.
      for (size_t k = 1; k < a.size(); ++k) {
        std::string name(1, a[k]);
        if (std::string* value = ValueOf(o, name)) {
          if (k + 1 < a.size()) {
            *value = a.substr(k + 1);
          } else if (i + 1 < args.size()) {
            *value = args[++i];
          } else {
            throw UsageError{"オプション -" + name + " には値が必要です"};
          }
          break;
        }
        if (!SetFlag(o, name)) throw UsageError{"不明なオプションです: -" + name};
      }
      continue;
    }
    o.inputs.push_back(a);
  }
  return o;
}

void CheckTableNames(const Options& o) {
  const std::pair<const char*, const std::string*> tables[] = {
      {"--parcel-table", &o.fude_table},
      {"--boundary-table", &o.ften_table},
      {"--control-table", &o.zten_table},
  };
  std::set<std::string> seen;
  for (const auto& [option, name] : tables) {
    if (name->empty()) throw UsageError{std::string(option) + " のテーブル名が空です"};
    if (name->find('/') != std::string::npos) {
      throw UsageError{std::string(option) + " のテーブル名 \"" + *name +
                       "\" に「/」は使えません (出力先は -o で指定します)"};
    }
    if (!seen.insert(*name).second) {
      throw UsageError{"テーブル名 \"" + *name + "\" が二つのテーブルに指定されています"};
    }
  }
}

// The list file's entries; an unreadable list is an input failure.
std::vector<std::string> LoadList(const std::string& path) {
  std::vector<std::string> entries;
  int err = 0;
  if (!ReadCoordSysList(path, &entries, &err)) {
    throw ConvError(path, 0, "座標系リストファイルを開けません: " + SystemReason(err));
  }
  return entries;
}

// A positive decimal number of at most nine digits, else 0.
size_t PositiveNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
  }
  return std::stoul(text);
}

// A whole number of at most 9 digits, or -1.
long SmallNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return -1;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  return std::stol(text);
}

// The parameters of a plane rectangular zone chosen by --zone and --datum,
// or by --epsg.
std::string ZoneParams(const Options& o) {
  ZoneDatum datum = ZoneDatum::kJgd2011;
  long zone = 0;
  if (o.epsg) {
    if (o.zone || o.datum) throw UsageError{"--epsg と --zone/--datum は同時に指定できません"};
    const long code = SmallNumber(*o.epsg);
    std::optional<ZoneOfEpsg> z = PlaneZoneOfEpsg(static_cast<int>(code));
    if (!z) {
      throw UsageError{"EPSG コード \"" + *o.epsg +
                       "\" には対応していません。平面直角座標系の " +
                       std::to_string(kFirstEpsgJgd2011) + "–" +
                       std::to_string(kFirstEpsgJgd2011 + kLastZone - 1) + " (JGD2011)、" +
                       std::to_string(kFirstEpsgJgd2000) + "–" +
                       std::to_string(kFirstEpsgJgd2000 + kLastZone - 1) + " (JGD2000)、" +
                       std::to_string(kFirstEpsgTokyo) + "–" +
                       std::to_string(kFirstEpsgTokyo + kLastZone - 1) +
                       " (旧日本測地系 Tokyo) を指定してください"};
    }
    zone = z->zone;
    datum = z->datum;
  } else {
    if (!o.zone) throw UsageError{"--datum は --zone と一緒に指定します"};
    zone = SmallNumber(*o.zone);
    if (zone < kFirstZone || zone > kLastZone) {
      throw UsageError{"--zone には平面直角座標系の系番号 " + std::to_string(kFirstZone) + "–" +
                       std::to_string(kLastZone) + " を指定します: \"" + *o.zone + "\""};
    }
    if (o.datum) {
      const struct {
        const char* name;
        ZoneDatum datum;
      } names[] = {{"jgd2011", ZoneDatum::kJgd2011},
                   {"jgd2000", ZoneDatum::kJgd2000},
                   {"tokyo", ZoneDatum::kTokyo}};
      std::string lower = *o.datum;
      for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      bool found = false;
      for (const auto& n : names) {
        if (lower == n.name) {
          datum = n.datum;
          found = true;
        }
      }
      if (!found) {
        throw UsageError{"--datum には jgd2011、jgd2000、tokyo のどれかを指定します: \"" +
                         *o.datum + "\""};
      }
    }
  }
  return *PlaneZoneParams(static_cast<int>(zone), datum);
}

// The projection parameters (CP932) that the options choose.
std::string CoordSysParams(const Options& o, const std::string& list_path) {
  const int ways = (o.coordsys ? 1 : 0) + (o.coordsys_entry ? 1 : 0) +
                   (o.zone || o.datum || o.epsg ? 1 : 0);
  if (ways > 1) {
    throw UsageError{
        "座標系は --coordsys、--coordsys-entry、--zone (--datum)、--epsg のどれか一つで指定します"};
  }
  if (o.zone || o.datum || o.epsg) return ZoneParams(o);
  if (o.coordsys) {
    std::string cp932;
    if (!Utf8ToCp932(*o.coordsys, &cp932)) {
      throw UsageError{"座標系のパラメータ \"" + *o.coordsys +
                       "\" に Shift_JIS (CP932) で表せない文字があります"};
    }
    return cp932;
  }
  if (o.coordsys_entry) {
    const std::string& text = *o.coordsys_entry;
    size_t n = PositiveNumber(text);
    if (n == 0) {
      throw UsageError{"--coordsys-entry には 1 以上の番号を指定します: \"" + text + "\""};
    }
    std::vector<std::string> entries = LoadList(list_path);
    if (n > entries.size()) {
      throw UsageError{"座標系リスト " + list_path + " にエントリ " + std::to_string(n) +
                       " はありません (" + std::to_string(entries.size()) + " 件)"};
    }
    return std::string(CoordSysParamsOf(entries[n - 1]));
  }
  return std::string();
}

// The coordinate system as the map's title shows it (UTF-8): the list
// entry's display text, the parameters given, or empty for none.
std::string ZoneText(const Options& o, const std::string& list_path) {
  if (o.coordsys) {
    return o.coordsys->empty() ? std::string() : "CoordSys Earth Projection " + *o.coordsys;
  }
  if (o.coordsys_entry) {
    std::vector<std::string> entries = LoadList(list_path);
    const std::string& entry = entries[std::stoul(*o.coordsys_entry) - 1];
    return Cp932ToUtf8Lossy(entry.substr(0, entry.find(',')));
  }
  if (o.epsg) return "EPSG:" + *o.epsg + "  CoordSys Earth Projection " + ZoneParams(o);
  if (o.zone) return "平面直角座標系 第" + *o.zone + "系  CoordSys Earth Projection " + ZoneParams(o);
  return std::string();
}

// Prints reading progress on one terminal line.
class CliUi : public UiPort {
 public:
  CliUi(std::ostream& err, bool show, size_t inputs) : err_(err), show_(show), inputs_(inputs) {}

  void ShowMessage(const std::string&, const std::string&) override {}
  void ShowError(const std::string&) override {}
  void ProcessEvents() override {}
  void Notice(const std::string& text) override {
    Finish();
    err_ << kProgram << ": " << text << "\n";
    err_.flush();
  }
  void ReadProgress(uint64_t done, uint64_t total) override {
    if (!show_) return;
    if (done == 0) ++file_;
    err_ << "\r読み込み中";
    if (inputs_ > 1) err_ << " (" << file_ << "/" << inputs_ << ")";
    if (total > 0) {
      err_ << " " << (done >= total ? 100 : done * 100 / total) << "%";
    } else {
      err_ << " " << done / (1024 * 1024) << " MB";
    }
    err_.flush();
    shown_ = true;
  }
  // Clears the progress line before anything else is printed.
  void Finish() {
    if (shown_) err_ << "\r\x1b[K";
    shown_ = false;
  }

 private:
  std::ostream& err_;
  bool show_;
  size_t inputs_;
  size_t file_ = 0;
  bool shown_ = false;
};

// Runs a planned batch and reports it: one line per input in the order
// given (failures even when quiet), after what the input's conversion
// noticed, and a total. Returns the exit status.
int RunEach(const std::vector<BatchItem>& items, unsigned jobs, const BatchSettings& settings,
            std::ostream& err, bool progress, bool quiet) {
  bool shown = false;
  auto finished = [&](size_t done, size_t failed) {
    if (!progress) return;
    err << "\r変換中 " << done << "/" << items.size();
    if (failed > 0) err << " (失敗 " << failed << ")";
    err.flush();
    shown = true;
  };
  finished(0, 0);
  std::vector<BatchResult> results = RunBatch(items, jobs, settings, finished);
  if (shown) err << "\r\x1b[K";
  size_t failed = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    for (const std::string& notice : results[i].notices) {
      err << kProgram << ": " << notice << "\n";  // it names the folder
    }
    if (!results[i].ok) {
      ++failed;
      err << kProgram << ": 失敗: " << results[i].text << "\n";
    } else if (!quiet) {
      err << kProgram << ": ok: " << items[i].input << ": " << results[i].text << "\n";
    }
  }
  if (!quiet) {
    err << kProgram << ": 合計 " << items.size() << " 件: 成功 " << items.size() - failed
        << " 件、失敗 " << failed << " 件\n";
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

void PrintUsage(std::ostream& out) {
  out << "Usage: sima2mif [options] INPUT.sim [INPUT.sim ...]\n"
         "       sima2mif --each [-j N] -o DIR [options] INPUT.sim|FOLDER ...\n"
         "Converts SIMA survey files into three MapInfo MIF/MID table pairs:\n"
         "boundary points (筆界点), control points (図根点) and parcels (調査後).\n"
         "Several inputs are read in order and written once, as merged tables.\n"
#ifdef _WIN32
         "The window is sima2mif.exe: double-click it, or run sima2mif.exe [FILE].\n"
#else
         "Without arguments sima2mif opens its window.\n"
#endif
         "\n"
         "  -o, --output-dir DIR       directory that receives the six files and the map\n"
         "                             (default: current directory; must exist)\n"
         "  -c, --coordsys PARAMS      projection parameters, written after\n"
         "                             \"CoordSys Earth Projection \" (default: none,\n"
         "                             a local plane in metres)\n"
         "      --coordsys-entry N     parameters of entry N (1-based) of the\n"
         "                             coordinate-system list file sima2mif.PRJ\n"
         "      --zone N               plane rectangular zone N (1-19, 平面直角座標系 第N系)\n"
         "      --datum D              its datum: jgd2011 (default), jgd2000 or tokyo\n"
         "      --epsg CODE            the zone of an EPSG code: 6669-6687 (JGD2011),\n"
         "                             2443-2461 (JGD2000), 30161-30179 (Tokyo)\n"
         "      --list-coordsys        print the numbered entries of the list file and exit\n"
         "      --parcel-table NAME    default 調査後\n"
         "      --boundary-table NAME  default 筆界点\n"
         "      --control-table NAME   default 図根点\n"
         "      --no-map               write no map (the parcel table's name + .svg)\n"
         "      --map-only FILE.svg    write only the map, to FILE.svg, and no tables\n"
         "      --check                read and check only, write nothing; exit 0 when\n"
         "                             there is no warning, 3 when there are warnings\n"
         "      --area                 write each parcel's area (from its coordinates,\n"
         "                             cut to 0.01 m2) into 地積, and 筆面積.csv\n"
         "      --elevation            write the A01 elevations into 標高\n"
         "      --each                 convert each input on its own into DIR/<stem>/;\n"
         "                             a folder stands for its .sim files\n"
         "  -j, --jobs N               with --each, N conversions at a time\n"
         "                             (default: the processor cores)\n"
#ifndef _WIN32
         "      --window [FILE]        open the window, FILE in 入力ファイル\n"
#endif
         "  -q, --quiet                no progress, no summary, no findings\n"
         "  -h, --help                 print this help and exit\n"
         "  -V, --version              print the version and exit\n"
         "\n"
         "Every input is checked: the findings go to 点検結果.csv beside the tables,\n"
         "the warnings to stderr as FILE:LINE: 警告: message (with --check, all).\n"
         "Template files (.Ft1 .Ft2 .Zt1 .Zt2 .Fu1 .Fu2) and the list file are read\n"
         "from beside the executable, else from ../share/sima2mif/ relative to it.\n"
         "Exit status: 0 success, 1 an input or output failed (nothing written for\n"
         "it; with --each, any input), 2 usage error, 3 warnings found (--check).\n";
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnv& env) {
  Options o;
  std::string params;
  std::string zone_text;
  std::vector<BatchItem> batch;
  try {
    o = Parse(args);
    if (o.help) {
      PrintUsage(out);
      return 0;
    }
    if (o.version) {
      out << kProgram << " " << SIMA2MIF_VERSION << "\n";
      return 0;
    }
    const std::string list_path = FindCompanion(env.exe_path, ".PRJ");
    if (o.list_coordsys) {
      std::vector<std::string> entries = LoadList(list_path);
      for (size_t i = 0; i < entries.size(); ++i) {
        out << i + 1 << ": " << Cp932ToUtf8Lossy(entries[i]) << "\n";
      }
      return 0;
    }
    if (o.inputs.empty()) throw UsageError{"入力ファイルが指定されていません"};
    if (o.output_dir.empty()) throw UsageError{"-o の出力先フォルダが空です"};
    if (o.jobs && !o.each) throw UsageError{"-j は --each と共に指定します"};
    if (o.jobs && PositiveNumber(*o.jobs) == 0) {
      throw UsageError{"-j には 1 以上の数を指定します: \"" + *o.jobs + "\""};
    }
    CheckTableNames(o);
    params = CoordSysParams(o, list_path);
    zone_text = ZoneText(o, list_path);
    if (o.map_only && o.no_map) throw UsageError{"--map-only と --no-map は同時に指定できません"};
    if (o.map_only && (o.map_only->empty() || o.map_only->back() == '/')) {
      throw UsageError{"--map-only には地図のファイル名を指定します: \"" + *o.map_only + "\""};
    }
    if (o.each && (o.map_only || o.check)) {
      throw UsageError{"--each は --map-only や --check と同時に指定できません"};
    }
    if (o.each) {
      std::string message;
      if (!PlanBatch(o.inputs, o.output_dir, &batch, &message)) throw UsageError{message};
    }
  } catch (const UsageError& e) {
    err << kProgram << ": " << e.message << "\n"
        << "詳しくは " << kProgram << " --help を参照してください\n";
    return 2;
  } catch (const ConvError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return 1;
  }

  if (o.each) {
    unsigned jobs = o.jobs ? static_cast<unsigned>(PositiveNumber(*o.jobs)) : DefaultJobs();
    BatchSettings settings;
    settings.exe_path = env.exe_path;
    settings.coordsys_params = params;
    settings.fude_table = o.fude_table;
    settings.ften_table = o.ften_table;
    settings.zten_table = o.zten_table;
    settings.options.areas = o.area;
    settings.options.elevations = o.elevation;
    settings.map = !o.no_map;
    settings.zone_text = zone_text;
    return RunEach(batch, jobs, settings, err, env.progress && !o.quiet, o.quiet);
  }

  std::string out_path = o.output_dir;
  if (out_path.back() != '/') out_path += '/';
  CliUi ui(err, env.progress && !o.quiet, o.inputs.size());
  try {
    SurveyStores stores;
    ConversionContext ctx{stores, ui, env.exe_path, [&params] { return params; }};
    if (o.map_only) {
      std::string path = *o.map_only;
      if (path.find('/') == std::string::npos) path = "./" + path;
      std::string dir = CheckOutputDirectory(path);
      OutputSet set(ctx.env, dir, [&ui](const std::string& text) { ui.Notice(text); });
      std::vector<Finding> findings = ReadFiles(ctx, o.inputs);
      OutFile& map = set.Add(path.substr(dir.size()));
      map.Put(MapBytes(stores, o.inputs, findings, zone_text));
      set.Commit();
      ui.Finish();
      if (!o.quiet) err << kProgram << ": 地図を書きました: " << path << "\n";
      return 0;
    }
    if (!o.no_map) {
      ctx.extra_files = [&](const std::vector<std::string>& in_paths,
                            const std::vector<Finding>& findings) {
        return std::vector<ExtraFile>{
            {o.fude_table + ".svg", MapBytes(stores, in_paths, findings, zone_text)}};
      };
    }
    ConversionOptions options;
    options.areas = o.area;
    options.elevations = o.elevation;
    options.check_only = o.check;
    ConversionSummary summary = ConvertFiles(ctx, o.inputs, out_path, o.fude_table,
                                             o.ften_table, o.zten_table, options);
    ui.Finish();
    if (!o.quiet) {
      // Warnings as a compiler prints them; --check shows the information
      // too, a conversion leaves that to the report.
      for (const Finding& f : summary.findings) {
        if (o.check || f.kind == FindingKind::kWarning) {
          err << kProgram << ": " << FindingText(f) << "\n";
        }
      }
      if (!o.check) err << kProgram << ": 変換終了: " << SummaryText(summary) << "\n";
      err << kProgram << ": " << CheckSummaryText(summary) << "\n";
    }
    return o.check && summary.warnings > 0 ? 3 : 0;
  } catch (const ConvError& e) {
    ui.Finish();
    err << kProgram << ": " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    ui.Finish();
    err << kProgram << ": メモリが足りません\n";
  }
  return 1;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  InstallInterruptCleanup();
  CliEnv env;
  env.exe_path = Env::Default()->ExecutablePath();
  env.progress = StderrIsTerminal();
  return RunCli(args, out, err, env);
}

}  // namespace sima2mif
