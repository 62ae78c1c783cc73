/*
 * Builds the help text and picks its language. PrintUsageText puts a fixed header and footer
 * around one entry per row of the option table, so a new row appears in the help without a change
 * here. UserLanguage asks the console's code page on Windows and the locale variables elsewhere;
 * its answer is meant to be passed to the printing functions, which do not look at the environment
 * themselves.
 */
#include "app/cli_usage.h"

#include <algorithm>
#include <string>

#include "platform/env.h"

namespace sima2mif {

namespace {

// Where the help of every option begins.
constexpr size_t kHelpColumn = 29;

// Adjacent literals join into one string, so the #ifdef swaps a single sentence by platform. The
// Japanese header has the same branches, and a change to one needs its counterpart in the other.
const char kHeaderEn[] =
    "Usage: sima2mif [options] INPUT.sim [INPUT.sim ...]\n"
    "       sima2mif --each [-j N] -o DIR [options] INPUT.sim|FOLDER ...\n"
    "Converts SIMA survey files into three MapInfo MIF/MID table pairs:\n"
    "boundary points (筆界点), control points (図根点) and parcels (調査後).\n"
    "Several inputs are read in order and written once, as merged tables.\n"
#ifdef _WIN32
    "The window is sima2mif.exe: double-click it, or run sima2mif.exe [FILE].\n"
#else
    "Without arguments sima2mif opens its window.\n"
#endif
    "\n";

const char kFooterEn[] =
    "\n"
    "Every input is checked: the findings go to 点検結果.csv beside the tables,\n"
    "the warnings to stderr as FILE:LINE: 警告: message (with --check, all).\n"
    "Template files (.Ft1 .Ft2 .Zt1 .Zt2 .Fu1 .Fu2) and the list file are read\n"
    "from beside the executable, else from ../share/sima2mif/ relative to it.\n"
    "Exit status: 0 success, 1 an input or output failed (nothing written for\n"
    "it; with --each, any input), 2 usage error, 3 warnings found (--check).\n";

const char kHeaderJa[] =
    "使い方: sima2mif [オプション] INPUT.sim [INPUT.sim ...]\n"
    "        sima2mif --each [-j N] -o DIR [オプション] INPUT.sim|FOLDER ...\n"
    "SIMA ファイルを MapInfo の MIF/MID テーブル 3 組 (筆界点、図根点、調査後)\n"
    "に変換します。複数の入力は順に読み込み、1 組のテーブルにまとめて書きます。\n"
#ifdef _WIN32
    "ウィンドウは sima2mif.exe です (ダブルクリックか sima2mif.exe [FILE])。\n"
#else
    "引数なしで起動するとウィンドウが開きます。\n"
#endif
    "\n";

const char kFooterJa[] =
    "\n"
    "入力はすべて点検され、見つかったことはテーブルと同じフォルダの\n"
    "点検結果.csv に、警告は標準エラー出力に FILE:LINE: 警告: 内容 の形で\n"
    "書かれます (--check ではすべて)。\n"
    "テンプレートファイル (.Ft1 .Ft2 .Zt1 .Zt2 .Fu1 .Fu2) と座標系リストは\n"
    "実行ファイルと同じフォルダから、なければそこから見た ../share/sima2mif/\n"
    "から読みます。\n"
    "終了コード: 0 成功、1 入力または出力の失敗 (その入力については何も\n"
    "書きません。--each ではどれかの入力)、2 指定の誤り、3 警告あり (--check)。\n";

// compare() clamps to the string's length, so an empty or one-letter locale is simply unequal;
// "ja" and "ja_JP.UTF-8" both match.
bool BeginsWithJa(const std::string& locale) { return locale.compare(0, 2, "ja") == 0; }

}  // namespace

Language LanguageOfLocale(const std::string& lc_all, const std::string& lc_messages,
                          const std::string& lang) {
  for (const std::string* value : {&lc_all, &lc_messages, &lang}) {
    // The first variable that is not empty settles the matter, whatever it holds: LC_ALL "C" with
    // LANG "ja_JP.UTF-8" gives English.
    if (!value->empty()) return BeginsWithJa(*value) ? Language::kJapanese : Language::kEnglish;
  }
  return Language::kEnglish;
}

Language UserLanguage() {
#ifdef _WIN32
  // 932 is the Japanese Shift_JIS code page; a console set to another one, UTF-8 included, gets
  // English.
  return ConsoleOutputCodePage() == 932 ? Language::kJapanese : Language::kEnglish;
#else
  Env* env = Env::Default();
  return LanguageOfLocale(env->GetEnv("LC_ALL"), env->GetEnv("LC_MESSAGES"), env->GetEnv("LANG"));
#endif
}

std::string OptionHelp(const OptionSpec& spec, Language language) {
  std::string line = "  ";
  // Four spaces stand in for a missing "-x, ", so the long names line up.
  line += spec.letter != 0 ? std::string{'-', spec.letter, ',', ' '} : std::string(4, ' ');
  line += std::string("--") + spec.name;
  if (*spec.value != '\0') line += std::string(" ") + spec.value;
  // Pads to the help column but leaves at least one space after a long entry. "  -o, --output-dir
  // DIR" has 22 characters and is filled to 29; one of 30 would grow to 31, its first help line
  // starting further right than the rest.
  line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
  for (const char* c = language == Language::kJapanese ? spec.help_ja : spec.help_en; *c != '\0';
       ++c) {
    line += *c;
    // Indents the line that follows, so a help text must not end in a newline itself; the last one
    // is added on return.
    if (*c == '\n') line.append(kHelpColumn, ' ');
  }
  return line + "\n";
}

void PrintUsageText(std::ostream& out, Language language) {
  const bool ja = language == Language::kJapanese;
  out << (ja ? kHeaderJa : kHeaderEn);
  for (const OptionSpec& spec : OptionTable()) out << OptionHelp(spec, language);
  out << (ja ? kFooterJa : kFooterEn);
}

// The text carries its own newline, so the caller adds none.
const char* MoreHelpLine(Language language) {
  return language == Language::kJapanese ? "詳しくは sima2mif --help を参照してください\n"
                                         : "See sima2mif --help for every option.\n";
}

}  // namespace sima2mif
