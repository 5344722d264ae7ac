#pragma once
// The request envelopes of the e-Frete services, as lists of lines: one element a line,
// indented three blanks a level, no XML declaration. The service table and the element tables
// live in eFrete_envelopes.cpp.
#include <string>
#include <string_view>
#include <vector>

#include "transport/ciot/eFreteModel.h"

namespace efrete {

enum class operation {
    AdicionaOperacao,
    AdicionaViagem,
    CancelaOperacao,
    EncerraOperacao,
    GravaMotorista,
    GravaProprietario,
    GravaVeiculo,
    ObtemMotorista,
};

// One service of the table.
struct service_row {
    operation op;
    const char* prefix;        // of the service's namespace and of the body element
    const char* ns_path;       // namespace of the prefix, under the schema base
    const char* element;       // the body element; the request element is obj:<element>Request
    const char* service_path;  // under the service host
    const char* action_path;   // SOAP action, under the schema base
    int version;               // obj1:Versao
    const char* request_file;  // the file holding the last request; "" none
    const char* extra_prefix;  // one more prefix, bound to the action's path; "" none
    const char* line_end;      // written after every line, before CR LF
};

const service_row& service_of(operation op);
// The operation's name as the library calls it ("AdicionaOperacao"), for messages.
const char* name_of(operation op);

using lines = std::vector<std::string>;

// The lines joined with CR LF, the last one ending in CR LF too.
std::string text_of(const lines& envelope);
// https://<host>:6061<service path>, or https://<host>:<port><service path> when host is
// "host:port"
std::string endpoint_of(const service_row& s, std::string_view host);
// The root's start tag: soapenv, the service's prefix, obj, obj1 and the extra prefix.
std::string root_start(const service_row& s, std::string_view schema_base);
// <schema base><action path>
std::string action_of(const service_row& s, std::string_view schema_base);

// The envelopes. The driver's mobile number is not checked here.
lines AdicionarOperacaoTransporte(std::string_view schema_base, std::string_view integrador,
                                  const eOperacao& operacao);
lines AdicionarViagem(std::string_view schema_base, std::string_view integrador,
                      std::string_view ciot, const eOperacao& operacao);
lines CancelarOperacaoTransporte(std::string_view schema_base, std::string_view integrador,
                                 std::string_view ciot, std::string_view motivo);
lines EncerrarOperacaoTransporte(std::string_view schema_base, std::string_view integrador,
                                 std::string_view ciot, const eEncerramento& encerramento);
lines GravarMotorista(std::string_view schema_base, std::string_view integrador,
                      const eMotorista2& motorista);
lines GravarProprietario(std::string_view schema_base, std::string_view integrador,
                         const eProprietario2& proprietario);
lines GravarVeiculo(std::string_view schema_base, std::string_view integrador,
                    const eVeiculo2& veiculo);
lines ObterMotorista(std::string_view schema_base, std::string_view integrador,
                     std::string_view cpf, std::string_view cnh);

}  // namespace efrete
