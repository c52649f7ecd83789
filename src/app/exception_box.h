// What happens to an exception that escapes a command: its message goes to the exception box
// and the program carries on with whatever state the command left.
#pragma once

#include <QString>
#include <exception>
#include <utility>

namespace tracemill {

// what() read as UTF-8; anything that is not a std::exception has an empty message.
QString ExceptionText(std::exception_ptr error);

// Shows the exception box over the active window (or none).
void ShowException(std::exception_ptr error);

// Runs a command; an exception ends the command, not the program.
template <class Command>
void Guarded(Command&& command) {
    try {
        std::forward<Command>(command)();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

}  // namespace tracemill
