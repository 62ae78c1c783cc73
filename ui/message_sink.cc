#include "ui/message_sink.h"

#include <QLabel>
#include <QMessageBox>

namespace sima2mif {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
             const QString& detail) {
  QMessageBox box(icon, QStringLiteral("sima2mif"), text, QMessageBox::Ok, parent);
  if (!detail.isEmpty()) {
    box.setInformativeText(detail);
    // One smaller line below the text (a path is not broken up).
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      QFont small = label->font();
      small.setPixelSize(11);
      label->setFont(small);
      label->setWordWrap(false);
    }
  }
  box.exec();
}

}  // namespace

void BoxMessageSink::Message(QWidget* parent, const QString& text, const QString& detail) {
  ShowBox(parent, QMessageBox::Information, text, detail);
}

void BoxMessageSink::Error(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Critical, text, QString());
}

}  // namespace sima2mif
