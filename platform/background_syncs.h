// The syncs that Env::StartSync runs on threads of their own, by handle:
// the part of StartSync and FinishSync that is the same on every system.
// Safe to use from several threads at once.
#ifndef SIMA2MIF_PLATFORM_BACKGROUND_SYNCS_H_
#define SIMA2MIF_PLATFORM_BACKGROUND_SYNCS_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/env.h"

namespace sima2mif {

class BackgroundSyncs {
 public:
  BackgroundSyncs() = default;
  // Every started sync has been finished by then (the program waits for
  // each before it closes its file).
  ~BackgroundSyncs();
  BackgroundSyncs(const BackgroundSyncs&) = delete;
  BackgroundSyncs& operator=(const BackgroundSyncs&) = delete;

  // Runs `sync` for `file` on a thread of its own; where no thread can be
  // started, nothing (Finish runs it then).
  void Start(FileHandle file, std::function<int()> sync);
  // Waits for the sync started for `file` and returns its code; runs
  // `sync` here when none was started.
  int Finish(FileHandle file, const std::function<int()>& sync);

 private:
  struct Job {
    std::thread thread;
    int code = 0;  // written by the thread, read after it is joined
  };
  std::mutex mu_;
  std::map<FileHandle, std::unique_ptr<Job>> jobs_;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_PLATFORM_BACKGROUND_SYNCS_H_
