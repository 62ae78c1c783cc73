/*
 * Turns a command line into a CliOptions, driven by one constant table whose rows tie an option's
 * names to the member it fills. ParseArguments walks the arguments and hands each to ParseLong or
 * ParseShort by its dashes. Both look up the row through Known, then set a bool or write the
 * string that ValueSlot points to, and move the shared index on when the value is the next
 * argument. Values are stored as text without a check of their meaning; PositiveNumber is there
 * for callers that need a count or a position.
 */
#include "app/cli_options.h"

#include <iterator>

namespace sima2mif {

namespace {

using O = CliOptions;

// FindOption takes the first match, so a name or letter used twice would never reach the later
// row. Help texts are broken by hand with '\n', since OptionHelp indents further lines but wraps
// none.
const OptionSpec kOptions[] = {
    {"output-dir", 'o', "DIR", &O::output_dir,
     "directory that receives the tables, the check\n"
     "report and the map (default: current directory;\n"
     "created when missing)",
     "テーブル、点検結果、地図を書くフォルダ\n"
     "(既定: 現在のフォルダ。なければ作ります)"},
    {"coordsys", 'c', "PARAMS", &O::coordsys,
     "projection parameters, written after\n"
     "\"CoordSys Earth Projection \" (default: none,\n"
     "a local plane in metres)",
     "投影法のパラメータ。\"CoordSys Earth Projection \"\n"
     "の後に書かれます (既定: なし、m 単位の平面)"},
    {"coordsys-entry", 0, "N", &O::coordsys_entry,
     "parameters of entry N (1-based) of the\n"
     "coordinate-system list file sima2mif.PRJ",
     "座標系リストファイル sima2mif.PRJ の\n"
     "N 番目 (1 から数えます) の項目のパラメータ"},
    {"zone", 0, "N", &O::zone,
     "plane rectangular zone N (1-19: 第I系-第XIX系);\n"
     "map XML must name the same",
     "平面直角座標系の系 (1〜19: 第I系〜第XIX系)。\n"
     "地図XMLでは地図XMLと同じ系のこと"},
    {"datum", 0, "D", &O::datum,
     "the datum: jgd2011 (SIMA's default with --zone),\n"
     "jgd2000 or tokyo; alone or with --zone, the datum\n"
     "of map XML's 公共座標 (default jgd2000: the files\n"
     "do not say)",
     "測地系: jgd2011 (SIMA で --zone のときの既定)、\n"
     "jgd2000、tokyo。地図XML (公共座標) では単独でも\n"
     "--zone と一緒でもその測地系 (既定 jgd2000:\n"
     "地図XMLはどちらか書いていません)"},
    {"epsg", 0, "CODE", &O::epsg,
     "the zone of an EPSG code: 6669-6687 (JGD2011),\n"
     "2443-2461 (JGD2000), 30161-30179 (Tokyo)",
     "EPSG コードの系: 6669〜6687 (JGD2011)、\n"
     "2443〜2461 (JGD2000)、30161〜30179 (Tokyo)"},
    {"list-coordsys", 0, "", &O::list_coordsys,
     "print the list file's entries, numbered, and exit",
     "座標系リストの項目を番号付きで表示して終わります"},
    {"control", 0, "FILE", &O::control,
     "place the inputs in the zone by control points:\n"
     "FILE is a CSV of 点名,X,Y (plane coordinates in\n"
     "metres, X northing); also writes 変換残差.csv",
     "基準点ファイル (点名,X,Y の CSV、平面直角座標の\n"
     "メートル、X は北向き) の点に合わせて入力を系の\n"
     "位置に置きます。変換残差.csv も書きます"},
    {"fit", 0, "KIND", &O::fit,
     "helmert (default; 2 points or more) or\n"
     "affine (3 points or more, not on one line)",
     "helmert (既定、2 点以上) または\n"
     "affine (3 点以上、一直線上にないこと)"},
    {"max-residual", 0, "METRES", &O::max_residual,
     "refuse the fit and write nothing when a\n"
     "residual exceeds METRES (default 0.10)",
     "残差が METRES メートルを超えたら\n"
     "何も書かずに止めます (既定 0.10)"},
    {"format", 'f', "LIST", &O::format,
     "output formats, comma-separated (default mif):\n"
     "mif, tab (MapInfo TAB), gpkg (GeoPackage),\n"
     "shp (Shapefile), dxf, sima",
     "出力形式 (コンマ区切り、既定 mif):\n"
     "mif、tab (MapInfo TAB)、gpkg (GeoPackage)、\n"
     "shp (シェープファイル)、dxf、sima"},
    {"parcel-table", 0, "NAME", &O::fude_table, "default 調査後",
     "筆のテーブルの名前 (既定: 調査後)"},
    {"boundary-table", 0, "NAME", &O::ften_table, "default 筆界点",
     "筆界点のテーブルの名前 (既定: 筆界点)"},
    {"control-table", 0, "NAME", &O::zten_table, "default 図根点",
     "図根点のテーブルの名前 (既定: 図根点)"},
    {"sheet-table", 0, "NAME", &O::sheet_table, "default 図郭 (map XML's sheets)",
     "図郭のテーブルの名前 (地図XML。既定: 図郭)"},
    {"include-outside", 0, "", &O::include_outside,
     "map XML: keep the parcels outside the mapped\n"
     "area (地番 beginning 地区外 or 別図)",
     "地図XML: 地図の区域外の筆 (地番が 地区外 や\n"
     "別図 で始まるもの) も書きます"},
    {"no-map", 0, "", &O::no_map, "write no map (the parcel table's name + .html)",
     "地図 (筆のテーブルの名前 + .html) を書きません"},
    {"svg", 0, "", &O::svg, "also write the map as an SVG picture for printing\n"
     "(the parcel table's name + .svg)",
     "印刷用の SVG の地図 (筆のテーブルの名前 + .svg)\nも書きます"},
    {"map-only", 0, "FILE.html", &O::map_only,
     "write only the map, to FILE.html (FILE.svg: the\nSVG picture), and no tables",
     "地図だけを FILE.html (FILE.svg なら SVG の図) に\n書き、テーブルは書きません"},
    {"check", 0, "", &O::check,
     "read and check only, write nothing; exit 0 when\n"
     "there is no warning, 3 when there are warnings",
     "読み込んで点検するだけで、何も書きません。\n"
     "終了コードは警告がなければ 0、あれば 3"},
    {"area", 0, "", &O::area,
     "write each parcel's area (from its coordinates,\n"
     "cut to 0.01 m2) into 地積, and 筆面積.csv (map\n"
     "XML: with each parcel's codes, 地番, 筆ID, 地図名)",
     "各筆の地積を座標から求め (0.01 m2 未満切り捨て)、\n"
     "地積 に書き、筆面積.csv も書きます (地図XMLでは\n"
     "各筆のコード、地番、筆ID、地図名も)"},
    {"elevation", 0, "", &O::elevation, "write the A01 elevations into 標高",
     "A01 行の標高を 標高 に書きます"},
    {"each", 0, "", &O::each,
     "convert each input on its own into DIR/<stem>/;\n"
     "a folder stands for its .sim, .xml and .zip files;\n"
     "an input of map XML of several systems goes into\n"
     "a folder for each (公共座標N系/,\n"
     "任意座標系/<地図名>/); a line for each input with\n"
     "its check's counts, and a total",
     "入力を一つずつ DIR/<名前>/ に変換します。\n"
     "フォルダはその中の .sim、.xml、.zip ファイルを\n"
     "表します。座標系の違う地図XMLを含む入力は、\n"
     "座標系ごとのフォルダ (公共座標N系/、\n"
     "任意座標系/<地図名>/) に分けて書きます。入力\n"
     "ごとの結果を点検の件数とともに 1 行ずつ、最後に\n"
     "合計を表示します"},
    {"jobs", 'j', "N", &O::jobs,
     "with --each, N conversions at a time\n"
     "(default: the processor cores)",
     "--each で同時に N 件まで変換します\n"
     "(既定: プロセッサのコア数)"},
#ifndef _WIN32
    {"window", 0, "[FILE]", std::monostate(), "open the window, FILE in 入力ファイル",
     "ウィンドウを開きます (FILE を 入力ファイル に)"},
#endif
    {"quiet", 'q', "", &O::quiet, "no progress, no summary, no findings",
     "進み具合、まとめ、点検結果を表示しません"},
    {"help", 'h', "", &O::help, "print this help and exit",
     "このヘルプを表示して終わります"},
    {"version", 'V', "", &O::version, "print the version and exit",
     "バージョンを表示して終わります"},
};

// How an option is written in a message: "-o" or "--output-dir".
std::string Shown(const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; }

// The type of the target decides, not the placeholder in `value`, which only the help prints. A
// row has to keep the two in agreement: a bool with a "DIR" would be listed with a value and then
// refuse it.
bool IsFlag(const OptionSpec& spec) {
  return std::holds_alternative<bool CliOptions::*>(spec.target);
}

// The string an option with a value fills; null for a flag and for an
// option the command line does not handle.
std::string* ValueSlot(CliOptions& o, const OptionSpec& spec) {
  if (auto* s = std::get_if<std::string CliOptions::*>(&spec.target)) return &(o.**s);
  if (auto* s = std::get_if<std::optional<std::string> CliOptions::*>(&spec.target)) {
    // emplace() makes the optional hold an empty string before the value is known, so "--zone="
    // ends up as given but empty, which differs from an option left out. It also drops the value
    // of an earlier use of the same option.
    return &(o.**s).emplace();
  }
  // Callers dereference the result without a test. That holds because Known has already thrown for
  // std::monostate and the callers handle flags before they ask for a slot.
  return nullptr;
}

// The option called `name` (as the user wrote it, for messages: `as_typed`);
// an option the command line does not handle is unknown to it.
const OptionSpec& Known(const std::string& name, const std::string& as_typed) {
  const OptionSpec* spec = FindOption(name);
  if (spec == nullptr || std::holds_alternative<std::monostate>(spec->target)) {
    throw UsageError{"不明なオプションです: " + as_typed, ""};
  }
  // The row lives in the static table, so the reference outlasts the call.
  return *spec;
}

// "--name", "--name=VALUE" or "--name VALUE" at args[*i].
void ParseLong(const std::vector<std::string>& args, size_t* i, CliOptions& o) {
  const std::string& a = args[*i];
  const size_t eq = a.find('=');
  // Only the first '=' splits: "--zone=9" has it at 6, which gives the four characters "zone", and
  // a later '=' stays in the value. "--=x" gives an empty name, which no row matches.
  const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  const OptionSpec& spec = Known(name, a);
  if (IsFlag(spec)) {
    // The '=' alone is enough to refuse, so "--quiet=" fails just as "--quiet=1" does.
    if (eq != std::string::npos) {
      throw UsageError{"オプション " + Shown(name) + " は値を取りません", spec.name};
    }
    o.*std::get<bool CliOptions::*>(spec.target) = true;
    return;
  }
  std::string* value = ValueSlot(o, spec);
  // The next argument is taken whatever it looks like: "--output-dir --quiet" names a folder
  // "--quiet". Incrementing *i makes the loop in ParseArguments pass over the value instead of
  // reading it as an input.
  if (eq != std::string::npos) {
    *value = a.substr(eq + 1);
  } else if (*i + 1 < args.size()) {
    *value = args[++*i];
  } else {
    throw UsageError{"オプション " + Shown(name) + " には値が必要です", spec.name};
  }
}

// Short options at args[*i], possibly bundled: "-q", "-qo DIR", "-oDIR".
void ParseShort(const std::vector<std::string>& args, size_t* i, CliOptions& o) {
  const std::string& a = args[*i];
  // Starts at 1 to pass the dash. Flags let the bundle go on; the first option with a value ends
  // it. For "-qo" "DIR", k = 1 sets quiet, and k = 2 finds nothing after the 'o' and takes "DIR".
  for (size_t k = 1; k < a.size(); ++k) {
    const std::string name(1, a[k]);
    const OptionSpec& spec = Known(name, "-" + name);
    if (IsFlag(spec)) {
      o.*std::get<bool CliOptions::*>(spec.target) = true;
      continue;
    }
    std::string* value = ValueSlot(o, spec);
    // The rest of the argument is the value, even if its characters are option letters: "-oq"
    // means the folder "q". An '=' is not special here, so "-o=DIR" means the folder "=DIR".
    if (k + 1 < a.size()) {
      *value = a.substr(k + 1);
    } else if (*i + 1 < args.size()) {
      *value = args[++*i];
    } else {
      throw UsageError{"オプション -" + name + " には値が必要です", spec.name};
    }
    return;
  }
}

}  // namespace

std::span<const OptionSpec> OptionTable() { return kOptions; }

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    // Rows without a short name hold 0 there; the test for it keeps a name made of one zero byte
    // from matching them.
    if (name == spec.name || (name.size() == 1 && spec.letter != 0 && name[0] == spec.letter)) {
      return &spec;
    }
  }
  return nullptr;
}

size_t PositiveNumber(const std::string& text) {
  // Nine digits stay below 2^32, so std::stoul cannot overflow and throw even where unsigned long
  // has 32 bits.
  if (text.empty() || text.size() > 9) return 0;
  // std::stoul alone would accept leading blanks, a sign and trailing text, so every character is
  // tested first. "007" gives 7; "0" gives 0, the same as a malformed text.
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
  }
  return std::stoul(text);
}

CliOptions ParseArguments(const std::vector<std::string>& args) {
  CliOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Has to come before the dash tests: "--" is too short for the long form and would otherwise
    // go to ParseShort as the letter '-'. What follows is copied unread, so "-- -a.sim" makes
    // "-a.sim" an input.
    if (a == "--") {
      o.inputs.insert(o.inputs.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      ParseLong(args, &i, o);
    } else if (a.size() > 1 && a[0] == '-') {
      ParseShort(args, &i, o);
    } else {
      // A lone "-" and an empty argument also end up here, as inputs.
      o.inputs.push_back(a);
    }
  }
  return o;
}

// Not to be confused with the overload above, which puts dashes before an option's name: within
// this file a std::string argument picks that one, a std::string_view this one.
std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, the bytes of UTF-8 text from 0x80 up would be negative, pass the test
    // below 0x20 and be escaped; the cast keeps Japanese names readable.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      // High half first: a line end, 0x0A, gives 0 and 10 and so "\x0A". A backslash in the text
      // is left as it is, so the result cannot be turned back with certainty.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace sima2mif
