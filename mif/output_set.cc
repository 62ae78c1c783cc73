#include "mif/output_set.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/errors.h"

namespace sima2mif {

namespace {

// Version 2 knows removals (an entry without a temporary); a journal of
// version 1, left by an older program, is read the same way.
constexpr std::string_view kJournalHeader = "sima2mif-journal 2";
constexpr std::string_view kJournalHeaderV1 = "sima2mif-journal 1";
// The record's versions: 2 adds each member's time of writing to its size.
constexpr std::string_view kManifestHeader = "sima2mif-set 2";
constexpr std::string_view kManifestHeaderSizesOnly = "sima2mif-set 1";
constexpr const char* kGoneSuffix = ".gone";
constexpr std::string_view kJournalEnd = "end";
constexpr const char* kBackupSuffix = ".bak";

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool Exists(Env& env, const std::string& path) {
  FileInfo info;
  return env.Stat(path, false, &info) == 0;
}

}  // namespace

namespace {

// The journal: a header, then four NUL-ended fields per entry (temporary,
// final name, backup, "1" when the final name existed before), then an end
// mark, so that a damaged journal shows as one.
std::string JournalText(const std::vector<OutputSet::Entry>& entries) {
  std::string text(kJournalHeader);
  text += '\0';
  for (const OutputSet::Entry& e : entries) {
    for (const std::string* field : {&e.temp, &e.final_name, &e.backup}) {
      text += *field;
      text += '\0';
    }
    text += e.existed ? "1" : "0";
    text += '\0';
  }
  text += kJournalEnd;
  text += '\0';
  return text;
}

bool ParseJournal(std::string_view text, std::vector<OutputSet::Entry>* entries) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return false;
    fields.push_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  if (fields.size() < 2 || (fields.front() != kJournalHeader && fields.front() != kJournalHeaderV1) ||
      fields.back() != kJournalEnd || (fields.size() - 2) % 4 != 0) {
    return false;
  }
  entries->clear();
  for (size_t i = 1; i + 1 < fields.size(); i += 4) {
    OutputSet::Entry e;
    e.temp = fields[i];
    e.final_name = fields[i + 1];
    e.backup = fields[i + 2];
    e.existed = fields[i + 3] == "1";
    // Only names of this folder, and temporaries of the set's own.
    for (const std::string* name : {&e.temp, &e.final_name, &e.backup}) {
      for (char c : *name) {
        if (IsPathSeparator(c)) return false;
      }
    }
    // A final name is no name of the set's own machinery (the lock, a
    // temporary; its record alone is one of its files) and no folder. A
    // removal (no temporary) has its backup.
    const bool removal = e.temp.empty() && fields.front() == kJournalHeader;
    if ((!removal && !StartsWith(e.temp, OutputSet::kTempPrefix)) || e.final_name.empty() ||
        e.final_name == "." || e.final_name == ".." ||
        (StartsWith(e.final_name, ".sima2mif") && e.final_name != OutputSet::kManifestName) ||
        (e.existed && !StartsWith(e.backup, OutputSet::kTempPrefix)) ||
        (removal && !e.existed)) {
      return false;
    }
    entries->push_back(std::move(e));
  }
  return true;
}

// The record of a set: a header, then three NUL-ended fields per member
// (its name, its size and its time of writing, FileInfo::modified, in
// decimal; a record of the first version has no time), then an end mark.
struct Member {
  std::string name;
  uint64_t size = 0;
  uint64_t modified = 0;  // 0: not recorded
};

bool ParseManifest(std::string_view text, std::vector<Member>* members) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return false;
    fields.push_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  if (fields.size() < 2 || fields.back() != kJournalEnd) return false;
  size_t per_member = 0;
  if (fields.front() == kManifestHeader) per_member = 3;
  if (fields.front() == kManifestHeaderSizesOnly) per_member = 2;
  if (per_member == 0 || (fields.size() - 2) % per_member != 0) return false;
  const auto number = [](std::string_view s, uint64_t* v) {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
    *v = std::stoull(std::string(s));
    return true;
  };
  for (size_t i = 1; i + 1 < fields.size(); i += per_member) {
    Member m;
    m.name = std::string(fields[i]);
    if (m.name.empty() || m.name == "." || m.name == ".." || StartsWith(m.name, ".sima2mif") ||
        !number(fields[i + 1], &m.size) || (per_member == 3 && !number(fields[i + 2], &m.modified))) {
      return false;
    }
    for (char c : m.name) {
      if (IsPathSeparator(c)) return false;
    }
    members->push_back(std::move(m));
  }
  return true;
}

}  // namespace

OutputSet::OutputSet(Env* env, std::string dir, OutputNotice notice)
    : env_(env), dir_(std::move(dir)), notice_(std::move(notice)) {
  Lock();
  try {
    Recover();
  } catch (...) {
    Unlock();
    throw;
  }
}

OutputSet::~OutputSet() {
  files_.clear();  // removes the temporaries of an uncommitted set
  Unlock();
}

void OutputSet::Fail(const std::string& path, const char* what, int err) {
  throw ConvError(path, 0, std::string(what) + ": " + SystemReason(err));
}

void OutputSet::Lock() {
  lock_path_ = dir_ + kLockName;
  bool told = false;
  for (;;) {
    FileHandle handle = kNoFile;
    if (int err = env_->OpenLockFile(lock_path_, &handle)) {
      Fail(lock_path_, "出力先のフォルダをロックできません", err);
    }
    File file(env_, handle);
    int err = env_->LockFile(file.get(), false);
    if (KindOf(err) == ErrorKind::kBusy) {
      if (!told && notice_) {
        notice_(dir_ + ": 出力先のフォルダが別の変換で使用中です。終わるまで待ちます");
      }
      told = true;
      err = env_->LockFile(file.get(), true);
    }
    if (err != 0) Fail(lock_path_, "出力先のフォルダをロックできません", err);
    // The holder before us removes the name as it releases the lock: the
    // lock counts only while the name still leads to the locked file.
    FileInfo held, named;
    err = env_->StatHandle(file.get(), &held);
    if (err == 0 && env_->Stat(lock_path_, true, &named) == 0 && held.SameFileAs(named)) {
      lock_ = file.Release();
      lock_slot_ = RegisterCleanupPath(lock_path_);
      return;
    }
    file.Close();
    if (err != 0) Fail(lock_path_, "出力先のフォルダをロックできません", err);
  }
}

void OutputSet::Unlock() {
  if (lock_ == kNoFile) return;
  // Forgotten first: once the name is gone another run may create it anew.
  ForgetCleanupPath(lock_slot_);
  lock_slot_ = -1;
  env_->Remove(lock_path_);
  env_->Close(lock_);
  lock_ = kNoFile;
}

void OutputSet::Recover() {
  std::vector<std::string> names;
  if (int err = env_->ListDir(dir_, &names)) Fail(dir_, "出力先のフォルダを読めません", err);
  std::string record;
  std::vector<Entry> entries;
  const bool interrupted = ReadRecord(names, &record, &entries);
  std::string done;
  if (interrupted) {
    const std::string journal_path = dir_ + kJournalName;
    const bool forward = record == journal_path && FinishReplacement(entries);
    if (!forward) {
      if (record == journal_path) {
        // From now on the record says: undo.
        if (int err = env_->Rename(journal_path, dir_ + kUndoName)) {
          Fail(journal_path, "前回中断された書き込みを元に戻せません", err);
        }
        record = dir_ + kUndoName;
      }
      UndoReplacement(entries);
    }
    RemoveReplaced(entries);
    const std::string count = " (" + std::to_string(entries.size()) + " ファイル)";
    done = forward ? "前回中断された書き込みを完了しました" + count
                   : "前回中断された書き込みを元に戻しました" + count;
  }
  const size_t leftovers = RemoveTemporaries(names);
  if (interrupted) {
    // The record last, and a journal beside an undo record with it.
    if (int err = env_->Remove(record); err != 0 && KindOf(err) != ErrorKind::kNotFound) {
      Fail(record, "前回の書き込みの記録を削除できません", err);
    }
    if (record != dir_ + kJournalName) env_->Remove(dir_ + kJournalName);
  }
  if (done.empty() && leftovers > 0) {
    done = "前回中断された書き込みの一時ファイルを削除しました (" + std::to_string(leftovers) +
           " ファイル)";
  }
  if (!done.empty() && notice_) notice_(dir_ + ": " + done);
}

bool OutputSet::ReadRecord(const std::vector<std::string>& names, std::string* record,
                           std::vector<Entry>* entries) {
  bool journal = false, undo = false;
  for (const std::string& n : names) {
    journal = journal || n == kJournalName;
    undo = undo || n == kUndoName;
  }
  if (!journal && !undo) return false;
  *record = dir_ + (undo ? kUndoName : kJournalName);
  std::string text;
  if (int err = env_->ReadFileToString(*record, &text)) {
    Fail(*record, "前回の書き込みの記録を読めません", err);
  }
  if (!ParseJournal(text, entries)) {
    throw ConvError(*record, 0, "前回の書き込みの記録が壊れています。このファイルを確かめてから削除してください");
  }
  return true;
}

bool OutputSet::FinishReplacement(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    int err = 0;
    if (e.temp.empty()) {
      // A removal: done unless the name is still there.
      if (Exists(*env_, dir_ + e.final_name) && !Exists(*env_, dir_ + e.backup)) {
        err = env_->Rename(dir_ + e.final_name, dir_ + e.backup);
      }
    } else if (Exists(*env_, dir_ + e.temp)) {  // else renamed before the interruption
      err = env_->Rename(dir_ + e.temp, dir_ + e.final_name);
    }
    if (err != 0) return false;
  }
  return true;
}

void OutputSet::UndoReplacement(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    int err = 0;
    if (e.existed) {
      if (Exists(*env_, dir_ + e.backup)) err = env_->Rename(dir_ + e.backup, dir_ + e.final_name);
    } else if (!Exists(*env_, dir_ + e.temp)) {
      err = env_->Remove(dir_ + e.final_name);  // the new file had come in
      if (KindOf(err) == ErrorKind::kNotFound) err = 0;
    }
    if (err != 0) Fail(dir_ + e.final_name, "前回中断された書き込みを元に戻せません", err);
  }
}

void OutputSet::RemoveReplaced(const std::vector<Entry>& entries) {
  if (int err = env_->SyncDir(dir_)) Fail(dir_, "出力先のフォルダを同期できません", err);
  for (const Entry& e : entries) {
    if (!e.backup.empty()) env_->Remove(dir_ + e.backup);
    if (!e.temp.empty()) env_->Remove(dir_ + e.temp);
  }
}

size_t OutputSet::RemoveTemporaries(const std::vector<std::string>& names) {
  size_t removed = 0;
  for (const std::string& n : names) {
    if (n == kJournalName || n == kUndoName || !StartsWith(n, kTempPrefix)) continue;
    if (env_->Remove(dir_ + n) == 0) ++removed;
  }
  return removed;
}

OutFile& OutputSet::Add(const std::string& name) {
  auto file = std::make_unique<OutFile>(env_);
  file->Create(dir_, dir_ + name);
  files_.push_back(std::move(file));
  return *files_.back();
}

void OutputSet::Spare(const std::string& path) {
  FileInfo info;
  if (env_->Stat(path, true, &info) == 0) spared_.push_back(info);
}

std::vector<std::string> OutputSet::Departing() {
  std::vector<std::string> departing;
  std::string text;
  std::vector<Member> members;
  // No record: an older version's set, or none. A damaged one owns
  // nothing either.
  if (int err = env_->ReadFileToString(dir_ + kManifestName, &text)) {
    if (KindOf(err) == ErrorKind::kNotFound) return departing;
    Fail(dir_ + kManifestName, "前回の出力の記録を読めません", err);
  }
  if (!ParseManifest(text, &members)) return departing;
  std::vector<std::string> written;
  for (const auto& f : files_) written.push_back(FileNameKey(f->final_path().substr(dir_.size())));
  for (const Member& m : members) {
    const std::string& name = m.name;
    if (std::find(written.begin(), written.end(), FileNameKey(name)) != written.end()) continue;
    FileInfo info;
    if (int err = env_->Stat(dir_ + name, false, &info)) {
      if (KindOf(err) == ErrorKind::kNotFound) continue;  // gone already
      Fail(dir_ + name, "前回の出力ファイルを確かめられません", err);
    }
    // Still the file the set wrote: a regular file of its size, not
    // written since (a user's edit may keep the size).
    if (info.kind != FileKind::kRegular || info.size != m.size) continue;
    if (m.modified != 0 && info.modified != m.modified) continue;
    bool spared = false;
    for (const FileInfo& s : spared_) spared = spared || s.SameFileAs(info);
    if (!spared) departing.push_back(name);
  }
  return departing;
}

std::string OutputSet::ManifestText() {
  std::string text(kManifestHeader);
  text += '\0';
  for (const auto& f : files_) {
    FileInfo info;
    if (int err = env_->Stat(f->temp_path(), false, &info)) {
      Fail(f->final_path(), "出力ファイルを確かめられません", err);
    }
    text += f->final_path().substr(dir_.size());
    text += '\0';
    text += std::to_string(info.size);
    text += '\0';
    text += std::to_string(info.modified);
    text += '\0';
  }
  text += kJournalEnd;
  text += '\0';
  return text;
}

void OutputSet::Commit() {
  // The files closed while they were written are syncing already; the
  // others start now, then each is waited for.
  for (auto& f : files_) f->Close();
  std::vector<std::string> departing;
  if (!add_to_previous_) {
    departing = Departing();
    const std::string manifest = ManifestText();
    OutFile& record = Add(kManifestName);
    record.Put(manifest);
    record.Close();
  }
  for (auto& f : files_) f->Sync();
  // From here on an interrupt waits until the names are replaced or
  // restored.
  InterruptBlock block;

  std::vector<Entry> entries;
  std::vector<std::string> backups;  // made so far, removed on failure
  auto drop_backups = [&] {
    for (const std::string& b : backups) env_->Remove(b);
  };
  for (auto& f : files_) {
    Entry e;
    e.temp = f->temp_path().substr(dir_.size());
    e.final_name = f->final_path().substr(dir_.size());
    const std::string& final_path = f->final_path();
    FileInfo info;
    int err = env_->Stat(final_path, false, &info);
    if (err == 0) {
      if (info.kind == FileKind::kDirectory) err = CodeOf(ErrorKind::kIsDirectory);
      if (err == 0) err = env_->CheckReplaceable(final_path);
      if (err == 0) {
        // A second name keeps the old file whatever the renames do.
        std::string backup = f->temp_path() + kBackupSuffix;
        err = env_->Link(final_path, backup);
        ErrorKind kind = KindOf(err);
        if (kind == ErrorKind::kNotSupported || kind == ErrorKind::kAccessDenied) {
          err = CopyForBackup(final_path, info.mode, &backup);
        }
        if (err == 0) {
          backups.push_back(backup);
          e.backup = backup.substr(dir_.size());
          e.existed = true;
        }
      }
    } else if (KindOf(err) == ErrorKind::kNotFound) {
      err = 0;
    }
    if (err != 0) {
      drop_backups();
      Fail(final_path, "出力ファイルを置き換えられません", err);
    }
    entries.push_back(std::move(e));
  }
  // The previous set's members this one does not write: renamed to a
  // backup name of the record's temporary, removed with the backups.
  for (size_t k = 0; k < departing.size(); ++k) {
    Entry e;
    e.final_name = departing[k];
    e.backup = files_.back()->temp_path().substr(dir_.size()) + kGoneSuffix + std::to_string(k + 1);
    e.existed = true;
    if (int err = env_->CheckReplaceable(dir_ + e.final_name)) {
      drop_backups();
      Fail(dir_ + e.final_name, "前回の出力ファイルを削除できません", err);
    }
    entries.push_back(std::move(e));
  }

  // The journal: once it is durable, the replacement is decided.
  const std::string journal_path = dir_ + kJournalName;
  try {
    OutFile journal(env_);
    journal.Create(dir_, journal_path);
    journal.Put(JournalText(entries));
    journal.Sync();
    if (int err = env_->Rename(journal.temp_path(), journal_path)) {
      Fail(journal_path, "書き込みの記録を作成できません", err);
    }
    journal.Release();
    if (int err = env_->SyncDir(dir_)) {
      env_->Remove(journal_path);
      Fail(dir_, "出力先のフォルダを同期できません", err);
    }
  } catch (...) {
    drop_backups();
    throw;
  }

  int failed_at = -1;
  int err = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    err = e.temp.empty() ? env_->Rename(dir_ + e.final_name, dir_ + e.backup)
                         : env_->Rename(dir_ + e.temp, dir_ + e.final_name);
    if (err != 0) {
      failed_at = static_cast<int>(k);
      break;
    }
    if (!e.temp.empty()) files_[k]->Release();
  }
  if (err == 0) {
    err = env_->SyncDir(dir_);
    if (err != 0) failed_at = static_cast<int>(entries.size());
  }
  if (failed_at >= 0) {
    Undo(entries, static_cast<size_t>(failed_at));
    if (static_cast<size_t>(failed_at) < entries.size()) {
      const Entry& e = entries[static_cast<size_t>(failed_at)];
      Fail(dir_ + e.final_name,
           e.temp.empty() ? "前回の出力ファイルを削除できません" : "出力ファイルを置き換えられません",
           err);
    }
    Fail(dir_, "出力先のフォルダを同期できません", err);
  }
  committed_ = true;
  // Durable now; what remains is tidying, which the next run would finish:
  // the backups, then the journal. Freeing the old files' data is not
  // waited for (Env::RemoveFiles).
  for (const Entry& e : entries) {
    if (e.temp.empty()) backups.push_back(dir_ + e.backup);
  }
  backups.push_back(journal_path);
  std::vector<int> codes;
  env_->RemoveFiles(backups, &codes);
}

void OutputSet::Undo(const std::vector<Entry>& entries, size_t renamed) {
  const std::string journal_path = dir_ + kJournalName;
  const std::string undo_path = dir_ + kUndoName;
  // From now on an interruption is finished backwards by the next run.
  const bool marked = env_->Rename(journal_path, undo_path) == 0;
  bool restored = true;
  for (size_t i = 0; i < renamed; ++i) {
    const Entry& e = entries[i];
    int err = e.existed ? env_->Rename(dir_ + e.backup, dir_ + e.final_name)
                        : env_->Remove(dir_ + e.final_name);
    if (err != 0) restored = false;
  }
  if (!restored) return;  // the journal stays: the next run finishes the undo
  env_->SyncDir(dir_);
  for (size_t i = renamed; i < entries.size(); ++i) {
    // (A removal not made yet has no backup.)
    if (entries[i].existed && !entries[i].temp.empty()) env_->Remove(dir_ + entries[i].backup);
  }
  env_->Remove(marked ? undo_path : journal_path);
}

int OutputSet::CopyForBackup(const std::string& path, uint32_t mode, std::string* backup) {
  FileHandle handle = kNoFile;
  uint64_t size = 0;
  if (int err = env_->OpenRead(path, &handle, &size)) return err;
  File in(env_, handle);
  // Allocated before the copy exists: running out of memory leaves none.
  const std::unique_ptr<char[]> buf(new char[OutFile::kBufferSize]);
  int err = env_->CreateTemp(dir_ + kTempPrefix, mode, backup, &handle);
  if (err != 0) return err;
  File out(env_, handle);
  for (;;) {
    size_t got = 0;
    err = env_->Read(in.get(), buf.get(), OutFile::kBufferSize, &got);
    if (err != 0 || got == 0) break;
    err = env_->Write(out.get(), buf.get(), got);
    if (err != 0) break;
  }
  if (err == 0) err = env_->Sync(out.get());
  in.Close();
  if (int close_err = out.Close(); err == 0) err = close_err;
  if (err != 0) env_->Remove(*backup);
  return err;
}

}  // namespace sima2mif
