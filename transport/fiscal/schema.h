#pragma once
// XSD validation of the fiscal documents, and the schema set the build carries: the official
// packages when the build was given FISCAL_SCHEMAS_DIR, otherwise a small set of our own that
// checks the outline our writers produce (the README says why that is not conformance).
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "transport/fiscal/settings.h"
#include "transport/fiscal/xml_engine.h"

namespace fiscal {

// "" when the document fits the schema; otherwise the validator's messages, one a line (CR LF),
// each naming the element it is about. Schema_file's name says which of the schemas this build
// carries; the file itself, which anyone who may write the program's folder could replace, is
// not read, and neither is any file, entity or DTD a schema names. A name the build carries no
// schema of, or a schema that cannot be parsed, raises xml::xml_error.
std::string validate_xml(std::string_view xml, const std::filesystem::path& schema_file);

namespace schemas {

struct schema_resource {
    const char* resource;  // embedded under this name, type "XSD"
    const char* file;      // written under this name
};

// True when the official packages were embedded.
bool official();
// In write order.
std::span<const schema_resource> cte();
std::span<const schema_resource> reinf();
// The files inside the packed MDF-e archive, in archive order.
std::span<const char* const> mdfe_archive_files();
inline constexpr const char* mdfe_archive_resource = "SCHEMAMDFE_Schemas";  // type "RCDATA"

// The file a document is validated against, by its root tag ("CTe", "MDFe") and layout version.
// Raises std::invalid_argument for a document the set has no schema for.
std::string document_schema(std::string_view root_tag, TVersaoDF versao);

}  // namespace schemas
}  // namespace fiscal
