/*
 * Carries out one conversion for the command line and reports it on `err`. ConvertOnce builds the
 * progress display, the stores and the context, then lets WriteMapOnly or WriteTables do the work;
 * both hold the output folder in a NewFolders and call Keep after the writing has succeeded, so an
 * exception on the way leaves the folders to be removed. Failures are caught in ConvertOnce, which
 * clears the progress line before it prints them.
 */
#include "app/cli_convert.h"

#include <cstdint>
#include <new>

#include "app/batch.h"
#include "check/checker.h"
#include "core/errors.h"
#include "core/new_folders.h"
#include "core/ui_port.h"
#include "mif/mif_writer.h"
#include "mif/out_file.h"
#include "mif/output_set.h"
#include "run/conversion.h"
#include "run/map_coordsys.h"
#include "run/map_files.h"

namespace sima2mif {

namespace {

// Prints reading progress on one terminal line.
class CliUi : public UiPort {
 public:
  // `show` governs the progress line alone; notices are printed even when it is false, and so
  // under --quiet too.
  CliUi(std::ostream& err, bool show, size_t inputs) : err_(err), show_(show), inputs_(inputs) {}

  // Nothing to do for these on a command line: failures are printed from the exceptions that
  // ConvertOnce catches.
  void ShowMessage(const std::string&, const std::string&) override {}
  void ShowError(const std::string&) override {}
  void ProcessEvents() override {}
  void Notice(const std::string& text) override {
    Finish();
    err_ << kProgram << ": " << Shown(text) << "\n";
    err_.flush();
  }
  void ReadProgress(uint64_t done, uint64_t total) override {
    if (!show_) return;
    // A call with done == 0 marks the start of a file, so the count is right as long as each file
    // reports 0 once. With 3 inputs, the second such call shows (2/3).
    if (done == 0) ++file_;
    err_ << "\r読み込み中";
    if (inputs_ > 1) err_ << " (" << file_ << "/" << inputs_ << ")";
    // A total of 0 means the size is unknown, so megabytes are shown instead; the percentage would
    // stand at 100 from the start, as done >= 0 holds at once. With a total, 50 of 200 gives 25%,
    // and a count beyond the total stays at 100%.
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
    // Returns to the first column and erases to the end of the line. Resetting shown_ makes
    // further calls harmless until progress is drawn again.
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

// --map-only: reads the inputs and writes the map alone.
int WriteMapOnly(const CliOptions& o, const ConversionOptions& placing,
                 ConversionContext& ctx, CliUi& ui, std::ostream& err) {
  std::string path = *o.map_only;
  // Gives a bare name a folder part, so that the path can be split below: "a.html" becomes
  // "./a.html", and cutting off "./" yields the name for the set.
  if (path.find('/') == std::string::npos) path = "./" + path;
  // Declared outside the block so that the OutputSet is destroyed first: folders are removed when
  // they are empty, which they can be once the set is gone.
  NewFolders made(ctx.env);
  CreateOutputFolder(made, DirectoryPart(path));
  {
    std::string dir = CheckOutputDirectory(ctx.env, path);
    OutputSet set(ctx.env, dir, [&ui](const std::string& text) { ui.Notice(text); });
    set.AddToPrevious();  // the map joins what the folder holds
    const FilesRead read = ReadFiles(ctx, o.inputs, placing);
    OutFile& map = set.Add(path.substr(dir.size()));
    // The fit (null when there is none) and the checker are passed as pointers into `read`, which
    // must therefore live until MapBytes has returned.
    const ExtraFileInputs in{o.inputs,
                             read.findings,
                             read.zone_text,
                             read.control_fit ? &*read.control_fit : nullptr,
                             read.coordsys_params,
                             read.checker.get()};
    map.Put(MapBytes(ctx.stores, in, MapFormatOf(path)));
    set.Commit();
  }
  // Reached after Commit has returned; an exception in any step above skips it and the new folders
  // go.
  made.Keep();
  ui.Finish();
  if (!o.quiet) err << kProgram << ": 地図を書きました: " << Shown(path) << "\n";
  return 0;
}

// The warnings as a compiler prints them (--check shows the information
// too, a conversion leaves that to the report), then the summary.
void ReportConversion(const CliOptions& o, const ConversionSummary& summary, std::ostream& err) {
  // Quiet drops the warnings as well; with --check the exit status still tells of them.
  if (o.quiet) return;
  for (const Finding& f : summary.findings) {
    if (o.check || f.kind == FindingKind::kWarning) {
      err << kProgram << ": " << Shown(FindingText(f)) << "\n";
    }
  }
  if (!o.check) err << kProgram << ": 変換終了: " << Shown(SummaryText(summary)) << "\n";
  // The formats written, when they are other than the tables alone.
  if (!o.check && o.format) {
    for (const std::string& line : OutputLines(summary)) err << kProgram << ":   " << Shown(line) << "\n";
  }
  err << kProgram << ": " << CheckSummaryText(summary) << "\n";
}

// The tables (with the map unless --no-map), or with --check nothing.
int WriteTables(const CliOptions& o, const ConversionOptions& placing,
                ConversionContext& ctx, CliUi& ui, std::ostream& err) {
  // The map is made by a callback that ConvertFiles receives through the context, so it belongs to
  // the same conversion as the tables. With --no-map the callback stays unset.
  if (!o.no_map) {
    ctx.extra_files = [&](const ExtraFileInputs& in) {
      return MapFiles(ctx.stores, in, o.fude_table, MapChoice{true, o.svg});
    };
  }
  // Starts from `placing`, which already holds the control points and the formats chosen in Run,
  // and adds the remaining options.
  ConversionOptions options = placing;
  options.areas = o.area;
  options.elevations = o.elevation;
  options.check_only = o.check;
  options.include_outside = o.include_outside;
  options.include_outside_how = "--include-outside";
  options.sheet_table = o.sheet_table;
  std::string out_path = o.output_dir;
  // Makes "out" into "out/". CheckCombination has refused an empty name, which back() could not
  // take.
  if (out_path.back() != '/') out_path += '/';
  // A missing output folder is made (not for --check, which writes
  // nothing), and removed again, with the parents made for it, when the
  // conversion fails.
  NewFolders made(ctx.env);
  if (!o.check) CreateOutputFolder(made, out_path);
  ConversionSummary summary = ConvertFiles(ctx, o.inputs, out_path, o.fude_table, o.ften_table,
                                           o.zten_table, options);
  made.Keep();
  ui.Finish();
  ReportConversion(o, summary, err);
  // Only --check turns warnings into status 3: two warnings give 3 there but 0 after a conversion,
  // and information alone gives 0 in both.
  return o.check && summary.warnings > 0 ? 3 : 0;
}

}  // namespace

int ConvertOnce(const CliOptions& o, const CoordSysChoice& cs, const ConversionOptions& placing,
                const CliEnv& env, std::ostream& err) {
  // Lives outside the try block so that the handlers can still clear its line. The stores live
  // inside it and are released before a handler runs, which gives the out-of-memory handler room
  // to build its message.
  CliUi ui(err, env.progress && !o.quiet, o.inputs.size());
  try {
    SurveyStores stores;
    ConversionContext ctx{stores, ui, Env::Default(), env.exe_path, cs.params};
    ctx.zone_text = cs.zone_text;
    ctx.datum = cs.datum;
    if (o.map_only) return WriteMapOnly(o, placing, ctx, ui, err);
    return WriteTables(o, placing, ctx, ui, err);
  } catch (const MixedCoordSys& e) {
    // Adds the way out to the message, since --each converts every input on its own and merges
    // nothing. two_local() chooses between advising it per map and per coordinate system.
    ui.Finish();
    err << kProgram << ": " << Shown(e.what())
        << (e.two_local() ? "。--each で地図ごとに変換してください\n"
                          : "。--each で座標系ごとに変換してください\n");
  } catch (const ConvError& e) {
    ui.Finish();
    err << kProgram << ": " << Shown(e.what()) << "\n";
  } catch (const std::bad_alloc&) {
    ui.Finish();
    std::string inputs;
    // bad_alloc does not say which file was being read, so all inputs are named, as in "a.sim,
    // b.sim".
    for (const std::string& in : o.inputs) inputs += (inputs.empty() ? "" : ", ") + in;
    err << kProgram << ": " << Shown(inputs) << ": " << kOutOfMemoryText << "\n";
  }
  // Every handler ends here; success returns from inside the try block.
  return 1;
}

}  // namespace sima2mif
