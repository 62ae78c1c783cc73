// Where the main window's modal boxes go. The program shows QMessageBoxes;
// tests put a recorder in their place so that nothing blocks.
#ifndef SIMA2MIF_UI_MESSAGE_SINK_H_
#define SIMA2MIF_UI_MESSAGE_SINK_H_

#include <QString>
#include <QStringList>

class QWidget;

namespace sima2mif {

// `parent` may be null in each (before the window shows).
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal message: `detail` (may be empty) is a second, smaller line;
  // one button per `extra` entry, then OK. Returns the index in `extra` of
  // the button pressed, or -1 for OK and Escape.
  virtual int Message(QWidget* parent, const QString& text, const QString& detail,
                      const QStringList& extra) = 0;
  // A modal error box with one OK button.
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // A modal question with `buttons` in order: the first is the default,
  // the last is Escape. Returns the index of the answer.
  virtual int Ask(QWidget* parent, const QString& text, const QStringList& buttons) = 0;
};

// Real QMessageBoxes, titled with the program's name.
class BoxMessageSink : public MessageSink {
 public:
  int Message(QWidget* parent, const QString& text, const QString& detail,
              const QStringList& extra) override;
  void Error(QWidget* parent, const QString& text) override;
  int Ask(QWidget* parent, const QString& text, const QStringList& buttons) override;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_MESSAGE_SINK_H_
