#pragma once
// What the layout and the painter share on the Qt side: fonts and text flags.
#include <QFont>
#include <QString>

#include "templates/renderer.h"

namespace templates {

QFont qt_font(const text_font& f);
// Alignment and wrapping of a text item, as QPainter::drawText takes them.
int qt_text_flags(const page_item& item);
inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace templates
