/*
 * Turns an argument list into one action and an exit status. Run parses the arguments, answers
 * help, version and the list of coordinate systems at once, and otherwise checks the options
 * against each other before handing them to ConvertOnce or, with --each, to PlanBatch and
 * ConvertEach. Refusals travel as exceptions: RunCli turns a UsageError into status 2 with the
 * help of the option at fault, and a ConvError into status 1. The status of a conversion is passed
 * up unchanged.
 */
#include "app/cli.h"

#include <set>
#include <string>
#include <utility>

#include "app/batch.h"
#include "app/cli_control.h"
#include "app/cli_convert.h"
#include "app/cli_coordsys.h"
#include "app/cli_each.h"
#include "app/cli_options.h"
#include "app/cli_usage.h"
#include "core/companion.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "platform/env.h"
#include "run/output_formats.h"

namespace sima2mif {

namespace {

// Checks the names in the order of the array, so the error for a duplicate names the later option:
// with "a" for --parcel-table and again for --control-table, the second insert of "a" fails and
// control-table is reported. The option is kept without its dashes because UsageError takes the
// long name that FindOption looks up.
void CheckTableNames(const CliOptions& o) {
  const std::pair<const char*, const std::string*> tables[] = {
      {"parcel-table", &o.fude_table},
      {"boundary-table", &o.ften_table},
      {"control-table", &o.zten_table},
      {"sheet-table", &o.sheet_table},
  };
  std::set<std::string> seen;
  for (const auto& [option, name] : tables) {
    const std::string shown = std::string("--") + option;
    if (name->empty()) throw UsageError{shown + " のテーブル名が空です", option};
    if (name->find('/') != std::string::npos) {
      throw UsageError{shown + " のテーブル名 \"" + *name +
                           "\" に「/」は使えません (出力先は -o で指定します)",
                       option};
    }
    if (!seen.insert(*name).second) {
      throw UsageError{"テーブル名 \"" + *name + "\" が二つのテーブルに指定されています", option};
    }
  }
}

// The options that need inputs, an output, or each other.
void CheckCombination(const CliOptions& o) {
  if (o.inputs.empty()) throw UsageError{"入力ファイルが指定されていません", ""};
  // WriteTables calls back() on this string, which needs at least one character.
  if (o.output_dir.empty()) throw UsageError{"-o の出力先フォルダが空です", "output-dir"};
  if (o.jobs && !o.each) throw UsageError{"-j は --each と共に指定します", "jobs"};
  // PositiveNumber gives 0 for text it does not accept. ConvertEach parses the same text again and
  // relies on this check.
  if (o.jobs && PositiveNumber(*o.jobs) == 0) {
    throw UsageError{"-j には 1 以上の数を指定します: \"" + *o.jobs + "\"", "jobs"};
  }
  CheckTableNames(o);
}

// The options of the map and of the batch among themselves.
void CheckMapAndBatch(const CliOptions& o) {
  if (o.map_only && o.no_map) {
    throw UsageError{"--map-only と --no-map は同時に指定できません", "map-only"};
  }
  // The pair --map-only and --no-map is refused above, so just one of them is set here and the
  // message can name it.
  if (o.svg && (o.no_map || o.map_only)) {
    throw UsageError{std::string("--svg と ") + (o.no_map ? "--no-map" : "--map-only") +
                         " は同時に指定できません",
                     "svg"};
  }
  // WriteMapOnly takes what follows the folder as the file name; "maps/" would leave it none.
  if (o.map_only && (o.map_only->empty() || o.map_only->back() == '/')) {
    throw UsageError{"--map-only には地図のファイル名を指定します: \"" + *o.map_only + "\"",
                     "map-only"};
  }
  // SettingsOf passes neither option on to the batch, so without this refusal they would be
  // ignored silently.
  if (o.each && (o.map_only || o.check)) {
    throw UsageError{"--each は --map-only や --check と同時に指定できません", "each"};
  }
}

// --list-coordsys: the list file's entries, numbered.
int ListCoordSys(const std::string& list_path, std::ostream& out) {
  // The whole list is loaded before the first line goes out, so an unreadable file throws with
  // `out` still empty. Numbers start at 1 because --coordsys-entry n picks entries[n - 1].
  std::vector<std::string> entries = LoadCoordSysList(list_path);
  for (size_t i = 0; i < entries.size(); ++i) {
    out << i + 1 << ": " << Cp932ToUtf8Lossy(entries[i]) << "\n";
  }
  return 0;
}

// Everything the arguments ask for; throws UsageError or ConvError
// before anything is read or written.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const CliEnv& env) {
  const CliOptions o = ParseArguments(args);
  // Answered before CheckCombination, so that help, version and the list work without any input.
  // Help wins when several of them are given.
  if (o.help) {
    PrintUsageText(out, env.language);
    return 0;
  }
  if (o.version) {
    out << kProgram << " " << SIMA2MIF_VERSION << "\n";
    return 0;
  }
  const std::string list_path = FindCompanion(Env::Default(), env.exe_path, ".PRJ");
  if (o.list_coordsys) return ListCoordSys(list_path, out);
  // Comes before ChooseCoordSys, which may read the list file: a command line without inputs is
  // refused as such, even when the list is unreadable.
  CheckCombination(o);
  const CoordSysChoice cs = ChooseCoordSys(o, list_path);
  CheckMapAndBatch(o);
  ConversionOptions placing;
  ChooseControl(o, cs, &placing);
  if (o.format) {
    std::string bad;
    std::optional<std::vector<OutputFormat>> formats = ParseFormatList(*o.format, &bad);
    if (!formats) {
      throw UsageError{"-f には mif、tab、gpkg、shp、dxf、sima をコンマで区切って指定します: \"" +
                           bad + "\"",
                       "format"};
    }
    // A name can be known to ParseFormatList and still be unavailable, which gets a message of its
    // own.
    for (OutputFormat f : *formats) {
      if (!FormatAvailable(f)) throw UsageError{UnavailableFormatText(f), "format"};
    }
    if (o.map_only || o.check) {
      throw UsageError{"-f は --map-only や --check と同時に指定できません", "format"};
    }
    // Without -f, the formats that ConversionOptions starts with stay in force.
    placing.formats = *formats;
  }
  if (!o.each) return ConvertOnce(o, cs, placing, env, err);
  std::vector<BatchItem> items;
  std::string message;
  if (!PlanBatch(Env::Default(), o.inputs, o.output_dir, &items, &message)) {
    // The empty option means that no help entry is printed, since the trouble lies in the inputs
    // and not in one option.
    throw UsageError{message, ""};
  }
  return ConvertEach(o, cs, placing, items, env, err);
}

}  // namespace

void PrintUsage(std::ostream& out) { PrintUsageText(out, UserLanguage()); }

int ReportUsageError(std::ostream& err, const std::string& message, const std::string& option,
                     Language language) {
  err << kProgram << ": " << Shown(message) << "\n";
  // An empty name and a name FindOption does not know both end in null, and then the message goes
  // out without a help entry.
  if (const OptionSpec* spec = option.empty() ? nullptr : FindOption(option)) {
    err << OptionHelp(*spec, language);
  }
  err << MoreHelpLine(language);
  return 2;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnv& env) {
  // ConvertOnce reports its own ConvErrors and RunBatch stores those of its items, so what arrives
  // here comes from steps around them, such as loading the list file.
  try {
    return Run(args, out, err, env);
  } catch (const UsageError& e) {
    return ReportUsageError(err, e.message, e.option, env.language);
  } catch (const ConvError& e) {
    err << kProgram << ": " << Shown(e.what()) << "\n";
    return 1;
  }
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Process-wide set-up is left to this overload and done first, before a conversion can create
  // files that an interrupt would leave behind.
  InstallInterruptCleanup();
  CliEnv env;
  env.exe_path = Env::Default()->ExecutablePath();
  env.progress = StderrIsTerminal();
  env.language = UserLanguage();
  return RunCli(args, out, err, env);
}

}  // namespace sima2mif
