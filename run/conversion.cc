#include "run/conversion.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "check/checker.h"
#include "core/errors.h"
#include "geometry/tm.h"
#include "mapxml/map_xml.h"
#include "mif/mif_templates.h"
#include "mif/mif_writer.h"
#include "mif/output_set.h"
#include "run/map_checks.h"
#include "run/map_coordsys.h"
#include "run/output_formats.h"

namespace sima2mif {

namespace {

// What the inputs gave besides the stores' records.
struct InputsRead {
  std::vector<MapDocument> maps;
  int32_t outside = 0;
  int32_t sheets = 0;
};

// Reads the inputs in order; `checker` may be null (no check pass).
InputsRead ReadInputs(const ConversionContext& ctx, const std::vector<std::string>& in_paths,
                      Checker* checker, const ConversionOptions& options) {
  InputOptions input;
  input.map_xml.include_outside = options.include_outside;
  input.map_xml.include_outside_how = options.include_outside_how;
  input.map_xml.placed = !options.control_path.empty();
  input.only_maps = options.only_maps;
  InputsRead read;
  for (const std::string& path : in_paths) {
    InputResult r = ReadInputFile(ctx.env, path, ctx.stores, ctx.ui, checker, input);
    read.maps.insert(read.maps.end(), r.maps.begin(), r.maps.end());
    read.outside += r.outside;
    read.sheets += r.sheets;
  }
  return read;
}

// The coordinate system the tables are written in.
struct TableChoice {
  std::string params;     // the projection parameters; empty: none (NonEarth)
  std::string zone_text;  // for the map: what the map XML fixed, else the user's
  ZoneSystem system;
};

// The tables' system: the set's once this run's records join the stores'
// (mark: as they were before the run), which it sets in the stores. This
// run's system is the map XML's own (the user's for maps of 任意座標系
// `placed` by a fit to control points), else the user's. Refuses records
// of another system than those held (ConvError), and a datum named without
// a zone for inputs that name none.
TableChoice ChooseTables(const ConversionContext& ctx, const SurveyStores::Mark& mark,
                         const std::vector<std::string>& in_paths, const InputsRead& read,
                         bool placed) {
  const std::string& user = ctx.coordsys_params;
  if (read.maps.empty() && ctx.datum && user.empty()) {
    throw ConvError("", 0,
                    std::string("測地系 (") + DatumName(*ctx.datum) +
                        ") だけでは座標系が決まりません。平面直角座標系の系も指定してください "
                        "(地図XMLでは、系は地図XMLの座標系で決まります)");
  }
  TableCoordSys run{user, ctx.zone_text, ZoneSystemOfParams(user, ctx.datum)};
  if (!read.maps.empty()) run = ChooseTableCoordSys(read.maps, user, placed, ctx.datum);
  const HeldCoordSys joined = JoinCoordSys(
      mark.coordsys, RunCoordSys(read.maps, run, placed, in_paths.empty() ? "" : in_paths.front()));
  ctx.stores.coordsys = joined;
  TableChoice tables;
  if (joined.kind == HeldCoordSys::Kind::kProjection) {
    tables.params = joined.params;
    tables.system = run.system.zone != 0 ? run.system : ZoneSystemOfParams(joined.params, ctx.datum);
  }
  tables.zone_text = joined.kind == HeldCoordSys::Kind::kNone ? run.zone_text : joined.title;
  return tables;
}

// The control points of options.control_path (none without one), read
// before the inputs; refused unless the tables go into a plane
// rectangular zone.
std::vector<ControlPoint> LoadControlPoints(const ConversionContext& ctx,
                                            const ConversionOptions& options) {
  if (options.control_path.empty()) return {};
  TmParams tm;
  bool tokyo = false;
  if (!ParseTmCoordSys(ctx.coordsys_params, &tm, &tokyo)) {
    throw ConvError(options.control_path, 0,
                    "基準点ファイルで変換するときは、変換先の座標系 (平面直角座標系の系) を指定してください");
  }
  return ReadControlPoints(ctx.env, options.control_path);
}

// With control points: places everything read since `mark` by the fit to
// them, and the findings made while reading with it. A map XML of 公共座標
// is placed already: it is refused. A refusal takes this run's records out
// of the stores.
std::optional<ControlFit> PlaceByControlPoints(const ConversionContext& ctx,
                                               const SurveyStores::Mark& mark,
                                               const std::vector<ControlPoint>& controls,
                                               const ConversionOptions& options,
                                               Checker* checker, size_t first_file,
                                               const InputsRead& read) {
  if (options.control_path.empty()) return std::nullopt;
  ControlFit fit;
  try {
    for (const MapDocument& m : read.maps) {
      if (m.zone == 0) continue;
      throw ConvError(m.name, 0,
                      CrsText(m.zone) + "の地図は平面直角座標系の座標を持っているため、基準点ファイル (" +
                          options.control_path + ") で置き直せません。基準点ファイルを指定せずに変換してください");
    }
    fit = FitToControlPoints(ctx.stores, mark, controls, options.fit, options.max_residual,
                             options.control_path);
  } catch (...) {
    ctx.stores.Rollback(mark);
    throw;
  }
  PlaceAfter(ctx.stores, mark, fit.fit, options.control_path);
  if (checker) {
    checker->MoveFindings([&fit](int32_t* x, int32_t* y) { PlaceThousandths(fit.fit, x, y); },
                          first_file);
  }
  const std::string left_out = LeftOutText(fit);
  if (!left_out.empty()) ctx.ui.Notice(left_out);
  return fit;
}

// Refuses an input that is one of the files the run would replace.
void RefuseOutputAsInput(Env& env, const std::vector<std::string>& in_paths,
                         const std::string& dir, const std::vector<std::string>& out_names) {
  std::vector<FileInfo> outs;
  std::vector<std::string> out_paths;
  for (const std::string& name : out_names) {
    FileInfo info;
    if (env.Stat(dir + name, true, &info) == 0) {
      outs.push_back(info);
      out_paths.push_back(dir + name);
    }
  }
  for (const std::string& in : in_paths) {
    FileInfo info;
    if (env.Stat(in, true, &info) != 0) continue;  // reported when it is opened
    for (size_t i = 0; i < outs.size(); ++i) {
      if (info.SameFileAs(outs[i])) {
        throw ConvError(in, 0, "入力ファイルが出力ファイル " + out_paths[i] +
                                   " と同じです。別の出力先を指定してください");
      }
    }
  }
}

// What a run read, how control points placed it, and the tables' system.
struct RunRead {
  InputsRead inputs;
  std::optional<ControlFit> control_fit;
  TableChoice tables;
};

// Reads the inputs under `checker` (null: without the check pass), places
// them by `controls`, and chooses the tables' system (refusing what could
// not be written as one set; map XML names its zone); the check pass then
// learns that system and the maps.
RunRead ReadAndPlace(const ConversionContext& ctx, const SurveyStores::Mark& mark,
                     const std::vector<ControlPoint>& controls,
                     const std::vector<std::string>& in_paths, const ConversionOptions& options,
                     Checker* checker, size_t first_file) {
  RunRead run;
  run.inputs = ReadInputs(ctx, in_paths, checker, options);
  run.control_fit =
      PlaceByControlPoints(ctx, mark, controls, options, checker, first_file, run.inputs);
  run.tables = ChooseTables(ctx, mark, in_paths, run.inputs, !controls.empty());
  if (checker) {
    // The data's centre is given in the set's system.
    checker->SetCoordSys(run.tables.params);
    NoteMapsForChecks(*checker, run.inputs.maps, run.tables.system, run.control_fit,
                      options.neighbour_maps);
  }
  return run;
}

// The files of the writers other than the MIF/MID one, into the set; it
// knows which it was given.
class SetFiles : public OutputFiles {
 public:
  explicit SetFiles(OutputSet& set) : set_(set) {}
  void AddFile(const std::string& name, std::string_view bytes) override {
    OutFile& file = set_.Add(name);
    file.Put(bytes);
    file.Close();
    added_.push_back(name);
  }
  void WriteFile(const std::string& name, const std::function<void(OutputStream&)>& write) override {
    struct ToFile : OutputStream {
      explicit ToFile(OutFile& f) : file(f) {}
      void Put(std::string_view bytes) override { file.Put(bytes); }
      OutFile& file;
    };
    OutFile& file = set_.Add(name);
    ToFile stream(file);
    write(stream);
    file.Close();
    added_.push_back(name);
  }
  // Those of `names` it was given, in their order.
  std::vector<std::string> Added(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const std::string& n : names) {
      if (std::find(added_.begin(), added_.end(), n) != added_.end()) out.push_back(n);
    }
    return out;
  }

 private:
  OutputSet& set_;
  std::vector<std::string> added_;
};

bool Has(const std::vector<OutputFormat>& formats, OutputFormat f) {
  for (OutputFormat g : formats) {
    if (g == f) return true;
  }
  return false;
}

// Runs Checker::Finish on a thread of its own from construction to Wait
// (or, when the caller fails first, to destruction); when no thread can be
// started, Wait runs it here. Wait rethrows what the checks threw.
class CheckBeside {
 public:
  explicit CheckBeside(Checker* checker) : checker_(checker) {
    if (checker_ == nullptr) return;
    try {
      thread_ = std::thread([this] {
        try {
          checker_->Finish();
        } catch (...) {
          error_ = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread: Wait does the work.
    }
  }
  ~CheckBeside() {
    if (thread_.joinable()) thread_.join();
  }
  CheckBeside(const CheckBeside&) = delete;
  CheckBeside& operator=(const CheckBeside&) = delete;

  void Wait() {
    if (checker_ == nullptr) return;
    if (thread_.joinable()) {
      thread_.join();
    } else {
      checker_->Finish();
    }
    if (error_) std::rethrow_exception(error_);
  }

 private:
  Checker* checker_;
  std::thread thread_;
  std::exception_ptr error_;
};

// The check pass of a run: the context's, which has watched the inputs
// whose records the stores hold, or one of the run's own.
class RunChecker {
 public:
  RunChecker(const ConversionContext& ctx, const ConversionOptions& options) {
    if (ctx.checker != nullptr) {
      checker_ = ctx.checker;
      checker_->SetCoordSys(ctx.coordsys_params);
    } else {
      own_ = std::make_unique<Checker>(ctx.stores, ctx.coordsys_params);
      own_->SetShortcuts(options.check_shortcuts);
      checker_ = own_.get();
    }
    first_file_ = checker_->FileCount();
  }
  Checker& operator*() const { return *checker_; }
  Checker* get() const { return checker_; }
  // The first file this run reads, in the checker's list.
  size_t first_file() const { return first_file_; }
  // The checker for a caller that needs it after the run (the context's
  // stays the context's).
  std::shared_ptr<const Checker> Share() {
    if (own_) return std::shared_ptr<const Checker>(std::move(own_));
    return std::shared_ptr<const Checker>(std::shared_ptr<const Checker>(), checker_);
  }

 private:
  std::unique_ptr<Checker> own_;
  Checker* checker_ = nullptr;
  size_t first_file_ = 0;
};

// Runs `body`; when it throws, the stores and the check pass forget what
// the run added after `mark` before the error goes on.
template <typename Body>
auto UndoneOnFailure(const ConversionContext& ctx, const SurveyStores::Mark& mark,
                     const RunChecker& checker, Body&& body) {
  try {
    return body();
  } catch (...) {
    ctx.stores.Rollback(mark);
    (*checker).DropFilesAfter(checker.first_file());
    throw;
  }
}

}  // namespace

FilesRead ReadFiles(const ConversionContext& ctx, const std::vector<std::string>& in_paths,
                    const ConversionOptions& options) {
  RunChecker checker(ctx, options);
  const std::vector<ControlPoint> controls = LoadControlPoints(ctx, options);
  const SurveyStores::Mark mark = ctx.stores.GetMark();
  return UndoneOnFailure(ctx, mark, checker, [&] {
    RunRead run =
        ReadAndPlace(ctx, mark, controls, in_paths, options, checker.get(), checker.first_file());
    FilesRead files;
    files.control_fit = std::move(run.control_fit);
    files.findings = (*checker).SortedFindings();
    files.zone_text = std::move(run.tables.zone_text);
    files.coordsys_params = run.tables.params;
    files.checker = checker.Share();
    files.system = run.tables.system;
    return files;
  });
}

namespace {

// ConvertFiles once the check pass is chosen and the mark taken.
ConversionSummary ConvertMarked(const ConversionContext& ctx, const RunChecker& run_checker,
                                const SurveyStores::Mark& mark,
                                const std::vector<ControlPoint>& controls,
                                const std::vector<std::string>& in_paths,
                                const std::string& out_path, const std::string& fude_table,
                                const std::string& ften_table, const std::string& zten_table,
                                const ConversionOptions& options) {
  ConversionSummary summary;
  Checker& checker = *run_checker;
  const size_t first_file = run_checker.first_file();
  if (options.check_only) {
    RunRead run = ReadAndPlace(ctx, mark, controls, in_paths, options, &checker, first_file);
    summary.control_fit = std::move(run.control_fit);
    summary.system = run.tables.system;
    summary.maps = run.inputs.maps;
    summary.outside = run.inputs.outside;
    summary.sheets = run.inputs.sheets;
    summary.findings = checker.SortedFindings();
    summary.warnings = checker.Warnings();
    summary.infos = checker.Infos();
    return summary;
  }
  summary.out_dir = CheckOutputDirectory(ctx.env, out_path);
  OutputSet set(ctx.env, summary.out_dir, [&ctx](const std::string& text) { ctx.ui.Notice(text); });
  std::vector<std::string> names;
  const bool mif_tables = Has(options.formats, OutputFormat::kMif);
  if (mif_tables) names = MifFileNames(fude_table, ften_table, zten_table);
  // The other formats' writers, refused before anything is read when this
  // build lacks one.
  std::vector<std::pair<OutputFormat, std::unique_ptr<FormatWriter>>> writers;
  const std::vector<std::string> table_names = {ften_table, zten_table, fude_table, options.sheet_table};
  for (OutputFormat f : options.formats) {
    if (f == OutputFormat::kMif) continue;
    std::unique_ptr<FormatWriter> w = NewFormatWriter(f);
    if (!w) throw ConvError("", 0, UnavailableFormatText(f));
    for (const std::string& n : w->FileNames(table_names)) names.push_back(n);
    writers.emplace_back(f, std::move(w));
  }
  const bool check = options.check || options.areas;
  if (check) names.push_back(kCheckReportName);
  if (options.areas) names.push_back(kAreaListName);
  if (mif_tables) {
    names.push_back(options.sheet_table + ".MIF");
    names.push_back(options.sheet_table + ".MID");
  }
  std::vector<std::string> read_paths = in_paths;
  if (!options.control_path.empty()) {
    names.push_back(kResidualReportName);
    read_paths.push_back(options.control_path);
  }
  RefuseOutputAsInput(*ctx.env, read_paths, summary.out_dir, names);
  // An input is never removed as a member of the folder's previous set.
  for (const std::string& path : read_paths) set.Spare(path);
  RunRead run = ReadAndPlace(ctx, mark, controls, in_paths, options, check ? &checker : nullptr,
                             first_file);
  const InputsRead& read = run.inputs;
  const TableChoice& tables = run.tables;
  summary.control_fit = std::move(run.control_fit);
  const std::function<std::string()> params = [&tables] { return tables.params; };
  summary.maps = read.maps;
  summary.outside = read.outside;
  summary.sheets = ctx.stores.sheet.SheetCount();
  summary.system = tables.system;
  const MifTemplates templates = LoadMifTemplates(ctx.env, ctx.exe_path);
  MifOptions mif;
  mif.areas = options.areas;
  mif.elevations = options.elevations;
  if (!read.maps.empty() || summary.sheets > 0) mif.sheet_table = options.sheet_table;
  summary.sheet_table = mif.sheet_table;
  std::vector<Finding> format_findings;
  {
    // The checks of the files' content run beside the writing of the
    // tables: both only read the stores.
    CheckBeside beside(check ? &checker : nullptr);
    if (mif_tables) {
      WriteMifTables(ctx.stores, set, fude_table, ften_table, zten_table, templates, params, mif);
      summary.outputs.push_back({OutputFormat::kMif, MifFileNames(fude_table, ften_table, zten_table)});
      if (!mif.sheet_table.empty()) {
        summary.outputs.back().files.push_back(mif.sheet_table + ".MIF");
        summary.outputs.back().files.push_back(mif.sheet_table + ".MID");
      }
    }
    if (!writers.empty()) {
      const std::vector<TableLayout> layouts =
          MifTableLayouts(ctx.stores, fude_table, ften_table, zten_table, templates, mif);
      SetCoordSys cs;
      cs.params = params();
      cs.epsg = EpsgCode(tables.system);
      const TableSet tables_out{ctx.stores, layouts, cs, summary.out_dir};
      std::vector<std::string> written_names = {ften_table, zten_table, fude_table};
      if (!mif.sheet_table.empty()) written_names.push_back(mif.sheet_table);
      SetFiles files(set);
      for (auto& [format, writer] : writers) {
        writer->Write(tables_out, files, &format_findings);
        summary.outputs.push_back({format, files.Added(writer->FileNames(written_names))});
      }
    }
    beside.Wait();
  }
  summary.findings = checker.SortedFindings();
  summary.warnings = checker.Warnings();
  summary.infos = checker.Infos();
  for (Finding& f : format_findings) {
    ++(f.kind == FindingKind::kWarning ? summary.warnings : summary.infos);
    summary.findings.push_back(std::move(f));
  }
  if (check) set.Add(kCheckReportName).Put(FindingsCsv(summary.findings));
  if (options.areas) set.Add(kAreaListName).Put(AreasCsv(ctx.stores, checker));
  summary.areas = options.areas;
  if (summary.control_fit) set.Add(kResidualReportName).Put(ResidualCsv(*summary.control_fit));
  if (ctx.extra_files) {
    const ControlFit* fit = summary.control_fit ? &*summary.control_fit : nullptr;
    for (const ExtraFile& extra :
         ctx.extra_files({in_paths, summary.findings, tables.zone_text, fit, tables.params,
                          check ? &checker : nullptr, tables.system})) {
      summary.extra_files.push_back(extra.name);
      OutFile& file = set.Add(extra.name);
      if (extra.write) {
        extra.write(file);
      } else {
        file.Put(extra.bytes);
      }
      file.Close();
    }
  }
  set.Commit();
  summary.ftens = ctx.stores.ften.FTenCount();
  summary.ztens = ctx.stores.zten.ZTenCount();
  summary.fudes = ctx.stores.fude.FudeCount();
  return summary;
}

}  // namespace

ConversionSummary ConvertFiles(const ConversionContext& ctx,
                               const std::vector<std::string>& in_paths,
                               const std::string& out_path, const std::string& fude_table,
                               const std::string& ften_table, const std::string& zten_table,
                               const ConversionOptions& options) {
  // A run that could not write would still leave its records in the stores,
  // to be written twice by the next run: whatever fails, they go again.
  RunChecker checker(ctx, options);
  const std::vector<ControlPoint> controls = LoadControlPoints(ctx, options);
  const SurveyStores::Mark mark = ctx.stores.GetMark();
  return UndoneOnFailure(ctx, mark, checker, [&] {
    return ConvertMarked(ctx, checker, mark, controls, in_paths, out_path, fude_table, ften_table,
                         zten_table, options);
  });
}

std::vector<std::string> OutputLines(const ConversionSummary& s) {
  std::vector<std::string> lines;
  for (const FormatOutput& o : s.outputs) {
    std::string line = std::string(InfoOf(o.format).label) + ": ";
    if (o.format == OutputFormat::kMif) {
      line += std::to_string(o.files.size()) + " ファイル";
    } else {
      for (size_t i = 0; i < o.files.size(); ++i) line += (i ? "、" : "") + o.files[i];
    }
    lines.push_back(std::move(line));
  }
  if (!s.extra_files.empty()) {
    std::string line = "地図: ";
    for (size_t i = 0; i < s.extra_files.size(); ++i) line += (i ? "、" : "") + s.extra_files[i];
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string SummaryText(const ConversionSummary& s) {
  std::string t = "筆界点 " + std::to_string(s.ftens) + " 点、図根点 " + std::to_string(s.ztens) +
                  " 点、筆 " + std::to_string(s.fudes) + " 筆";
  if (!s.maps.empty() || s.sheets > 0) t += "、図郭 " + std::to_string(s.sheets) + " 枚";
  if (s.outside > 0) t += " (地区外・別図の " + std::to_string(s.outside) + " 筆を除く)";
  if (s.control_fit) t += "、" + ControlFitText(*s.control_fit);
  return t + " → " + s.out_dir;
}

std::string CheckCountsText(int64_t warnings, int64_t infos) {
  return "点検: 警告 " + std::to_string(warnings) + " 件、情報 " + std::to_string(infos) + " 件";
}

std::string CheckSummaryText(const ConversionSummary& s) {
  std::string t = CheckCountsText(s.warnings, s.infos);
  if (!s.out_dir.empty()) {
    t += std::string(" (") + kCheckReportName;
    if (s.areas) t += std::string("、") + kAreaListName;
    t += ")";
  }
  return t;
}

void RunConversionWith(const ConversionContext& ctx, const std::string& in_path,
                       const std::string& out_path, const std::string& fude_table,
                       const std::string& ften_table, const std::string& zten_table,
                       const ConversionOptions& options) {
  ConversionSummary summary =
      ConvertFiles(ctx, {in_path}, out_path, fude_table, ften_table, zten_table, options);
  ctx.ui.ShowMessage("変換終了", SummaryText(summary) + "\n" + CheckSummaryText(summary));
}

void RunConversion(const ConversionContext& ctx, const std::string& in_path,
                   const std::string& out_path, const std::string& fude_table,
                   const std::string& ften_table, const std::string& zten_table) {
  RunConversionWith(ctx, in_path, out_path, fude_table, ften_table, zten_table,
                    ConversionOptions());
}

}  // namespace sima2mif
