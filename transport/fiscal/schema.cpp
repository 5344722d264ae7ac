#include "transport/fiscal/schema.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "runtime/compression.h"
#include "runtime/resources.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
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

// The schemas validated against are the ones this build carries, never the files the start
// writes from them: whoever may write the program's folder could replace those. Each set is
// named by a URL of its own, so that the files a schema includes or imports, named relative to
// it, are found in the same set.
constexpr std::string_view embedded_scheme = "varnel-schema://";

struct embedded_sets {
    // Set name ("CTe", "MDFe", "Reinf") -> file name -> bytes.
    std::map<std::string, std::map<std::string, std::string_view>, std::less<>> sets;
    std::string mdfe_archive;  // the unpacked MDF-e archive the views point into
};

std::uint32_t read32(std::string_view bytes, std::size_t& at)
{
    if (bytes.size() - at < 4)
        throw xml::xml_error("O pacote de schemas do MDF-e está incompleto");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += 4;
    return v;
}

std::string_view take(std::string_view bytes, std::size_t& at, std::uint32_t size)
{
    if (bytes.size() - at < size)
        throw xml::xml_error("O pacote de schemas do MDF-e está incompleto");
    const std::string_view r = bytes.substr(at, size);
    at += size;
    return r;
}

const embedded_sets& embedded()
{
    static const embedded_sets all = [] {
        embedded_sets e;
        for (const auto& s : schemas::cte())
            e.sets["CTe"][s.file] = runtime::find_resource(s.resource, "XSD");
        for (const auto& s : schemas::reinf())
            e.sets["Reinf"][s.file] = runtime::find_resource(s.resource, "XSD");
        // The archive the start unpacks into MDFe/Schemas, read here as it is packed.
        e.mdfe_archive =
            runtime::zlib_decompress(runtime::find_resource(schemas::mdfe_archive_resource, "RCDATA"));
        const std::string_view archive = e.mdfe_archive;
        std::size_t at = 0;
        auto& mdfe = e.sets["MDFe"];
        for (std::uint32_t n = read32(archive, at); n > 0; --n) {
            const std::string name = runtime::cp1252_to_utf8(take(archive, at, read32(archive, at)));
            mdfe[name] = take(archive, at, read32(archive, at));
        }
        return e;
    }();
    return all;
}

// The set holding a schema of this name, and its bytes.
struct found_schema {
    std::string set;
    std::string_view bytes;
};

std::optional<found_schema> find_embedded(std::string_view name)
{
    for (const auto& [set, files] : embedded().sets)
        if (const auto it = files.find(std::string(name)); it != files.end())
            return found_schema{set, it->second};
    return std::nullopt;
}

// Set while this thread parses a schema: then nothing but the embedded sets is loaded, no
// entity, no DTD, no file.
thread_local bool parsing_schema = false;

xmlParserInputPtr embedded_only_loader(const char* url, const char* id, xmlParserCtxtPtr ctxt)
{
    const std::string_view u = url ? url : "";
    if (u.starts_with(embedded_scheme)) {
        const std::string_view rest = u.substr(embedded_scheme.size());
        const auto slash = rest.find('/');
        if (slash != std::string_view::npos) {
            const auto& sets = embedded().sets;
            const auto set = sets.find(rest.substr(0, slash));
            if (set != sets.end()) {
                const auto file = set->second.find(std::string(rest.substr(slash + 1)));
                if (file != set->second.end()) {
                    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
                        file->second.data(), static_cast<int>(file->second.size()), XML_CHAR_ENCODING_NONE);
                    if (!buffer)
                        return nullptr;
                    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
                    if (!input) {
                        xmlFreeParserInputBuffer(buffer);
                        return nullptr;
                    }
                    // Named by its URL, so that what it includes is found in its own set.
                    input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
                    return input;
                }
            }
        }
        return nullptr;
    }
    if (parsing_schema)
        return nullptr;
    // Other documents name the files they include; none is ever fetched over the network.
    return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

struct parsing_guard {
    parsing_guard() { parsing_schema = true; }
    ~parsing_guard() { parsing_schema = false; }
    parsing_guard(const parsing_guard&) = delete;
    parsing_guard& operator=(const parsing_guard&) = delete;
};

}  // namespace

std::string validate_xml(std::string_view xml, const std::filesystem::path& schema_file)
{
    static std::once_flag once;
    std::call_once(once, [] { xmlSetExternalEntityLoader(embedded_only_loader); });

    // The file's name says which of the carried schemas; the file itself is not read.
    const std::optional<found_schema> found = find_embedded(schema_file.filename().string());
    if (!found)
        throw xml::xml_error("Schema não encontrado: " + schema_file.string());

    std::vector<std::string> messages;
    const std::string url = std::string(embedded_scheme) + found->set + "/" + schema_file.filename().string();
    // No network, no DTD, no entity substituted. The schema points into its document: the
    // document outlives it.
    xml::doc_ptr schema_doc;
    xmlSchemaPtr schema = nullptr;
    {
        const parsing_guard guard;
        schema_doc.reset(xmlReadMemory(found->bytes.data(), static_cast<int>(found->bytes.size()), url.c_str(),
                                       nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        if (!schema_doc)
            throw xml::xml_error("Erro ao ler o schema " + schema_file.string());
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(schema_doc.get());
        xmlSchemaSetParserStructuredErrors(parser, collect, &messages);
        schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
    }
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
