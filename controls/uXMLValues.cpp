/*
 * Starts the binding by wrapping the document's root element in a TXMLModuloType.
 */
#include "controls/uXMLValues.h"

namespace uXMLValues {

std::unique_ptr<IXMLModuloType> GetModulo(const runtime::xml::document& doc)
{
    return std::make_unique<TXMLModuloType>(doc.root());
}

}  // namespace uXMLValues
