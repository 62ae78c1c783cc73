#include "app/cli_each.h"

namespace sima2mif {

namespace {

BatchSettings SettingsOf(const CliOptions& o, const CoordSysChoice& cs,
                         const ConversionOptions& placing, const CliEnv& env) {
  BatchSettings settings;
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
  settings.options.sheet_table = o.sheet_table;
  settings.maps = {!o.no_map, !o.no_map && o.svg};
  settings.zone_text = cs.zone_text;
  return settings;
}

// One line per input in the order given, after what its conversion
// noticed; failures even when quiet. Returns the number of failures.
size_t ReportInputs(const std::vector<BatchItem>& items, const std::vector<BatchResult>& results,
                    bool quiet, std::ostream& err) {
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
  return failed;
}

}  // namespace

int ConvertEach(const CliOptions& o, const CoordSysChoice& cs, const ConversionOptions& placing,
                const std::vector<BatchItem>& items, const CliEnv& env, std::ostream& err) {
  const unsigned jobs = o.jobs ? static_cast<unsigned>(PositiveNumber(*o.jobs)) : DefaultJobs();
  const bool progress = env.progress && !o.quiet;
  bool shown = false;
  auto finished = [&](size_t done, size_t failed) {
    if (!progress) return;
    err << "\r変換中 " << done << "/" << items.size();
    if (failed > 0) err << " (失敗 " << failed << ")";
    err.flush();
    shown = true;
  };
  finished(0, 0);
  std::vector<BatchResult> results = RunBatch(items, jobs, SettingsOf(o, cs, placing, env), finished);
  if (shown) err << "\r\x1b[K";
  const size_t failed = ReportInputs(items, results, o.quiet, err);
  if (!o.quiet) {
    err << kProgram << ": 合計 " << items.size() << " 件: 成功 " << items.size() - failed
        << " 件、失敗 " << failed << " 件\n";
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace sima2mif
