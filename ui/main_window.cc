#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/coordsys_list.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "ui/main_settings.h"
#include "ui/message_sink.h"
#include "ui/window_font.h"

namespace sima2mif {

namespace {

// How often ProcessEvents looks at the clock, and how long it lets the
// event loop wait at most. The reader calls it after every line; a line
// costs well under a microsecond, so the clock is read every few hundred
// microseconds and the window gets its events every 15 ms or so.
constexpr uint32_t kYieldCheckMask = 255;
constexpr auto kYieldInterval = std::chrono::milliseconds(15);
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

QString FromCp932(const std::string& bytes) {
  return QString::fromStdString(Cp932ToUtf8Lossy(bytes));
}

// The first character of `text` that CP932 cannot represent, or empty.
QString FirstNonCp932(const QString& text) {
  std::string out;
  for (uint c : text.toUcs4()) {
    QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    if (!Utf8ToCp932(one.toStdString(), &out)) return one;
  }
  return QString();
}

// The text of the field labelled `label` as CP932 bytes for the settings
// file; refuses what the file cannot hold rather than altering it.
std::string FieldBytes(const QString& text, const char* label) {
  if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
    throw ConvError("", 0,
                    std::string("「") + label +
                        "」に改行が含まれています。設定ファイルに保存できないため、"
                        "変換を始めません。");
  }
  std::string bytes;
  if (!Utf8ToCp932(text.toStdString(), &bytes)) {
    throw ConvError("", 0,
                    std::string("「") + label + "」の文字「" +
                        FirstNonCp932(text).toStdString() +
                        "」は Shift_JIS (CP932) で表せません。設定ファイルに保存できないため、"
                        "変換を始めません: \"" +
                        text.toStdString() + "\"");
  }
  return bytes;
}

}  // namespace

TsmainF::TsmainF(SurveyStores& stores, WindowFiles files, ConversionRunner runner,
                 MessageSink* sink, QWidget* parent)
    : QWidget(parent),
      stores_(stores),
      files_(std::move(files)),
      runner_(std::move(runner)),
      sink_(sink) {
  if (sink_ == nullptr) {
    own_sink_ = std::make_unique<BoxMessageSink>();
    sink_ = own_sink_.get();
  }
  BuildControls();
  FormCreate();
}

TsmainF::~TsmainF() = default;

void TsmainF::BuildControls() {
  setObjectName(QStringLiteral("smainF"));
  setWindowTitle(QStringLiteral("SIMAからMIFへ変換"));
  setFont(WindowFont());
  // Outer size 440 x 341 at 196, 109 with a classic Windows frame, that is
  // a client area of 424 x 302; positions below are in the client area.
  resize(424, 302);
  move(196, 109);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  auto button = [this](const char* name, const QString& text, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };
  auto label = [this](const char* name, const QString& text, int x, int y) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  auto edit = [this](const char* name, int x, int y, int w, int h) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, w, h);
    return e;
  };

  // Captions: two characters around an ideographic space (U+3000).
  Button3 = button("Button3", QStringLiteral("変　換"), 360, 8, 57, 33);
  Button1 = button("Button1", QStringLiteral("参　照"), 296, 8, 49, 25);
  Label1 = label("Label1", QStringLiteral("入力ファイル"), 16, 16);
  eInName = edit("eInName", 16, 32, 329, 20);
  Button2 = button("Button2", QStringLiteral("参　照"), 296, 56, 49, 25);
  Label2 = label("Label2", QStringLiteral("出力ファイル"), 16, 64);
  Button4 = button("Button4", QStringLiteral("終　了"), 360, 64, 57, 33);
  eOutName = edit("eOutName", 16, 80, 329, 20);
  Label3 = label("Label3", QStringLiteral("筆界テーブル名"), 16, 112);
  eFudeName = edit("eFudeName", 16, 128, 113, 20);
  Label4 = label("Label4", QStringLiteral("筆界点テーブル名"), 16, 160);
  eFTenName = edit("eFTenName", 16, 176, 113, 20);
  Label5 = label("Label5", QStringLiteral("図根点テーブル名"), 16, 208);
  eZTenName = edit("eZTenName", 16, 224, 113, 20);
  Label6 = label("Label6", QStringLiteral("座標系"), 16, 256);

  cCoord = new QComboBox(this);
  cCoord->setObjectName(QStringLiteral("cCoord"));
  cCoord->setEditable(true);
  cCoord->setInsertPolicy(QComboBox::NoInsert);  // Enter adds no entry
  cCoord->setCompleter(nullptr);                 // typed text stays as typed
  cCoord->setGeometry(16, 272, 409, 20);

  // A thin bar in the strip below cCoord, shown only while a file is read.
  pRead = new QProgressBar(this);
  pRead->setObjectName(QStringLiteral("pRead"));
  pRead->setGeometry(16, 295, 409, 5);
  pRead->setTextVisible(false);
  pRead->setRange(0, 1000);
  pRead->hide();

  // Tab order 0..9: eInName, eOutName, Button1..Button4, the three table
  // names, cCoord. Labels take no focus.
  QWidget* order[] = {eInName, eOutName, Button1, Button2, Button3,
                      Button4, eFudeName, eFTenName, eZTenName, cCoord};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  eInName->setFocus();

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);  // the file need not exist
  OpenDialog1->setOption(QFileDialog::ReadOnly, false);
  OpenDialog1->setWindowTitle(QStringLiteral("SIMA File"));
  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  // Only the user's pick or edit changes CoordSysParams; setEditText and
  // the like from the program itself emit neither signal.
  connect(cCoord, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { OnCoordPicked(index); });
  connect(cCoord->lineEdit(), &QLineEdit::textEdited, this, [this] { cCoordChange(); });
}

void TsmainF::FormCreate() {
  MainSettings s;
  int err = 0;
  if (!ReadMainSettings(files_.settings_path, &s, &err)) {
    ShowError(ConvError(files_.settings_path, 0,
                        "設定ファイルを読み込めません: " + SystemReason(err))
                  .what());
  }
  eInName->setText(FromCp932(s.in_name));
  eOutName->setText(FromCp932(s.out_name));
  eFudeName->setText(FromCp932(s.fude_name));
  eFTenName->setText(FromCp932(s.ften_name));
  eZTenName->setText(FromCp932(s.zten_name));

  // A list that cannot be opened or read to its end is reported; the
  // entries read before a failure stay.
  std::vector<std::string> entries;
  std::string list_error;
  try {
    if (!ReadCoordSysList(files_.list_path, &entries, &err)) {
      list_error = ConvError(files_.list_path, 0,
                             "座標系リストファイルを開けません: " + SystemReason(err))
                       .what();
    }
  } catch (const ConvError& e) {
    list_error = e.what();
  }
  for (const std::string& entry : entries) {
    // The entry's own bytes go with it, so that a pick passes them on
    // exactly even where the display had to replace a byte.
    cCoord->addItem(FromCp932(entry), QByteArray(entry.data(), static_cast<qsizetype>(entry.size())));
  }
  // The drop-down shows whole entries (the datum is at their end), as wide
  // as the longest one needs.
  cCoord->view()->setTextElideMode(Qt::ElideNone);
  if (cCoord->count() > 0) {
    cCoord->view()->setMinimumWidth(cCoord->view()->sizeHintForColumn(0) +
                                    cCoord->view()->verticalScrollBar()->sizeHint().width() + 8);
  }
  cCoord->setCurrentIndex(-1);
  cCoord->setEditText(QString());
  if (!list_error.empty()) ShowError(list_error);
}

void TsmainF::Button1Click() {
  OpenDialog1->setWindowTitle(QStringLiteral("SIMA File"));
  if (!open_last_.isEmpty()) OpenDialog1->selectFile(open_last_);
  if (OpenDialog1->exec() != QDialog::Accepted) return;
  const QStringList files = OpenDialog1->selectedFiles();
  if (files.isEmpty()) return;
  open_last_ = files.first();
  eInName->setText(open_last_);
}

void TsmainF::SetInputFile(const std::string& path) {
  open_last_ = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath();
  eInName->setText(open_last_);
}

void TsmainF::Button2Click() {
  if (!save_last_.isEmpty()) SaveDialog1->selectFile(save_last_);
  if (SaveDialog1->exec() != QDialog::Accepted) return;
  const QStringList files = SaveDialog1->selectedFiles();
  if (files.isEmpty()) return;
  save_last_ = files.first();
  eOutName->setText(save_last_);
}

void TsmainF::Button3Click() {
  if (running_) return;  // the button is disabled; a queued click finds it so
  try {
    Convert();
  } catch (const std::bad_alloc&) {
    ShowError("メモリが不足しています。");
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  if (close_requested_) close();
}

void TsmainF::Button4Click() { close(); }

void TsmainF::SaveMainSettings() {
  MainSettings s;
  s.in_name = FieldBytes(eInName->text(), "入力ファイル");
  s.out_name = FieldBytes(eOutName->text(), "出力ファイル");
  s.fude_name = FieldBytes(eFudeName->text(), "筆界テーブル名");
  s.ften_name = FieldBytes(eFTenName->text(), "筆界点テーブル名");
  s.zten_name = FieldBytes(eZTenName->text(), "図根点テーブル名");
  WriteMainSettings(files_.settings_path, s);
}

void TsmainF::Convert() {
  SaveMainSettings();

  const QString out_text = eOutName->text();
  const std::string in_path = QFile::encodeName(eInName->text()).toStdString();
  const std::string out_path = QFile::encodeName(out_text).toStdString();
  // Only the output path's folder is used; without one there is nowhere
  // to write, and nothing is read.
  if (out_path.find('/') == std::string::npos) {
    throw ConvError("", 0,
                    out_text.isEmpty()
                        ? std::string("「出力ファイル」が空です。出力先のフォルダを含むパスを"
                                      "指定してください。")
                        : "「出力ファイル」にフォルダが含まれていません: \"" +
                              out_text.toStdString() +
                              "\"。出力先のフォルダを含むパスを指定してください。");
  }
  CoordSysParams();  // refuses parameters CP932 cannot hold, before reading

  running_ = true;
  const bool had_focus = Button3->hasFocus();
  Button3->setEnabled(false);
  pRead->setRange(0, 1000);
  pRead->setValue(0);
  pRead->show();
  struct Restore {
    TsmainF* w;
    bool focus;
    ~Restore() {
      w->running_ = false;
      w->pRead->hide();
      w->Button3->setEnabled(true);
      if (focus) w->Button3->setFocus();
    }
  } restore{this, had_focus};
  QCoreApplication::processEvents();  // show the disabled button and the bar
  last_yield_ = std::chrono::steady_clock::now();
  last_progress_ = {};  // the first move shows at once

  ConversionContext ctx{stores_, *this, files_.exe_path, [this] { return CoordSysParams(); }};
  runner_(ctx, in_path, out_path, "調査後", "筆界点", "図根点");
}

void TsmainF::OnCoordPicked(int index) {
  if (index >= 0 && index < cCoord->count()) {
    QByteArray bytes = cCoord->itemData(index).toByteArray();
    picked_entry_ = std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  cCoordChange();
}

void TsmainF::cCoordChange() {
  const QString text = cCoord->currentText();
  // Everything after the first comma; the whole text without one.
  coord_text_ = text.mid(text.indexOf(QLatin1Char(',')) + 1);
  if (picked_entry_ && FromCp932(*picked_entry_) == text) {
    coord_params_ = std::string(CoordSysParamsOf(*picked_entry_));
    coord_bad_.clear();
  } else if (Utf8ToCp932(coord_text_.toStdString(), &coord_params_)) {
    coord_bad_.clear();
  } else {
    coord_params_.clear();
    coord_bad_ = FirstNonCp932(coord_text_);
  }
  picked_entry_.reset();
}

std::string TsmainF::CoordSysParams() const {
  if (!coord_bad_.isEmpty()) {
    throw ConvError("", 0,
                    "座標系の文字「" + coord_bad_.toStdString() +
                        "」は Shift_JIS (CP932) で表せないため、MIF ファイルに書けません: \"" +
                        coord_text_.toStdString() + "\"");
  }
  return coord_params_;
}

void TsmainF::closeEvent(QCloseEvent* event) {
  if (running_) {
    // Takes effect when the run has returned (Button3Click closes then).
    close_requested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

QWidget* TsmainF::BoxParent() { return isVisible() ? this : nullptr; }

void TsmainF::ShowMessage(const std::string& text, const std::string& detail) {
  if (close_requested_) return;  // the program ends; nobody waits for it
  sink_->Message(BoxParent(), QString::fromStdString(text), QString::fromStdString(detail));
}

void TsmainF::ShowError(const std::string& text) {
  sink_->Error(BoxParent(), QString::fromStdString(text));
}

void TsmainF::ProcessEvents() {
  if ((++yield_calls_ & kYieldCheckMask) != 0) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_yield_ < kYieldInterval) return;
  QCoreApplication::processEvents();
  last_yield_ = std::chrono::steady_clock::now();
}

void TsmainF::ReadProgress(uint64_t done, uint64_t total) {
  // Each change of the bar repaints it at once, which costs the read far
  // more than a yield: move it at most every kProgressInterval.
  auto now = std::chrono::steady_clock::now();
  if (now - last_progress_ < kProgressInterval && done < total) return;
  last_progress_ = now;
  if (total == 0) {
    pRead->setRange(0, 0);  // size unknown: a busy bar
    return;
  }
  if (done > total) done = total;
  pRead->setRange(0, 1000);
  pRead->setValue(static_cast<int>(done * 1000 / total));
}

}  // namespace sima2mif
