// The program's main and only window in Qt: a thin view around the
// window's logic (window_logic.h), which decides what every control does.
#ifndef SIMA2MIF_UI_MAIN_WINDOW_H_
#define SIMA2MIF_UI_MAIN_WINDOW_H_

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/stores.h"
#include "ui/form_layout.h"
#include "ui/window_logic.h"
#include "ui/window_view.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace sima2mif {

class MessageSink;

// Logic() is the conversion's UiPort: its messages reach the window's
// MessageSink, its progress the window's bar.
class TsmainF : public QWidget, public WindowView {
  Q_OBJECT

 public:
  // `stores` and `sink` must outlive the window; a null `sink` means real
  // message boxes. The constructor runs FormCreate, which reports a missing
  // list file through `sink` before the window is shown.
  TsmainF(SurveyStores& stores, Env* env, WindowFiles files, ConversionRunner runner,
          MessageSink* sink = nullptr, QWidget* parent = nullptr);
  ~TsmainF() override;

  WindowLogic& Logic() { return logic_; }
  std::string CoordSysParams() const { return logic_.CoordSysParams(); }
  bool Running() const { return logic_.Running(); }

  // WindowView.
  std::string FieldText(Field field) const override;
  void SetFieldText(Field field, const std::string& text) override;
  void SetCoordEntries(const std::vector<std::string>& entries) override;
  std::string CoordText() const override;
  void SelectCoordEntry(int index) override;
  bool OptionChecked(Option option) const override;
  void SetOptionChecked(Option option, bool checked) override;
  std::optional<std::string> AskFileName(FileDialogKind kind, const std::string& title,
                                         const std::string& initial,
                                         const std::vector<FileFilter>& filters) override;
  int ShowMessage(const std::string& text, const std::string& detail,
                  const std::vector<std::string>& extra) override;
  void ShowError(const std::string& text) override;
  int Ask(const std::string& text, const std::vector<std::string>& buttons) override;
  void SetRunning(bool running) override;
  void SetProgress(int permille) override;
  void ProcessPendingEvents() override;
  bool OpenWithSystem(const std::string& path) override;
  void CloseWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Drops on the background.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Drops on the edit boxes (their own would insert the URL's text) and
  // Enter on a focused button.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // BuildControls, step by step: the form, then its controls as
  // FormControls() lists them.
  void BuildControls();
  void SetUpForm();
  QWidget* NewControl(const FormRow& row);
  void AddControl(const FormRow& row);
  void NameControls();
  void SetTabOrder();
  void AddFileDialogs();
  void ConnectHandlers();
  void AcceptDropsAndEnter();

  // The widget made for `control`, as its class.
  template <typename T>
  T* Control(FormControl control) const {
    return static_cast<T*>(controls_[static_cast<size_t>(control)]);
  }
  QLineEdit* FieldEdit(Field field) const;
  // The box that shows `option` checked: a check box, or for the fit the
  // radio button 「アフィン変換」.
  QAbstractButton* OptionBox(Option option) const;
  QWidget* BoxParent();

  WindowLogic logic_;
  MessageSink* sink_;
  std::unique_ptr<MessageSink> own_sink_;

  // One widget per row of the form, and the ones the view uses by name.
  std::array<QWidget*, kFormControlCount> controls_{};
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QLineEdit* eInName = nullptr;
  QLineEdit* eOutName = nullptr;
  QLineEdit* eFudeName = nullptr;
  QLineEdit* eFTenName = nullptr;
  QLineEdit* eZTenName = nullptr;
  QComboBox* cCoord = nullptr;
  QLineEdit* eKijunFile = nullptr;    // 基準点ファイル
  QRadioButton* rbHelmert = nullptr;  // ヘルマート変換
  QRadioButton* rbAffine = nullptr;   // アフィン変換
  QCheckBox* chkArea = nullptr;  // 地積を計算する
  QCheckBox* chkElev = nullptr;  // 標高を書き込む
  QProgressBar* pRead = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  bool convert_had_focus_ = false;  // Button3 had the focus when a run began
  std::vector<QWidget*> locked_;     // the controls disabled while a run goes on
};

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_MAIN_WINDOW_H_
