#include "ui/message_sink.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <vector>

namespace sima2mif {

namespace {

constexpr const char* kTitle = "sima2mif";

// The smaller lines below a box's text: a path is not broken up, unless a
// line would pass the width a box may take (QMessageBox's own limit, the
// screen less 480 pixels and at most 1000, less its icon and margins),
// where it would be cut off unseen.
void SetDetail(QMessageBox& box, const QString& detail) {
  if (detail.isEmpty()) return;
  box.setInformativeText(detail);
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    QFont small = label->font();
    small.setPixelSize(11);
    label->setFont(small);
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int room = (screen ? std::min(screen->availableGeometry().width() - 480, 1000) : 800) - 120;
    const QFontMetrics metrics(small);
    int widest = 0;
    for (const QString& line : detail.split(QLatin1Char('\n'))) {
      widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (widest > room) {
      // As wide as the box may be, the longest lines broken.
      label->setWordWrap(true);
      label->setMinimumWidth(room);
    } else {
      label->setWordWrap(false);
    }
  }
}

}  // namespace

int BoxMessageSink::Message(QWidget* parent, const QString& text, const QString& detail,
                            const QStringList& extra) {
  QMessageBox box(QMessageBox::Information, QLatin1String(kTitle), text, QMessageBox::NoButton,
                  parent);
  SetDetail(box, detail);
  std::vector<QAbstractButton*> buttons;
  for (const QString& label : extra) buttons.push_back(box.addButton(label, QMessageBox::ActionRole));
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  }
  // OK is not in `buttons`, so pressing it matches nothing and ends here.
  return -1;
}

void BoxMessageSink::Error(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QLatin1String(kTitle), text, QMessageBox::Ok, parent);
  box.exec();
}

int BoxMessageSink::Ask(QWidget* parent, const QString& text, const QStringList& labels) {
  QMessageBox box(QMessageBox::Question, QLatin1String(kTitle), text, QMessageBox::NoButton,
                  parent);
  std::vector<QPushButton*> buttons;
  for (const QString& label : labels) buttons.push_back(box.addButton(label, QMessageBox::ActionRole));
  // Must come before front() and back(), which are undefined on an empty vector.
  if (buttons.empty()) return -1;
  box.setDefaultButton(buttons.front());
  box.setEscapeButton(buttons.back());
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  }
  // With three labels this gives 2, the escape button's index.
  return static_cast<int>(buttons.size()) - 1;  // closed otherwise: as Escape
}

}  // namespace sima2mif
