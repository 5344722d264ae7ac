#pragma once
// The application object's part of the platform: its title and the default display of an
// exception that leaves an event handler.
#include <exception>
#include <functional>
#include <string>

namespace integration {

inline constexpr const char* application_title = "Varnel";

// A message box with the exception's text (a full stop added when it ends in a letter or digit,
// as the platform shows it), the application's title and the error icon.
void show_exception(const std::exception& e);

// Runs an event handler; what it raises is shown by show_exception and goes no further.
void guarded(const std::function<void()>& handler);

}  // namespace integration
