#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QUrl>
#include <iterator>

#include "ui/form_layout.h"
#include "ui/message_sink.h"
#include "ui/window_font.h"

namespace sima2mif {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QStringList Q(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& t : texts) list << Q(t);
  return list;
}

// The local files and folders a drag carries; empty for anything else.
std::vector<DroppedItem> LocalItems(const QMimeData* mime) {
  std::vector<DroppedItem> items;
  if (mime == nullptr || !mime->hasUrls()) return items;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    items.push_back({path.toStdString(), QFileInfo(path).isDir()});
  }
  return items;
}

// Swallows the repeats of a held Enter in every window of the program, so
// that one press acts once, in the window it reached: the box it closes or
// the button it presses. The system repeats a key that stays down (as keys
// sent to one window by accessibility and input-method tools do); without
// this the repeats of the Enter that closed a box went on to the form's
// focused 変換 and started a second conversion, and Qt's boxes answered
// the next question or closed the next message with them.
//
// A repeat is a press that Qt marks so, or one that comes at the very
// time of the release before it: X11 repeats a key as a release and a
// press of one time stamp, and Qt marks the pair only when the press is
// already queued as the release is handled, which it need not be.
class EnterRepeatFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
      return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
      return QObject::eventFilter(watched, event);
    }
    if (key->isAutoRepeat()) return true;
    if (type == QEvent::KeyRelease) {
      released_at_ = key->timestamp();
      return QObject::eventFilter(watched, event);
    }
    // (Events made by the program itself carry no time stamp.)
    if (key->timestamp() != 0 && key->timestamp() == released_at_) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  quint64 released_at_ = 0;  // when Enter was last let go, as the system counts
};

}  // namespace

TsmainF::TsmainF(SurveyStores& stores, Env* env, WindowFiles files, ConversionRunner runner,
                 MessageSink* sink, QWidget* parent)
    : QWidget(parent),
      logic_(stores, env, std::move(files), std::move(runner), *this),
      sink_(sink) {
  if (sink_ == nullptr) {
    own_sink_ = std::make_unique<BoxMessageSink>();
    sink_ = own_sink_.get();
  }
  BuildControls();
  // For the program's every window while this one exists (boxes and
  // dialogs included).
  QCoreApplication::instance()->installEventFilter(new EnterRepeatFilter(this));
  logic_.FormCreate();
}

TsmainF::~TsmainF() = default;

// --- Building the window ---------------------------------------------------

void TsmainF::BuildControls() {
  SetUpForm();
  for (const FormRow& row : FormControls()) AddControl(row);
  NameControls();
  SetTabOrder();
  AddFileDialogs();
  ConnectHandlers();
  AcceptDropsAndEnter();
}

void TsmainF::SetUpForm() {
  setObjectName(QStringLiteral("smainF"));
  setWindowTitle(Q(kFormTitle));
  setFont(WindowFont());
  // The form's client area at its place; positions are in the client
  // area. cCoord reaches one pixel past the Windows form's width: here the
  // right margin is as wide as the left one, so that the window manager's
  // frame cuts nothing of the box and its arrow.
  resize(FormClientWidth(96), kFormClientHeight);
  move(kFormLeft, kFormTop);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);
}

QWidget* TsmainF::NewControl(const FormRow& row) {
  const QString text = Q(row.text);
  switch (row.kind) {
    case FormKind::kLabel:
      return new QLabel(text, this);
    case FormKind::kEdit:
      return new QLineEdit(this);
    case FormKind::kButton: {
      auto* b = new QPushButton(text, this);
      b->setAutoDefault(false);
      b->setDefault(false);
      return b;
    }
    case FormKind::kCombo: {
      auto* c = new QComboBox(this);
      c->setEditable(true);
      c->setInsertPolicy(QComboBox::NoInsert);  // Enter adds no entry
      c->setCompleter(nullptr);                 // typed text stays as typed
      // The drop-down shows whole entries (the datum is at their end).
      c->view()->setTextElideMode(Qt::ElideNone);
      return c;
    }
    case FormKind::kCheck:
      return new QCheckBox(text, this);  // unchecked until FormCreate restores it
    case FormKind::kRadio:
      // Radio buttons of one parent exclude each other; FormCreate checks one.
      return new QRadioButton(text, this);
    case FormKind::kProgress: {
      auto* p = new QProgressBar(this);
      p->setTextVisible(false);
      p->setRange(0, 1000);
      p->hide();
      return p;
    }
  }
  return nullptr;
}

void TsmainF::AddControl(const FormRow& row) {
  QWidget* w = NewControl(row);
  w->setObjectName(QLatin1String(row.name));
  if (row.kind == FormKind::kLabel) {
    w->move(row.box.x, row.box.y);
    w->adjustSize();
  } else {
    w->setGeometry(row.box.x, row.box.y, row.box.width, row.box.height);
  }
  controls_[static_cast<size_t>(row.control)] = w;
}

void TsmainF::NameControls() {
  using C = FormControl;
  Button1 = Control<QPushButton>(C::kButton1);
  Button2 = Control<QPushButton>(C::kButton2);
  Button3 = Control<QPushButton>(C::kButton3);
  Button4 = Control<QPushButton>(C::kButton4);
  Button5 = Control<QPushButton>(C::kButton5);
  eInName = Control<QLineEdit>(C::kInName);
  eOutName = Control<QLineEdit>(C::kOutName);
  eFudeName = Control<QLineEdit>(C::kFudeName);
  eFTenName = Control<QLineEdit>(C::kFTenName);
  eZTenName = Control<QLineEdit>(C::kZTenName);
  cCoord = Control<QComboBox>(C::kCoord);
  eKijunFile = Control<QLineEdit>(C::kKijunFile);
  rbHelmert = Control<QRadioButton>(C::kHelmert);
  rbAffine = Control<QRadioButton>(C::kAffine);
  chkArea = Control<QCheckBox>(C::kArea);
  chkElev = Control<QCheckBox>(C::kElev);
  pRead = Control<QProgressBar>(C::kRead);
}

void TsmainF::SetTabOrder() {
  // The form's order, less what takes no focus (labels, the bar).
  QWidget* previous = nullptr;
  for (const FormRow& row : FormControls()) {
    if (row.kind == FormKind::kLabel || row.kind == FormKind::kProgress) continue;
    QWidget* w = Control<QWidget>(row.control);
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }
  eInName->setFocus();
}

void TsmainF::AddFileDialogs() {
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);  // the file need not exist
  OpenDialog1->setOption(QFileDialog::ReadOnly, false);
  OpenDialog1->setWindowTitle(QLatin1String(kOpenDialogTitle));
  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);
}

void TsmainF::ConnectHandlers() {
  connect(Button1, &QPushButton::clicked, this, [this] { logic_.Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { logic_.Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { logic_.Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { logic_.Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { logic_.Button5Click(); });
  // Only the user's pick or edit changes CoordSysParams; setEditText and
  // the like from the program itself emit neither signal.
  connect(cCoord, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { logic_.cCoordPicked(index); });
  connect(cCoord->lineEdit(), &QLineEdit::textEdited, this, [this] { logic_.cCoordChange(); });
}

void TsmainF::AcceptDropsAndEnter() {
  setAcceptDrops(true);
  const QList<QLineEdit*> edits = findChildren<QLineEdit*>();  // cCoord's too
  for (QLineEdit* e : edits) e->installEventFilter(this);
  for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5}) b->installEventFilter(this);
}

void TsmainF::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalItems(event->mimeData()).empty()) event->acceptProposedAction();
}

void TsmainF::dropEvent(QDropEvent* event) {
  logic_.FilesDropped(DropTarget::kBackground, LocalItems(event->mimeData()));
  event->acceptProposedAction();
}

bool TsmainF::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (auto* button = qobject_cast<QPushButton*>(watched)) {
    // Enter on a focused button presses it, as Space does (once: the
    // repeats of a held key never come here, see EnterRepeatFilter).
    if (type == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button->isEnabled()) {
        button->click();
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QWidget::eventFilter(watched, event);
  }
  auto* drop = static_cast<QDropEvent*>(event);
  const std::vector<DroppedItem> items = LocalItems(drop->mimeData());
  if (items.empty()) {
    // URLs that are no local files are refused; dragged text gets the
    // box's own handling.
    return drop->mimeData() != nullptr && drop->mimeData()->hasUrls();
  }
  drop->acceptProposedAction();
  if (type == QEvent::Drop) {
    const DropTarget target = watched == eInName      ? DropTarget::kInName
                              : watched == eOutName   ? DropTarget::kOutName
                              : watched == eKijunFile ? DropTarget::kControlFile
                                                      : DropTarget::kBackground;
    logic_.FilesDropped(target, items);
  }
  return true;
}

void TsmainF::closeEvent(QCloseEvent* event) {
  if (logic_.CloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// --- WindowView ------------------------------------------------------------

QLineEdit* TsmainF::FieldEdit(Field field) const {
  switch (field) {
    case Field::kInName: return eInName;
    case Field::kOutName: return eOutName;
    case Field::kFudeName: return eFudeName;
    case Field::kFTenName: return eFTenName;
    case Field::kZTenName: return eZTenName;
    case Field::kControlFile: return eKijunFile;
  }
  return eInName;
}

std::string TsmainF::FieldText(Field field) const {
  return FieldEdit(field)->text().toStdString();
}

void TsmainF::SetFieldText(Field field, const std::string& text) {
  FieldEdit(field)->setText(Q(text));
}

void TsmainF::SetCoordEntries(const std::vector<std::string>& entries) {
  cCoord->clear();
  cCoord->addItems(Q(entries));
  // The drop-down as wide as the longest entry needs.
  if (cCoord->count() > 0) {
    cCoord->view()->setMinimumWidth(cCoord->view()->sizeHintForColumn(0) +
                                    cCoord->view()->verticalScrollBar()->sizeHint().width() + 8);
  }
  SelectCoordEntry(-1);
}

std::string TsmainF::CoordText() const { return cCoord->currentText().toStdString(); }

void TsmainF::SelectCoordEntry(int index) {
  cCoord->setCurrentIndex(index);
  if (index < 0) cCoord->setEditText(QString());
  cCoord->lineEdit()->setCursorPosition(0);
}

QAbstractButton* TsmainF::OptionBox(Option option) const {
  switch (option) {
    case Option::kComputeArea: return chkArea;
    case Option::kWriteElevation: return chkElev;
    case Option::kAffineFit: return rbAffine;
    case Option::kIncludeOutside: return Control<QCheckBox>(FormControl::kOutside);
    case Option::kFormatMif: return Control<QCheckBox>(FormControl::kFmtMif);
    case Option::kFormatTab: return Control<QCheckBox>(FormControl::kFmtTab);
    case Option::kFormatGpkg: return Control<QCheckBox>(FormControl::kFmtGpkg);
    case Option::kFormatShp: return Control<QCheckBox>(FormControl::kFmtShp);
    case Option::kFormatDxf: return Control<QCheckBox>(FormControl::kFmtDxf);
    case Option::kFormatSima: return Control<QCheckBox>(FormControl::kFmtSima);
  }
  return chkArea;
}

bool TsmainF::OptionChecked(Option option) const { return OptionBox(option)->isChecked(); }

void TsmainF::SetOptionChecked(Option option, bool checked) {
  // Of the two radio buttons one is checked: the other says "unchecked".
  if (option == Option::kAffineFit && !checked) {
    rbHelmert->setChecked(true);
    return;
  }
  OptionBox(option)->setChecked(checked);
}

QWidget* TsmainF::BoxParent() { return isVisible() ? this : nullptr; }

std::optional<std::string> TsmainF::AskFileName(FileDialogKind kind, const std::string& title,
                                                const std::string& initial,
                                                const std::vector<FileFilter>& filters) {
  QFileDialog* dialog = kind == FileDialogKind::kOpen ? OpenDialog1 : SaveDialog1;
  if (!title.empty()) dialog->setWindowTitle(Q(title));
  // "SIMA (*.sim)": Qt takes the patterns from the parentheses.
  QStringList names;
  for (const FileFilter& f : filters) names << Q(f.name + " (" + JoinedPatterns(f, " ") + ")");
  dialog->setNameFilters(names.isEmpty() ? QStringList{QString()} : names);
  if (!initial.empty()) dialog->selectFile(Q(initial));
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first().toStdString();
}

int TsmainF::ShowMessage(const std::string& text, const std::string& detail,
                         const std::vector<std::string>& extra) {
  return sink_->Message(BoxParent(), Q(text), Q(detail), Q(extra));
}

void TsmainF::ShowError(const std::string& text) { sink_->Error(BoxParent(), Q(text)); }

int TsmainF::Ask(const std::string& text, const std::vector<std::string>& buttons) {
  return sink_->Ask(BoxParent(), Q(text), Q(buttons));
}

void TsmainF::SetRunning(bool running) {
  if (running) {
    convert_had_focus_ = Button3->hasFocus();
    locked_.clear();
    for (const FormRow& row : FormControls()) {
      QWidget* control = controls_[static_cast<size_t>(row.control)];
      if (LockedWhileRunning(row) && control->isEnabled()) locked_.push_back(control);
    }
    // A disabled control gives its focus to the next one that takes it:
    // 終了, as Tab from 変換 would.
    for (QWidget* control : locked_) control->setEnabled(false);
    pRead->setRange(0, 1000);
    pRead->setValue(0);
    pRead->show();
    return;
  }
  pRead->hide();
  for (QWidget* control : locked_) control->setEnabled(true);
  locked_.clear();
  if (convert_had_focus_) Button3->setFocus();
}

void TsmainF::SetProgress(int permille) {
  if (permille < 0) {
    pRead->setRange(0, 0);  // a busy bar
    return;
  }
  pRead->setRange(0, 1000);
  pRead->setValue(permille);
}

void TsmainF::ProcessPendingEvents() { QCoreApplication::processEvents(); }

bool TsmainF::OpenWithSystem(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

void TsmainF::CloseWindow() { close(); }

}  // namespace sima2mif
