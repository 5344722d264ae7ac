/*
 * Wraps the root element without checking its tag name here.
 */
#include "controls/uXMLChanges.h"

namespace uXMLChanges {

std::unique_ptr<IXMLModuloType> GetModulo(const runtime::xml::document& doc)
{
    return std::make_unique<TXMLModuloType>(doc.root());
}

}  // namespace uXMLChanges
