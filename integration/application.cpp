/*
 * Reports a std::exception that leaves an event handler; other thrown types pass through guarded.
 */
#include "integration/application.h"

#include "runtime/dialogs.h"

namespace integration {

void show_exception(const std::exception& e)
{
    std::string texto = e.what();
    // The cast keeps UTF-8 bytes above 127 positive, so a final accented letter also gets its
    // stop.
    if (!texto.empty() && static_cast<unsigned char>(texto.back()) > '.')
        texto += '.';
    runtime::dialogs().error(application_title, texto);
}

void guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        show_exception(e);
    }
}

}  // namespace integration
