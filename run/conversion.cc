#include "run/conversion.h"

#include "core/errors.h"
#include "mif/mif_templates.h"
#include "mif/mif_writer.h"
#include "mif/output_set.h"
#include "sima/sima_reader.h"

namespace sima2mif {

namespace {

void ReadInput(const ConversionContext& ctx, const std::string& in_path) {
  int err = 0;
  if (ReadSima(in_path, ctx.stores, ctx.ui, &err)) return;
  if (in_path.empty()) {
    throw ConvError("", 0, "入力ファイルが指定されていません");
  }
  throw ConvError(in_path, 0, "入力ファイルを開けません: " + SystemReason(err));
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

}  // namespace

ConversionSummary ConvertFiles(const ConversionContext& ctx,
                               const std::vector<std::string>& in_paths,
                               const std::string& out_path, const std::string& fude_table,
                               const std::string& ften_table, const std::string& zten_table) {
  // A run that could not write would still leave its records in the stores,
  // to be written twice by the next run: refuse an unusable output first.
  ConversionSummary summary;
  summary.out_dir = CheckOutputDirectory(out_path);
  OutputSet set(ctx.env, summary.out_dir, [&ctx](const std::string& text) { ctx.ui.Notice(text); });
  RefuseOutputAsInput(*ctx.env, in_paths, summary.out_dir,
                      MifFileNames(fude_table, ften_table, zten_table));
  for (const std::string& in_path : in_paths) ReadInput(ctx, in_path);
  const MifTemplates templates = LoadMifTemplates(ctx.exe_path);
  WriteMifTables(ctx.stores, set, fude_table, ften_table, zten_table, templates,
                 ctx.coordsys_params);
  set.Commit();
  summary.ftens = ctx.stores.ften.FTenCount();
  summary.ztens = ctx.stores.zten.ZTenCount();
  summary.fudes = ctx.stores.fude.FudeCount();
  return summary;
}

std::string SummaryText(const ConversionSummary& s) {
  return "筆界点 " + std::to_string(s.ftens) + " 点、図根点 " + std::to_string(s.ztens) +
         " 点、筆 " + std::to_string(s.fudes) + " 筆 → " + s.out_dir;
}

void RunConversion(const ConversionContext& ctx, const std::string& in_path,
                   const std::string& out_path, const std::string& fude_table,
                   const std::string& ften_table, const std::string& zten_table) {
  ConversionSummary summary =
      ConvertFiles(ctx, {in_path}, out_path, fude_table, ften_table, zten_table);
  ctx.ui.ShowMessage("変換終了", SummaryText(summary));
}

}  // namespace sima2mif
