// Every message box and system dialog the windows open goes through this seam, so that tests
// can answer them. The default implementation shows the real Qt dialogs.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "platform/messages.h"

class QWidget;

namespace tracemill {

struct FontChoice {
    QFont font;
    QColor color;
    // A single-stroke font file drawn and engraved instead of the font, or empty.
    QString strokeFile;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // Plain message box: the text and OK, no icon, captioned with the application title.
    virtual void Message(QWidget* parent, const QString& text) = 0;
    // The exception box: the message, a stop icon and OK, captioned with the application title.
    virtual void Exception(QWidget* parent, const QString& text) = 0;
    // The system-error box: caption "ｴﾗｰ", OK, no icon.
    virtual void SystemError(QWidget* parent, const QString& text) = 0;
    // OK and Cancel under the given caption, no icon; true for OK.
    virtual bool Confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The font dialog; nullopt when cancelled.
    virtual std::optional<FontChoice> ChooseFont(QWidget* parent, const QFont& initial,
                                                 const QString& initialStrokeFile) = 0;
    // The save dialog with one file-type entry; nullopt when cancelled.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& filter,
                                                  const QString& proposed) = 0;
    // The open dialog with one file-type entry; nullopt when cancelled.
    virtual std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& filter) = 0;
};

// A message of the program's table as a window shows it.
template <class... Args>
QString ShownMessage(Msg id, const Args&... args) {
    return QString::fromStdString(tracemill::Message(id, args...));
}

// The prompts in force; tests install their own and restore the old ones.
Prompts& CurrentPrompts();
Prompts* SetPrompts(Prompts* prompts);  // returns the previous ones; nullptr restores the default

}  // namespace tracemill
