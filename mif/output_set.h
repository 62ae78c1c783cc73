// The files one run writes into one folder, replaced all together or not
// at all.
//
// What it guarantees, for the files added to one set:
// - After Commit returns, the new files are durable: each file's data is
//   synced before its name replaces the old one (by a rename over it, so
//   that the file system's own safeguards stay on), and the folder after.
// - A run that fails at any point, the replacement included, leaves the
//   files of those names as they were and no temporary behind. Refusals
//   (a folder in the way, a name too long, permissions, a file another
//   program holds open) show before anything is replaced, or what was
//   replaced is restored.
// - A run killed at any point leaves no name that existed missing or
//   empty: the next set opened on the folder finishes (or undoes) the
//   interrupted replacement, removes every leftover and says so in one
//   line.
// - Two sets in the same folder never interleave: the second waits for
//   the first, saying so once. A lock left by a killed process is released
//   by the system.
//
// How: the lock is the file .sima2mif.lock, locked exclusively (and
// removed when released). New files are temporaries .sima2mif-XXXXXX,
// whose data goes on to the disk while they are written (OutFile), so
// that the syncs find little left to do. Commit syncs every new file, links
// each existing final name to a backup (temporary + ".bak"; a copy where
// the file system has no links), writes the journal .sima2mif-journal
// (temporary, final, backup, existed before: one entry each), syncs it and
// the folder, renames each temporary over its final name, syncs the
// folder, then removes the backups and the journal; the run does not wait
// while the system frees the old files' data (Env::RemoveFiles). A
// journal found when a set opens means the replacement was decided: every
// temporary still there is renamed over its final name. A failed rename
// renames the journal to .sima2mif-undo first and then puts the backups
// back; an undo journal found at opening is finished the same way.
//
// The set owns its members: its record .sima2mif.set (one of its files,
// replaced with them) names every file it wrote, its size and its time of
// writing. A commit removes, in the same journaled replacement, the
// members of the folder's previous set that it does not write itself (a
// table of an earlier input format, a report not asked for this time):
// whatever a writer adds with Add is covered, by name. A file is removed
// only while it is still the one the previous set wrote (of the recorded
// size and time of writing: a file the user put in its place, or edited,
// stays), and never one Spare names. Each removal is a rename to a backup
// name (temporary + ".gone" + number) in the journal, after the new
// files' renames; an undo renames it back. A folder without a record
// (left by an older version) loses nothing.
#ifndef SIMA2MIF_MIF_OUTPUT_SET_H_
#define SIMA2MIF_MIF_OUTPUT_SET_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mif/out_file.h"
#include "platform/env.h"

namespace sima2mif {

// Receives the one-line notices of an output set (UTF-8): that another run
// holds the folder, that an interrupted replacement was repaired.
using OutputNotice = std::function<void(const std::string&)>;

class OutputSet {
 public:
  // Names inside the folder that belong to the output set's machinery.
  static constexpr const char* kLockName = ".sima2mif.lock";
  static constexpr const char* kJournalName = ".sima2mif-journal";
  static constexpr const char* kUndoName = ".sima2mif-undo";
  static constexpr const char* kTempPrefix = ".sima2mif-";
  static constexpr const char* kManifestName = ".sima2mif.set";

  // Takes the lock of `dir` (a folder path ending in a separator), waiting
  // while another run holds it after telling `notice` once, then repairs
  // what an interrupted run left (telling `notice` what it did). Throws
  // ConvError naming the file and the system's reason when the lock
  // cannot be had or the repair fails.
  OutputSet(Env* env, std::string dir, OutputNotice notice);
  // Without Commit: the temporaries are removed, the old files untouched.
  // The lock is released.
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // One file of a commit (names inside the folder); for the journal.
  struct Entry {
    std::string temp;        // empty: the final name is removed
    std::string final_name;
    std::string backup;  // empty when the final name did not exist before
    bool existed = false;
  };

  // A new file that replaces dir + `name` at Commit. The reference stays
  // valid as long as the set. Throws ConvError.
  OutFile& Add(const std::string& name);

  // The file at `path` (any name; an input of the run) is never removed
  // as a member of the previous set. Before Commit.
  void Spare(const std::string& path);
  // This set adds its files to the folder's set instead of replacing it:
  // the previous set's members stay, and so does its record. Before Commit.
  void AddToPrevious() { add_to_previous_ = true; }

  // Closes every file not closed yet, writes the set's record, syncs them
  // all and replaces the final names all together, removing the previous
  // set's members this one does not write; interrupts wait from the first
  // backup until it is done. Throws ConvError
  // naming the file concerned and the system's reason; the old files are
  // then as they were. Once only.
  void Commit();

  const std::string& dir() const { return dir_; }
  // The system the set writes through.
  Env* env() const { return env_; }

 private:
  void Lock();
  void Unlock();
  // What an interrupted run left, repaired in phases: its record read,
  // the replacement it decided finished or else undone, the backups and
  // temporaries removed, the record last.
  void Recover();
  // The record in `names` (the undo record before the journal) into
  // *entries, its path into *record; false when there is none. Throws
  // ConvError when it cannot be read or is damaged.
  bool ReadRecord(const std::vector<std::string>& names, std::string* record,
                  std::vector<Entry>* entries);
  // Does what the journal's replacement had left to do; false when a
  // rename fails (the replacement must then be undone).
  bool FinishReplacement(const std::vector<Entry>& entries);
  // Puts back every name the replacement changed. Throws ConvError.
  void UndoReplacement(const std::vector<Entry>& entries);
  // Syncs the folder, then removes the replacement's backups and
  // temporaries. Throws ConvError when the sync fails.
  void RemoveReplaced(const std::vector<Entry>& entries);
  // Removes the temporaries of `names` (runs that ended before their
  // journal) but the records; how many.
  size_t RemoveTemporaries(const std::vector<std::string>& names);
  // Puts back what the first `renamed` entries' renames replaced.
  void Undo(const std::vector<Entry>& entries, size_t renamed);
  // A copy of `path` as a new temporary (where hard links are refused).
  int CopyForBackup(const std::string& path, uint32_t mode, std::string* backup);
  [[noreturn]] void Fail(const std::string& path, const char* what, int err);

  Env* env_;
  std::string dir_;
  OutputNotice notice_;
  std::string lock_path_;
  FileHandle lock_ = kNoFile;
  int lock_slot_ = -1;
  // The previous set's members to remove at Commit, from its record.
  std::vector<std::string> Departing();
  // The record of this set: its files, with their sizes and times.
  std::string ManifestText();

  std::vector<std::unique_ptr<OutFile>> files_;
  std::vector<FileInfo> spared_;
  bool add_to_previous_ = false;
  bool committed_ = false;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_MIF_OUTPUT_SET_H_
