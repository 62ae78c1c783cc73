// Where the main window's modal boxes go. The program shows QMessageBoxes;
// tests put a recorder in their place so that nothing blocks.
#ifndef SIMA2MIF_UI_MESSAGE_SINK_H_
#define SIMA2MIF_UI_MESSAGE_SINK_H_

#include <QString>

class QWidget;

namespace sima2mif {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal message with one OK button; `detail` (may be empty) is a
  // second, smaller line. `parent` may be null (before the window shows).
  virtual void Message(QWidget* parent, const QString& text, const QString& detail) = 0;
  // A modal error box with one OK button.
  virtual void Error(QWidget* parent, const QString& text) = 0;
};

// Real QMessageBoxes, titled with the program's name.
class BoxMessageSink : public MessageSink {
 public:
  void Message(QWidget* parent, const QString& text, const QString& detail) override;
  void Error(QWidget* parent, const QString& text) override;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_MESSAGE_SINK_H_
