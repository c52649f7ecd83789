#include "app/exception_box.h"

#include <QApplication>
#include <QWidget>
#include <new>

#include "app/prompts.h"
#include "platform/messages.h"

namespace tracemill {

QString ExceptionText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        // The library's own text ("std::bad_alloc") tells the user nothing.
        return QString::fromStdString(Message(Msg::OutOfMemory));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

void ShowException(std::exception_ptr error) {
    const QString text = ExceptionText(error);
    try {
        CurrentPrompts().Exception(QApplication::activeWindow(), text);
    } catch (...) {
        // Nothing sensible is left to do when even the report fails; the program goes on.
    }
}

}  // namespace tracemill
