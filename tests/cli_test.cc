/*
 * Runs the command line front end in-process through RunCli, with string streams standing in for
 * stdout and stderr, and checks exit status, messages and the files left on disk. A fixture builds
 * a fresh temporary tree with a small survey file, an output folder and a coordinate system list
 * beside a pretend executable; its Run and Header helpers serve the tests. The statuses checked
 * are 0 for success, 1 for failed input or output, 2 for a usage error and 3 for warnings under
 * --check. Settings in the fixture's environment last from one Run to the next within a test,
 * while the captured streams start empty each time.
 */
#include "app/cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "app/cli_usage.h"
#include "core/coordsys_list.h"
#include "core/cp932.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// Point 1 belongs to no parcel, so it comes out as a control point (図根点); points 2 to 4 are the
// corners of the single parcel 1-1 and come out as boundary points. Several tests count on this
// split of 3, 1 and 1. The last record, "D99," with its CRLF, is exactly six bytes, and the
// --check test cuts it off by that length.
const char kSmall[] =
    "A01,1,T.1,1.000,2.000,,\r\n"
    "A01,2,杭2,0.000,0.000,,\r\n"
    "A01,3,杭3,0.000,10.000,,\r\n"
    "A01,4,杭4,10.000,0.000,,\r\n"
    "D00,1,1-1,1,\r\n"
    "B01,2,\r\nB01,3,\r\nB01,4,\r\n"
    "D99,\r\n";

// Three entries with three shapes: a name and parameters, a blank line, and text without a comma.
// The blank line still takes number 2, so the last entry is number 3 and number 4 is out of range.
const char kList[] =
    "平面直角座標系 第IX系 (JGD2000),8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0\r\n"
    "\r\n"
    "no comma\r\n";

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by
// another. Within a test the folders persist, and a later Run writes over or beside the results of
// an earlier one.
class CliTest : public ::testing::Test {
 protected:
  // The list is found from exe_path: bin/sima2mif leads to bin/sima2mif.PRJ. No executable is
  // created there, because only its path matters. Both files are written in CP932, hence Sjis
  // around the UTF-8 literals.
  CliTest() {
    fs::create_directories(dir.File("out"));
    fs::create_directories(dir.File("bin"));
    env.exe_path = dir.File("bin/sima2mif");
    WriteFileBytes(dir.File("small.sim"), Sjis(kSmall));
    WriteFileBytes(dir.File("bin/sima2mif.PRJ"), Sjis(kList));
  }

  // Emptying both streams first makes out and err hold the text of the latest call alone, so a
  // test that needs an earlier text has to copy it before calling again.
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunCli(args, out, err, env);
  }
  // Returns the CoordSys line of a table in the "out" folder without its CRLF, as the raw CP932
  // bytes of the file. If the file has no CoordSys clause, find gives npos and substr throws
  // std::out_of_range, which GoogleTest reports as a failure of the test.
  std::string Header(const std::string& table) {
    std::string mif = ReadFileBytes(dir.File("out/" + table + ".MIF"));
    size_t a = mif.find("CoordSys");
    return mif.substr(a, mif.find("\r\n", a) - a);
  }

  TempDir dir;
  // Tests change language and progress here directly; a change stays in force for the following
  // Run calls until the test sets it again.
  CliEnv env;
  std::ostringstream out;
  std::ostringstream err;
};

// Covers missing input, unknown options, missing or unwanted values, bad text encodings, entry
// numbers outside 1 to 3, unusable table names and unknown formats. Each must end with status 2, a
// message on stderr that points to --help, and an empty stdout.
TEST_F(CliTest, UsageErrorsExitTwoAndWriteNothing) {
  const std::string in = dir.File("small.sim");
  const std::string o = dir.File("out");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-o", o},
      {"--bogus", in},
      {"-x", in},
      {in, "-o"},
      {in, "--coordsys"},
      {"--quiet=yes", in},
      {"-o", "", in},
      {"-c", "8, 152 ☃", "-o", o, in},           // not representable in CP932
      {"-c", "\xff\xfe", "-o", o, in},             // not UTF-8
      {"-c", "x", "--coordsys-entry", "1", "-o", o, in},
      {"--coordsys-entry", "0", "-o", o, in},
      {"--coordsys-entry", "1x", "-o", o, in},
      {"--coordsys-entry", "4", "-o", o, in},      // the list has three entries
      {"--parcel-table", "", "-o", o, in},
      {"--boundary-table", "a/b", "-o", o, in},
      {"--control-table", "筆界点", "-o", o, in},  // same as the boundary table
      {"-f", "mif,xls", "-o", o, in},
      {"--format=", "-o", o, in},
      {"-f", "gpkg", "--check", in},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    EXPECT_EQ(Run(args), 2) << shown;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test; it
    // recurs throughout these tests.
    EXPECT_EQ(err.str().rfind("sima2mif: ", 0), 0u) << shown << err.str();
    EXPECT_NE(err.str().find("--help"), std::string::npos) << shown;
    EXPECT_EQ(out.str(), "") << shown;
  }
  // One look after the loop is enough: nothing empties the folder between cases, so a file written
  // there by any of them would still be present.
  EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

TEST_F(CliTest, ZoneOptionsAreRefusedNamingWhatIsAccepted) {
  const std::string in = dir.File("small.sim");
  const std::string o = dir.File("out");
  // The numeric rows sit just outside the ranges. Nineteen zones from 6669 end at 6669 + 18 =
  // 6687, so 6668 and 6688 are refused; likewise 2443 + 18 = 2461 rules out 2462, and 30161 + 18 =
  // 30179 rules out 30180. The last three rows combine options that each choose a coordinate
  // system.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--zone", "0"}, "1–19"},
      {{"--zone", "20"}, "1–19"},
      {{"--zone", "9x"}, "1–19"},
      {{"--zone", ""}, "1–19"},
      {{"--zone", "9", "--datum", "wgs84"}, "jgd2011、jgd2000、tokyo"},
      {{"--datum", "wgs84"}, "jgd2011、jgd2000、tokyo"},  // alone: the datum of map XML
      {{"--epsg", "4326"}, "6669–6687 (JGD2011)、2443–2461 (JGD2000)、30161–30179"},
      {{"--epsg", "6668"}, "6669–6687"},
      {{"--epsg", "6688"}, "6669–6687"},
      {{"--epsg", "2462"}, "2443–2461"},
      {{"--epsg", "30180"}, "30161–30179"},
      {{"--epsg", "EPSG:6677"}, "6669–6687"},
      {{"--epsg", "6677", "--zone", "9"}, "同時に"},
      {{"--zone", "9", "-c", "8, 97"}, "どれか一つ"},
      {{"--epsg", "6677", "--coordsys-entry", "1"}, "どれか一つ"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // With the output folder and a readable input added, the command is otherwise complete, so the
    // refusal can come only from the zone options of the row.
    args.insert(args.end(), {"-o", o, in});
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    EXPECT_EQ(Run(args), 2) << shown;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << shown << err.str();
  }
  EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

// --zone with --datum, and --epsg, give exactly the shipped list's entry
// for that zone and datum, and the map's title names the zone as the
// entry does (as the window shows it).
TEST_F(CliTest, ZoneOptionsGiveTheShippedListsParameters) {
  // The expected values are read from the list in the source tree, not from the fixture's kList
  // beside the pretend executable. As kList has no such entries, this also shows that --zone and
  // --epsg do not depend on the list found there.
  const std::string shipped = std::string(SIMA2MIF_SOURCE_DIR) + "/data/sima2mif.PRJ";
  std::vector<std::string> entries;
  int e = 0;
  ASSERT_TRUE(ReadCoordSysList(Env::Default(), shipped, &entries, &e));
  // Three datums of 19 zones each. This is an ASSERT because the loops below index the vector, up
  // to 38 + 19 - 1 = 56.
  ASSERT_EQ(entries.size(), 57u);  // zones I..XIX for JGD2011, Tokyo, JGD2000
  // first_entry is a zero-based index into entries, unlike the one-based --coordsys-entry. Zone 9
  // of tokyo is entries[19 + 8] = entries[27] and EPSG 30161 + 8 = 30169. The nullptr row and the
  // jgd2011 row expect the same results, which fixes JGD2011 as the default datum, and the
  // upper-case JGD2000 row shows that the case of the name does not matter.
  const struct {
    const char* datum;  // nullptr: the default
    int first_entry;
    int first_epsg;
  } datums[] = {{nullptr, 0, 6669}, {"jgd2011", 0, 6669}, {"JGD2000", 38, 2443}, {"tokyo", 19, 30161}};
  for (const auto& d : datums) {
    for (int zone = 1; zone <= 19; ++zone) {
      const std::string want =
          "CoordSys Earth Projection " +
          std::string(CoordSysParamsOf(entries[static_cast<size_t>(d.first_entry + zone - 1)])) +
          " Bounds (-140000.0, -140000.0) (140000.0, 140000.0)";
      std::vector<std::string> args = {"-q", "-o", dir.File("out"), "--zone", std::to_string(zone)};
      if (d.datum) args.insert(args.end(), {"--datum", d.datum});
      args.push_back(dir.File("small.sim"));
      const std::string shown = std::string(d.datum ? d.datum : "default") + " zone " +
                                std::to_string(zone);
      const std::string& entry = entries[static_cast<size_t>(d.first_entry + zone - 1)];
      // The name is the part of the entry before its first comma. Searching the CP932 bytes
      // directly works because the second byte of a two-byte character is 0x40 or above and so
      // can't be a comma (0x2C). The map page holds UTF-8, so the name is converted before it is
      // looked up there.
      const std::string title = "\"zone\":\"" + Cp932ToUtf8Lossy(entry.substr(0, entry.find(','))) + "\"";
      ASSERT_EQ(Run(args), 0) << shown << err.str();
      EXPECT_EQ(Header("筆界点"), want) << shown;
      EXPECT_NE(ReadFileBytes(dir.File("out/調査後.html")).find(title), std::string::npos) << shown;
      // The same zone by its EPSG code, written over the files of the --zone run. The header is
      // now taken from the parcel table instead of the boundary point table, so between them the
      // two runs check both.
      ASSERT_EQ(Run({"-q", "-o", dir.File("out"), "--epsg", std::to_string(d.first_epsg + zone - 1),
                     dir.File("small.sim")}),
                0)
          << shown << err.str();
      EXPECT_EQ(Header("調査後"), want) << shown << " by EPSG";
      EXPECT_NE(ReadFileBytes(dir.File("out/調査後.html")).find(title), std::string::npos)
          << shown << " by EPSG";
    }
  }
  // Parameters given: the zone they are, else themselves.
  const struct {
    const char* params;
    const char* title;
  } given[] = {{"8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0", "平面直角座標系 第IX系 (JGD2011)"},
               {"8, 97, 7, 139.833333333333, 36, 0.9999, 0, 0", "平面直角座標系 第IX系 (旧日本測地系 Tokyo)"},
               {"8, 152, 7, 139.5, 36, 0.9996, 500000, 0",
                "CoordSys Earth Projection 8, 152, 7, 139.5, 36, 0.9996, 500000, 0"}};
  for (const auto& g : given) {
    ASSERT_EQ(Run({"-q", "-o", dir.File("out"), "-c", g.params, dir.File("small.sim")}), 0) << err.str();
    EXPECT_NE(ReadFileBytes(dir.File("out/調査後.html")).find("\"zone\":\"" + std::string(g.title) + "\""),
              std::string::npos)
        << g.params;
  }
}

TEST_F(CliTest, HelpVersionAndTheCoordinateSystemList) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out.str().rfind("Usage: sima2mif [options] INPUT ...\n", 0), 0u);
  EXPECT_NE(out.str().find("--coordsys-entry N"), std::string::npos);
  EXPECT_EQ(Run({"-V"}), 0);
  EXPECT_EQ(out.str(), std::string("sima2mif ") + SIMA2MIF_VERSION_TEXT + "\n");
  // The list is printed in UTF-8 with plain line feeds, although the file is CP932 with CRLF. The
  // numbers are those --coordsys-entry takes, which is why the blank entry is shown as "2: " and
  // not skipped.
  EXPECT_EQ(Run({"--list-coordsys"}), 0);
  EXPECT_EQ(out.str(),
            "1: 平面直角座標系 第IX系 (JGD2000),8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0\n"
            "2: \n"
            "3: no comma\n");
  // Without the list file the same requests end with status 1, not 2: the command line is well
  // formed and it is the reading that fails. The message starts with the path that was tried.
  fs::remove(dir.File("bin/sima2mif.PRJ"));
  EXPECT_EQ(Run({"--list-coordsys"}), 1);
  EXPECT_EQ(err.str().rfind("sima2mif: " + dir.File("bin/sima2mif.PRJ") + ": ", 0), 0u) << err.str();
  EXPECT_EQ(Run({"--coordsys-entry", "1", "-o", dir.File("out"), dir.File("small.sim")}), 1);
  EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

// LanguageOfLocale takes the three values as arguments, so this test needs neither the fixture nor
// changes to the process environment. The ja_JP.eucJP row shows that the encoding part of a locale
// has no say in the language, and plain "ja" counts as well.
TEST(CliLanguageTest, JapaneseUnderAJapaneseLocaleByItsUsualPrecedence) {
  const struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Language language;
  } cases[] = {
      {"", "", "", Language::kEnglish},
      {"", "", "ja_JP.UTF-8", Language::kJapanese},
      {"", "", "ja", Language::kJapanese},
      {"", "", "en_US.UTF-8", Language::kEnglish},
      {"C", "", "ja_JP.UTF-8", Language::kEnglish},           // LC_ALL first
      {"ja_JP.eucJP", "C", "en_US.UTF-8", Language::kJapanese},
      {"", "ja_JP.UTF-8", "en_US.UTF-8", Language::kJapanese},  // then LC_MESSAGES
      {"", "C.UTF-8", "ja_JP.UTF-8", Language::kEnglish},
      {"", "", "de_DE.UTF-8", Language::kEnglish},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageOfLocale(c.lc_all, c.lc_messages, c.lang), c.language)
        << c.lc_all << "|" << c.lc_messages << "|" << c.lang;
  }
}

// The options each text of --help lists, in order: "-o --output-dir" ...
std::vector<std::string> ListedOptions(const std::string& help) {
  std::vector<std::string> listed;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(' ');
    // An option's entry starts with a dash after two to six spaces; explanatory text is indented
    // deeper or has no dash there. On a blank line start is npos, which is greater than 6, so the
    // line is skipped before line[start] is read.
    if (start < 2 || start > 6 || line[start] != '-') continue;  // not an option's entry
    std::istringstream words(line);
    std::string word, names;
    // Stops at the first word without a dash, which is the option's argument or its description.
    // An entry beginning "-o, --output-dir DIR" thus gives "-o --output-dir".
    while (words >> word && word[0] == '-') {
      if (!word.empty() && word.back() == ',') word.pop_back();
      names += (names.empty() ? "" : " ") + word;
    }
    listed.push_back(names);
  }
  return listed;
}

// Columns on a terminal, a character of three or four UTF-8 bytes (CJK)
// taking two.
size_t Columns(const std::string& line) {
  size_t columns = 0;
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // The lead byte tells how many bytes the character has, so i must always stand on one, which
    // holds for valid UTF-8. For "系N" the first step adds 2 columns and moves 3 bytes, the second
    // adds 1 and moves 1, giving 3 columns. Narrow three-byte characters such as the en dash also
    // count as two, so the result can be too high for them.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    columns += n >= 3 ? 2 : 1;
    i += n;
  }
  return columns;
}

TEST_F(CliTest, HelpInEitherLanguageListsEveryOptionOfTheTable) {
  std::vector<std::string> table;
  for (const OptionSpec& spec : OptionTable()) {
    // Builds the same form that ListedOptions returns: letter and name as "-o --output-dir", or
    // just "--zone" when the letter is zero.
    table.push_back((spec.letter ? std::string{'-', spec.letter, ' '} : std::string()) + "--" +
                    spec.name);
    EXPECT_STRNE(spec.help_ja, "") << spec.name;
    EXPECT_STRNE(spec.help_ja, spec.help_en) << spec.name;
  }
  std::map<Language, std::string> help;
  for (Language language : {Language::kEnglish, Language::kJapanese}) {
    env.language = language;
    ASSERT_EQ(Run({"--help"}), 0);
    help[language] = out.str();
    // Comparing whole vectors catches a missing option, an extra one and a changed order alike, in
    // both languages.
    EXPECT_EQ(ListedOptions(out.str()), table) << out.str();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(Columns(line), 80u) << line;
    }
  }
  EXPECT_EQ(help[Language::kEnglish].rfind("Usage: sima2mif [options] INPUT ...", 0), 0u);
  EXPECT_EQ(help[Language::kJapanese].rfind("使い方: sima2mif [オプション] 入力 ...", 0), 0u);
  EXPECT_NE(help[Language::kJapanese].find("      --zone N               平面直角座標系の系 (1〜19: 第I系〜第XIX系)"),
            std::string::npos);
  EXPECT_EQ(help[Language::kJapanese].find("print this help"), std::string::npos);
  // Both input formats, in both languages.
  EXPECT_NE(help[Language::kEnglish].find("SIMA survey files (.sim) and the registry's map XML"), std::string::npos);
  EXPECT_NE(help[Language::kJapanese].find("SIMA ファイル (.sim) と登記所備付地図データの地図XML"), std::string::npos);
  // The manual pages describe every option of the table.
  for (const char* page : {"/data/sima2mif.1", "/data/sima2mif.ja.1"}) {
    const std::string man = ReadFileBytes(std::string(SIMA2MIF_SOURCE_DIR) + page);
    ASSERT_FALSE(man.empty()) << page;
    for (const OptionSpec& spec : OptionTable()) {
      std::string escaped;
      // In manual page source a literal hyphen is written with a backslash before it, so
      // output-dir has to be looked up as \-\-output\-dir.
      for (const char* c = spec.name; *c != '\0'; ++c) escaped += *c == '-' ? std::string("\\-") : std::string(1, *c);
      EXPECT_NE(man.find("\\-\\-" + escaped), std::string::npos) << page << ": --" << spec.name;
    }
  }
}

// x.sim and k.csv are never created, yet the status is 2 and not the 1 of an unreadable file: the
// options are judged before any input is opened. Rows that test --fit or --max-residual through
// --control also give --zone, because --control without it is an error of its own, as a later row
// shows.
TEST_F(CliTest, AUsageErrorShowsItsOptionInTheUsersLanguage) {
  const struct {
    std::vector<std::string> args;
    const char* option;  // "": none
  } cases[] = {
      {{"--zone", "30", "x.sim"}, "zone"},
      {{"x.sim", "-o"}, "output-dir"},
      {{"--quiet=yes", "x.sim"}, "quiet"},
      {{"-j", "2", "x.sim"}, "jobs"},
      {{"--datum", "wgs84", "--zone", "9", "x.sim"}, "datum"},
      {{"--boundary-table", "", "x.sim"}, "boundary-table"},
      {{"--fit", "affine", "x.sim"}, "fit"},
      {{"--zone", "9", "--control", "k.csv", "--fit", "similar", "x.sim"}, "fit"},
      {{"--zone", "9", "--control", "k.csv", "--max-residual", "-1", "x.sim"}, "max-residual"},
      {{"--zone", "9", "--control", "k.csv", "--max-residual", "1cm", "x.sim"}, "max-residual"},
      {{"--control", "k.csv", "x.sim"}, "control"},
      {{"--bogus", "x.sim"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    for (Language language : {Language::kEnglish, Language::kJapanese}) {
      env.language = language;
      const std::string shown = c.args.empty() ? "none" : c.args[0];
      EXPECT_EQ(Run(c.args), 2) << shown;
      std::istringstream lines(err.str());
      std::string first, rest, line;
      // The first line is the message itself and is not compared here. Whatever follows must be
      // exactly the help entry of the option at fault, if there is one, and then the closing line
      // about --help.
      std::getline(lines, first);
      while (std::getline(lines, line)) rest += line + "\n";
      // FindOption's result is dereferenced unchecked, so each non-empty name in the table above
      // has to be a long option name that exists.
      const std::string entry = *c.option ? OptionHelp(*FindOption(c.option), language) : "";
      EXPECT_EQ(rest, entry + MoreHelpLine(language)) << shown << "\n" << err.str();
    }
  }
}

// Besides the coordinate systems, the runs go through the ways of passing a value: as the next
// argument, after "=", at the end of grouped letters (-qo) and joined to its letter (-oDIR). The
// summary goes to stderr, leaving stdout empty.
TEST_F(CliTest, ConvertsWithSummaryAndChosenCoordSys) {
  EXPECT_EQ(Run({"-o", dir.File("out"), "--coordsys-entry", "1", dir.File("small.sim")}), 0)
      << err.str();
  EXPECT_EQ(err.str(), "sima2mif: 変換終了: 筆界点 3 点、図根点 1 点、筆 1 筆 → " +
                           dir.File("out/") + "\nsima2mif: 点検: 警告 0 件、情報 2 件 (点検結果.csv)\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(Header("筆界点"),
            "CoordSys Earth Projection 8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0"
            " Bounds (-140000.0, -140000.0) (140000.0, 140000.0)");
  EXPECT_EQ(Run({"-q", "--output-dir=" + dir.File("out/"), "--coordsys-entry=3",
                 dir.File("small.sim")}), 0);
  EXPECT_EQ(err.str(), "");
  // An entry without a comma has no name to cut off, so its whole text serves as the parameters.
  EXPECT_NE(Header("図根点").find("Projection no comma Bounds"), std::string::npos);
  EXPECT_EQ(Run({"-qo", dir.File("out"), "--coordsys-entry", "2", dir.File("small.sim")}), 0);
  // An entry with nothing after its comma: a local plane.
  EXPECT_EQ(Header("調査後"),
            "CoordSys NonEarth Units \"m\" Bounds (-140000.0, -140000.0) (140000.0, 140000.0)");
  // Text from the command line arrives in UTF-8 and is written in CP932.
  EXPECT_EQ(Run({"-q", "-o" + dir.File("out"), "-c", "座標,1", dir.File("small.sim")}), 0);
  EXPECT_EQ(Header("調査後"), Sjis("CoordSys Earth Projection 座標,1 Bounds (-140000.0, "
                                   "-140000.0) (140000.0, 140000.0)"));
}

// The formats are given as "SIMA,dxf", so names in either case and a comma-separated list are
// accepted. As mif is not among them, no MIF or MID files may appear. With --each the files go to
// a folder named after the input, here each/small.
TEST_F(CliTest, FormatsChosenAreWrittenAndListed) {
  // One conversion lists each format's files under 変換終了; --each under
  // the input's own line.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string folder;
    std::string head;  // the line the files follow, up to its end
    std::string map;   // the map's line after them, if any
  } cases[] = {
      {"one conversion", {"-o", dir.File("out"), "--no-map"}, "out", "sima2mif: 変換終了: ", ""},
      {"--each", {"--each", "-o", dir.File("each"), "--no-map"}, "each/small",
       "sima2mif: ok: " + dir.File("small.sim") + ": ", ""},
      {"one conversion with its maps", {"-o", dir.File("maps"), "--svg"}, "maps", "sima2mif: 変換終了: ",
       "sima2mif:   地図: 調査後.html、調査後.svg\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    for (const char* a : {"-f", "SIMA,dxf", "--zone", "9"}) args.push_back(a);
    args.push_back(dir.File("small.sim"));
    EXPECT_EQ(Run(args), 0) << err.str();
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.File(c.folder))) names.insert(e.path().filename());
    std::set<std::string> expected{"調査後.sim", "調査後.dxf", "点検結果.csv", ".sima2mif.set"};
    if (!c.map.empty()) expected.insert({"調査後.html", "調査後.svg"});
    EXPECT_EQ(names, expected);
    const std::string text = err.str();
    const size_t head = text.find(c.head);
    ASSERT_NE(head, std::string::npos) << text;
    // Checks that the list starts on the line right after the head. If that line's newline is at
    // offset 60, both sides are 61. If the list is absent, npos + 1 wraps to 0 on the right and
    // the comparison fails.
    EXPECT_EQ(text.find("\n", head) + 1,
              text.find("\nsima2mif:   SIMA: 調査後.sim\nsima2mif:   DXF: 調査後.dxf\n" + c.map, head) + 1)
        << text;
  }
  // Without -f the tables alone, and no list.
  EXPECT_EQ(Run({"--each", "--no-map", "-o", dir.File("plain"), dir.File("small.sim")}), 0) << err.str();
  EXPECT_EQ(err.str().find("sima2mif:   "), std::string::npos) << err.str();
}

// The names hold a space and the character ソ, whose second CP932 byte is 0x5C, the backslash, so
// code that took names apart in CP932 would break them. The map takes the parcel table's name,
// while the report and the set's record keep their own.
TEST_F(CliTest, SeveralInputsMergeAndTableNamesNameTheFiles) {
  WriteFileBytes(dir.File("-dash.sim"), Sjis("A01,9,K9,5.000,6.000,,\r\n"));
  EXPECT_EQ(Run({"-q", "-o", dir.File("out"), "--parcel-table", "筆", "--boundary-table",
                 "点 A", "--control-table", "表ソ", dir.File("small.sim"), "--",
                 dir.File("-dash.sim")}), 0)
      << err.str();
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.File("out"))) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"筆.MIF", "筆.MID", "点 A.MIF", "点 A.MID",
                                          "表ソ.MIF", "表ソ.MID", "筆.html",
                                          "点検結果.csv", ".sima2mif.set"}));
  // Points of both inputs share one table and its numbering runs on. The coordinates change
  // places: SIMA gives the northward value first, so 1.000,2.000 is written as 2.000,1.000.
  EXPECT_EQ(ReadFileBytes(dir.File("out/表ソ.MID")),
            "1,\"T.1\",\"T.1\",2.000,1.000,0.000,0,0,0,0,\"\",0\r\n"
            "2,\"K9\",\"K9\",6.000,5.000,0.000,0,0,0,0,\"\",0\r\n");
}

TEST_F(CliTest, MapBesideTheTablesUnlessNoMapAndAloneWithMapOnly) {
  // Collects the bare file names of a subfolder in a set, since directory_iterator gives no
  // defined order.
  auto names = [this](const std::string& sub) {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(dir.File(sub))) found.insert(e.path().filename());
    return found;
  };
  EXPECT_EQ(Run({"-q", "-o", dir.File("out"), "--coordsys-entry", "1", dir.File("small.sim")}), 0);
  std::set<std::string> tables(std::begin(kDefaultTableFiles), std::end(kDefaultTableFiles));
  tables.insert("点検結果.csv");
  tables.insert(".sima2mif.set");  // the set's record of its members; a map alone adds none
  std::set<std::string> with_map = tables;
  with_map.insert("調査後.html");
  EXPECT_EQ(names("out"), with_map);
  std::string html = ReadFileBytes(dir.File("out/調査後.html"));
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("small.sim"), std::string::npos);
  // --svg: the picture for printing too.
  EXPECT_EQ(Run({"-q", "--svg", "-o", dir.File("both"), "--coordsys-entry", "1",
                 dir.File("small.sim")}), 0);
  with_map.insert("調査後.svg");
  EXPECT_EQ(names("both"), with_map);
  std::string svg = ReadFileBytes(dir.File("both/調査後.svg"));
  EXPECT_NE(svg.find("small.sim</text>"), std::string::npos);
  EXPECT_NE(svg.find("平面直角座標系 第IX系 (JGD2000)　筆 1 筆"), std::string::npos);
  // The page must be byte for byte that of the first run: asking for the picture as well changes
  // nothing in it, and no text that varies between runs may enter it.
  EXPECT_EQ(ReadFileBytes(dir.File("both/調査後.html")), html);

  fs::create_directories(dir.File("plain"));
  EXPECT_EQ(Run({"-q", "--no-map", "-o", dir.File("plain"), dir.File("small.sim")}), 0);
  EXPECT_EQ(names("plain"), tables);

  fs::create_directories(dir.File("quick"));
  // The extension picks the kind of map, .svg for the picture and .html for the page. No tables,
  // report or record are written beside it. No coordinate system is given in these runs, so the
  // picture says 座標系なし.
  EXPECT_EQ(Run({"--map-only", dir.File("quick/見る.svg"), dir.File("small.sim")}), 0);
  EXPECT_EQ(err.str(), "sima2mif: 地図を書きました: " + dir.File("quick/見る.svg") + "\n");
  EXPECT_EQ(Run({"-q", "--map-only", dir.File("quick/見る.html"), dir.File("small.sim")}), 0);
  EXPECT_EQ(names("quick"), (std::set<std::string>{"見る.svg", "見る.html"}));
  EXPECT_NE(ReadFileBytes(dir.File("quick/見る.svg")).find("座標系なし"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.File("quick/見る.html")).rfind("<!DOCTYPE html>", 0), 0u);

  // A failed read writes no map either.
  WriteFileBytes(dir.File("bad.sim"), "A01,1,a,1.0,oops,\r\n");
  EXPECT_EQ(Run({"--map-only", dir.File("quick/bad.svg"), dir.File("bad.sim")}), 1);
  EXPECT_EQ(names("quick"), (std::set<std::string>{"見る.svg", "見る.html"}));
  // The map is one file of the set: when it cannot be written, no table is.
  fs::create_directories(dir.File("blocked/調査後.html"));
  // A folder already has the map's name, so the file can't be put in place. The listing below must
  // show that folder alone, which proves that the tables were not left behind.
  EXPECT_EQ(Run({"-o", dir.File("blocked"), dir.File("small.sim")}), 1);
  EXPECT_EQ(err.str().rfind("sima2mif: " + dir.File("blocked/調査後.html") + ": ", 0), 0u) << err.str();
  EXPECT_EQ(names("blocked"), std::set<std::string>{"調査後.html"});
  // Contradictory requests are usage errors: a map alone but no map, a map path without a file
  // name, a picture without a map, and a picture along with a map that is a page. The failure text
  // prints wrong[1], so each row needs at least two arguments.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--map-only", dir.File("x.svg"), "--no-map"},
        {"--map-only", dir.File("quick/")},
        {"--svg", "--no-map"},
        {"--svg", "--map-only", dir.File("x.html")}}) {
    std::vector<std::string> args = wrong;
    args.push_back(dir.File("small.sim"));
    EXPECT_EQ(Run(args), 2) << wrong[0] << " " << wrong[1];
  }
}

// In the first two rows a good input comes before the failing one, so its data is already read
// when the run fails and still must not reach the folder. The ":2:" is the line of bad.sim that
// holds "oops".
TEST_F(CliTest, FailedInputOrOutputExitsOneAndWritesNothing) {
  WriteFileBytes(dir.File("bad.sim"), "A01,1,a,1.0,2.0,\r\nA01,2,b,1.0,oops,\r\n");
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-o", dir.File("out"), dir.File("small.sim"), dir.File("none.sim")},
       "sima2mif: " + dir.File("none.sim") + ": 入力ファイルを開けません: "},
      {{"-o", dir.File("out"), dir.File("small.sim"), dir.File("bad.sim")},
       "sima2mif: " + dir.File("bad.sim") + ":2: "},
      // A name's control characters are shown, not sent to the terminal.
      {{"-o", dir.File("out"), dir.File("b\x1b[31m\nad.sim")},
       "sima2mif: " + dir.File("b\\x1B[31m\\x0Aad.sim") + ":2: "},
  };
  WriteFileBytes(dir.File("b\x1b[31m\nad.sim"), ReadFileBytes(dir.File("bad.sim")));
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.error;
    EXPECT_EQ(err.str().rfind(c.error, 0), 0u) << err.str();
    const std::string text = err.str();
    // The message has to stay on a single line. The newline in the odd file name would split it if
    // it were printed raw instead of as \x0A.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  }
  EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

// A missing output folder is made with its parents, as --each makes its
// folders, and made durable with the tables; a failed run takes the folders
// it made away again. A path that is there but no folder is refused.
TEST_F(CliTest, AMissingOutputFolderIsMadeAndGoesAgainWhenTheRunFails) {
  WriteFileBytes(dir.File("bad.sim"), "A01,1,a,1.0,oops,\r\n");
  const std::string small = dir.File("small.sim");
  const std::string not_folder = "sima2mif: " + small + ": 出力先のフォルダを開けません: ";
  // Three groups of rows: folders that are made and kept, folders that must be absent after a
  // failed run or under --check, and paths that are a regular file or lead through one. The last
  // group ends with status 1, as the command line itself is well formed.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;    // the start of stderr
    std::string written;  // a file that must be there afterwards
  } cases[] = {
      {{"-q", "-o", dir.File("new/表/deeper"), small}, 0, "", "new/表/deeper/調査後.MIF"},
      {{"-q", "--map-only", dir.File("map/x/見る.svg"), small}, 0, "", "map/x/見る.svg"},
      {{"-o", dir.File("gone/deeper/"), dir.File("bad.sim")}, 1,
       "sima2mif: " + dir.File("bad.sim") + ":1: ", ""},
      {{"--map-only", dir.File("gone/m.svg"), dir.File("bad.sim")}, 1,
       "sima2mif: " + dir.File("bad.sim") + ":1: ", ""},
      {{"-q", "--check", "-o", dir.File("gone"), small}, 0, "", ""},
      {{"-o", small, small}, 1, not_folder, ""},
      {{"-o", dir.File("small.sim/gone"), small}, 1, not_folder, ""},
      {{"--map-only", dir.File("small.sim/gone/m.svg"), small}, 1, not_folder, ""},
  };
  for (const auto& c : cases) {
    // In each row the next-to-last argument is the value of -o or --map-only, the path the row is
    // about.
    const std::string shown = c.args[c.args.size() - 2];
    EXPECT_EQ(Run(c.args), c.status) << shown << err.str();
    EXPECT_EQ(err.str().rfind(c.error, 0), 0u) << shown << err.str();
    if (!c.written.empty()) {
      EXPECT_TRUE(fs::is_regular_file(dir.File(c.written))) << shown;
    }
    // Rows that fail or only check use "gone" for their target, and no row may leave it behind.
    // The input must also survive the rows that name it as a folder.
    EXPECT_FALSE(fs::exists(dir.File("gone"))) << shown;
    EXPECT_TRUE(fs::is_regular_file(small)) << shown;
  }
}

TEST_F(CliTest, ProgressOnlyWhenAskedAndNotQuiet) {
  env.progress = true;
  // The same file given twice is merged as two inputs, so the summary counts 3 + 3 = 6 boundary
  // points and the progress ends at 2/2.
  EXPECT_EQ(Run({"-o", dir.File("out"), dir.File("small.sim"), dir.File("small.sim")}), 0);
  EXPECT_NE(err.str().find("\r読み込み中 (2/2) 100%"), std::string::npos) << err.str();
  // A carriage return and the terminal's erase-to-end-of-line code come before the summary, so
  // that no remains of the longer progress text stay on its line.
  EXPECT_NE(err.str().find("\r\x1b[Ksima2mif: 変換終了: 筆界点 6 点"), std::string::npos);
  EXPECT_EQ(Run({"-q", "-o", dir.File("out"), dir.File("small.sim")}), 0);
  EXPECT_EQ(err.str(), "");
  env.progress = false;
  EXPECT_EQ(Run({"-o", dir.File("out"), dir.File("small.sim")}), 0);
  EXPECT_EQ(err.str().find("読み込み中"), std::string::npos);
}

// Leftovers are known by their names, .sima2mif- with a suffix and the same with .bak. Both are
// removed and counted, giving the 2 in the message. With -q the usual summary is dropped, and this
// notice is then the whole of stderr.
TEST_F(CliTest, RepairsOfAnInterruptedRunAreToldEvenWhenQuiet) {
  WriteFileBytes(dir.File("out/.sima2mif-Ab12Cd"), "left by a killed run");
  WriteFileBytes(dir.File("out/.sima2mif-Ab12Cd.bak"), "its backup");
  EXPECT_EQ(Run({"-q", "-o", dir.File("out"), dir.File("small.sim")}), 0) << err.str();
  EXPECT_EQ(err.str(), "sima2mif: " + dir.File("out/") +
                           ": 前回中断された書き込みの一時ファイルを削除しました (2 ファイル)\n");
  EXPECT_FALSE(fs::exists(dir.File("out/.sima2mif-Ab12Cd")));
  EXPECT_FALSE(fs::exists(dir.File("out/.sima2mif-Ab12Cd.bak")));
  EXPECT_EQ(SnapshotDir(dir.File("out")).size(), 8u);  // six tables, the report, the map
}

TEST_F(CliTest, DefaultOutputIsTheCurrentDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(dir.File("out"));
  int status = Run({dir.File("small.sim")});
  // The current directory belongs to the whole process, so it is put back before any check.
  // Otherwise later tests would run inside a temporary folder that is deleted with this fixture.
  fs::current_path(before);
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_NE(err.str().find("→ ./\n"), std::string::npos) << err.str();
  EXPECT_TRUE(fs::exists(dir.File("out/調査後.MIF")));
}

TEST_F(CliTest, CheckOnlyExitsThreeOnWarningsAndWritesNothing) {
  // Point 3 is defined again elsewhere (line 6); the block is never closed.
  WriteFileBytes(dir.File("faulty.sim"), Sjis(std::string(kSmall).substr(0, std::string(kSmall).size() - 6) +
                                             "A01,3,杭3,0.000,11.000,,\r\n"));
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;  // that stderr must hold
  } cases[] = {
      {{"--check", dir.File("small.sim")}, 0, {"sima2mif: 点検: 警告 0 件、情報 1 件\n"}},
      {{"--check", dir.File("faulty.sim")}, 3,
       {"sima2mif: " + dir.File("faulty.sim") + ": 情報: 文字コード CP932",
        "sima2mif: " + dir.File("faulty.sim") + ":5: 警告: 「1-1」区画が D99 で閉じられないまま",
        "sima2mif: " + dir.File("faulty.sim") + ":9: 警告: 「3 杭3」点番号 3 が 行 3 と異なる座標",
        "sima2mif: 点検: 警告 2 件、情報 1 件\n"}},
      {{"-q", "--check", dir.File("faulty.sim")}, 3, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.args[1];
    for (const std::string& line : c.lines) {
      EXPECT_NE(err.str().find(line), std::string::npos) << line << "\n" << err.str();
    }
    if (c.lines.empty()) {
      EXPECT_EQ(err.str(), "");
    }
    EXPECT_TRUE(fs::is_empty(dir.File("out")));
  }
  // A conversion prints the warnings only, and writes the report.
  EXPECT_EQ(Run({"-o", dir.File("out"), dir.File("faulty.sim")}), 0);
  EXPECT_EQ(err.str().find("情報: 文字コード"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(":9: 警告: "), std::string::npos) << err.str();
  std::string report;
  ASSERT_TRUE(Cp932ToUtf8(ReadFileBytes(dir.File("out/点検結果.csv")), &report));
  EXPECT_EQ(report.rfind("種別,ファイル,行,関連行,対象,内容\r\n", 0), 0u) << report;
  // The columns are kind, file, line, related line and subject, so 9,3 puts the second definition
  // of point 3 beside its first.
  EXPECT_NE(report.find("\"警告\",\"" + dir.File("faulty.sim") + "\",9,3,\"3 杭3\","), std::string::npos)
      << report;
}

TEST_F(CliTest, AreasAndElevationsOnlyWhenAskedFor) {
  // Points a, b and c form the parcel; d belongs to none and so lands in the control point table.
  // Point b has no elevation and c a negative one, to cover both forms.
  WriteFileBytes(dir.File("z.sim"), Sjis("A01,1,a,0.000,0.000,12.345,\r\nA01,2,b,0.000,10.001,,\r\n"
                                         "A01,3,c,9.999,0.000,-1.5,\r\nA01,4,d,5,5,7,\r\n"
                                         "D00,1,1-1,1,\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\nD99,\r\n"));
  // 10.001 * 9.999 / 2 = 49.999999... m²: cut to 49.99.
  const struct {
    std::vector<std::string> flags;
    std::string fude_area, ften_row1, zten_row1;
    bool area_list;
  } cases[] = {
      {{}, ",0,", "1,\"a\",0.000,0.000,0.000,", "1,\"d\",\"d\",5.000,5.000,0.000,", false},
      {{"--area"}, ",49.99,", "1,\"a\",0.000,0.000,0.000,", "1,\"d\",\"d\",5.000,5.000,0.000,", true},
      {{"--elevation"}, ",0,", "1,\"a\",0.000,0.000,12.345,", "1,\"d\",\"d\",5.000,5.000,7.000,",
       false},
      {{"--area", "--elevation"}, ",49.99,", "1,\"a\",0.000,0.000,12.345,",
       "1,\"d\",\"d\",5.000,5.000,7.000,", true},
  };
  for (const auto& c : cases) {
    // Starts each row from an empty folder, so that a 筆面積.csv from an --area row can't be taken
    // for output of the next row, which may expect none.
    fs::remove_all(dir.File("out"));
    fs::create_directories(dir.File("out"));
    std::vector<std::string> args = c.flags;
    args.insert(args.end(), {"-q", "-o", dir.File("out"), dir.File("z.sim")});
    ASSERT_EQ(Run(args), 0) << err.str();
    const std::string fude = ReadFileBytes(dir.File("out/調査後.MID"));
    // fude_area carries a comma at both ends; the last is cut because the text that follows brings
    // its own. ",49.99," becomes ",49.99" and then joins ",\"\"".
    EXPECT_EQ(fude, "1,,,,\"\",,\"\",\"1-1\",,\"\",\"\",0,\"\",0" + c.fude_area.substr(0, c.fude_area.size() - 1) +
                        ",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(ReadFileBytes(dir.File("out/筆界点.MID")).rfind(c.ften_row1, 0), 0u);
    EXPECT_EQ(ReadFileBytes(dir.File("out/図根点.MID")).rfind(c.zten_row1, 0), 0u);
    // Whether the row asks for elevations is read from its expected text. Point c then shows -1.5
    // written with three decimals as -1.500, or 0.000 when elevations were not asked for.
    const bool z = c.ften_row1.find("12.345") != std::string::npos;
    EXPECT_NE(ReadFileBytes(dir.File("out/筆界点.MID"))
                  .find(std::string("3,\"c\",0.000,9.999,") + (z ? "-1.500," : "0.000,")),
              std::string::npos);
    EXPECT_EQ(fs::exists(dir.File("out/筆面積.csv")), c.area_list);
    if (c.area_list) {
      EXPECT_EQ(ReadFileBytes(dir.File("out/筆面積.csv")),
                Sjis("地番,地積(m2),頂点数,ファイル,行\r\n\"1-1\",49.99,3,\"" + dir.File("z.sim") +
                     "\",5\r\n"));
    }
  }
}

}  // namespace
}  // namespace sima2mif
