#include "transport/fiscal/schema.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "runtime/strutils.h"
#include "transport/fiscal/xml_engine.h"

namespace fiscal {

namespace {

void collect(void* data, xmlErrorPtr error)
{
    auto* messages = static_cast<std::vector<std::string>*>(data);
    if (!error || !error->message)
        return;
    // "{http://www.portalfiscal.inf.br/cte}ide" reads better as "ide".
    const std::string raw = TrimRight(error->message);
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '{') {
            const auto close = raw.find('}', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        text += raw[i];
    }
    messages->push_back(text);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

}  // namespace

std::string validate_xml(std::string_view xml, const std::filesystem::path& schema_file)
{
    static std::once_flag once;
    // Schemas name the files they include; none of them is ever fetched over the network.
    std::call_once(once, [] { xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader); });

    std::vector<std::string> messages;
    if (!std::filesystem::is_regular_file(schema_file))
        throw xml::xml_error("Schema não encontrado: " + schema_file.string());
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schema_file.string().c_str());
    xmlSchemaSetParserStructuredErrors(parser, collect, &messages);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!schema)
        throw xml::xml_error("Erro ao ler o schema " + schema_file.string() + ": " + joined(messages));

    std::string result;
    try {
        xml::doc_ptr doc = xml::parse_untrusted(xml);
        xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(validator, collect, &messages);
        const int status = xmlSchemaValidateDoc(validator, doc.get());
        xmlSchemaFreeValidCtxt(validator);
        if (status != 0) {
            result = joined(messages);
            if (result.empty())
                result = "Erro na validação do XML";
        }
    } catch (...) {
        xmlSchemaFree(schema);
        throw;
    }
    xmlSchemaFree(schema);
    return result;
}

namespace schemas {

std::string document_schema(std::string_view root_tag, TVersaoDF versao)
{
    const std::string v = texto_versao(versao);
    if (root_tag == "CTe" && (versao == ve300 || versao == ve400))
        return official() ? "cte_v" + v + ".xsd" : "varnel_cte.xsd";
    if (root_tag == "CTeOS" && (versao == ve300 || versao == ve400))
        return official() ? "cteOS_v" + v + ".xsd" : "varnel_cte.xsd";
    if (root_tag == "MDFe" && (versao == ve100 || versao == ve300))
        return official() ? "mdfe_v" + v + ".xsd" : "varnel_mdfe.xsd";
    throw std::invalid_argument("Não há schema para o documento " + std::string(root_tag) +
                                " versão " + v);
}

}  // namespace schemas
}  // namespace fiscal
