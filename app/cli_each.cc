/*
 * Runs a batch for --each and reports it on `err`. ConvertEach packs the options into a
 * BatchSettings, lets RunBatch convert the planned items while a callback redraws one progress
 * line, and prints the results after all conversions have ended. The lines of different inputs
 * therefore do not mix, whatever order the threads finished in.
 */
#include "app/cli_each.h"

#include <cstdint>
#include <string>

namespace sima2mif {

namespace {

BatchSettings SettingsOf(const CliOptions& o, const CoordSysChoice& cs,
                         const ConversionOptions& placing, const CliEnv& env) {
  BatchSettings settings;
  // Replaces the options as a whole, so it has to come before the single fields set below, which
  // it would otherwise wipe out.
  settings.options = placing;
  settings.exe_path = env.exe_path;
  settings.coordsys_params = cs.params;
  settings.datum = cs.datum;
  settings.fude_table = o.fude_table;
  settings.ften_table = o.ften_table;
  settings.zten_table = o.zten_table;
  settings.options.areas = o.area;
  settings.options.elevations = o.elevation;
  settings.options.include_outside = o.include_outside;
  settings.options.include_outside_how = "--include-outside";
  settings.options.sheet_table = o.sheet_table;
  // In the order HTML, SVG; --no-map switches both off.
  settings.maps = {!o.no_map, !o.no_map && o.svg};
  settings.zone_text = cs.zone_text;
  return settings;
}

// How the inputs ended, together.
struct BatchTotals {
  // The totals are wider than the int32_t counts of one result, which leaves room for the sum over
  // many inputs.
  size_t failed = 0;
  int64_t warnings = 0;  // of the inputs converted
  int64_t infos = 0;
};

// One line per input in the order given, after what its conversion
// noticed, with its check's counts, and with -f the files of each format
// under it, as a single conversion lists them; failures even when quiet.
BatchTotals ReportInputs(const std::vector<BatchItem>& items, const std::vector<BatchResult>& results,
                         const CliOptions& o, std::ostream& err) {
  const bool quiet = o.quiet;
  BatchTotals totals;
  for (size_t i = 0; i < items.size(); ++i) {
    // RunBatch returns results[i] for items[i], so one index serves both.
    const BatchResult& r = results[i];
    for (const std::string& notice : r.notices) {
      err << kProgram << ": " << Shown(notice) << "\n";  // it names the folder
    }
    if (!r.ok) {
      ++totals.failed;
      // The input is not printed separately because r.text already names it or the file at fault.
      // Its counts stay out of the totals.
      err << kProgram << ": 失敗: " << Shown(r.text) << "\n";
      continue;
    }
    totals.warnings += r.warnings;
    totals.infos += r.infos;
    if (!quiet) {
      err << kProgram << ": ok: " << Shown(items[i].input) << ": " << Shown(r.text) << " ("
          << CheckCountsText(r.warnings, r.infos) << ")\n";
      if (o.format) {
        for (const std::string& line : r.outputs) err << kProgram << ":   " << Shown(line) << "\n";
      }
    }
  }
  return totals;
}

}  // namespace

int ConvertEach(const CliOptions& o, const CoordSysChoice& cs, const ConversionOptions& placing,
                const std::vector<BatchItem>& items, const CliEnv& env, std::ostream& err) {
  // Run has already refused a -j that PositiveNumber turns into 0.
  const unsigned jobs = o.jobs ? static_cast<unsigned>(PositiveNumber(*o.jobs)) : DefaultJobs();
  const bool progress = env.progress && !o.quiet;
  bool shown = false;
  // Worker threads call this, but RunBatch lets one call through at a time, so `shown` and `err`
  // need no lock here. Both counts only grow, so a redrawn line covers the one before it.
  auto finished = [&](size_t done, size_t failed) {
    if (!progress) return;
    err << "\r変換中 " << done << "/" << items.size();
    if (failed > 0) err << " (失敗 " << failed << ")";
    err.flush();
    shown = true;
  };
  // RunBatch reports after an item has ended; this shows 0 of all while the first ones are still
  // running.
  finished(0, 0);
  std::vector<BatchResult> results = RunBatch(items, jobs, SettingsOf(o, cs, placing, env), finished);
  if (shown) err << "\r\x1b[K";
  const BatchTotals totals = ReportInputs(items, results, o, err);
  if (!o.quiet) {
    // With 3 inputs and 1 failure this gives 3 in total, 2 converted and 1 failed.
    err << kProgram << ": 合計 " << items.size() << " 件: 成功 " << items.size() - totals.failed
        << " 件、失敗 " << totals.failed << " 件、" << CheckCountsText(totals.warnings, totals.infos)
        << "\n";
  }
  // One failure is enough for status 1, even when the other inputs were converted; warnings do not
  // change the status.
  return totals.failed == 0 ? 0 : 1;
}

}  // namespace sima2mif
