/*
 * Exercises the record stores behind a survey through adding, walking, growing, refusing, rolling
 * back and clearing. Names go into a NamePool as bytes and the records keep a one-based offset and
 * a length, so a record is read back together with the pool of its own store. Records, vertices
 * and holes are numbered from 1, and walking uses a First call followed by Next calls that share a
 * cursor inside the store. Vertices and holes may be added only to the newest parcel, which keeps
 * the parts of a ring contiguous. SurveyStores ties the stores together, so that a mark, a
 * rollback or a clear covers them all.
 */
#include "core/stores.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

TEST(NamePoolTest, CutsAt255AndKeepsEmptyNamesUnallocated) {
  NamePool pool;
  int32_t ofs;
  int16_t len;
  // An empty name still gets a valid position, the next free one, but takes no bytes. The long
  // name below therefore also starts at offset 1.
  pool.PoolAppend("", &ofs, &len);
  EXPECT_EQ(ofs, 1);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(pool.Capacity(), 0);
  EXPECT_EQ(pool.PoolGet(ofs, len), "");

  std::string long_name(300, 'a');
  // The letters cycle, so a cut that dropped or shifted bytes would change the text as well as its
  // length.
  for (int i = 0; i < 300; ++i) long_name[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
  pool.PoolAppend(long_name, &ofs, &len);
  EXPECT_EQ(ofs, 1);
  EXPECT_EQ(len, 255);
  EXPECT_EQ(pool.PoolGet(ofs, len), long_name.substr(0, 255));
  // The first stored byte allocates a whole step of 10240, however short the name.
  EXPECT_EQ(pool.Capacity(), 10240);
}

TEST(NamePoolTest, CutNeverSplitsADoubleByteCharacter) {
  NamePool pool;
  // 127 two-byte characters are 254 bytes; one more would end at byte 256.
  std::string name;
  // 130 characters make 260 bytes, so the 255 limit falls inside character 128 (bytes 255 and
  // 256). The cut has to step back to 254, or the name would end in a lone lead byte.
  for (int i = 0; i < 130; ++i) name += Sjis("表");
  int32_t ofs;
  int16_t len;
  pool.PoolAppend(name, &ofs, &len);
  EXPECT_EQ(len, 254);
  // "a" + 127 characters is exactly 255 bytes and is kept whole.
  pool.PoolAppend("a" + name.substr(0, 254), &ofs, &len);
  EXPECT_EQ(len, 255);
}

TEST(NamePoolTest, NamesBeyondOneGrowthStepReadBackIntact) {
  NamePool pool;
  struct Ref { int32_t ofs; int16_t len; std::string name; };
  std::vector<Ref> refs;
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 60 to 66 bytes, 12594 in all, which takes the pool past its first step of
    // 10240. The refs keep offsets, not pointers, so they stay valid when the pool moves its
    // bytes.
    Ref r{0, 0, std::string(static_cast<size_t>(60 + i % 7), static_cast<char>('A' + i % 26))};
    pool.PoolAppend(r.name, &r.ofs, &r.len);
    refs.push_back(r);
  }
  EXPECT_GT(pool.Used(), 10240);
  EXPECT_EQ(pool.Capacity() % 10240, 0);
  EXPECT_GE(pool.Capacity(), pool.Used());
  for (const Ref& r : refs) EXPECT_EQ(pool.PoolGet(r.ofs, r.len), r.name);
}

TEST(NamePoolTest, ANameBeyondTheLimitIsRefusedNotWrapped) {
  NamePool pool;
  // With 255 of 300 bytes used, 46 more would make 301 and are refused, while 45 fit exactly. A
  // refusal must leave the pool and the outputs untouched, so the next name starts at 256.
  pool.SetLimit(300);
  int32_t ofs = 0;
  int16_t len = 0;
  ASSERT_TRUE(pool.PoolAppend(std::string(255, 'a'), &ofs, &len));
  EXPECT_FALSE(pool.PoolAppend(std::string(46, 'b'), &ofs, &len));
  EXPECT_EQ(ofs, 1);  // left as it was
  EXPECT_EQ(pool.Used(), 255);
  ASSERT_TRUE(pool.PoolAppend(std::string(45, 'c'), &ofs, &len));  // exactly to the limit
  EXPECT_EQ(ofs, 256);
  EXPECT_EQ(pool.PoolGet(ofs, len), std::string(45, 'c'));
  // A full pool still takes an empty name, since that needs no bytes; a single letter is one too
  // many.
  EXPECT_TRUE(pool.PoolAppend("", &ofs, &len));
  EXPECT_FALSE(pool.PoolAppend("d", &ofs, &len));
  EXPECT_EQ(NamePool().Limit(), kMaxPoolBytes);
  // One less than INT32_MAX, so that even the one-based position after a full pool fits in an
  // int32_t.
  EXPECT_EQ(kMaxPoolBytes, INT32_MAX - 1);

  // The stores add no record whose name was refused.
  SurveyStores stores;
  // "abcd" fills the four bytes exactly, so "e" is refused and the record count stays at 1.
  stores.zten.Pool().SetLimit(4);
  EXPECT_TRUE(stores.zten.AddZTen(TZTenRec{}, "abcd"));
  EXPECT_FALSE(stores.zten.AddZTen(TZTenRec{}, "e"));
  EXPECT_EQ(stores.zten.ZTenCount(), 1);
  stores.fude.Pool().SetLimit(2);
  EXPECT_FALSE(stores.fude.AddFude("abc"));
  EXPECT_EQ(stores.fude.FudeCount(), 0);
}

TEST(ZTenStoreTest, WalksAllRecordsAcrossGrowthAndStaysPastTheEnd) {
  ZTenStore store;
  TZTenRec rec;
  EXPECT_FALSE(store.FirstZTen(&rec));
  EXPECT_EQ(store.ZTenCount(), 0);
  // 1001 records are one more than the first capacity step of 1000, so the last one forces a
  // growth to 2000. Coordinates and names derive from the index, which exposes a record lost or
  // moved by it.
  for (int32_t i = 1; i <= 1001; ++i) {
    TZTenRec r;
    r.X = i * 7;
    r.Y = -i;
    int32_t index;
    ASSERT_TRUE(store.AddZTen(r, "P" + std::to_string(i), &index));
    ASSERT_EQ(index, i);
  }
  EXPECT_EQ(store.Records().Capacity(), 2000);
  int32_t index;
  int32_t n = 0;
  for (bool ok = store.FirstZTen(&rec, &index); ok; ok = store.NextZTen(&rec, &index)) {
    ++n;
    ASSERT_EQ(index, n);
    ASSERT_EQ(rec.X, n * 7);
    ASSERT_EQ(rec.Y, -n);
    ASSERT_EQ(store.ZTenName(rec), "P" + std::to_string(n));
  }
  EXPECT_EQ(n, 1001);
  // Asked twice, because a cursor at the end must stay there and not wrap round to the first
  // record.
  EXPECT_FALSE(store.NextZTen(&rec));
  EXPECT_FALSE(store.NextZTen(&rec));
}

// Large stores move their records into memory of their own as they grow;
// nothing may be lost or changed on the way, and the capacity keeps its
// steps.
TEST(ZTenStoreTest, RecordsAndNamesSurviveGrowthToSeveralMegabytes) {
  ZTenStore store;
  const int32_t count = 250000;  // 4 MB of records, 2 MB of names
  for (int32_t i = 1; i <= count; ++i) {
    TZTenRec r;
    r.X = i;
    r.Y = -3 * i;
    ASSERT_TRUE(store.AddZTen(r, "Name" + std::to_string(i)));
    // Checked just after each step is crossed: record 1 gives 1000, record 1001 gives 2000, record
    // 2001 gives 3000.
    if (i % 1000 == 1) { ASSERT_EQ(store.Records().Capacity(), i + 999); }
  }
  EXPECT_EQ(store.Pool().Capacity() % 10240, 0);
  EXPECT_GE(store.Pool().Capacity(), store.Pool().Used());
  TZTenRec rec;
  int32_t index;
  int32_t n = 0;
  for (bool ok = store.FirstZTen(&rec, &index); ok; ok = store.NextZTen(&rec, &index)) {
    ++n;
    ASSERT_EQ(rec.X, n);
    ASSERT_EQ(rec.Y, -3 * n);
    ASSERT_EQ(store.ZTenNameView(rec), "Name" + std::to_string(n));
  }
  EXPECT_EQ(n, count);
}

TEST(FTenStoreTest, RecordCarriesTheNameStoredThroughThePool) {
  FTenStore store;
  TFTenRec rec;
  // AddFTen takes no name, unlike AddZTen, so the caller must pool the name first and hand over a
  // record that already holds its offset and length.
  store.Pool().PoolAppend(Sjis("境界杭１"), &rec.NameOfs, &rec.NameLen);
  rec.X = 200500;
  rec.Y = -100250;
  ASSERT_TRUE(store.AddFTen(rec));
  TFTenRec got;
  ASSERT_TRUE(store.FirstFTen(&got));
  EXPECT_EQ(store.FTenName(got), Sjis("境界杭１"));
  EXPECT_EQ(got.X, 200500);
  EXPECT_FALSE(store.NextFTen(&got));
}

// GoogleTest builds a new fixture for each test, so the stores start empty and the tests can count
// on the first index being 1.
class FudeStoresTest : public ::testing::Test {
 protected:
  RecordingUi ui;
  SurveyStores stores;
};

TEST_F(FudeStoresTest, VerticesUpdateTheBoxAndWalkInOrder) {
  int32_t p;
  ASSERT_TRUE(stores.fude.AddFude(Sjis("848-1"), &p));
  TFudeVtxRec v;
  // A parcel without vertices is valid and simply ends at once; kBadParcel is kept for indices
  // that name no parcel.
  EXPECT_EQ(stores.fude_vtx.FirstFudeVtx(p, &v), VtxStep::kEnd);
  const TFudeRec& empty = stores.fude.Get(p);
  // The empty box is inside out, minimum at the top of the range and maximum at the bottom, so the
  // first vertex sets all four sides without a special case.
  EXPECT_EQ(empty.MinX, 2147483647);
  EXPECT_EQ(empty.MaxY, -2147483647);
  EXPECT_EQ(empty.FirstVtx, 0);

  int32_t first;
  ASSERT_TRUE(stores.fude_vtx.AddFudeVtx(p, {1000, 2000}, &first));
  ASSERT_TRUE(stores.fude_vtx.AddFudeVtx(p, {-500, 3000}));
  // The closing vertex repeats the first and is stored and counted like the others, hence a count
  // of 3.
  ASSERT_TRUE(stores.fude_vtx.AddFudeVtx(p, {1000, 2000}));
  const TFudeRec& f = stores.fude.Get(p);
  EXPECT_EQ(f.VtxCount, 3);
  EXPECT_EQ(f.FirstVtx, first);
  EXPECT_EQ(f.MinX, -500);
  EXPECT_EQ(f.MinY, 2000);
  EXPECT_EQ(f.MaxX, 1000);
  EXPECT_EQ(f.MaxY, 3000);

  std::vector<std::pair<int32_t, int32_t>> walked;
  for (VtxStep ok = stores.fude_vtx.FirstFudeVtx(p, &v); ok == VtxStep::kVertex;
       ok = stores.fude_vtx.NextFudeVtx(p, &v))
    walked.emplace_back(v.X, v.Y);
  EXPECT_EQ(walked, (std::vector<std::pair<int32_t, int32_t>>{{1000, 2000}, {-500, 3000}, {1000, 2000}}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FudeStoresTest, SetFudeCursorPutFudeAndBadIndices) {
  for (int i = 1; i <= 7; ++i) stores.fude.AddFude("F" + std::to_string(i));
  TFudeRec rec;
  int32_t index;
  // The cursor names the parcel last read, so the walk resumes with the one after it, 6.
  stores.fude.SetFudeCursor(5);
  ASSERT_TRUE(stores.fude.NextFude(&rec, &index));
  EXPECT_EQ(index, 6);
  ASSERT_TRUE(stores.fude.NextFude(&rec, &index));
  EXPECT_EQ(index, 7);
  EXPECT_FALSE(stores.fude.NextFude(&rec, &index));

  rec.LabelX = 42;
  // Valid indices here are 1 to 7. Both neighbours of that range are refused, and the loop below
  // shows that no other parcel was written to.
  EXPECT_FALSE(stores.fude.PutFude(0, rec));
  EXPECT_FALSE(stores.fude.PutFude(8, rec));
  EXPECT_TRUE(stores.fude.PutFude(7, rec));
  EXPECT_EQ(stores.fude.Get(7).LabelX, 42);
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(stores.fude.Get(i).LabelX, 0);

  TFudeVtxRec v;
  EXPECT_EQ(stores.fude_vtx.NextFudeVtx(8, &v), VtxStep::kBadParcel);
  EXPECT_EQ(stores.fude_vtx.FirstFudeVtx(0, &v), VtxStep::kBadParcel);
  EXPECT_STREQ(kBadParcelMessage, "FudeInxPosがおかしい");
  // Only the newest parcel may receive vertices (they stay contiguous).
  EXPECT_FALSE(stores.fude_vtx.AddFudeVtx(3, {1, 1}));
  EXPECT_EQ(stores.fude_vtx.Count(), 0);
}

TEST_F(FudeStoresTest, VertexCountIsNotLimitedTo16Bits) {
  int32_t p;
  stores.fude.AddFude("big", &p);
  // 40000 is above 32767, the largest signed 16-bit value, so a narrower count would turn negative
  // and cut the walk short.
  for (int32_t i = 0; i < 40000; ++i) stores.fude_vtx.AddFudeVtx(p, {i, -i});
  EXPECT_EQ(stores.fude.Get(p).VtxCount, 40000);
  EXPECT_EQ(stores.fude_vtx.Count(), 40000);
  TFudeVtxRec v;
  int32_t n = 0;
  for (VtxStep ok = stores.fude_vtx.FirstFudeVtx(p, &v); ok == VtxStep::kVertex;
       ok = stores.fude_vtx.NextFudeVtx(p, &v)) ++n;
  EXPECT_EQ(n, 40000);
}

TEST_F(FudeStoresTest, RollbackForgetsEverythingAddedAfterTheMark) {
  stores.zten.AddZTen({}, "Z1");
  stores.fude.AddFude("F1");
  stores.fude_vtx.AddFudeVtx(1, {5, 5});
  SurveyStores::Mark mark = stores.GetMark();
  stores.zten.AddZTen({}, "Z2");
  stores.fude.AddFude("F2");
  stores.fude_vtx.AddFudeVtx(2, {6, 6});
  TFTenRec f;
  // The rollback has to take back this name along with its record, in a store that was empty at
  // the mark.
  stores.ften.Pool().PoolAppend("B", &f.NameOfs, &f.NameLen);
  stores.ften.AddFTen(f);
  stores.Rollback(mark);
  EXPECT_EQ(stores.zten.ZTenCount(), 1);
  EXPECT_EQ(stores.ften.FTenCount(), 0);
  EXPECT_EQ(stores.fude.FudeCount(), 1);
  EXPECT_EQ(stores.fude_vtx.Count(), 1);
  // Names added afterwards land right behind the kept ones.
  int32_t idx;
  stores.zten.AddZTen({}, "Z3", &idx);
  TZTenRec z;
  stores.zten.FirstZTen(&z);
  stores.zten.NextZTen(&z);
  EXPECT_EQ(stores.zten.ZTenName(z), "Z3");
  // "Z1" holds bytes 1 and 2. "Z2" began at 3 and was dropped, so "Z3" takes over the same offset.
  EXPECT_EQ(z.NameOfs, 3);
}

TEST_F(FudeStoresTest, ClearEmptiesEveryStoreAndTheNextRecordsStartAfresh) {
  EXPECT_FALSE(stores.HasRecords());
  stores.zten.AddZTen({}, "Z1");
  stores.fude.AddFude("F1");
  stores.fude_vtx.AddFudeVtx(1, {5, 5});
  TFTenRec f;
  stores.ften.Pool().PoolAppend("B1", &f.NameOfs, &f.NameLen);
  stores.ften.AddFTen(f);
  TZTenRec z;
  ASSERT_TRUE(stores.zten.FirstZTen(&z));  // a cursor left standing
  EXPECT_TRUE(stores.HasRecords());
  stores.Clear();
  EXPECT_FALSE(stores.HasRecords());
  EXPECT_EQ(stores.zten.ZTenCount(), 0);
  EXPECT_EQ(stores.ften.FTenCount(), 0);
  EXPECT_EQ(stores.fude.FudeCount(), 0);
  EXPECT_EQ(stores.fude_vtx.Count(), 0);
  // The cursor stood on record 1 before the clear; it must not lead on into records that are gone.
  EXPECT_FALSE(stores.zten.NextZTen(&z));
  // Records added afterwards are the first again, their names too.
  int32_t idx = 0;
  ASSERT_TRUE(stores.zten.AddZTen({}, "Z9", &idx));
  EXPECT_EQ(idx, 1);
  ASSERT_TRUE(stores.zten.FirstZTen(&z));
  // Offset 1 shows that the name pool was emptied too, not just the record count.
  EXPECT_EQ(z.NameOfs, 1);
  EXPECT_EQ(stores.zten.ZTenName(z), "Z9");
  EXPECT_FALSE(stores.zten.NextZTen(&z));
  ASSERT_TRUE(stores.fude.AddFude("F9", &idx));
  EXPECT_EQ(idx, 1);
  ASSERT_TRUE(stores.fude_vtx.AddFudeVtx(1, {7, 7}, &idx));
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(stores.fude.Get(1).VtxCount, 1);
}

TEST_F(FudeStoresTest, HolesFollowTheOuterRingAndLeaveItsCountAndBoxAlone) {
  int32_t p;
  stores.fude.AddFude("outer", &p);
  for (TFudeVtxRec v : {TFudeVtxRec{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}) {
    ASSERT_TRUE(stores.fude_vtx.AddFudeVtx(p, v));
  }
  EXPECT_FALSE(stores.fude_vtx.AddHoleVtx(p, {1, 1}));  // no hole begun
  for (int h = 0; h < 2; ++h) {
    ASSERT_TRUE(stores.fude_vtx.AddHole(p));
    // The holes start at 10 and 50. Each is a closed triangle of four vertices inside the outer
    // square.
    const int32_t o = 10 + 40 * h;
    for (TFudeVtxRec v : {TFudeVtxRec{o, o}, {o + 20, o}, {o, o + 20}, {o, o}}) {
      ASSERT_TRUE(stores.fude_vtx.AddHoleVtx(p, v));
    }
  }
  // The outer ring is complete once a hole has begun.
  EXPECT_FALSE(stores.fude_vtx.AddFudeVtx(p, {200, 200}));
  const TFudeRec& r = stores.fude.Get(p);
  EXPECT_EQ(r.VtxCount, 5);
  // Still 100, so the refused vertex at 200 did not widen the box before it was turned away.
  EXPECT_EQ(r.MaxX, 100);
  ASSERT_EQ(r.HoleCount, 2);
  const THoleRec& second = stores.fude_vtx.Hole(r.FirstHole + 1);
  EXPECT_EQ(second.VtxCount, 4);
  // Outer ring and holes lie one behind the other in the same vertex store: 1 to 5, 6 to 9 and 10
  // to 13. The second hole thus starts 9 after the outer ring, at its corner with X 50.
  EXPECT_EQ(second.FirstVtx, r.FirstVtx + 5 + 4);
  EXPECT_EQ(stores.fude_vtx.Get(second.FirstVtx).X, 50);

  // An older parcel takes no hole; a rollback forgets the newer ones.
  SurveyStores::Mark mark = stores.GetMark();
  stores.fude.AddFude("next", &p);
  EXPECT_FALSE(stores.fude_vtx.AddHole(p - 1));
  ASSERT_TRUE(stores.fude_vtx.AddHole(p));
  stores.Rollback(mark);
  EXPECT_EQ(stores.fude_vtx.HoleCount(), 2);
  // 5 outer vertices and twice 4 hole vertices; the hole begun on the second parcel had none to
  // take back.
  EXPECT_EQ(stores.fude_vtx.Count(), 13);
}

TEST_F(FudeStoresTest, TextColumnsAreSparseShareRepeatsAndRollBack) {
  using T = FudeStore;
  TextColumns<T::kTextCount>& texts = stores.fude.Texts();
  std::array<std::string_view, T::kTextCount> row{};
  const std::string oaza = Sjis("花見川");  // the row only views its texts
  row[T::kOazaName] = oaza;
  row[T::kMapName] = "X-1";
  ASSERT_TRUE(texts.SetRow(3, row));  // records 1 and 2 (SIMA parcels) have none
  const int32_t used = texts.PoolUsed();
  row[T::kKoazaName] = "Z";
  ASSERT_TRUE(texts.SetRow(4, row));
  EXPECT_EQ(texts.PoolUsed(), used + 1);  // the repeated texts share their bytes
  EXPECT_FALSE(texts.SetRow(4, row));     // rows only go forward
  // Records skipped by SetRow, and those past the last row such as 9, read as empty text and not
  // as an error.
  EXPECT_EQ(texts.Text(1, T::kOazaName), "");
  EXPECT_EQ(texts.Text(3, T::kOazaName), Sjis("花見川"));
  EXPECT_EQ(texts.Text(4, T::kKoazaName), "Z");
  EXPECT_EQ(texts.Text(9, T::kMapName), "");
  // The width is in bytes, not characters: three double-byte characters make 6. A column that was
  // never filled has width 0.
  EXPECT_EQ(texts.Widest(T::kOazaName), 6);
  EXPECT_EQ(texts.Widest(T::kFudeId), 0);

  // Brings the parcels level with the four text rows before the mark is taken, so the rollback
  // cuts both back to 4.
  for (int i = 1; i <= 4; ++i) stores.fude.AddFude("F");
  SurveyStores::Mark mark = stores.GetMark();
  stores.fude.AddFude("F5");
  row[T::kMapName] = "Y-2";
  ASSERT_TRUE(texts.SetRow(5, row));
  stores.Rollback(mark);
  EXPECT_EQ(texts.Count(), 4);
  // Only "Y-2" was new in row 5, and its bytes are given back with the row. The shared texts stay,
  // since earlier rows still use them.
  EXPECT_EQ(texts.PoolUsed(), used + 1);
}

TEST_F(FudeStoresTest, SheetsKeepTheirCornersAndCountInHasRecords) {
  TSheetRec sheet;
  sheet.Scale = 500;
  sheet.X[2] = 1000;
  sheet.Y[2] = 2000;
  int32_t index = 0;
  ASSERT_TRUE(stores.sheet.AddSheet(sheet, Sjis("ア-1"), &index));
  EXPECT_EQ(index, 1);
  // A sheet alone is enough to make the stores count as holding records, without a point or a
  // parcel.
  EXPECT_TRUE(stores.HasRecords());
  EXPECT_EQ(stores.sheet.SheetNameView(stores.sheet.Get(1)), Sjis("ア-1"));
  EXPECT_EQ(stores.sheet.Get(1).Y[2], 2000);
  stores.Clear();
  EXPECT_EQ(stores.sheet.SheetCount(), 0);
  EXPECT_FALSE(stores.HasRecords());
}

}  // namespace
}  // namespace sima2mif
