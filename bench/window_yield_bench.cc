// window_yield_bench: what letting the window handle its events costs a
// conversion. The SIMA reader calls UiPort::ProcessEvents after every line; the
// window only looks at the clock every few hundred calls and runs the event
// loop every 15 ms or so.
//
//   window_yield_bench [POINTS|FILE.sim] [ROUNDS]   (default 300000 points, 7 rounds)
//
// Writes a synthetic SIMA file (POINTS control points, and a parcel of four
// boundary points for every fourth point) into a temporary folder, or takes
// FILE.sim (such as sima_gen's L.sim), then converts it ROUNDS times with
// fresh stores from inside the running event loop, as a click on Convert
// does, alternating a UiPort that does nothing and the shown main window
// (no event pending but the window's own), and prints the medians of wall
// and CPU time and the window's overhead (on a busy machine they scatter
// by several per cent either way). Then the direct cost: one ProcessEvents call when no
// event is pending, the time one read spends in the window's yields, and
// one move of the progress bar with its repaint. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "run/conversion.h"
#include "core/stores.h"
#include "core/ui_port.h"
#include "sima/sima_reader.h"
#include "ui/main_window.h"
#include "ui/message_sink.h"

using namespace sima2mif;

namespace {

class QuietSink : public MessageSink {
 public:
  int Message(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
  void Error(QWidget*, const QString&) override {}
  int Ask(QWidget*, const QString&, const QStringList& buttons) override {
    return static_cast<int>(buttons.size()) - 1;
  }
};

void WriteSima(const std::string& path, long points) {
  std::ofstream out(path, std::ios::binary);
  out << "G00,01,bench,\r\nA00,\r\n";
  char line[128];
  for (long i = 1; i <= points; ++i) {
    std::snprintf(line, sizeof line, "A01,%ld,P%ld,%ld.%03ld,%ld.%03ld,,\r\n", i, i,
                  10000 + (i / 100) * 10, i % 1000, 20000 + (i % 100) * 10, (i * 7) % 1000);
    out << line;
  }
  out << "A99,\r\n";
  for (long i = 1; i + 3 <= points; i += 4) {
    std::snprintf(line, sizeof line, "D00,%ld,F%ld,1,\r\n", i, i);
    out << line;
    for (long k = 0; k < 4; ++k) {
      std::snprintf(line, sizeof line, "B01,%ld,P%ld,\r\n", i + k, i + k);
      out << line;
    }
    out << "D99,\r\n";
  }
  out << "A99,END\r\n";
}

// Forwards to the window and times the calls on which the window may look
// at the clock and run the event loop (every 256th); the others are not
// timed, since a clock read costs more than they do.
class TimedPort : public UiPort {
 public:
  explicit TimedPort(WindowLogic& w) : w_(w) {}
  void ShowMessage(const std::string& t, const std::string& d) override { w_.ShowMessage(t, d); }
  void ShowError(const std::string& t) override { w_.ShowError(t); }
  void ReadProgress(uint64_t done, uint64_t total) override { w_.ReadProgress(done, total); }
  void ProcessEvents() override {
    ++calls;
    if ((calls & 255) != 0) {
      w_.ProcessEvents();
      return;
    }
    auto t0 = std::chrono::steady_clock::now();
    w_.ProcessEvents();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  long calls = 0;
  double seconds = 0;

 private:
  WindowLogic& w_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Times {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds of this thread's CPU time
};

double ThreadCpu() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One conversion of `path` into `out_dir` with fresh stores, `ui` as its
// UiPort: the read (which yields) and the write (which does not).
Times Convert(const std::string& path, const std::string& out_dir, UiPort& ui) {
  NullUi store_ui;
  SurveyStores stores;
  ConversionContext ctx{stores, ui, Env::Default(), out_dir + "/sima2mif", std::string()};
  auto t0 = std::chrono::steady_clock::now();
  double c0 = ThreadCpu();
  RunConversion(ctx, path, out_dir + "/x.mif", "f", "b", "z");
  Times t;
  t.cpu = ThreadCpu() - c0;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return t;
}

double ReadSeconds(const std::string& path, UiPort& ui) {
  NullUi store_ui;
  SurveyStores stores;
  auto t0 = std::chrono::steady_clock::now();
  if (!ReadSima(Env::Default(), path, stores, ui)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The first argument is a point count or a SIMA file to convert.
  const std::string first = argc > 1 ? argv[1] : "300000";
  const bool given = first.size() > 4 && first.substr(first.size() - 4) == ".sim";
  long points = given ? 0 : std::atol(first.c_str());
  int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  if ((!given && points < 4) || rounds < 1) {
    std::fprintf(stderr, "usage: window_yield_bench [POINTS|FILE.sim] [ROUNDS]\n");
    return 2;
  }

  QTemporaryDir dir;
  const std::string sima = given ? first : dir.filePath("bench.sim").toStdString();
  if (!given) WriteSima(sima, points);

  QuietSink sink;
  NullUi no_ui;
  SurveyStores window_stores;
  TsmainF window(window_stores, Env::Default(),
                 {dir.filePath("x").toStdString(), dir.filePath("x.ini").toStdString(),
                  dir.filePath("x.PRJ").toStdString()},
                 nullptr, &sink);
  window.show();
  // The progress bar shows as during a run from the window.
  window.findChild<QProgressBar*>(QStringLiteral("pRead"))->show();
  QApplication::processEvents();

  const std::string out = dir.filePath("out").toStdString();
  QDir().mkpath(QString::fromStdString(out));
  // The conversions run inside the event loop, as a click on Convert does.
  std::vector<double> plain_wall, plain_cpu, window_wall, window_cpu;
  QTimer::singleShot(0, &app, [&] {
    Convert(sima, out, no_ui);  // warm the page cache
    // Alternating order (plain first, then the window first) so that neither
    // always runs on a heap the other left behind.
    for (int r = 0; r < rounds; ++r) {
      for (int k = 0; k < 2; ++k) {
        bool with_window = (k == 1) == (r % 2 == 0);
        Times t = with_window ? Convert(sima, out, window.Logic()) : Convert(sima, out, no_ui);
        (with_window ? window_wall : plain_wall).push_back(t.wall);
        (with_window ? window_cpu : plain_cpu).push_back(t.cpu);
      }
    }
    QApplication::quit();
  });
  QApplication::exec();
  const double pw = Median(plain_wall), ww = Median(window_wall);
  const double pc = Median(plain_cpu), wc = Median(window_cpu);
  std::printf("conversion of %s, %d rounds, medians (wall / CPU of this thread):\n",
              given ? sima.c_str() : (std::to_string(points) + " points").c_str(), rounds);
  std::printf("  NullUi            %8.1f ms / %8.1f ms\n", pw * 1e3, pc * 1e3);
  std::printf("  window as UiPort  %8.1f ms / %8.1f ms   overhead %+.1f %% / %+.1f %%\n",
              ww * 1e3, wc * 1e3, (ww - pw) / pw * 100, (wc - pc) / pc * 100);

  const long calls = 100000000;
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) window.Logic().ProcessEvents();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double call_ns = s * 1e9 / static_cast<double>(calls);
  std::printf("ProcessEvents with nothing pending: %.2f ns a call (%ld calls)\n", call_ns, calls);

  // The direct cost within one read: the cheap calls at the rate above,
  // plus the measured time of the calls that may run the event loop.
  TimedPort timed(window.Logic());
  const double read_s = ReadSeconds(sima, timed);
  const double direct_s =
      timed.seconds + static_cast<double>(timed.calls - timed.calls / 256) * call_ns * 1e-9;
  std::printf("direct cost in one read: %.2f ms of %.1f ms (%.2f %%), %ld calls\n",
              direct_s * 1e3, read_s * 1e3, direct_s / read_s * 100, timed.calls);

  // What one move of the progress bar costs (QProgressBar repaints at
  // once); the window moves it at most every 100 ms.
  auto* bar = window.findChild<QProgressBar*>(QStringLiteral("pRead"));
  const int moves = 2000;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < moves; ++i) {
    bar->setValue(i % 1000);
    QApplication::processEvents();
  }
  s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double move_us = s * 1e6 / moves;
  std::printf("progress bar move with its repaint: %.1f us, at most %.3f %% of the time\n",
              move_us, move_us / 100000 * 100);
  return 0;
}
