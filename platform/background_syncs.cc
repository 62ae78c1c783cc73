/*
 * Runs each file's sync on its own thread: Start stores the job under its handle, Finish removes
 * it, joins and returns its code.
 */
#include "platform/background_syncs.h"

#include <system_error>
#include <utility>

namespace sima2mif {

BackgroundSyncs::~BackgroundSyncs() {
  for (auto& [file, job] : jobs_) job->thread.join();
}

void BackgroundSyncs::Start(FileHandle file, std::function<int()> sync) {
  auto job = std::make_unique<Job>();
  Job* j = job.get();
  try {
    // The bare pointer stays valid when the unique_ptr moves into jobs_.
    j->thread = std::thread([j, sync = std::move(sync)] { j->code = sync(); });
  } catch (const std::system_error&) {
    return;  // Finish syncs
  }
  std::lock_guard<std::mutex> lock(mu_);
  jobs_[file] = std::move(job);
}

int BackgroundSyncs::Finish(FileHandle file, const std::function<int()>& sync) {
  std::unique_ptr<Job> job;
  {
    // Guards only the map; the join happens outside, so other files are not held up.
    std::lock_guard<std::mutex> lock(mu_);
    auto it = jobs_.find(file);
    if (it != jobs_.end()) {
      job = std::move(it->second);
      jobs_.erase(it);
    }
  }
  if (job == nullptr) return sync();
  job->thread.join();
  return job->code;
}

}  // namespace sima2mif
