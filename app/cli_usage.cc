/*
 * Builds the usage text and picks its language. PrintUsageText writes a fixed header, an
 * OptionHelp entry for each row of the option table and a fixed footer, all in the language it is
 * passed. UserLanguage finds that language from the console's code page on Windows and from the
 * locale variables elsewhere, leaving the choice among those to LanguageOfLocale, which reads no
 * environment itself.
 */
#include "app/cli_usage.h"

#include <algorithm>
#include <string>

#include "platform/env.h"

namespace sima2mif {

namespace {

// Where the help of every option begins.
constexpr size_t kHelpColumn = 29;

// Adjacent literals join into one string, so the #ifdef swaps just the sentence about the window.
// The Japanese header has the same branch, and a change to either needs its counterpart.
const char kHeaderEn[] =
    "Usage: sima2mif [options] INPUT ...\n"
    "       sima2mif --each [-j N] -o DIR [options] INPUT|FOLDER ...\n"
    "Converts SIMA survey files (.sim) and the registry's map XML (地図XML:\n"
    ".xml, or the .zip archives it is published in) into MapInfo MIF/MID\n"
    "tables: boundary points (筆界点), control points (図根点), parcels (調査後)\n"
    "and, for map XML, the map sheets (図郭); -f writes other formats too.\n"
    "Several inputs are read in order and written once, as merged tables, in\n"
    "one coordinate system: map XML names its own zone (公共座標N系), or none\n"
    "(任意座標系).\n"
#ifdef _WIN32
    "The window is sima2mif.exe: double-click it, or run sima2mif.exe [FILE].\n"
#else
    "Without arguments sima2mif opens its window.\n"
#endif
    "\n";

const char kFooterEn[] =
    "\n"
    "Every input is checked (map XML also for maps in the wrong place): the\n"
    "findings go to 点検結果.csv beside the tables, the warnings to stderr as\n"
    "FILE:LINE: 警告: message (with --check, all).\n"
    "Template files (.Ft1 .Ft2 .Zt1 .Zt2 .Fu1 .Fu2) and the list file are read\n"
    "from beside the executable, else from ../share/sima2mif/ relative to it.\n"
    "Exit status: 0 success, 1 an input or output failed (nothing written for\n"
    "it; with --each, any input), 2 usage error, 3 warnings found (--check).\n";

const char kHeaderJa[] =
    "使い方: sima2mif [オプション] 入力 ...\n"
    "        sima2mif --each [-j N] -o DIR [オプション] 入力|フォルダ ...\n"
    "SIMA ファイル (.sim) と登記所備付地図データの地図XML (.xml、または配布の\n"
    ".zip) を、MapInfo の MIF/MID テーブルに変換します: 筆界点、図根点、調査後\n"
    "(筆)、地図XMLではさらに図郭。-f でほかの形式にも書けます。複数の入力は\n"
    "順に読み込み、一つの座標系の 1 組のテーブルにまとめて書きます。地図XMLの\n"
    "座標系は地図XML自身が決めます (公共座標N系、任意座標系なら座標系なし)。\n"
#ifdef _WIN32
    "ウィンドウは sima2mif.exe です (ダブルクリックか sima2mif.exe [FILE])。\n"
#else
    "引数なしで起動するとウィンドウが開きます。\n"
#endif
    "\n";

const char kFooterJa[] =
    "\n"
    "入力はすべて点検され (地図XMLでは地図の置かれた位置も)、見つかったことは\n"
    "テーブルと同じフォルダの点検結果.csv に、警告は標準エラー出力に\n"
    "FILE:LINE: 警告: 内容 の形で書かれます (--check ではすべて)。\n"
    "テンプレートファイル (.Ft1 .Ft2 .Zt1 .Zt2 .Fu1 .Fu2) と座標系リストは\n"
    "実行ファイルと同じフォルダから、なければそこから見た ../share/sima2mif/\n"
    "から読みます。\n"
    "終了コード: 0 成功、1 入力または出力の失敗 (その入力については何も\n"
    "書きません。--each ではどれかの入力)、2 指定の誤り、3 警告あり (--check)。\n";

// A prefix test: "ja" and "ja_JP.UTF-8" both pass. An empty or one-letter text compares unequal
// and does not throw.
bool BeginsWithJa(const std::string& locale) { return locale.compare(0, 2, "ja") == 0; }

}  // namespace

Language LanguageOfLocale(const std::string& lc_all, const std::string& lc_messages,
                          const std::string& lang) {
  for (const std::string* value : {&lc_all, &lc_messages, &lang}) {
    // The first variable that is set decides, even against Japanese: LC_ALL=C with
    // LANG=ja_JP.UTF-8 gives English.
    if (!value->empty()) return BeginsWithJa(*value) ? Language::kJapanese : Language::kEnglish;
  }
  return Language::kEnglish;
}

Language UserLanguage() {
#ifdef _WIN32
  // Only code page 932 counts as Japanese; a console on another one, UTF-8 included, gets English.
  return ConsoleOutputCodePage() == 932 ? Language::kJapanese : Language::kEnglish;
#else
  Env* env = Env::Default();
  return LanguageOfLocale(env->GetEnv("LC_ALL"), env->GetEnv("LC_MESSAGES"), env->GetEnv("LANG"));
#endif
}

std::string OptionHelp(const OptionSpec& spec, Language language) {
  std::string line = "  ";
  // Four characters either way, so "--" starts at the same column with or without a short name.
  line += spec.letter != 0 ? std::string{'-', spec.letter, ',', ' '} : std::string(4, ' ');
  line += std::string("--") + spec.name;
  if (*spec.value != '\0') line += std::string(" ") + spec.value;
  // Pads to column 29 but leaves at least one blank: "  -o, --output-dir DIR" is 22 long and gets
  // 7. Lengths are in bytes, so names and placeholders need to be ASCII to line up.
  line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
  for (const char* c = language == Language::kJapanese ? spec.help_ja : spec.help_en; *c != '\0';
       ++c) {
    line += *c;
    // The blanks follow each line end at once, so a help text should not end in '\n'; the entry's
    // last one is added on return.
    if (*c == '\n') line.append(kHelpColumn, ' ');
  }
  return line + "\n";
}

void PrintUsageText(std::ostream& out, Language language) {
  const bool ja = language == Language::kJapanese;
  out << (ja ? kHeaderJa : kHeaderEn);
  // Rows the parser refuses, those with std::monostate such as --window, are printed too.
  for (const OptionSpec& spec : OptionTable()) out << OptionHelp(spec, language);
  out << (ja ? kFooterJa : kFooterEn);
}

// The text carries its own line end, so a caller adds none.
const char* MoreHelpLine(Language language) {
  return language == Language::kJapanese ? "詳しくは sima2mif --help を参照してください\n"
                                         : "See sima2mif --help for every option.\n";
}

}  // namespace sima2mif
