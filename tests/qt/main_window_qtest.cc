// The main window, driven offscreen: layout, settings file, coordinate
// system choice, the Convert sequence and its guards.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/conversion.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "core/stores.h"
#include "ui/main_window.h"
#include "ui/message_sink.h"
#include "ui/qt_japanese.h"

using namespace sima2mif;

namespace {

// Records every box; questions get the scripted answers in turn (the
// last button once they run out).
class RecordingSink : public MessageSink {
 public:
  // Keeps the text, the detail and the extra button captions in parallel lists, so entry i of each
  // belongs to the same box. The returned -1 is an index of none of `extra`, so no extra button
  // counts as pressed.
  int Message(QWidget*, const QString& text, const QString& detail,
              const QStringList& extra) override {
    messages << text;
    details << detail;
    message_buttons << extra;
    return -1;
  }
  void Error(QWidget*, const QString& text) override { errors << text; }
  // The result is an index into `buttons`. Scripted answers are used up from the front, one for
  // each question; with none left, a box of three buttons gets 2. Nothing checks that a scripted
  // answer lies within the range of `buttons`.
  int Ask(QWidget*, const QString& text, const QStringList& buttons) override {
    questions << text;
    if (answers.isEmpty()) return static_cast<int>(buttons.size()) - 1;
    return answers.takeFirst();
  }
  QStringList messages, details, errors, questions;
  QList<QStringList> message_buttons;
  QList<int> answers;
};

// Test strings are UTF-8 in the source while the settings and list files are CP932 on disk. A
// string that cannot be converted is a mistake in the test itself, so the whole run aborts instead
// of comparing against half a string.
std::string Sjis(const QString& text) {
  std::string out;
  if (!Utf8ToCp932(text.toStdString(), &out)) qFatal("not CP932");
  return out;
}

// A file that cannot be opened gives a marker text instead of an empty array, so a check for an
// empty file fails when the file was never written.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

// Replaces the whole file and writes the bytes as they are, without line-end translation, so
// "\r\n" and "\n" reach the disk as the test spells them. A failed check here returns from this
// helper alone; the calling test is marked failed but goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

// Types `text` as an input method commits it (how Japanese and other
// non-Latin-1 text reaches an edit box).
void TypeText(QWidget* edit, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  // sendEvent delivers before it returns, so the event can live on the stack. The edit box treats
  // a committed string as the user's typing, unlike setText(), which matters where only typed
  // changes count.
  QApplication::sendEvent(edit, &commit);
}

// Drags `urls` onto `target` and drops them there, as a file manager does.
void Drop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint pos(5, 5);
  QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // The enter event has to come first: QApplication remembers the widget that accepted it, which
  // may be a parent of `target`, and hands the drop to that widget. A drop without it would reach
  // nobody.
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// Passes the length explicitly, so a zero byte inside the string would not cut it short. Used to
// compare CP932 text with file contents.
QByteArray Bytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// Qt Test calls each private slot as a test of its own; a slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once for each row. Tests share no window or
// folder: each builds its own Fixture, writes the files the window is to find, calls Open(), acts
// on the controls and checks the sink, the recorded request and the files.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Builds a window on the files of a fresh temporary folder; `runner` is
  // what Convert calls (by default: record the call and succeed).
  struct Fixture {
    // The folder and everything in it is deleted with the fixture. Being declared first it is
    // destroyed last, after the window that works on its files.
    QTemporaryDir dir;
    RecordingSink sink;
    NullUi no_ui;
    SurveyStores stores;
    // Declared after the sink and the stores it is given, so it is destroyed before them. It is
    // null until Open(), and the control helpers below need it.
    std::unique_ptr<TsmainF> w;
    // Counts calls of the default runner. It stays 0 when a test passes a runner of its own, which
    // must then count for itself.
    int runs = 0;
    // What the last request to the default runner held; empty until the first run. They show what
    // the window asked for, without any conversion taking place.
    std::string in, out, fude, ften, zten;
    ConversionOptions options;

    QString Ini() const { return dir.filePath("sima2mif.ini"); }
    QString Prj() const { return dir.filePath("sima2mif.PRJ"); }
    // The order is that of WindowFiles: program, settings, list. No program file exists at the
    // first path; it serves only as a path.
    WindowFiles Files() const {
      return {dir.filePath("sima2mif").toStdString(), Ini().toStdString(),
              Prj().toStdString()};
    }
    // Write the list and the settings file before calling this: the window reads both while it is
    // built, and errors found then are already in the sink on return. The window is built but not
    // shown, so tests that need focus or real visibility call show() themselves.
    void Open(ConversionRunner runner = nullptr) {
      if (!runner) {
        // Captures this fixture by pointer, so the fixture must stay where it is for as long as
        // the window can convert.
        runner = [this](const ConversionContext&, const ConversionRequest& r) {
          ++runs;
          in = r.in_path, out = r.out_path;
          fude = r.fude_table, ften = r.ften_table, zten = r.zten_table;
          options = r.options;
          // An empty summary returned without an exception counts as a successful run, so the
          // window goes on to its end message.
          return ConversionSummary{};
        };
      }
      w = std::make_unique<TsmainF>(stores, Env::Default(), Files(), runner, &sink);
    }
    template <typename T>
    T* Get(const char* name) {
      // Looks the control up by object name and type, so renaming a control in the window breaks
      // the tests here. A missing one aborts the run with its name instead of crashing later on a
      // null pointer.
      T* c = w->findChild<T*>(QLatin1String(name));
      if (c == nullptr) qFatal("no control %s", name);
      return c;
    }
    QLineEdit* Edit(const char* name) { return Get<QLineEdit>(name); }
    QComboBox* Coord() { return Get<QComboBox>("cCoord"); }
    QCheckBox* Box(const char* name) { return Get<QCheckBox>(name); }
    // The click is handled before this returns, and with it the whole conversion, so tests can
    // check the results on the next line. On a disabled button it has no effect.
    void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }
  };

  // Writes the list as CP932, one entry a line, the display name before the first comma and the
  // parameters after it. Call it before Open(), or the window reports a missing list and the
  // checks on the number of errors fail.
  static void WriteList(Fixture& f, const QString& utf8_lines_crlf) {
    WriteAll(f.Prj(), Bytes(Sjis(utf8_lines_crlf)));
  }

 private slots:
  // Runs once, before the first test but after QTEST_MAIN has created the application, so it
  // affects only what reads the environment from here on.
  void initTestCase() { qputenv("LC_ALL", "C.UTF-8"); }

  // Qt's own texts in Japanese even under an English locale: the standard
  // buttons, the file dialog and the edit boxes' context menu.
  void qtsOwnTextsAreJapanese() {
    QVERIFY2(InstallQtJapanese(*QCoreApplication::instance()),
             "qtbase_ja.qm not found: install qt6-translations-l10n (scripts/setup.sh)");
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Ok | QMessageBox::Cancel);
    // The three checks cover three separate translation contexts: the standard buttons, the file
    // dialog and the edit box. One of them can be missing from a translation while the others are
    // there. The message box is never shown.
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("キャンセル"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QString("ファイル名(&N):"));
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"), QString("貼り付け(&P)"));
  }

  // The lines below a box's text show whole: a path stays on its line
  // where it fits, a line too long for the widest box is broken, never cut
  // off (the report of a split's failed set is such a line).
  void aBoxShowsEveryLineOfItsDetail() {
    const QString path = "/home/user/地籍/2026/出力/公共座標10系/";
    // Holds the path seven times in all, so it is far wider than a message box and has to wrap,
    // while `path` alone may stay on one line.
    const QString long_line = path + ": 失敗: " + path.repeated(6) + "町.zip/12103-0006.xml: 地図XMLの座標系は公共座標10系です";
    for (const QString& detail : {path, long_line}) {
      // Stay at -1 when no label was found, so the check of `width` below tells "no box" from a
      // box that is too narrow.
      int needed = -1, width = -1;
      bool wraps = false;
      // Runs from a timer inside the box's own event loop. It is a std::function because it
      // schedules itself again, and capturing by reference works because Message() does not return
      // before the box is closed.
      std::function<void()> look = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up yet when the timer fires. Widths are final only once it is
        // visible, so look again after 10 ms.
        if (!box || !box->isVisible()) {
          QTimer::singleShot(10, look);
          return;
        }
        // This is the object name Qt gives the label of a message box's informative text. If it is
        // not found, OK below is still pressed, so the test fails on the width and does not hang.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
          // The width the text would take on a single line in the label's own font, to be compared
          // with the width the label really got.
          needed = QFontMetrics(label->font()).horizontalAdvance(detail);
          width = label->width();
          wraps = label->wordWrap();
        }
        box->button(QMessageBox::Ok)->click();
      };
      // Has to be scheduled before the call below, which blocks until the box is closed.
      QTimer::singleShot(0, look);
      BoxMessageSink().Message(nullptr, "変換終了", detail, {});
      QVERIFY2(width > 0, "no box with the detail showed");
      // Either is enough: the label wraps its text, or the text fits on one line. A label that
      // does neither cuts the line off.
      QVERIFY2(wraps || needed <= width,
               qPrintable(QString("%1 pixels of text in a label %2 wide").arg(needed).arg(width)));
      if (detail == long_line) QVERIFY(wraps);
    }
  }

  // Pins positions, captions, defaults and tab order to the pixel. A deliberate change of the form
  // has to change these tables too.
  void layoutMatchesTheDesign() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open();
    QCOMPARE(f.w->objectName(), QString("smainF"));
    QCOMPARE(f.w->windowTitle(), QString("SIMAからMIFへ変換"));
    // cCoord reaches x = 425; the right margin is as wide as the left one
    // (16), as in the Windows window, so that the frame cuts nothing of
    // the box.
    QCOMPARE(f.w->size(), QSize(425 + 16, 484));
    // The size is in pixels, like the rectangles below, so that captions and controls keep their
    // proportions whatever the screen's resolution.
    QCOMPARE(f.w->font().pixelSize(), 12);
    QCOMPARE(f.w->font().families().value(0), QString("ＭＳ Ｐゴシック"));
    // Qt tries the families in order, so this one draws the text on systems that lack the first.
    QVERIFY(f.w->font().families().contains("IPAPGothic"));

    // Each row gives the object name, the geometry within the window and the text shown on a fresh
    // start without a settings file. The button captions have an ideographic space, U+3000,
    // between their characters.
    const struct {
      const char* name;
      QRect rect;
      QString text;
    } controls[] = {
        {"Button3", {360, 8, 57, 33}, "変\u3000換"},
        {"Button1", {296, 8, 49, 25}, "参\u3000照"},
        {"eInName", {16, 32, 329, 20}, ""},
        {"Button2", {296, 56, 49, 25}, "参\u3000照"},
        {"Button4", {360, 64, 57, 33}, "終\u3000了"},
        {"eOutName", {16, 80, 329, 20}, ""},
        {"eFudeName", {16, 128, 113, 20}, "調査後"},
        {"eFTenName", {16, 176, 113, 20}, "筆界点"},
        {"eZTenName", {16, 224, 113, 20}, "図根点"},
        {"cCoord", {16, 272, 409, 20}, ""},
        {"Button5", {296, 296, 49, 25}, "参\u3000照"},
        {"eKijunFile", {16, 320, 329, 20}, ""},
        {"rbHelmert", {16, 348, 137, 17}, "ヘルマート変換"},
        {"rbAffine", {168, 348, 137, 17}, "アフィン変換"},
        {"pRead", {16, 367, 409, 5}, ""},
        {"chkArea", {16, 376, 137, 17}, "地積を計算する"},
        {"chkElev", {168, 376, 137, 17}, "標高を書き込む"},
        {"chkOutside", {16, 396, 289, 17}, "地区外・別図の筆も含める"},
        {"chkFmtMif", {16, 440, 130, 17}, "MIF/MID"},
        {"chkFmtTab", {152, 440, 130, 17}, "MapInfo TAB"},
        {"chkFmtGpkg", {288, 440, 130, 17}, "GeoPackage"},
        {"chkFmtShp", {16, 460, 130, 17}, "シェープファイル"},
        {"chkFmtDxf", {152, 460, 130, 17}, "DXF"},
        {"chkFmtSima", {288, 460, 130, 17}, "SIMA"},
    };
    // Each control is fetched as a plain QWidget and then cast, to find out which kind of text to
    // compare. The progress bar matches none of the casts, so its text stays empty as its row
    // says.
    for (const auto& c : controls) {
      QWidget* widget = f.Get<QWidget>(c.name);
      QCOMPARE(widget->geometry(), c.rect);
      QString text;
      if (auto* b = qobject_cast<QPushButton*>(widget)) {
        text = b->text();
        // With a default button, Enter in an edit box could start a conversion or close the
        // window. Enter on a focused button is tested separately.
        QVERIFY(!b->isDefault() && !b->autoDefault());
      }
      if (auto* e = qobject_cast<QLineEdit*>(widget)) text = e->text();
      if (auto* cb = qobject_cast<QComboBox*>(widget)) text = cb->currentText();
      if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        text = box->text();
        // Of the output formats MIF/MID alone, as always.
        QCOMPARE(box->isChecked(), c.name == std::string("chkFmtMif"));
        // The whole caption shows in the box's width.
        QVERIFY(box->sizeHint().width() <= c.rect.width());
      }
      if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        text = radio->text();
        // Helmert, the default, is the one checked.
        QCOMPARE(radio->isChecked(), c.name == std::string("rbHelmert"));
        QVERIFY(radio->sizeHint().width() <= c.rect.width());
      }
      QCOMPARE(text, c.text);
      // Inside the form with a margin at least as wide as the left one.
      QVERIFY2(widget->geometry().right() + 16 < f.w->width(), c.name);
    }
    const struct {
      const char* name;
      QPoint pos;
      QString text;
    } labels[] = {{"Label1", {16, 16}, "入力ファイル"},     {"Label2", {16, 64}, "出力ファイル"},
                  {"Label3", {16, 112}, "筆界テーブル名"},  {"Label4", {16, 160}, "筆界点テーブル名"},
                  {"Label5", {16, 208}, "図根点テーブル名"}, {"Label6", {16, 256}, "座標系"},
                  {"Label7", {16, 304}, "基準点ファイル"},   {"Label8", {16, 424}, "出力形式"}};
    for (const auto& l : labels) {
      QLabel* label = f.Get<QLabel>(l.name);
      QCOMPARE(label->pos(), l.pos);
      QCOMPARE(label->text(), l.text);
      // Without this a label could enter the tab chain checked below.
      QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(f.Get<QFileDialog>("OpenDialog1")->windowTitle(), QString("SIMA File"));
    QCOMPARE(f.Get<QFileDialog>("SaveDialog1")->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(f.Coord()->isEditable());
    // The window is not shown here, so isVisible() would be false for every control. isVisibleTo()
    // asks whether the bar would appear if the window did.
    QVERIFY(!f.Get<QProgressBar>("pRead")->isVisibleTo(f.w.get()));

    // Tab order: follow the focus chain from eInName, keeping the
    // window's own controls that take focus by Tab.
    QStringList order;
    QWidget* c = f.Edit("eInName");
    // The focus chain is a ring, so the walk ends when it is back at its start; the do-while keeps
    // the start itself from ending it at once.
    do {
      // The ring also passes through widgets the user does not know as controls: those of other
      // windows, such as the dialogs, unnamed inner parts, and the combo box's edit field, which
      // hands its focus on to the combo box by a focus proxy.
      if (c->window() == f.w.get() && (c->focusPolicy() & Qt::TabFocus) && c->isEnabled() &&
          c->focusProxy() == nullptr && !c->objectName().isEmpty()) {
        order << c->objectName();
      }
      c = c->nextInFocusChain();
    } while (c != f.Edit("eInName"));
    // The order is not that of the positions: both file names come first, then their browse
    // buttons, then 変換 and 終了, and only then the table names further down.
    QCOMPARE(order, (QStringList{"eInName", "eOutName", "Button1", "Button2", "Button3",
                                 "Button4", "eFudeName", "eFTenName", "eZTenName", "cCoord",
                                 "eKijunFile", "Button5", "rbHelmert", "rbAffine", "chkArea",
                                 "chkElev", "chkOutside", "chkFmtMif", "chkFmtTab", "chkFmtGpkg", "chkFmtShp",
                                 "chkFmtDxf", "chkFmtSima"}));
  }

  void startsWithDefaultsAndTheList() {
    Fixture f;
    WriteList(f, "一,8, 152\r\n二,8, 97\r\n");
    f.Open();
    QCOMPARE(f.Edit("eInName")->text(), QString());
    QCOMPARE(f.Edit("eOutName")->text(), QString());
    QCOMPARE(f.Edit("eFudeName")->text(), QString("調査後"));
    QCOMPARE(f.Edit("eFTenName")->text(), QString("筆界点"));
    QCOMPARE(f.Edit("eZTenName")->text(), QString("図根点"));
    QCOMPARE(f.Coord()->count(), 2);
    QCOMPARE(f.Coord()->itemText(1), QString("二,8, 97"));
    // The list is loaded but nothing is chosen: the first entry is not preselected, so the
    // parameters are empty until the user picks or types one.
    QCOMPARE(f.Coord()->currentText(), QString());
    QCOMPARE(f.w->CoordSysParams(), std::string());
    QVERIFY(f.sink.errors.isEmpty());
    QVERIFY(!QFile::exists(f.Ini()));  // reading creates nothing
  }

  void missingListIsReportedAndTheWindowStillOpens() {
    Fixture f;
    // A settings file without a list: the output name checked below shows that the settings are
    // still read after the list has failed.
    WriteAll(f.Ini(), Bytes(Sjis("[変換後]\r\nファイル名=/o/x.mif\r\n")));
    f.Open();
    QCOMPARE(f.sink.errors.size(), 1);
    QVERIFY2(f.sink.errors[0].contains(f.Prj()), qPrintable(f.sink.errors[0]));
    QVERIFY2(f.sink.errors[0].contains("見つかりません"), qPrintable(f.sink.errors[0]));
    QVERIFY(!f.w->isVisible());  // reported before the window shows
    QCOMPARE(f.Coord()->count(), 0);
    QCOMPARE(f.Edit("eOutName")->text(), QString("/o/x.mif"));
    // Parameters can still be typed.
    TypeText(f.Coord()->lineEdit(), "手入力,8, 152, 7");
    // The parameters are what follows the first comma: "手入力" is taken as the name, the rest is
    // kept as typed.
    QCOMPARE(f.w->CoordSysParams(), std::string("8, 152, 7"));
  }

  // The four lines give four entries: the blank one stays as an empty entry at index 2, and the
  // last one counts although no line end follows it.
  void listWithLfOnlyLineEndsGivesOneEntryPerLine() {
    Fixture f;
    WriteAll(f.Prj(), "a,1\nb,2\n\nc,3");
    f.Open();
    QCOMPARE(f.Coord()->count(), 4);
    QCOMPARE(f.Coord()->itemText(0), QString("a,1"));
    QCOMPARE(f.Coord()->itemText(2), QString());
    QCOMPARE(f.Coord()->itemText(3), QString("c,3"));
  }

  void settingsRoundTrip() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open();
    f.Edit("eInName")->setText("/data/入力 1.sim");
    f.Edit("eOutName")->setText("/data/出力/x.mif");
    // Blanks at either end are part of this name. Reading trims the blanks around a value, so the
    // file has to hold it in quotes to bring them back.
    f.Edit("eFudeName")->setText(" 筆 ");
    // An emptied field has to come back empty, not as the default name, so the key is written with
    // nothing after the equals sign.
    f.Edit("eFTenName")->setText("");
    f.Edit("eZTenName")->setText("Z");
    f.Click("Button3");
    QCOMPARE(f.runs, 1);
    // Compares the whole file, so it also shows that controls left at their defaults, such as the
    // check boxes and the zone, add no lines.
    QCOMPARE(ReadAll(f.Ini()), Bytes(Sjis("[変換前]\r\n"
                                          "ファイル名=/data/入力 1.sim\r\n"
                                          "[変換後]\r\n"
                                          "ファイル名=/data/出力/x.mif\r\n"
                                          "筆界テーブル名=\" 筆 \"\r\n"
                                          "筆界点テーブル名=\r\n"
                                          "図根点テーブル名=Z\r\n")));

    // Stands for the next start of the program: a new window that knows nothing but the settings
    // file copied from the first.
    Fixture g;
    WriteAll(g.Ini(), ReadAll(f.Ini()));
    WriteList(g, "a,1\r\n");
    g.Open();
    QCOMPARE(g.Edit("eInName")->text(), QString("/data/入力 1.sim"));
    QCOMPARE(g.Edit("eOutName")->text(), QString("/data/出力/x.mif"));
    QCOMPARE(g.Edit("eFudeName")->text(), QString(" 筆 "));
    QCOMPARE(g.Edit("eFTenName")->text(), QString());
    QCOMPARE(g.Edit("eZTenName")->text(), QString("Z"));
  }

  void convertKeepsEveryOtherLineOfTheSettingsFile() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    // Mixes what a hand-edited file may hold: a comment, a foreign section, an indented key with
    // blanks around its value, an empty line, and LF line ends in the last section. Two of the
    // table names have no key at all.
    const QByteArray before = Bytes(Sjis(
        "; sima2mif の設定\r\n"
        "[Window]\r\n"
        "Left = 196\r\n"
        "[変換前]\r\n"
        "\tファイル名   =   /old/in.sim   \r\n"
        "\r\n"
        "[変換後]\n"
        "筆界点テーブル名=点\n"
        "ファイル名=/old/out/\n"));
    WriteAll(f.Ini(), before);
    f.Open();
    QCOMPARE(f.Edit("eInName")->text(), QString("/old/in.sim"));
    QCOMPARE(f.Edit("eFTenName")->text(), QString("点"));
    f.Edit("eInName")->setText("/new/in.sim");
    f.Click("Button3");
    // The changed value is replaced in place: the tab and the blanks up to the value stay, those
    // after it go. Lines whose value did not change keep their LF. Missing keys are added at the
    // end of their section with CR LF, even though its other lines end in LF.
    QCOMPARE(ReadAll(f.Ini()), Bytes(Sjis("; sima2mif の設定\r\n"
                                          "[Window]\r\n"
                                          "Left = 196\r\n"
                                          "[変換前]\r\n"
                                          "\tファイル名   =   /new/in.sim\r\n"
                                          "\r\n"
                                          "[変換後]\n"
                                          "筆界点テーブル名=点\n"
                                          "ファイル名=/old/out/\n"
                                          "筆界テーブル名=調査後\r\n"
                                          "図根点テーブル名=図根点\r\n")));
  }

  void cCoordChange_data() {
    QTest::addColumn<int>("pick");  // entry picked, or -1 to type `typed`
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("params");
    QTest::newRow("entry") << 0 << "" << QByteArray("8, 152, 7, 139.833333333333, 36");
    QTest::newRow("no comma") << 1 << "" << Bytes(Sjis("カンマなし 8 152"));
    // A comma with nothing after it gives empty parameters, unlike a line without a comma, which
    // counts as parameters as a whole.
    QTest::newRow("comma last") << 2 << "" << QByteArray();
    QTest::newRow("several commas, blanks kept") << 3 << "" << QByteArray(" b ,c,, ");
    QTest::newRow("empty line") << 4 << "" << QByteArray();
    // The list's bytes have to come through unchanged, even where they cannot be shown as text.
    // Parameters taken back from the displayed text would lose them.
    QTest::newRow("entry with a byte CP932 lacks") << 5 << "" << QByteArray("8,\x85\x40");
    QTest::newRow("typed") << -1 << "x, 8,97" << QByteArray(" 8,97");
    // The rule of the first comma holds here too: from "8, 97" the "8" is taken for the name and "
    // 97" is left, with its blank.
    QTest::newRow("typed parameters only") << -1 << "8, 97" << QByteArray(" 97");
    QTest::newRow("typed text, no comma") << -1 << "abc" << QByteArray("abc");
  }

  void cCoordChange() {
    QFETCH(int, pick);
    QFETCH(QString, typed);
    QFETCH(QByteArray, params);
    Fixture f;
    // The last line is appended as raw bytes because Sjis() produces only valid CP932.
    WriteAll(f.Prj(), Bytes(Sjis("第IX系,8, 152, 7, 139.833333333333, 36\r\n"
                                 "カンマなし 8 152\r\n"
                                 "カンマが最後,\r\n"
                                 "a, b ,c,, \r\n"
                                 "\r\n")) +
                          QByteArray("bad,8,\x85\x40\r\n"));
    f.Open();
    QComboBox* c = f.Coord();
    if (pick >= 0) {
      // Pick with the keyboard as a user would: each Down moves one entry.
      c->setFocus();
      // Nothing is selected at first, so the first Down reaches entry 0 and entry `pick` takes
      // pick + 1 presses.
      for (int i = 0; i <= pick; ++i) QTest::keyClick(c, Qt::Key_Down);
      QCOMPARE(c->currentIndex(), pick);
    } else {
      QTest::keyClicks(c->lineEdit(), typed);
    }
    QCOMPARE(Bytes(f.w->CoordSysParams()), params);
  }

  void theZoneShowsFromItsBeginningAndIsRestoredAtTheNextStart() {
    Fixture f;
    WriteAll(f.Prj(), ReadAll(SIMA2MIF_SOURCE_DIR "/data/sima2mif.PRJ"));
    f.Open();
    f.w->show();
    // Focus and keys need a window that is really on the screen; show() alone does not wait for
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    f.Coord()->setFocus();
    for (int i = 0; i < 9; ++i) QTest::keyClick(f.Coord(), Qt::Key_Down);  // 第IX系 JGD2011
    const QString zone = f.Coord()->currentText();
    QVERIFY(zone.startsWith("平面直角座標系 第IX系"));
    // An entry is longer than the box. With the cursor at its end, the edit field would scroll and
    // hide the zone's name.
    QCOMPARE(f.Coord()->lineEdit()->cursorPosition(), 0);
    const std::string params = f.w->CoordSysParams();
    QVERIFY(!params.empty());

    Fixture g;
    WriteAll(g.Prj(), ReadAll(f.Prj()));
    // 変換 was never pressed in the first window, so the choice of a zone has to reach the settings
    // file by itself for the checks below to hold.
    WriteAll(g.Ini(), ReadAll(f.Ini()));
    g.Open();
    QCOMPARE(g.Coord()->currentIndex(), 8);
    QCOMPARE(g.Coord()->currentText(), zone);
    QCOMPARE(g.Coord()->lineEdit()->cursorPosition(), 0);
    QCOMPARE(g.w->CoordSysParams(), params);
    QVERIFY(g.sink.errors.isEmpty());
  }

  void dropsReplaceTheFieldWithTheLocalPath_data() {
    QTest::addColumn<QString>("target");  // a control's name; the window for the background
    QTest::addColumn<QString>("dropped");  // under the temporary folder; "http:" a remote URL
    QTest::addColumn<QString>("in");       // the fields afterwards, the folder as "DIR"
    QTest::addColumn<QString>("out");
    QTest::newRow("file on input") << "eInName" << "中島地区.SIM" << "DIR/中島地区.SIM" << "/old/x.mif";
    // An input has to be a file, so a folder dropped here changes nothing. On the output field the
    // same folder is taken, with a slash added at its end so that it reads as a folder.
    QTest::newRow("folder on input") << "eInName" << "出力" << "/old.sim" << "/old/x.mif";
    QTest::newRow("file on output") << "eOutName" << "中島地区.SIM" << "/old.sim" << "DIR/中島地区.SIM";
    QTest::newRow("folder on output") << "eOutName" << "出力" << "/old.sim" << "DIR/出力/";
    QTest::newRow("file on background") << "smainF" << "中島地区.SIM" << "DIR/中島地区.SIM" << "/old/x.mif";
    QTest::newRow("folder on background") << "smainF" << "出力" << "/old.sim" << "/old/x.mif";
    // A table name is no path: the drop counts as one on the window's background and sets the
    // input file, and the table name stays as it was.
    QTest::newRow("file on a table name") << "eFudeName" << "中島地区.SIM" << "DIR/中島地区.SIM"
                                          << "/old/x.mif";
    QTest::newRow("remote URL on input") << "eInName" << "http:" << "/old.sim" << "/old/x.mif";
  }

  void dropsReplaceTheFieldWithTheLocalPath() {
    QFETCH(QString, target);
    QFETCH(QString, dropped);
    QFETCH(QString, in);
    QFETCH(QString, out);
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open();
    WriteAll(f.dir.filePath("中島地区.SIM"), "A00,\r\n");
    QDir(f.dir.path()).mkdir("出力");
    // Both fields start with values that no drop produces, so a field that was left alone can be
    // told from one that was set.
    f.Edit("eInName")->setText("/old.sim");
    f.Edit("eOutName")->setText("/old/x.mif");
    f.Edit("eFudeName")->setText("調査後");
    // findChild() searches below the window and never finds the window itself, so the background
    // needs its own case.
    QWidget* w = target == "smainF" ? f.w.get() : f.Get<QWidget>(target.toLatin1().constData());
    Drop(w, {dropped == "http:" ? QUrl("http://example.com/a.sim")
                                : QUrl::fromLocalFile(f.dir.filePath(dropped))});
    QCOMPARE(f.Edit("eInName")->text(), QString(in).replace("DIR", f.dir.path()));
    QCOMPARE(f.Edit("eOutName")->text(), QString(out).replace("DIR", f.dir.path()));
    QCOMPARE(f.Edit("eFudeName")->text(), QString("調査後"));
  }

  void enterOnAFocusedButtonPressesIt() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open();
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    // Without a folder in the output name the conversion is refused before the runner is called,
    // and `runs` would stay 0.
    f.Edit("eOutName")->setText("/out/");
    auto* convert = f.Get<QPushButton>("Button3");
    convert->setFocus();
    // A plain QPushButton answers Space; it takes Enter only when it is a default or auto-default
    // button. The layout test rules both out, so the window has to handle Enter itself.
    QTest::keyClick(convert, Qt::Key_Return);
    QCOMPARE(f.runs, 1);
    QTest::keyClick(convert, Qt::Key_Enter);  // the keypad's
    QCOMPARE(f.runs, 2);
    // Enter in an edit box presses nothing.
    f.Edit("eInName")->setFocus();
    QTest::keyClick(f.Edit("eInName"), Qt::Key_Return);
    QCOMPARE(f.runs, 2);
    auto* close = f.Get<QPushButton>("Button4");
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!f.w->isVisible());
  }

  void programChangesOfTheCoordTextDoNotCount() {
    Fixture f;
    WriteList(f, "a,1\r\nb,2\r\n");
    f.Open();
    QTest::keyClicks(f.Coord()->lineEdit(), "x,9");
    QCOMPARE(f.w->CoordSysParams(), std::string("9"));
    // Three ways in which the program can change the text without the user typing. None may
    // recompute the parameters, so they stay "9" from the typed "x,9".
    f.Coord()->setCurrentIndex(1);
    f.Coord()->setEditText("y,7");
    f.Coord()->lineEdit()->setText("z,5");
    QCOMPARE(f.w->CoordSysParams(), std::string("9"));
    // Every typed change recomputes from the whole text.
    f.Coord()->lineEdit()->selectAll();
    // Typing over the selection replaces "z,5", which was set by the program. The text is then
    // "p", without a comma, so all of it is the parameters.
    QTest::keyClicks(f.Coord()->lineEdit(), "p");
    QCOMPARE(f.w->CoordSysParams(), std::string("p"));
  }

  // sima2mif --window FILE (the desktop's "open with"): FILE replaces the
  // saved input; the other saved fields stay and the new input
  // is saved by 変　換.
  void inputFileFromTheCommandLineReplacesTheSavedOne() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    WriteAll(f.Ini(), Bytes(Sjis("[変換前]\r\nファイル名=/old/古い.sim\r\n"
                                 "[変換後]\r\nファイル名=/data/出力/x.mif\r\n")));
    f.Open();
    const QString expected = f.dir.path() + "/地区/中島.sim";
    // Called after the settings have been loaded; before that, the saved input would overwrite it.
    // The file does not exist, and only the field's text matters here.
    f.w->Logic().SetInputFile(expected.toStdString());
    QCOMPARE(f.Edit("eInName")->text(), expected);
    QCOMPARE(f.Edit("eOutName")->text(), QString("/data/出力/x.mif"));
    f.Click("Button3");
    QCOMPARE(f.runs, 1);
    QCOMPARE(f.in, expected.toStdString());
    QVERIFY(ReadAll(f.Ini()).contains(Bytes(Sjis("ファイル名=" + expected + "\r\n"))));
  }

  void convertPassesTheFieldsAndLiteralTableNames() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open();
    f.Edit("eInName")->setText("/in/入力.sim");
    f.Edit("eOutName")->setText("/out/ignored.mif");
    f.Edit("eFudeName")->setText("別名");
    f.Click("Button3");
    QCOMPARE(f.runs, 1);
    QCOMPARE(f.in, std::string("/in/入力.sim"));
    QCOMPARE(f.out, std::string("/out/ignored.mif"));
    // The request carries the fixed table name, not the "別名" typed into the field. The output path
    // is passed whole, file name included.
    QCOMPARE(f.fude, std::string("調査後"));
    QCOMPARE(f.ften, std::string("筆界点"));
    QCOMPARE(f.zten, std::string("図根点"));
    QCOMPARE(f.sink.messages, QStringList{"変換終了"});
  }

  // The boxes as the settings file left them; the user changes them with
  // the keyboard and the mouse; 変換 asks for what they say and keeps it.
  void theCheckBoxesReachTheConversionAndTheSettingsFile() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    // Only one box has a key. The others have none and must start unchecked.
    WriteAll(f.Ini(), Bytes(Sjis("[変換後]\r\n地積を計算する=1\r\n")));
    f.Open();
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QVERIFY(f.Box("chkArea")->isChecked());
    QVERIFY(!f.Box("chkElev")->isChecked());
    f.Box("chkArea")->setFocus();
    QTest::keyClick(f.Box("chkArea"), Qt::Key_Space);
    // A point near the left edge hits the box's mark whatever the length of its caption. A click
    // on the empty space beyond the caption would not toggle it.
    QTest::mouseClick(f.Box("chkElev"), Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(!f.Box("chkOutside")->isChecked());
    QTest::mouseClick(f.Box("chkOutside"), Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(!f.Box("chkArea")->isChecked());
    QVERIFY(f.Box("chkElev")->isChecked());
    f.Edit("eInName")->setText("/in/a.sim");
    f.Edit("eOutName")->setText("/out/");
    f.Click("Button3");
    QCOMPARE(f.runs, 1);
    QVERIFY(!f.options.areas);
    QVERIFY(f.options.elevations);
    QVERIFY(f.options.include_outside);
    // An unchecked box has to be written as 0, not left out: the file already held 1, and keeping
    // that line would check the box again at the next start.
    QVERIFY2(ReadAll(f.Ini()).contains(Bytes(Sjis("地積を計算する=0\r\n"))), ReadAll(f.Ini()).constData());
    QVERIFY2(ReadAll(f.Ini()).contains(Bytes(Sjis("標高を書き込む=1\r\n"))), ReadAll(f.Ini()).constData());
    QVERIFY2(ReadAll(f.Ini()).contains(Bytes(Sjis("地区外・別図の筆も含める=1\r\n"))),
             ReadAll(f.Ini()).constData());

    Fixture g;
    WriteAll(g.Ini(), ReadAll(f.Ini()));
    WriteList(g, "a,1\r\n");
    g.Open();
    QVERIFY(!g.Box("chkArea")->isChecked());
    QVERIFY(g.Box("chkElev")->isChecked());
    QVERIFY(g.Box("chkOutside")->isChecked());
  }

  // The control-point file and the fit's choice as the settings file left
  // them; the user picks the other fit (one radio button unchecks the
  // other) and empties or types the file; 変換 asks for what they say and
  // keeps it.
  void theControlFileAndTheFitReachTheConversionAndTheSettingsFile() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    WriteAll(f.Ini(), Bytes(Sjis("[変換後]\r\n基準点ファイル=/k/基準点.csv\r\nアフィン変換=1\r\n")));
    f.Open();
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    auto* helmert = f.Get<QRadioButton>("rbHelmert");
    auto* affine = f.Get<QRadioButton>("rbAffine");
    QCOMPARE(f.Edit("eKijunFile")->text(), QString("/k/基準点.csv"));
    QVERIFY(affine->isChecked() && !helmert->isChecked());
    QTest::mouseClick(helmert, Qt::LeftButton, {}, QPoint(8, 8));
    // The two buttons exclude each other, so one click changes both. No test unchecks a button
    // directly.
    QVERIFY(helmert->isChecked() && !affine->isChecked());
    f.Edit("eInName")->setText("/in/a.sim");
    f.Edit("eOutName")->setText("/out/");
    f.Click("Button3");
    QCOMPARE(f.runs, 1);
    QCOMPARE(f.options.control_path, std::string("/k/基準点.csv"));
    QVERIFY(f.options.fit == FitKind::kHelmert);
    // The choice is kept under a single key for アフィン変換; 0 stands for Helmert.
    QVERIFY2(ReadAll(f.Ini()).contains(Bytes(Sjis("アフィン変換=0\r\n"))), ReadAll(f.Ini()).constData());

    QTest::mouseClick(affine, Qt::LeftButton, {}, QPoint(8, 8));
    // An empty field has to replace the saved path, so that the next start does not bring the old
    // control file back.
    f.Edit("eKijunFile")->clear();
    f.Click("Button3");
    QCOMPARE(f.runs, 2);
    QCOMPARE(f.options.control_path, std::string());
    QVERIFY(f.options.fit == FitKind::kAffine);

    Fixture g;
    WriteAll(g.Ini(), ReadAll(f.Ini()));
    WriteList(g, "a,1\r\n");
    g.Open();
    QCOMPARE(g.Edit("eKijunFile")->text(), QString());
    QVERIFY(g.Get<QRadioButton>("rbAffine")->isChecked());
    QVERIFY(!g.Get<QRadioButton>("rbHelmert")->isChecked());
  }

  void settingsAreWrittenBeforeReadingAndFailureShowsAnErrorBox() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    QByteArray seen;
    // The return type is spelled out because the body only throws; the compiler would otherwise
    // deduce void and the lambda would not fit the runner.
    f.Open([&](const ConversionContext&, const ConversionRequest&) -> ConversionSummary {
      // Taken at the moment the conversion starts. Equal contents after the run then show both
      // that saving came first and that the failure did not touch the file again.
      seen = ReadAll(f.Ini());
      throw ConvError("/in/x.sim", 10, "点番号が数値ではありません");
    });
    f.Edit("eInName")->setText("/in/x.sim");
    f.Edit("eOutName")->setText("/out/");
    f.Click("Button3");
    QVERIFY(seen.contains(Bytes(Sjis("ファイル名=/in/x.sim\r\n"))));
    QCOMPARE(seen, ReadAll(f.Ini()));
    // The error carries file, line and reason; the box joins them as "file:line: reason".
    QCOMPARE(f.sink.errors, QStringList{"/in/x.sim:10: 点番号が数値ではありません"});
    QVERIFY(f.sink.messages.isEmpty());
    QVERIFY(f.Get<QPushButton>("Button3")->isEnabled());
    QVERIFY(!f.w->Running());
  }

  void outputWithoutFolderIsRefusedBeforeReading_data() {
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << "";
    QTest::newRow("bare file name") << "x.mif";
    // Where the separator is a slash, backslashes are ordinary characters of a file name, so this
    // path names no folder either.
    QTest::newRow("windows path") << "C:\\out\\x.mif";
  }

  void outputWithoutFolderIsRefusedBeforeReading() {
    QFETCH(QString, out);
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open();
    f.Edit("eInName")->setText("/in/x.sim");
    f.Edit("eOutName")->setText(out);
    f.Click("Button3");
    // The check comes before the runner is called, and the error names the field to correct.
    QCOMPARE(f.runs, 0);
    QCOMPARE(f.sink.errors.size(), 1);
    QVERIFY2(f.sink.errors[0].contains("出力ファイル"), qPrintable(f.sink.errors[0]));
    QVERIFY(f.sink.messages.isEmpty());
    // The settings were still saved first.
    QVERIFY(ReadAll(f.Ini()).contains(Bytes(Sjis("ファイル名=/in/x.sim"))));
  }

  void textCp932CannotHoldIsRefusedNamingTheField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::newRow("input") << "eInName" << "入力ファイル";
    QTest::newRow("output") << "eOutName" << "出力ファイル";
    QTest::newRow("table name") << "eZTenName" << "図根点テーブル名";
  }

  void textCp932CannotHoldIsRefusedNamingTheField() {
    QFETCH(QString, field);
    QFETCH(QString, label);
    Fixture f;
    WriteList(f, "a,1\r\n");
    WriteAll(f.Ini(), "; kept\r\n");
    f.Open();
    f.Edit("eOutName")->setText("/out/");
    // Several of these characters are not in CP932; the message has to name the first, Æ. For the
    // "output" row this replaces the valid folder set just above.
    f.Edit(field.toLatin1().constData())->setText("/x/Ærø😀.sim");
    f.Click("Button3");
    QCOMPARE(f.runs, 0);
    QCOMPARE(f.sink.errors.size(), 1);
    QVERIFY2(f.sink.errors[0].contains("「" + label + "」"), qPrintable(f.sink.errors[0]));
    QVERIFY2(f.sink.errors[0].contains("「Æ」"), qPrintable(f.sink.errors[0]));
    QCOMPARE(ReadAll(f.Ini()), QByteArray("; kept\r\n"));  // nothing altered
  }

  void coordTextCp932CannotHoldIsRefusedBeforeReading() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open();
    f.Edit("eOutName")->setText("/out/");
    // Typed through the input method because € is not Latin-1. It stands after the comma, so it is
    // part of the parameters themselves.
    TypeText(f.Coord()->lineEdit(), "x,8, €");
    f.Click("Button3");
    QCOMPARE(f.runs, 0);
    QCOMPARE(f.sink.errors.size(), 1);
    QVERIFY2(f.sink.errors[0].contains("座標系"), qPrintable(f.sink.errors[0]));
    QVERIFY2(f.sink.errors[0].contains("€"), qPrintable(f.sink.errors[0]));
  }

  void unwritableSettingsFileStopsTheConversion() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    WriteAll(f.Ini(), "[x]\r\n");
    QFile::setPermissions(f.Ini(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    f.Open();
    f.Edit("eOutName")->setText("/out/");
    f.Click("Button3");
    QCOMPARE(f.runs, 0);
    QCOMPARE(f.sink.errors.size(), 1);
    // The message begins with the path of the settings file, so the user can tell this failure
    // from one of the input or output file.
    QVERIFY2(f.sink.errors[0].startsWith(f.Ini() + ": "), qPrintable(f.sink.errors[0]));
    QCOMPARE(ReadAll(f.Ini()), QByteArray("[x]\r\n"));
  }

  void unwritableSettingsFolderStopsTheConversion() {
    // No settings file yet, in a folder without write permission bits
    // (read-only for the superuser too): nothing can be saved, so nothing
    // is converted.
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open();
    QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::ExeGroup));
    f.Edit("eOutName")->setText("/out/");
    f.Click("Button3");
    // Has to come before the checks: a failing one returns at once, and QTemporaryDir could not
    // delete the contents of a folder without write permission.
    QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(f.runs, 0);
    QCOMPARE(f.sink.errors.size(), 1);
    QVERIFY2(f.sink.errors[0].startsWith(f.Ini() + ": "), qPrintable(f.sink.errors[0]));
    QVERIFY(!QFile::exists(f.Ini()));
  }

  void oneRunAtATime() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    // The fixture's own counter belongs to the default runner, which this test replaces.
    int runs = 0;
    bool disabled_mid_run = false, bar_shown = false, running = false;
    QList<int> bar_values;
    f.Open([&](const ConversionContext& ctx, const ConversionRequest&) -> ConversionSummary {
      ++runs;
      auto* b3 = f.Get<QPushButton>("Button3");
      disabled_mid_run = !b3->isEnabled();
      bar_shown = f.Get<QProgressBar>("pRead")->isVisible();
      running = f.w->Running();
      // A second press while this run yields starts nothing.
      QTest::mouseClick(b3, Qt::LeftButton);
      // Calls the logic directly, past the disabled button, so the guard against a second run has
      // to be in the logic as well. If it let this through, the runner would call itself again and
      // `runs` would exceed 1.
      f.w->Logic().Button3Click();
      // The bar runs from 0 to 1000: 50 of 200 is a quarter and shows as 250, and 200 of 200 shows
      // as 1000.
      ctx.ui.ReadProgress(50, 200);
      bar_values << f.Get<QProgressBar>("pRead")->value();
      ctx.ui.ReadProgress(200, 200);  // the end always shows
      bar_values << f.Get<QProgressBar>("pRead")->value();
      ConversionSummary summary;
      summary.ftens = 3;
      summary.out_dir = "/out/";
      return summary;
    });
    // The runner checks isVisible() on the bar, which is false for any control of a window that is
    // not shown.
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    f.Edit("eOutName")->setText("/out/");
    f.Click("Button3");
    QCOMPARE(runs, 1);
    QVERIFY(disabled_mid_run);
    QVERIFY(bar_shown);
    QVERIFY(running);
    QCOMPARE(bar_values, (QList<int>{250, 1000}));
    QVERIFY(f.Get<QPushButton>("Button3")->isEnabled());
    QVERIFY(!f.Get<QProgressBar>("pRead")->isVisible());
    QCOMPARE(f.sink.messages, QStringList{"変換終了"});
    QCOMPARE(f.sink.details.size(), 1);
    // The counts come from the summary: 3 from `ftens`, which the runner set, and 0 for the two it
    // left at their defaults.
    QVERIFY2(f.sink.details[0].startsWith("筆界点 3 点、図根点 0 点、筆 0 筆 → /out/"),
             qPrintable(f.sink.details[0]));
  }

  void closeDuringARunWaitsForItsEnd() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    bool visible_after_close = false;
    bool finished = false;
    f.Open([&](const ConversionContext& ctx, const ConversionRequest&) -> ConversionSummary {
      // Both requests come while the runner is still on the stack. The window has to remember them
      // and stay, since closing at once would take it away from under the run.
      f.Click("Button4");  // or the close box: both ask the window to close
      f.w->close();
      visible_after_close = f.w->isVisible();
      finished = true;
      (void)ctx;
      return ConversionSummary{};
    });
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    f.Edit("eOutName")->setText("/out/");
    f.Click("Button3");
    QVERIFY(visible_after_close);
    QVERIFY(finished);
    // The request to close is carried out after the run has ended, without a second click.
    QVERIFY(!f.w->isVisible());
    QVERIFY(f.sink.messages.isEmpty());  // nobody waits for 変換終了
  }

  // The real conversion: a SIMA file through the window to six files.
  void convertsASimaFileWithTheChosenCoordinateSystem() {
    Fixture f;
    WriteAll(f.Prj(), ReadAll(SIMA2MIF_SOURCE_DIR "/data/sima2mif.PRJ"));
    f.Open(&ConvertOne);
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QDir(f.dir.path()).mkdir("out");
    f.Edit("eInName")->setText(SIMA2MIF_SOURCE_DIR "/examples/sample.sim");
    // Only the folder part of this path is used. The files take their names from the tables, and
    // the check near the end makes sure that none is called ignored.mif.
    f.Edit("eOutName")->setText(f.dir.filePath("out/ignored.mif"));
    f.Coord()->setFocus();
    for (int i = 0; i < 9; ++i) QTest::keyClick(f.Coord(), Qt::Key_Down);  // 第IX系 JGD
    QVERIFY(f.Coord()->currentText().startsWith("平面直角座標系 第IX系 (JGD2011"));
    f.Click("Button3");
    QCOMPARE(f.sink.errors, QStringList());
    QCOMPARE(f.sink.messages, QStringList{"変換終了"});
    QVERIFY2(f.sink.details[0].contains(f.dir.filePath("out")), qPrintable(f.sink.details[0]));
    QVERIFY2(f.sink.details[0].contains("\n  調査後.MIF, 調査後.MID"), qPrintable(f.sink.details[0]));
    // The check report is among the files; the boxes are unchecked, so no
    // area list.
    QVERIFY2(f.sink.details[0].contains("\n点検: 警告 0 件、"), qPrintable(f.sink.details[0]));
    QVERIFY2(f.sink.details[0].contains("\n  点検結果.csv"), qPrintable(f.sink.details[0]));
    QVERIFY(!f.sink.details[0].contains("筆面積.csv"));
    QVERIFY(QFile::exists(f.dir.filePath("out/点検結果.csv")));
    QVERIFY(!QFile::exists(f.dir.filePath("out/筆面積.csv")));
    // The captions of the two extra buttons on the end message, in order; the position in this
    // list is the index that Message() returns.
    QCOMPARE(f.sink.message_buttons, (QList<QStringList>{QStringList{"フォルダを開く", "地図を開く"}}));
    for (const char* table : {"調査後", "筆界点", "図根点"}) {
      const QString mif = f.dir.filePath(QString("out/%1.MIF").arg(table));
      // The chosen entry's parameters stand unchanged behind the fixed beginning of the line. All
      // of this is ASCII, so it needs no conversion to CP932.
      QVERIFY2(ReadAll(mif).contains(
                   "CoordSys Earth Projection 8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0"),
               qPrintable(mif));
      QVERIFY(QFile::exists(f.dir.filePath(QString("out/%1.MID").arg(table))));
    }
    // The map beside the tables, titled with the chosen entry's name.
    const QByteArray map = ReadAll(f.dir.filePath("out/調査後.html"));
    QVERIFY2(map.contains("sample.sim\""), "no title naming the input");
    // The map is read as UTF-8, unlike the tables, and its zone is the entry's display name
    // without the parameters.
    QVERIFY(QString::fromUtf8(map).contains("\"zone\":\"平面直角座標系 第IX系 (JGD2011)\""));
    QVERIFY(!QFile::exists(f.dir.filePath("out/ignored.mif")));
    QVERIFY(ReadAll(f.Ini()).contains(Bytes(Sjis("ファイル名=" + f.dir.filePath("out/ignored.mif")))));
  }

  // Two files converted in a row from one window: the answer to the merge
  // question decides what the second set of tables holds.
  void secondConversionAsksAboutTheFirstOnesRecords_data() {
    // The index of the button pressed in the merge question: 0 include, 1 do not include, 2
    // cancel.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("second_runs");  // 1 when the second file is read
    QTest::addColumn<bool>("with_first");  // the tables hold the first file's records
    QTest::addColumn<bool>("with_second");
    QTest::newRow("含める") << 0 << 1 << true << true;
    QTest::newRow("含めない") << 1 << 1 << false << true;
    QTest::newRow("キャンセル") << 2 << 0 << true << false;
  }

  void secondConversionAsksAboutTheFirstOnesRecords() {
    QFETCH(int, answer);
    QFETCH(int, second_runs);
    QFETCH(bool, with_first);
    QFETCH(bool, with_second);
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open(&ConvertOne);
    QDir(f.dir.path()).mkdir("out");
    const QString second = f.dir.filePath("北町.sim");
    // A single control point and no parcels, so a parcel table made from this file alone is empty.
    // The checks below use that to tell the two files' records apart.
    WriteAll(second, Bytes(Sjis("A00,\r\nA01,1,北町図根1,100.000,200.000,\r\nA99,\r\n")));
    f.Edit("eOutName")->setText(f.dir.filePath("out/x.mif"));
    f.Edit("eInName")->setText(SIMA2MIF_SOURCE_DIR "/examples/sample.sim");
    f.Click("Button3");
    QCOMPARE(f.sink.questions, QStringList());  // nothing to ask the first time
    QCOMPARE(f.sink.messages.size(), 1);
    const QByteArray first_zten = ReadAll(f.dir.filePath("out/図根点.MID"));
    const QByteArray first_fude = ReadAll(f.dir.filePath("out/調査後.MID"));
    // Makes sure that the first file has parcels; with an empty table the later comparisons would
    // hold whatever the answer did.
    QVERIFY(first_fude.count("\r\n") > 0);

    // Set after the first conversion, which must not ask, so the answer goes to the question of
    // the second.
    f.sink.answers = {answer};
    f.Edit("eInName")->setText(second);
    f.Click("Button3");
    QCOMPARE(f.sink.questions.size(), 1);
    // The counts have to begin with 1 to 9, so a question about zero parcels or points would not
    // match. The second path is escaped because its dots would otherwise match any character.
    QVERIFY2(QRegularExpression("^前回までに変換した [1-9][0-9]* 筆・[1-9][0-9]* 点が残っています。\n"
                                "前回までの入力ファイル:\n  " SIMA2MIF_SOURCE_DIR "/examples/sample.sim\n"
                                "今回の入力ファイル:\n  " + QRegularExpression::escape(second) +
                                "\n今回の結果に含めますか？$")
                 .match(f.sink.questions[0])
                 .hasMatch(),
             qPrintable(f.sink.questions[0]));
    QCOMPARE(f.sink.messages.size(), 1 + second_runs);
    QVERIFY(f.sink.errors.isEmpty());
    const QByteArray zten = ReadAll(f.dir.filePath("out/図根点.MID"));
    const QByteArray fude = ReadAll(f.dir.filePath("out/調査後.MID"));
    // With 含める the new table holds the first file's points and the new one. After キャンセル the files
    // of the first run are still there untouched, so this holds as well.
    QCOMPARE(zten.contains(first_zten), with_first);
    // The second file has no parcels, so including the first gives exactly the first table, and
    // leaving it out gives an empty file.
    QCOMPARE(fude == first_fude, with_first);
    QCOMPARE(fude.isEmpty(), !with_first);
    QCOMPARE(zten.contains(Bytes(Sjis("北町図根1"))), with_second);
    // キャンセル saved nothing either.
    QCOMPARE(ReadAll(f.Ini()).contains(Bytes(Sjis("北町.sim"))), second_runs == 1);
  }

  void inputThatCannotBeOpenedIsAnErrorBox() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open(&ConvertOne);
    const QString missing = f.dir.filePath("none.sim");
    f.Edit("eInName")->setText(missing);
    f.Edit("eOutName")->setText(f.dir.filePath("x.mif"));
    f.Click("Button3");
    QCOMPARE(f.sink.messages, QStringList());
    QCOMPARE(f.sink.errors.size(), 1);
    QVERIFY2(f.sink.errors[0].startsWith(missing + ": "), qPrintable(f.sink.errors[0]));
    // The settings are saved before the input is opened, so the name is kept although the run
    // failed.
    QVERIFY(ReadAll(f.Ini()).contains(Bytes(Sjis("ファイル名=" + missing))));
    // A failed run leaves no records behind that the next conversion would ask about, and writes
    // no table.
    QCOMPARE(f.stores.zten.ZTenCount(), 0);
    QVERIFY(!QFile::exists(f.dir.filePath("図根点.MIF")));
  }

  // The window's logic is the run's UiPort; a port in between watches it
  // mid-run: every control the run's settings come from is disabled, 終了
  // is not, and all are as before once it ends.
  void controlsAreDisabledWhileTheReaderYields() {
    // Stands between the conversion and the window's logic. It passes each call on, so the run
    // behaves as usual, and counts at every yield which controls are enabled.
    struct Spy : UiPort {
      WindowLogic* w = nullptr;
      std::vector<QWidget*> locked;
      QWidget* quit = nullptr;
      long yields = 0, enabled_seen = 0, quit_disabled = 0;
      void ShowMessage(const std::string& t, const std::string& d) override { w->ShowMessage(t, d); }
      void ShowError(const std::string& t) override { w->ShowError(t); }
      void ProcessEvents() override {
        ++yields;
        for (QWidget* c : locked) {
          if (c->isEnabled()) ++enabled_seen;
        }
        if (!quit->isEnabled()) ++quit_disabled;
        w->ProcessEvents();
      }
      void ReadProgress(uint64_t done, uint64_t total) override { w->ReadProgress(done, total); }
    } spy;
    Fixture f;
    WriteList(f, "a,1\r\n");
    f.Open([&spy](const ConversionContext& ctx, const ConversionRequest& r) {
      // The same context with the spy as its UI; stores, program path and coordinate system are
      // passed on. The spy is declared before the fixture, so it outlives the window that holds
      // this runner.
      ConversionContext watched{ctx.stores, spy, Env::Default(), ctx.exe_path, ctx.coordsys_params};
      return ConvertOne(watched, r);
    });
    // The logic exists only once Open() has built the window, and the runner needs this pointer by
    // the first yield, so it is set between Open() and the click.
    spy.w = &f.w->Logic();
    for (const char* name : {"eInName", "eOutName", "eFudeName", "eFTenName", "eZTenName",
                             "cCoord", "eKijunFile", "Button1", "Button2", "Button3", "Button5",
                             "rbHelmert", "rbAffine", "chkArea", "chkElev"}) {
      QWidget* c = f.w->findChild<QWidget*>(name);
      QVERIFY2(c != nullptr, name);
      spy.locked.push_back(c);
    }
    spy.quit = f.Get<QPushButton>("Button4");
    f.Edit("eInName")->setText(SIMA2MIF_SOURCE_DIR "/examples/sample.sim");
    f.Edit("eOutName")->setText(f.dir.filePath("x.mif"));
    f.Click("Button3");
    QCOMPARE(f.sink.errors, QStringList());
    QCOMPARE(f.sink.messages, QStringList{"変換終了"});
    QVERIFY(spy.yields > 50);  // once a line
    // The suffix L gives the constant the type of the counter, since QCOMPARE wants both sides of
    // the same type.
    QCOMPARE(spy.enabled_seen, 0L);
    QCOMPARE(spy.quit_disabled, 0L);
    for (QWidget* c : spy.locked) QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
  }

  void processEventsLetsTheWindowRespond() {
    Fixture f;
    WriteList(f, "a,1\r\n");
    bool fired = false;
    long calls = 0;
    f.Open([&](const ConversionContext& ctx, const ConversionRequest&) -> ConversionSummary {
      // The timer is due at once but can fire only when events are processed, so `fired` turns
      // true from within one of the ProcessEvents() calls below.
      QTimer::singleShot(0, [&] { fired = true; });
      // Ends the loop after ten seconds if events are never processed, so the test fails instead
      // of hanging.
      QDeadlineTimer deadline(10000);
      while (!fired && !deadline.hasExpired()) {
        ctx.ui.ProcessEvents();
        ++calls;
      }
      return ConversionSummary{};
    });
    f.Edit("eOutName")->setText("/out/");
    f.Click("Button3");
    QVERIFY(fired);
    // If each call took events, the timer would fire within the first few. A count above 255 shows
    // that most calls return without doing so, which keeps a yield on every input line cheap.
    QVERIFY2(calls > 255, "events are taken only every few hundred calls");
  }
};

// Creates the application and runs the slots. The class is declared in a .cc file, so its
// generated meta-object code has to be included below, after the class.
QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
