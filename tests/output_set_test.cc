// The guarantees of an output set, on whole conversions: a fault at every
// step of a run, a failed read of an input at every call, a kill at every
// step, the order of syncs and renames, two runs into one folder, an input
// that is one of the outputs.
//
// Every run converts input B into a folder that holds an older set made
// from input A with its area list, four of its six tables only (the
// control-point pair is missing), and a file of the user's, so that
// replaced, new and removed names are covered, and a name the set never
// owned.
#include "mif/output_set.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "run/conversion.h"
#include "tests/test_util.h"
#include "tests/zip_maker.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::string>;

// Counts the calls that change or sync anything (and the lookups the
// set's decisions rest on). At call number `fail_at` it returns `code`
// instead, or, with `kill`, the process dies of SIGKILL there.
class FaultEnv : public EnvWrapper {
 public:
  FaultEnv() : EnvWrapper(Env::Default()) {}

  long calls = 0;
  long fail_at = 0;  // 0: never
  bool kill = false;
  int code = EIO;

  int OpenRead(const std::string& p, FileHandle* f, uint64_t* s) override {
    return Step() ? code : EnvWrapper::OpenRead(p, f, s);
  }
  int Read(FileHandle f, char* b, size_t n, size_t* g) override {
    return Step() ? code : EnvWrapper::Read(f, b, n, g);
  }
  int CreateTemp(const std::string& pre, uint32_t m, std::string* p, FileHandle* f) override {
    return Step() ? code : EnvWrapper::CreateTemp(pre, m, p, f);
  }
  int Write(FileHandle f, const char* d, size_t n) override {
    return Step() ? code : EnvWrapper::Write(f, d, n);
  }
  int Sync(FileHandle f) override { return Step() ? code : EnvWrapper::Sync(f); }
  // The step of a sync on a thread of its own is where it is waited for.
  int FinishSync(FileHandle f) override {
    const int err = EnvWrapper::FinishSync(f);
    return Step() ? code : err;
  }
  int Close(FileHandle f) override {
    if (Step()) {
      EnvWrapper::Close(f);  // a late write failure: the handle is gone all the same
      return code;
    }
    return EnvWrapper::Close(f);
  }
  int StatHandle(FileHandle f, FileInfo* i) override {
    return Step() ? code : EnvWrapper::StatHandle(f, i);
  }
  int SyncDir(const std::string& d) override { return Step() ? code : EnvWrapper::SyncDir(d); }
  int Rename(const std::string& a, const std::string& b) override {
    return Step() ? code : EnvWrapper::Rename(a, b);
  }
  int Link(const std::string& a, const std::string& b) override {
    return Step() ? code : EnvWrapper::Link(a, b);
  }
  int Remove(const std::string& p) override { return Step() ? code : EnvWrapper::Remove(p); }
  // A step for each file, removed in turn.
  void RemoveFiles(const std::vector<std::string>& paths, std::vector<int>* codes) override {
    codes->clear();
    for (const std::string& p : paths) {
      std::vector<int> one{code};
      if (!Step()) EnvWrapper::RemoveFiles({p}, &one);
      codes->push_back(one[0]);
    }
  }
  int Stat(const std::string& p, bool fl, FileInfo* i) override {
    return Step() ? code : EnvWrapper::Stat(p, fl, i);
  }
  int ListDir(const std::string& d, std::vector<std::string>* n) override {
    return Step() ? code : EnvWrapper::ListDir(d, n);
  }
  int CheckReplaceable(const std::string& p) override {
    return Step() ? code : EnvWrapper::CheckReplaceable(p);
  }
  int OpenLockFile(const std::string& p, FileHandle* f) override {
    return Step() ? code : EnvWrapper::OpenLockFile(p, f);
  }
  int LockFile(FileHandle f, bool w) override { return Step() ? code : EnvWrapper::LockFile(f, w); }

 private:
  bool Step() {
    if (++calls != fail_at) return false;
    if (kill) ::raise(SIGKILL);
    return true;
  }
};

// Fails the `fail_at`-th call (1-based) that opens or reads the file
// `input`, with EIO; counts those calls in `calls`.
class InputFaultEnv : public EnvWrapper {
 public:
  explicit InputFaultEnv(std::string input) : EnvWrapper(Env::Default()), input_(std::move(input)) {}

  long calls = 0;
  long fail_at = 0;  // 0: never

  int OpenRead(const std::string& p, FileHandle* f, uint64_t* s) override {
    if (p == input_ && Step()) return EIO;
    const int err = EnvWrapper::OpenRead(p, f, s);
    if (err == 0 && p == input_) handles_.insert(*f);
    return err;
  }
  int Read(FileHandle f, char* b, size_t n, size_t* g) override {
    return handles_.count(f) && Step() ? EIO : EnvWrapper::Read(f, b, n, g);
  }
  int ReadAt(FileHandle f, char* b, size_t n, uint64_t o, size_t* g) override {
    return handles_.count(f) && Step() ? EIO : EnvWrapper::ReadAt(f, b, n, o, g);
  }
  int Close(FileHandle f) override {
    handles_.erase(f);
    return EnvWrapper::Close(f);
  }

 private:
  bool Step() { return ++calls == fail_at; }
  std::string input_;
  std::set<FileHandle> handles_;
};

// A file system without hard links: the backups are copies.
class NoLinkEnv : public FaultEnv {
 public:
  int Link(const std::string&, const std::string&) override {
    return CodeOf(ErrorKind::kNotSupported);
  }
};

std::string SimaWith(const std::string& name, int offset) {
  std::string s = "G00,01,test,\r\n";
  for (int i = 1; i <= 4; ++i) {
    s += "A01," + std::to_string(i) + "," + name + std::to_string(i) + "," +
         std::to_string(offset + (i / 3) * 10) + "," + std::to_string(offset + (i % 3) * 10) +
         ",\r\n";
  }
  s += "A01,9,k" + name + ",5,5,\r\n";
  s += "D00,1," + name + "-1,1,\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\nB01,1,\r\nD99,\r\n";
  return s;
}

class OutputSetTest : public ::testing::Test {
 protected:
  OutputSetTest() {
    fs::create_directories(dir.File("bin"));
    fs::create_directories(dir.File("out"));
    WriteFileBytes(dir.File("a.sim"), SimaWith("a", 100));
    WriteFileBytes(dir.File("b.sim"), SimaWith("b", 200));
    old_set = Convert("a.sim", "old", true);
    new_set = Convert("b.sim", "new");
    for (const char* name : {"図根点.MIF", "図根点.MID"}) old_set.erase(name);
    old_set["メモ.txt"] = "the user's";
    new_over_old = new_set;
    new_over_old["メモ.txt"] = "the user's";
  }

  // The set that `input` converts into, made in a folder of its own.
  Snapshot Convert(const std::string& input, const std::string& folder, bool areas = false) {
    fs::create_directories(dir.File(folder));
    SurveyStores stores;
    RecordingUi ui;
    ConversionContext ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), std::string()};
    ConversionOptions options;
    options.areas = areas;
    ConvertFiles(ctx, {dir.File(input)}, dir.File(folder) + "/", "調査後", "筆界点", "図根点",
                 options);
    return SnapshotDir(dir.File(folder), true);
  }

  // The old set in out/ as the run left it (its files' times too, which
  // its record names), and the user's file.
  void PutOldSet() {
    fs::remove_all(dir.File("out"));
    fs::create_directories(dir.File("out"));
    for (const auto& [name, bytes] : old_set) {
      const std::string from = dir.File("old/") + name, to = dir.File("out/") + name;
      if (!fs::exists(from)) {
        WriteFileBytes(to, bytes);
        continue;
      }
      fs::copy_file(from, to);
      fs::last_write_time(to, fs::last_write_time(from));
    }
  }

  // Converts `input` (b.sim unless named) into out/ through `env`; true
  // on success, else false with the error's text in *message.
  bool Run(Env* env, RecordingUi* ui = nullptr, const std::string& input = "b.sim",
           std::string* message = nullptr) {
    RecordingUi own;
    SurveyStores stores;
    ConversionContext ctx{stores, ui ? *ui : own, env, dir.File("bin/sima2mif"),
                          std::string()};
    try {
      ConvertFiles(ctx, {dir.File(input)}, out(), "調査後", "筆界点", "図根点");
      return true;
    } catch (const ConvError& e) {
      if (message) *message = e.what();
      return false;
    }
  }

  // The old set in out/, then a run into it killed by SIGKILL at step k
  // (of FaultEnv's count), in a child process. The wait status.
  int KilledAt(long k) {
    PutOldSet();
    pid_t child = ::fork();
    if (child == 0) {
      FaultEnv env;
      env.fail_at = k;
      env.kill = true;
      ::_exit(Run(&env) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return status;
  }

  // What a later run finds and repairs: an output set opened and dropped.
  std::vector<std::string> Recover() {
    std::vector<std::string> notices;
    OutputSet set(Env::Default(), out(), [&](const std::string& t) { notices.push_back(t); });
    return notices;
  }

  // The six table files of out/, the others apart.
  static Snapshot Tables(const Snapshot& all) {
    Snapshot t;
    for (const auto& [name, bytes] : all) {
      if (name[0] != '.') t[name] = bytes;
    }
    return t;
  }

  std::string out() const { return dir.File("out/"); }

  TempDir dir;
  Snapshot old_set, new_set;
  Snapshot new_over_old;  // the new set written over the old one: the user's file stays
};

TEST_F(OutputSetTest, TheInputsGiveDifferentSets) {
  // The six tables, the check report and the record.
  ASSERT_EQ(new_set.size(), 8u);
  // Four table files, the check report, the area list, the record and the
  // user's file.
  ASSERT_EQ(old_set.size(), 8u);
  EXPECT_EQ(new_set.count("筆面積.csv"), 0u);
  for (const auto& [name, bytes] : old_set) {
    if (name != "メモ.txt" && new_set.count(name)) {
      EXPECT_NE(bytes, new_set.at(name)) << name;
    }
  }
}

TEST_F(OutputSetTest, AFaultAtAnyStepLeavesTheOldSetOrTheNewOne) {
  FaultEnv counter;
  PutOldSet();
  ASSERT_TRUE(Run(&counter));
  const long steps = counter.calls;
  ASSERT_GT(steps, 40);
  ASSERT_EQ(SnapshotDir(out(), true), new_over_old);

  for (bool no_links : {false, true}) {
    for (long k = 1; k <= steps + 2; ++k) {
      const std::string label = (no_links ? "copies, step " : "step ") + std::to_string(k);
      PutOldSet();
      NoLinkEnv copying;
      FaultEnv linking;
      FaultEnv& env = no_links ? copying : linking;
      env.fail_at = k;
      if (Run(&env)) {
        // A fault while tidying up after the replacement: success stands.
        EXPECT_EQ(Tables(SnapshotDir(out(), true)), Tables(new_over_old)) << label;
        Recover();
        EXPECT_EQ(SnapshotDir(out(), true), new_over_old) << label;
      } else {
        // A failure leaves the old files and nothing else (but the lock
        // file when the lock itself failed: not ours to remove then).
        Snapshot after = SnapshotDir(out(), true);
        after.erase(OutputSet::kLockName);
        EXPECT_EQ(after, old_set) << label;
        EXPECT_TRUE(Recover().empty()) << label;
        EXPECT_EQ(SnapshotDir(out(), true), old_set) << label;
      }
    }
  }
}

TEST_F(OutputSetTest, AFailedReadOfAnInputAtAnyCallWritesNothingAndSaysWhere) {
  const std::string map = ReadFileBytes(SIMA2MIF_SOURCE_DIR "/examples/sample-map.xml");
  WriteFileBytes(dir.File("map.xml"), map);
  WriteFileBytes(dir.File("maps.zip"), MakeZip({{"inner.zip", MakeZip({{"map.xml", map}})}}));
  for (const std::string input : {"b.sim", "map.xml", "maps.zip"}) {
    InputFaultEnv counter(dir.File(input));
    PutOldSet();
    ASSERT_TRUE(Run(&counter, nullptr, input)) << input;
    ASSERT_GT(counter.calls, 1) << input;
    for (long k = 1; k <= counter.calls; ++k) {
      const std::string label = input + ", call " + std::to_string(k);
      PutOldSet();
      InputFaultEnv env(dir.File(input));
      env.fail_at = k;
      std::string message;
      ASSERT_FALSE(Run(&env, nullptr, input, &message)) << label;
      // The file, and the system's reason.
      EXPECT_EQ(message.rfind(dir.File(input), 0), 0u) << label << ": " << message;
      EXPECT_NE(message.find(SystemReason(EIO)), std::string::npos) << label << ": " << message;
      Snapshot after = SnapshotDir(out(), true);
      after.erase(OutputSet::kLockName);
      EXPECT_EQ(after, old_set) << label;
    }
  }
}

TEST_F(OutputSetTest, AKillAtAnyStepIsRepairedByTheNextRun) {
  FaultEnv counter;
  PutOldSet();
  ASSERT_TRUE(Run(&counter));
  const long steps = counter.calls;
  bool some_repaired = false;
  for (long k = 1; k <= steps; ++k) {
    const std::string label = "kill at step " + std::to_string(k);
    const int status = KilledAt(k);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << label << ": " << status;

    // No name that existed is missing or empty but the old set's member
    // that the new one does not write, and each is old or new.
    const Snapshot killed = SnapshotDir(out(), true);
    for (const auto& [name, bytes] : old_set) {
      if (!new_over_old.count(name) && !killed.count(name)) continue;
      ASSERT_TRUE(killed.count(name)) << label << ": " << name;
      EXPECT_TRUE(killed.at(name) == bytes ||
                  (new_over_old.count(name) && killed.at(name) == new_over_old.at(name)))
          << label << ": " << name;
    }
    bool leftovers = false;
    for (const auto& [name, bytes] : killed) {
      leftovers = leftovers || name.rfind(OutputSet::kTempPrefix, 0) == 0;
    }
    // The next run makes one set of it, leaves nothing else and tells
    // whenever it repaired something.
    const std::vector<std::string> notices = Recover();
    const Snapshot after = SnapshotDir(out(), true);
    EXPECT_TRUE(after == old_set || after == new_over_old) << label;
    EXPECT_EQ(notices.size(), leftovers ? 1u : 0u) << label;
    if (!notices.empty()) {
      EXPECT_NE(notices[0].find("前回中断された書き込み"), std::string::npos) << notices[0];
      EXPECT_EQ(notices[0].rfind(out(), 0), 0u) << notices[0];
    }
    some_repaired = some_repaired || (after == new_over_old && Tables(killed) != Tables(new_over_old));
  }
  EXPECT_TRUE(some_repaired) << "no kill fell between the renames";
}

// Fails the first rename it is asked for (with EIO), then forwards.
class FirstRenameFails : public EnvWrapper {
 public:
  FirstRenameFails() : EnvWrapper(Env::Default()) {}
  int Rename(const std::string& a, const std::string& b) override {
    if (!failed_) {
      failed_ = true;
      return EIO;
    }
    return EnvWrapper::Rename(a, b);
  }

 private:
  bool failed_ = false;
};

// A replacement killed between its renames, whose finishing then fails at
// its first rename, is undone instead: the old set comes back, and the
// record of the undoing goes with the rest, so that the next run finds
// nothing to repair.
TEST_F(OutputSetTest, AnInterruptedReplacementThatCannotBeFinishedIsUndoneAndForgotten) {
  FaultEnv counter;
  PutOldSet();
  ASSERT_TRUE(Run(&counter));
  int undone = 0;
  // The renames are the last steps: from the end, until a few kills fell
  // among them.
  for (long k = counter.calls; k >= 1 && undone < 3; --k) {
    const std::string label = "kill at step " + std::to_string(k);
    const int status = KilledAt(k);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << label << ": " << status;
    if (!fs::exists(out() + OutputSet::kJournalName)) continue;
    std::vector<std::string> notices;
    FirstRenameFails env;
    try {
      OutputSet set(&env, out(), [&](const std::string& t) { notices.push_back(t); });
    } catch (const ConvError& e) {
      ADD_FAILURE() << label << ": " << e.what();
      continue;
    }
    if (notices.empty() || notices[0].find("元に戻しました") == std::string::npos) continue;
    ++undone;
    EXPECT_EQ(SnapshotDir(out(), true), old_set) << label;
    EXPECT_FALSE(fs::exists(out() + OutputSet::kUndoName)) << label;
    EXPECT_TRUE(Recover().empty()) << label;
    EXPECT_EQ(SnapshotDir(out(), true), old_set) << label;
  }
  EXPECT_EQ(undone, 3) << "too few kills fell between the renames";
}

// Records the calls that order the data and the names on the disk.
class TraceEnv : public EnvWrapper {
 public:
  TraceEnv() : EnvWrapper(Env::Default()) {}
  std::vector<std::string> trace;

  int CreateTemp(const std::string& pre, uint32_t m, std::string* p, FileHandle* f) override {
    int err = EnvWrapper::CreateTemp(pre, m, p, f);
    if (err == 0) open_[*f] = Name(*p);
    return err;
  }
  int Sync(FileHandle f) override {
    trace.push_back("sync " + open_[f]);
    return EnvWrapper::Sync(f);
  }
  // A sync on a thread of its own counts once it has been waited for.
  int FinishSync(FileHandle f) override {
    trace.push_back("sync " + open_[f]);
    return EnvWrapper::FinishSync(f);
  }
  int Close(FileHandle f) override {
    if (open_.count(f)) trace.push_back("close " + open_[f]);
    open_.erase(f);
    return EnvWrapper::Close(f);
  }
  int SyncDir(const std::string& d) override {
    trace.push_back("syncdir");
    return EnvWrapper::SyncDir(d);
  }
  int Rename(const std::string& a, const std::string& b) override {
    trace.push_back("rename " + Name(a) + " " + Name(b));
    return EnvWrapper::Rename(a, b);
  }

 private:
  static std::string Name(const std::string& path) { return fs::path(path).filename().string(); }
  std::map<FileHandle, std::string> open_;
};

TEST_F(OutputSetTest, EveryFileIsSyncedBeforeItsRenameAndTheFolderAfter) {
  PutOldSet();
  TraceEnv env;
  ASSERT_TRUE(Run(&env));
  const std::vector<std::string>& t = env.trace;
  auto at = [&t](const std::string& entry) {
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == entry) return static_cast<long>(i);
    }
    return -1L;
  };
  std::set<std::string> finals;
  long first_table_rename = -1, last_table_rename = -1, journal_rename = -1;
  long removal = -1;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].rfind("rename ", 0) != 0) continue;
    const std::string temp = t[i].substr(7, t[i].find(' ', 7) - 7);
    const std::string final_name = t[i].substr(t[i].find(' ', 7) + 1);
    if (temp.rfind(OutputSet::kTempPrefix, 0) != 0) {
      // The old set's member that this one does not write, renamed away
      // after the new files came in.
      EXPECT_EQ(temp, "筆面積.csv");
      removal = static_cast<long>(i);
      continue;
    }
    const long sync = at("sync " + temp);
    ASSERT_GE(sync, 0) << t[i];
    EXPECT_LT(sync, at("close " + temp)) << t[i];
    EXPECT_LT(at("close " + temp), static_cast<long>(i)) << t[i];
    if (final_name == OutputSet::kJournalName) {
      journal_rename = static_cast<long>(i);
      continue;
    }
    finals.insert(final_name);
    if (first_table_rename < 0) first_table_rename = static_cast<long>(i);
    last_table_rename = static_cast<long>(i);
  }
  EXPECT_EQ(finals.size(), 8u);  // the six tables, the check report and the record
  EXPECT_GT(removal, last_table_rename);
  // The journal and the folder are durable before the first table is
  // replaced, and the folder once more after the last.
  ASSERT_GE(journal_rename, 0);
  EXPECT_LT(journal_rename, first_table_rename);
  bool synced_between = false, synced_after = false;
  for (long i = journal_rename; i < first_table_rename; ++i) synced_between |= t[i] == "syncdir";
  for (long i = removal; i < static_cast<long>(t.size()); ++i) {
    synced_after |= t[i] == "syncdir";
  }
  EXPECT_TRUE(synced_between);
  EXPECT_TRUE(synced_after);
  EXPECT_EQ(SnapshotDir(out(), true), new_over_old);
}

// Renames after a pause of its own (0 to 4 ms, differing from rename to
// rename and from process to process), so that runs without a lock would
// interleave their renames in every order.
class SlowRenameEnv : public EnvWrapper {
 public:
  explicit SlowRenameEnv(unsigned seed) : EnvWrapper(Env::Default()), state_(seed * 2654435761u + 1) {}
  int Rename(const std::string& a, const std::string& b) override {
    state_ = state_ * 1103515245u + 12345u;
    ::usleep((state_ >> 16) % 5 * 1000);
    return EnvWrapper::Rename(a, b);
  }

 private:
  unsigned state_;
};

TEST_F(OutputSetTest, TwoRunsIntoOneFolderNeverMix) {
  const Snapshot set_a = Convert("a.sim", "a_alone");
  for (int round = 0; round < 20; ++round) {
    fs::remove_all(dir.File("out"));
    fs::create_directories(dir.File("out"));
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
      children[c] = ::fork();
      ASSERT_GE(children[c], 0);
      if (children[c] == 0) {
        SlowRenameEnv env(static_cast<unsigned>(round * 2 + c));
        SurveyStores stores;
        RecordingUi ui;
        ConversionContext ctx{stores, ui, &env, dir.File("bin/sima2mif"), std::string()};
        try {
          ConvertFiles(ctx, {dir.File(c == 0 ? "a.sim" : "b.sim")}, out(), "調査後", "筆界点",
                       "図根点");
        } catch (const ConvError&) {
          ::_exit(1);
        }
        ::_exit(0);
      }
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const Snapshot got = SnapshotDir(out(), true);
    ASSERT_TRUE(got == set_a || got == new_set) << "round " << round << ": a mixed set";
  }
}

TEST_F(OutputSetTest, ARunWaitsForTheHolderOfTheFolderAndSaysSo) {
  // Another process holds the folder until this one, waiting, says so.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  int held[2];
  ASSERT_EQ(::pipe(held), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(go[1]);
    ::close(held[0]);
    {
      OutputSet holder(Env::Default(), out(), nullptr);
      char c = 'h';
      (void)!::write(held[1], &c, 1);
      (void)!::read(go[0], &c, 1);
    }
    ::_exit(0);
  }
  ::close(go[0]);
  ::close(held[1]);
  char c;
  ASSERT_EQ(::read(held[0], &c, 1), 1);

  class ReleasingUi : public RecordingUi {
   public:
    ReleasingUi(int fd, const std::string& table) : fd_(fd), table_(table) {}
    void Notice(const std::string& text) override {
      notices.push_back(text);
      written_while_waiting = fs::exists(table_);
      char go_on = 'g';
      (void)!::write(fd_, &go_on, 1);
    }
    std::vector<std::string> notices;
    bool written_while_waiting = true;

   private:
    int fd_;
    std::string table_;
  } ui(go[1], dir.File("out/調査後.MIF"));
  EXPECT_TRUE(Run(Env::Default(), &ui));
  ASSERT_EQ(ui.notices.size(), 1u);
  EXPECT_NE(ui.notices[0].find("別の変換で使用中です"), std::string::npos) << ui.notices[0];
  EXPECT_FALSE(ui.written_while_waiting);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(go[1]);
  ::close(held[0]);
  EXPECT_EQ(SnapshotDir(out(), true), new_set);
}

TEST_F(OutputSetTest, TheLockOfAKilledRunBlocksNoLaterRun) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputSet set(Env::Default(), out(), nullptr);
    set.Add("調査後.MIF").Put("never finished");
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(dir.File("out/.sima2mif.lock")));
  EXPECT_EQ(Recover().size(), 1u);  // the temporary
  ASSERT_TRUE(Run(Env::Default()));
  EXPECT_EQ(SnapshotDir(out(), true), new_set);
}

TEST_F(OutputSetTest, AnInputThatIsAnOutputFileIsRefusedBeforeAnythingIsRead) {
  PutOldSet();
  ASSERT_EQ(::link(dir.File("out/筆界点.MID").c_str(), dir.File("linked.sim").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("out/調査後.MIF").c_str(), dir.File("symlinked.sim").c_str()), 0);
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {dir.File("out/調査後.MIF"), "調査後.MIF"},
      {dir.File("out/../out/筆界点.MID"), "筆界点.MID"},
      {dir.File("linked.sim"), "筆界点.MID"},
      {dir.File("symlinked.sim"), "調査後.MIF"},
  };
  for (const auto& c : cases) {
    SurveyStores stores;
    RecordingUi ui;
    ConversionContext ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), std::string()};
    try {
      ConvertFiles(ctx, {dir.File("b.sim"), c.input}, out(), "調査後", "筆界点", "図根点");
      ADD_FAILURE() << c.input << ": no error";
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), c.input);
      EXPECT_NE(e.message().find(c.output), std::string::npos) << e.what();
    }
    EXPECT_EQ(stores.fude.FudeCount(), 0) << "read before refusing: " << c.input;
    EXPECT_EQ(SnapshotDir(out(), true), old_set) << c.input;
  }
}

// The set owns what it wrote, and nothing else: a commit removes the
// previous set's members it does not write, unless a file is no longer
// the one the set wrote, is spared, or the folder has no record of them.
TEST(OutputSetOwnsTest, TheMembersOfThePreviousSetGoAndNothingElse) {
  const struct {
    const char* name;
    // Before the second set: what is done to the folder the first left.
    std::function<void(const std::string& dir)> before;
    bool add_to_previous;
    bool spare_b;
    std::set<std::string> left;  // the names the second set leaves
  } cases[] = {
      {"members not written again go", nullptr, false, false, {"a", "u", ".sima2mif.set"}},
      {"a member the user replaced stays",
       [](const std::string& d) { WriteFileBytes(d + "b", "the user's own, longer"); }, false, false,
       {"a", "b", "u", ".sima2mif.set"}},
      {"a member the user edited, of the same size, stays",
       [](const std::string& d) {
         WriteFileBytes(d + "b", "first B");
         // As an edit some time after the conversion (the system's clock
         // may not have moved since the first set).
         fs::last_write_time(d + "b", fs::last_write_time(d + "b") + std::chrono::minutes(5));
       },
       false, false, {"a", "b", "u", ".sima2mif.set"}},
      {"a record of sizes only, as the first version wrote",
       [](const std::string& d) {
         std::string record;
         for (const char* field : {"sima2mif-set 1", "a", "7", "b", "7", "c", "7", "end"}) {
           record += field;
           record += '\0';
         }
         WriteFileBytes(d + ".sima2mif.set", record);
       },
       false, false, {"a", "u", ".sima2mif.set"}},
      {"no record: an older version's set",
       [](const std::string& d) { fs::remove(d + ".sima2mif.set"); }, false, false,
       {"a", "b", "c", "u", ".sima2mif.set"}},
      {"a damaged record owns nothing",
       [](const std::string& d) { WriteFileBytes(d + ".sima2mif.set", "sima2mif-set 1"); }, false,
       false, {"a", "b", "c", "u", ".sima2mif.set"}},
      {"a spared input stays", nullptr, false, true, {"a", "b", "u", ".sima2mif.set"}},
      {"files added to the set", nullptr, true, false, {"a", "b", "c", "u", ".sima2mif.set"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string d = dir.path() + "/";
    {
      OutputSet first(Env::Default(), d, nullptr);
      for (const char* name : {"a", "b", "c"}) first.Add(name).Put(std::string("first ") + name);
      first.Commit();
    }
    WriteFileBytes(d + "u", "the user's");
    if (c.before) c.before(d);
    const std::string record = ReadFileBytes(d + ".sima2mif.set");
    {
      OutputSet second(Env::Default(), d, nullptr);
      second.Add("a").Put("second a");
      if (c.spare_b) second.Spare(d + "b");
      if (c.add_to_previous) second.AddToPrevious();
      second.Commit();
    }
    std::set<std::string> left;
    for (const auto& [name, bytes] : SnapshotDir(d, true)) left.insert(name);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(ReadFileBytes(d + "a"), "second a");
    EXPECT_EQ(ReadFileBytes(d + "u"), "the user's");
    if (c.add_to_previous) {
      EXPECT_EQ(ReadFileBytes(d + ".sima2mif.set"), record);
    }
  }
  // The record names what the last set wrote: a third set removes it.
  TempDir dir;
  const std::string d = dir.path() + "/";
  for (const char* name : {"x", "y"}) {
    OutputSet set(Env::Default(), d, nullptr);
    set.Add(name).Put(name);
    set.Commit();
  }
  std::set<std::string> left;
  for (const auto& [name, bytes] : SnapshotDir(d, true)) left.insert(name);
  EXPECT_EQ(left, (std::set<std::string>{"y", ".sima2mif.set"}));
}

}  // namespace
}  // namespace sima2mif
