// The program's main and only window: pick the SIMA file, the output
// location and a coordinate system, convert, close.
#ifndef SIMA2MIF_UI_MAIN_WINDOW_H_
#define SIMA2MIF_UI_MAIN_WINDOW_H_

#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/stores.h"
#include "core/ui_port.h"
#include "run/conversion.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace sima2mif {

class MessageSink;

// One conversion, as RunConversion does it; tests put their own in.
using ConversionRunner = std::function<void(
    const ConversionContext& ctx, const std::string& in_path, const std::string& out_path,
    const std::string& fude_table, const std::string& ften_table,
    const std::string& zten_table)>;

// The files beside the executable that the window uses (native paths).
struct WindowFiles {
  std::string exe_path;       // handed to the conversion (template files)
  std::string settings_path;  // sima2mif.ini
  std::string list_path;      // sima2mif.PRJ
};

// The window is also the conversion's UiPort: messages go to its
// MessageSink, ProcessEvents lets the event loop run, ReadProgress moves
// the progress bar.
class TsmainF : public QWidget, public UiPort {
  Q_OBJECT

 public:
  // `stores` and `sink` must outlive the window; a null `sink` means real
  // message boxes. The constructor runs FormCreate, which reports a missing
  // list file through `sink` before the window is shown.
  TsmainF(SurveyStores& stores, WindowFiles files, ConversionRunner runner,
          MessageSink* sink = nullptr, QWidget* parent = nullptr);
  ~TsmainF() override;

  // UiPort.
  void ShowMessage(const std::string& text, const std::string& detail) override;
  void ShowError(const std::string& text) override;
  void ProcessEvents() override;
  void ReadProgress(uint64_t done, uint64_t total) override;

  // The getter of CoordSysParams: the projection parameters chosen in
  // cCoord, as CP932 bytes. Throws ConvError when the text holds a
  // character that CP932 cannot represent.
  std::string CoordSysParams() const;

  // Puts `path` (a native path, from the command line) into 入力ファイル,
  // made absolute, as if it had been picked with 参照. Nothing is saved
  // until the next 変　換.
  void SetInputFile(const std::string& path);

  // True while a conversion runs.
  bool Running() const { return running_; }

  // The handlers, named after their controls and events.
  void FormCreate();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void cCoordChange();
  // Writes the five fields to the settings file. Throws ConvError naming
  // the field when one cannot be written as CP932 (nothing is written
  // then), or naming the settings file when it cannot be written.
  void SaveMainSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void Convert();  // the Convert sequence, throwing what fails
  void OnCoordPicked(int index);
  QWidget* BoxParent();

  SurveyStores& stores_;
  WindowFiles files_;
  ConversionRunner runner_;
  MessageSink* sink_;
  std::unique_ptr<MessageSink> own_sink_;

  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLineEdit* eInName = nullptr;
  QLineEdit* eOutName = nullptr;
  QLineEdit* eFudeName = nullptr;
  QLineEdit* eFTenName = nullptr;
  QLineEdit* eZTenName = nullptr;
  QComboBox* cCoord = nullptr;
  QProgressBar* pRead = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  QString open_last_;  // the file last confirmed in OpenDialog1
  QString save_last_;  // likewise for SaveDialog1

  // CoordSysParams: empty until the user first changes cCoord.
  std::string coord_params_;   // CP932 bytes, valid when coord_bad_ is empty
  QString coord_bad_;          // a character CP932 cannot hold, if any
  QString coord_text_;         // the parameters as shown, for messages
  std::optional<std::string> picked_entry_;  // list bytes of a picked entry

  bool running_ = false;
  bool close_requested_ = false;
  uint32_t yield_calls_ = 0;
  std::chrono::steady_clock::time_point last_yield_{};
  std::chrono::steady_clock::time_point last_progress_{};
};

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_MAIN_WINDOW_H_
