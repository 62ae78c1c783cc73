#include "app/batch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/errors.h"
#include "core/new_folders.h"
#include "core/stores.h"
#include "core/ui_port.h"
#include "platform/env.h"
#include "run/conversion.h"
#include "run/input_files.h"

namespace sima2mif {

namespace {

// The failure of an input as one line.
std::string FailureText(const BatchItem& item, const ConvError& e) {
  return e.path() == item.input ? e.what() : item.input + ": " + e.what();
}

// What a conversion of the batch tells besides its result: the notices
// (a repaired earlier write, a wait for another run), kept for the report.
class NoticeUi : public NullUi {
 public:
  explicit NoticeUi(std::vector<std::string>* notices) : notices_(notices) {}
  void Notice(const std::string& text) override { notices_->push_back(text); }

 private:
  std::vector<std::string>* notices_;
};

// One input's conversion; *out_of_memory tells a failure for memory.
BatchResult ConvertOne(const BatchItem& item, const BatchSettings& settings, bool* out_of_memory) {
  BatchResult result;
  *out_of_memory = false;
  try {
    NoticeUi ui(&result.notices);
    SurveyStores stores;
    ConversionContext ctx{stores, ui, settings.env, settings.exe_path, settings.coordsys_params};
    ctx.zone_text = settings.zone_text;
    ctx.datum = settings.datum;
    if (settings.maps.html || settings.maps.svg) {
      ctx.extra_files = [&](const ExtraFileInputs& in) {
        return MapFiles(stores, in, settings.fude_table, settings.maps);
      };
    }
    ConversionOptions options = settings.options;
    options.only_maps = item.only_maps;
    options.neighbour_maps = item.neighbour_maps;
    ConversionSummary summary =
        ConvertFiles(ctx, {item.input}, item.out_dir, settings.fude_table, settings.ften_table,
                     settings.zten_table, options);
    result.ok = true;
    result.text = SummaryText(summary);
    result.outputs = OutputLines(summary);
    result.warnings = summary.warnings;
    result.infos = summary.infos;
  } catch (const ConvError& e) {
    result.text = FailureText(item, e);
  } catch (const std::bad_alloc&) {
    result.text = item.input + ": " + kOutOfMemoryText;
    *out_of_memory = true;
  }
  return result;
}

}  // namespace

std::vector<BatchResult> RunBatch(
    const std::vector<BatchItem>& items, unsigned jobs, const BatchSettings& settings,
    const std::function<void(size_t finished, size_t failed)>& finished) {
  std::vector<BatchResult> results(items.size());
  // The umask can only be read by setting it for a moment, which must not
  // happen while another thread creates a file or folder: the first call
  // reads it once for the whole program, here, before any thread starts;
  // and the folders are made before any conversion starts.
  DefaultFileMode();
  std::vector<bool> ready(items.size(), true);
  std::vector<NewFolders> made;
  made.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    made.emplace_back(settings.env);
    try {
      CreateOutputFolder(made[i], items[i].out_dir);
    } catch (const ConvError& e) {
      results[i].text = FailureText(items[i], e);
      ready[i] = false;
    }
  }
  std::atomic<size_t> next{0};
  std::mutex report_mutex;
  size_t done = 0;
  size_t failed = 0;
  const size_t threads = std::min<size_t>(std::max(jobs, 1u), items.size());
  std::vector<size_t> again;  // ran out of memory beside others
  const auto report = [&](size_t i) {
    ++done;
    if (!results[i].ok) ++failed;
    if (finished) finished(done, failed);
  };
  auto work = [&] {
    for (size_t i = next++; i < items.size(); i = next++) {
      bool out_of_memory = false;
      if (ready[i]) results[i] = ConvertOne(items[i], settings, &out_of_memory);
      std::lock_guard<std::mutex> lock(report_mutex);
      if (out_of_memory && threads > 1) {
        again.push_back(i);
        continue;
      }
      report(i);
    }
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads: the ones running take the rest
    }
  }
  work();  // this thread is one of the workers
  for (std::thread& t : pool) t.join();
  // What the others' memory kept from converting, alone now, in order.
  std::sort(again.begin(), again.end());
  for (size_t i : again) {
    bool out_of_memory = false;
    results[i] = ConvertOne(items[i], settings, &out_of_memory);
    report(i);
  }
  // A failed input leaves nothing, not even the folders made for it. The
  // last inputs' first: a folder made for an earlier input may hold theirs.
  for (size_t i = items.size(); i-- > 0;) {
    if (results[i].ok) {
      made[i].Keep();
    } else {
      made[i].Remove();
    }
  }
  return results;
}

unsigned DefaultJobs() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace sima2mif
