/*
 * Feeds small SIMA texts to the reader and compares the filled stores, flattened into one line of
 * text by Dump, with the expected text. Good input goes into fresh stores through ReadDump. Bad
 * input goes into stores that already hold an earlier run, so that the dump taken before and after
 * shows whether the failed read was undone completely. The remaining tests cover name cutting,
 * pool limits, a second run into the same stores, reading from a real file and a very long parcel.
 */
#include "sima/sima_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/env.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// The stores in a compact text form:
//   Z name x y | ...   control points
//   F name x y | ...   boundary points
//   P name: x y, x y ... @ lx ly | ...   parcels with vertices and label
std::string Dump(SurveyStores& s) {
  // The section letters are written even for an empty store, so empty stores give exactly "Z F P".
  // Names go in as stored, with blanks and CP932 bytes unchanged, which lets a comparison notice a
  // trimmed or wrongly cut name.
  std::string out = "Z";
  TZTenRec z;
  for (bool ok = s.zten.FirstZTen(&z); ok; ok = s.zten.NextZTen(&z))
    out += " " + s.zten.ZTenName(z) + " " + std::to_string(z.X) + " " + std::to_string(z.Y) + " |";
  out += " F";
  TFTenRec f;
  for (bool ok = s.ften.FirstFTen(&f); ok; ok = s.ften.NextFTen(&f))
    out += " " + s.ften.FTenName(f) + " " + std::to_string(f.X) + " " + std::to_string(f.Y) + " |";
  out += " P";
  TFudeRec p;
  int32_t index;
  // The index handed out beside the record is the key to the parcel's vertices; the inner loop
  // needs it to walk the right chain.
  for (bool ok = s.fude.FirstFude(&p, &index); ok; ok = s.fude.NextFude(&p, &index)) {
    out += " " + s.fude.FudeName(p) + ":";
    TFudeVtxRec v;
    for (VtxStep vok = s.fude_vtx.FirstFudeVtx(index, &v); vok == VtxStep::kVertex;
         vok = s.fude_vtx.NextFudeVtx(index, &v))
      out += " " + std::to_string(v.X) + " " + std::to_string(v.Y) + ",";
    // The label is printed after the vertices because it is computed from the ring, so a wrong
    // ring and a wrong label show up in the same string.
    out += " @ " + std::to_string(p.LabelX) + " " + std::to_string(p.LabelY) + " |";
  }
  return out;
}

// Stores are new for each call, so one case cannot leak points or parcels into the next. A false
// return is reported but does not stop the dump.
std::string ReadDump(const std::string& text) {
  NullUi ui;
  SurveyStores stores;
  EXPECT_TRUE(ReadSimaText(text, "t.sim", stores, ui));
  return Dump(stores);
}

struct ReadCase {
  const char* name;
  std::string sima;
  std::string stores;
};

// Four points on a 10 m square; their store coordinates (x = SIMA Y).
const std::string kSquare =
    "A01,1,a,0.000,0.000,\r\n"
    "A01,2,b,0.000,10.000,\r\n"
    "A01,3,c,10.000,10.000,\r\n"
    "A01,4,d,10.000,0.000,\r\n";

TEST(SimaReaderTest, RecordsIntoStores) {
  // Coordinates are stored in thousandths with the axes exchanged: -100.25,200.5 becomes x 200500,
  // y -100250. Halves round to the even neighbour: 0.0625 is 62.5 thousandths and gives 62, 0.1875
  // is 187.5 and gives 188. D99 closes a ring by repeating its first vertex, which is why three
  // B01 lines give four vertices, while a block ended by the next D00 keeps three. The Ctrl-Z
  // literal is split in two because the A01 after it would otherwise be read as more hex digits of
  // the escape.
  const std::vector<ReadCase> cases = {
      {"records without points or parcels", "G00,01,x,\r\nZ00,座標ﾃﾞｰﾀ,\r\nA99,END\r\n", "Z F P"},
      {"axes swapped into map orientation",
       "A01,7,T.1,-100.25,200.5,12.0,\r\n", "Z T.1 200500 -100250 | F P"},
      {"codes match only exactly",
       "G00,01\r\na01,1,x,1,1\r\nA01 ,2,x,1,1\r\n A01,3,x,1,1\r\nA011,4,x,1,1\r\n", "Z F P"},
      {"number and name only: at (0, 0)", "A01,5,x\r\n", "Z x 0 0 | F P"},
      {"blank-padded fields, trailing comma, empty elevation",
       "A01,     1,T.1     ,  1078.144,  1000.739,,\r\n",
       "Z T.1      1000739 1078144 | F P"},
      {"points in ascending number", "A01,30,c,3,3\r\nA01,10,a,1,1\r\nA01,20,b,2,2\r\n",
       "Z a 1000 1000 | b 2000 2000 | c 3000 3000 | F P"},
      {"redefinition after B01 makes a control point again",
       "A01,7,old,1,1\r\nB01,7,old\r\nA01,7,new,2,3\r\n", "Z new 3000 2000 | F P"},
      {"B01 outside blocks and in type-2 blocks: boundary points, no parcel",
       "A01,1,a,1,1\r\nA01,2,b,2,2\r\nB01,1\r\nD00,1,x,2,\r\nB01,2\r\nD99\r\n",
       "Z F a 1000 1000 | b 2000 2000 | P"},
      {"a point named in two parcels enters once",
       kSquare + "D00,1,p1,1,\r\nB01,1\r\nB01,2\r\nB01,3\r\nD99\r\nD00,2,p2,1,\r\nB01,1\r\nB01,3\r\nB01,4\r\nD99\r\n",
       "Z F a 0 0 | b 10000 0 | c 10000 10000 | d 0 10000 | P"
       " p1: 0 0, 10000 0, 10000 10000, 0 0, @ 7500 5000 |"
       " p2: 0 0, 10000 10000, 0 10000, 0 0, @ 2500 5000 |"},
      {"one B01 and D99: two equal vertices",
       "A01,1,a,1,2\r\nD00,1,p,1\r\nB01,1\r\nD99\r\n", "Z F a 2000 1000 | P p: 2000 1000, 2000 1000, @ 2000 1000 |"},
      {"type-1 block without B01: no parcel", "D00,1,p,1\r\nD99\r\n", "Z F P"},
      {"block ended by the next D00 keeps its ring open",
       kSquare + "D00,1,p,1\r\nB01,1\r\nB01,2\r\nB01,3\r\nD00,2,q,2\r\n",
       "Z d 0 10000 | F a 0 0 | b 10000 0 | c 10000 10000 | P p: 0 0, 10000 0, 10000 10000, @ 5000 5000 |"},
      {"B01 after D99 still belongs to the block",
       kSquare + "D00,1,p,1\r\nB01,1\r\nB01,2\r\nB01,3\r\nD99\r\nB01,4\r\nD99\r\n",
       "Z F a 0 0 | b 10000 0 | c 10000 10000 | d 0 10000 |"
       " P p: 0 0, 10000 0, 10000 10000, 0 0, 0 10000, 0 0, @ 7500 5000 |"},
      {"name cut to 61 bytes", "A01,1," + std::string(70, 'n') + ",0,0\r\n",
       "Z " + std::string(61, 'n') + " 0 0 | F P"},
      {"Ctrl-Z ends the input", "A01,1,a,0,0\r\n\x1a" "A01,2,b,0,0\r\n", "Z a 0 0 | F P"},
      {"LF-only and CR-only line ends", "A01,1,a,0,0\nA01,2,b,0,0\rA01,3,c,0,0",
       "Z a 0 0 | b 0 0 | c 0 0 | F P"},
      {"hex point number and leading blanks", "A01,  $10,h,0,0\r\n", "Z h 0 0 | F P"},
      {"extreme point numbers", "A01,1,lo,0,0\r\nA01,999999,hi,0,0\r\n", "Z lo 0 0 | hi 0 0 | F P"},
      {"ties to even at the thousandth", "A01,1,t,0.0625,0.1875\r\n", "Z t 188 62 | F P"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadDump(c.sima), c.stores) << c.name;
}

TEST(SimaReaderTest, NameCutKeepsDoubleByteCharactersWhole) {
  // 30 two-byte characters are 60 bytes; with one more the 61-byte cut
  // would split it, so the name keeps 60 bytes.
  std::string name;
  // In CP932 the second byte of this character has the value of a backslash, so it also catches
  // code that looks at single bytes without regard to character bounds.
  for (int i = 0; i < 31; ++i) name += Sjis("表");
  NullUi ui;
  SurveyStores stores;
  ReadSimaText("A01,1," + name + ",0,0\r\n", "t.sim", stores, ui);
  TZTenRec z;
  ASSERT_TRUE(stores.zten.FirstZTen(&z));
  // Byte 61 would be the lead byte of the 31st character, so 30 whole characters remain.
  EXPECT_EQ(stores.zten.ZTenName(z), name.substr(0, 60));
}

// The line is counted within the case's own text, not within the longer file the test builds
// around it. The message part is looked up as a substring.
struct ErrorCase {
  const char* name;
  std::string sima;
  long line;
  const char* message_part;
};

TEST(SimaReaderTest, ErrorsNameTheLineAndTextAndLeaveTheStoresAsTheyWere) {
  // The NUL case passes its length, 14, because a string built from the bare literal would end at
  // the NUL.
  const std::vector<ErrorCase> cases = {
      {"point number not a number", "A00,\r\nA01,12a,x,0,0\r\n", 2, "\"12a\""},
      {"trailing blank after the number", "A01,12 ,x,0,0\r\n", 1, "\"12 \""},
      {"A01 alone: empty number", "A01\r\n", 1, "\"\""},
      {"malformed real", "A01,1,x,1.2.3,0\r\n", 1, "\"1.2.3\""},
      {"elevation out of double range", "A01,1,x,0,0,1e400\r\n", 1, "\"1e400\""},
      {"point number 0", "A01,0,x,0,0\r\n", 1, "点番号 0 "},
      {"point number 1000000", "A01,1000000,x,0,0\r\n", 1, "1000000"},
      {"point number beyond int32", "A01,99999999999,x,0,0\r\n", 1, "\"99999999999\" は範囲外です"},
      {"block type beyond int32", "D00,1,p,$FFFFFFFF\r\n", 1, "\"$FFFFFFFF\" は範囲外です"},
      {"negative point number in B01", "B01,-1\r\n", 1, "点番号 -1 "},
      {"B01 of an undefined point", "A01,1,x,0,0\r\nD00,1,p,1\r\nB01,1\r\nB01,9\r\n", 4, "点番号 9 "},
      {"coordinate beyond int32 thousandths", "A01,1,x,0,2147483.648\r\n", 1, "2147483.648"},
      {"D00 without a type", "D00,1,p\r\n", 1, "\"\""},
      {"NUL inside a number", std::string("A01,1\0,x,0,0\r\n", 14), 1, "\\x00"},
  };
  for (const ErrorCase& c : cases) {
    RecordingUi ui;
    SurveyStores stores;
    // Something from an earlier run that must survive untouched.
    ReadSimaText(kSquare + "D00,1,old,1\r\nB01,1\r\nB01,2\r\nB01,3\r\nD99\r\n", "a.sim", stores, ui);
    // Taken after the first read, so the comparison at the end covers points, names, vertices and
    // labels of the earlier run.
    const std::string before = Dump(stores);
    // The failing file first builds a parcel, so there is something to undo.
    std::string text = kSquare + "D00,9,half,1\r\nB01,1\r\nB01,2\r\n" + c.sima;
    try {
      ReadSimaText(text, "b.sim", stores, ui);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), "b.sim") << c.name;
      EXPECT_EQ(e.line(), c.line + 7) << c.name;
      EXPECT_NE(e.message().find(c.message_part), std::string::npos) << c.name << ": " << e.what();
    }
    // Runs after the catch as well as after a missing error, so a partly undone parcel or a point
    // turned from control to boundary is noticed in each case.
    EXPECT_EQ(Dump(stores), before) << c.name;
  }
}

TEST(SimaReaderTest, NamesBeyondThePoolLimitAreAnErrorNamingTheirLine) {
  // Point 3 is a boundary point, 4 and 1 control points; the parcel's name
  // comes with its first B01 (line 7).
  const std::string text =
      "G00,01\r\nA01,4,dddd,0,0\r\nA01,1,aaaa,0,0\r\nA01,3,cccc,0,10\r\n"
      "A01,2,bbbb,10,0\r\nD00,1,pppp,1\r\nB01,3\r\nB01,2\r\nB01,3\r\nD99\r\n";
  const struct {
    const char* pool;
    int32_t limit;
    long line;
  } cases[] = {
      {"control points: point 4 after point 1", 4, 2},
      {"boundary points: point 3 after point 2", 4, 4},
      {"parcels", 3, 7},
  };
  for (const auto& c : cases) {
    NullUi ui;
    SurveyStores stores;
    // The first letter of the case's description picks the pool, so rewording a description can
    // change what is tested.
    NamePool& pool = c.pool[0] == 'c' ? stores.zten.Pool()
                     : c.pool[0] == 'b' ? stores.ften.Pool()
                                        : stores.fude.Pool();
    pool.SetLimit(c.limit);
    try {
      ReadSimaText(text, "t.sim", stores, ui);
      ADD_FAILURE() << c.pool << ": no error";
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), "t.sim") << c.pool;
      EXPECT_EQ(e.line(), c.line) << c.pool << ": " << e.what();
      EXPECT_NE(e.message().find("名前が多すぎます"), std::string::npos) << e.what();
    }
    EXPECT_EQ(stores.zten.ZTenCount() + stores.ften.FTenCount() + stores.fude.FudeCount(), 0)
        << c.pool;
    // The names that did fit, such as aaaa, must be given back too; otherwise failed reads would
    // use up the pool.
    EXPECT_EQ(pool.Used(), 0) << c.pool;
  }
}

TEST(SimaReaderTest, SecondRunLabelsOnlyItsOwnParcelsAndResolvesItsOwnPoints) {
  NullUi ui;
  SurveyStores stores;
  ReadSimaText(kSquare + "D00,1,p,1\r\nB01,1\r\nB01,2\r\nB01,3\r\nB01,4\r\nD99\r\n", "a.sim", stores, ui);
  // Give the first run's parcel a label the second run must not recompute.
  TFudeRec rec = stores.fude.Get(1);
  // 123 is a marker that the ring would not produce, so a recomputed label would overwrite it
  // visibly.
  rec.LabelX = 123;
  stores.fude.PutFude(1, rec);
  std::string second = "A01,5,e,0,0\r\nA01,6,f,0,20\r\nA01,7,g,20,0\r\nD00,1,q,1\r\nB01,5\r\nB01,6\r\nB01,7\r\nD99\r\n";
  ReadSimaText(second, "b.sim", stores, ui);
  EXPECT_EQ(stores.fude.FudeCount(), 2);
  EXPECT_EQ(stores.fude.Get(1).LabelX, 123);
  // The new triangle reaches from y 0 to y 20000, and its label lies halfway up, at 10000. This
  // shows that the second run did label its own parcel.
  EXPECT_EQ(stores.fude.Get(2).LabelY, 10000);
  // Four points from the first file and three from the second. Both sets stay, although point
  // numbers are resolved only within one read.
  EXPECT_EQ(stores.ften.FTenCount(), 7);
  // Point 1 was defined only by the first file.
  EXPECT_THROW(ReadSimaText("D00,1,r,1\r\nB01,1\r\n", "c.sim", stores, ui), ConvError);
}

TEST(SimaReaderTest, FileIsReadWithYieldsAndOpenFailuresReturnFalse) {
  TempDir dir;
  RecordingUi ui;
  SurveyStores stores;
#ifdef _WIN32
  // Paths are UTF-8 there: a name of CP932 bytes is no path.
  const std::string path = dir.File("地番.sim");
#else
  const std::string path = dir.File(Sjis("地番") + ".sim");
#endif
  WriteFileBytes(path, kSquare + "D00,1," + Sjis("848-1") + ",1,\r\nB01,1\r\nB01,2\r\nB01,3\r\nD99\r\n");
  ASSERT_TRUE(ReadSima(Env::Default(), path, stores, ui));
  // The nine lines are four points, one D00, three B01 and one D99.
  EXPECT_EQ(ui.yields, 9 + 1);  // one per line and one at the end
  EXPECT_EQ(stores.fude.FudeCount(), 1);

  const std::string before = Dump(stores);
  int err = 0;
  // A file that cannot be opened gives false and an error code, unlike bad content, which throws
  // ConvError.
  EXPECT_FALSE(ReadSima(Env::Default(), dir.File("missing.sim"), stores, ui, &err));
  EXPECT_EQ(KindOf(err), ErrorKind::kNotFound);
  EXPECT_FALSE(ReadSima(Env::Default(), dir.path(), stores, ui, &err));
  EXPECT_EQ(KindOf(err), ErrorKind::kIsDirectory);
  EXPECT_FALSE(ReadSima(Env::Default(), "", stores, ui, &err));
  EXPECT_EQ(Dump(stores), before);
}

TEST(SimaReaderTest, ParcelOfFortyThousandVerticesIsKeptWhole) {
  std::string text;
  for (int i = 1; i <= 4; ++i) text += "A01," + std::to_string(i) + ",p,0,0\r\n";
  text += "D00,1,big,1\r\n";
  // The point numbers cycle through 1 to 4, so neighbouring B01 lines name different points,
  // though all four lie at (0, 0). Equal coordinates must not merge vertices.
  for (int i = 0; i < 40000; ++i) text += "B01," + std::to_string(i % 4 + 1) + "\r\n";
  text += "D99\r\n";
  NullUi ui;
  SurveyStores stores;
  ReadSimaText(text, "t.sim", stores, ui);
  ASSERT_EQ(stores.fude.FudeCount(), 1);
  // 40000 B01 lines plus the closing vertex from D99. The count is above 32767, so a signed 16-bit
  // counter could not hold it.
  EXPECT_EQ(stores.fude.Get(1).VtxCount, 40001);
}

}  // namespace
}  // namespace sima2mif
