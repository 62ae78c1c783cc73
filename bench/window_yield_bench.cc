// window_yield_bench: what letting the window handle its events costs a
// read. The SIMA reader calls UiPort::ProcessEvents after every line; the
// window only looks at the clock every few hundred calls and runs the event
// loop every 15 ms or so.
//
//   window_yield_bench [POINTS] [ROUNDS]      (default 300000 points, 7 rounds)
//
// Writes a synthetic SIMA file (POINTS control points, and a parcel of four
// boundary points for every fourth point) into a temporary folder, then
// reads it ROUNDS times into fresh stores, alternating a UiPort that does
// nothing and the shown main window, and prints the medians and the
// window's overhead. Also prints the cost of one ProcessEvents call when no
// event is pending, and of one pass of the event loop that repaints the
// progress bar. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/stores.h"
#include "core/ui_port.h"
#include "sima/sima_reader.h"
#include "ui/main_window.h"
#include "ui/message_sink.h"

using namespace sima2mif;

namespace {

class QuietSink : public MessageSink {
 public:
  void Message(QWidget*, const QString&, const QString&) override {}
  void Error(QWidget*, const QString&) override {}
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ReadSeconds(const std::string& path, UiPort& ui) {
  NullUi store_ui;
  SurveyStores stores(store_ui);
  auto t0 = std::chrono::steady_clock::now();
  if (!ReadSima(path, stores, ui)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  long points = argc > 1 ? std::atol(argv[1]) : 300000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  if (points < 4 || rounds < 1) {
    std::fprintf(stderr, "usage: window_yield_bench [POINTS] [ROUNDS]\n");
    return 2;
  }

  QTemporaryDir dir;
  const std::string sima = dir.filePath("bench.sim").toStdString();
  WriteSima(sima, points);

  QuietSink sink;
  NullUi no_ui;
  SurveyStores window_stores(no_ui);
  TsmainF window(window_stores,
                 {dir.filePath("x").toStdString(), dir.filePath("x.ini").toStdString(),
                  dir.filePath("x.PRJ").toStdString()},
                 nullptr, &sink);
  window.show();
  // The progress bar shows as during a run from the window.
  if (auto* bar = window.findChild<QWidget*>(QStringLiteral("pRead"))) bar->show();
  QApplication::processEvents();

  ReadSeconds(sima, no_ui);  // warm the page cache
  std::vector<double> plain, yielding;
  for (int r = 0; r < rounds; ++r) {
    plain.push_back(ReadSeconds(sima, no_ui));
    yielding.push_back(ReadSeconds(sima, window));
  }
  double p = Median(plain), y = Median(yielding);
  std::printf("read of %ld points, %d rounds, medians:\n", points, rounds);
  std::printf("  NullUi            %8.1f ms\n", p * 1e3);
  std::printf("  window as UiPort  %8.1f ms   overhead %+.1f %%\n", y * 1e3, (y - p) / p * 100);

  const long calls = 100000000;
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) window.ProcessEvents();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("ProcessEvents with nothing pending: %.2f ns a call (%ld calls)\n",
              s * 1e9 / static_cast<double>(calls), calls);

  // What one real pass of the event loop costs when the progress bar has
  // moved (it then repaints); the window makes at most ~67 of them a second.
  const int passes = 2000;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; ++i) {
    window.ReadProgress(static_cast<uint64_t>(i % 1000), 1000);
    QApplication::processEvents();
  }
  s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double pass_us = s * 1e6 / passes;
  std::printf("event-loop pass with a progress repaint: %.1f us, at most %.2f %% of the time\n",
              pass_us, pass_us / 15000 * 100);
  return 0;
}
