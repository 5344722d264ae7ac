#include "transport/ciot/eFrete.h"

#include <libxml/tree.h>

#include <cctype>
#include <stdexcept>
#include <utility>

#include "runtime/program.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "transport/fiscal/certificate.h"
#include "transport/fiscal/settings.h"
#include "transport/fiscal/soap_frame.h"

std::string ServidorEFrete = VARNEL_EFRETE_HOST;
std::string BaseSchemasEFrete = VARNEL_EFRETE_SCHEMAS;

namespace {

// The media type of a Content-Type header, lower case, without its parameters.
std::string media_type(std::string_view content_type)
{
    std::string t(content_type.substr(0, content_type.find(';')));
    for (char& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Trim(t);
}

runtime::xml::document LeDocumento(std::string_view operacao, const std::string& resposta)
{
    const std::string prefixo = "e-Frete " + std::string(operacao) + ": ";
    std::string texto = Trim(resposta);
    // A byte-order mark, as the answer's bytes read one by one arrive.
    const std::string marca = StreamParaTexto("\xEF\xBB\xBF");
    if (texto.rfind(marca, 0) == 0)
        texto.erase(0, marca.size());
    // The client hands back the transport's own error text in place of an answer.
    if (texto.empty() || texto.front() != '<')
        throw std::runtime_error(prefixo + (texto.empty() ? "resposta vazia" : texto));
    try {
        return runtime::xml::document::parse(texto);
    } catch (const runtime::xml::parse_error& e) {
        throw std::runtime_error(prefixo + "a resposta não é um XML válido (" + e.what() + ")");
    }
}

std::string nome_de(const xmlNode* n)
{
    return n && n->name ? reinterpret_cast<const char*>(n->name) : "";
}

[[noreturn]] void malformada(efrete::operation operacao, const fiscal::answer_error& e)
{
    throw std::runtime_error("e-Frete " + std::string(efrete::name_of(operacao)) + ": a resposta veio malformada: " +
                             e.what());
}

// What a reader takes from a group of the answer, through the check every answer reader shares
// (fiscal::answer_field): one of the name, a field with no element inside it, no text beside the
// group's elements; anything else refuses the answer naming the operation.
xmlNode* parte(efrete::operation operacao, xmlNode* grupo, std::string_view nome, fiscal::field_lookup busca,
               bool campo)
{
    try {
        const std::string onde = nome_de(grupo);
        return const_cast<xmlNode*>(campo ? fiscal::answer_field(grupo, nome, busca, onde)
                                          : fiscal::answer_group(grupo, nome, busca, onde));
    } catch (const fiscal::answer_error& e) {
        malformada(operacao, e);
    }
}

// The SOAP 1.1 result of an operation: <Body><elementResponse><elementResult>. Only the
// response of the operation sent speaks for it, wherever it stands in the body; an element of
// another name, first or not, is no answer to this request. Only the result's own children
// speak for the operation; a Sucesso nested in a record it carries says nothing of it.
xmlNode* resultado_da(xmlNode* corpo, efrete::operation operacao)
{
    const std::string elemento = efrete::service_of(operacao).element;
    const auto unico = [&](xmlNode* pai, const std::string& nome) -> xmlNode* {
        xmlNode* achado = nullptr;
        for (xmlNode* c = pai ? pai->children : nullptr; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || !c->name ||
                std::string_view(reinterpret_cast<const char*>(c->name)) != nome)
                continue;
            // Two answers to one request: neither is taken.
            if (achado)
                throw std::runtime_error("e-Frete " + std::string(efrete::name_of(operacao)) +
                                         ": a resposta traz mais de um elemento " + nome);
            achado = c;
        }
        return achado;
    };
    xmlNode* resposta = unico(corpo, elemento + "Response");
    xmlNode* resultado = unico(resposta, elemento + "Result");
    // The response holds its result as the body holds the response, and the result its fields:
    // text beside them is out of place.
    try {
        fiscal::check_group_text(resposta, nome_de(resposta));
        fiscal::check_group_text(resultado, nome_de(resultado));
    } catch (const fiscal::answer_error& e) {
        malformada(operacao, e);
    }
    return resultado;
}

}  // namespace

TRespostaEFrete::TRespostaEFrete(efrete::operation Operacao, const std::string& Resposta)
    : m_operacao(Operacao), m_documento(LeDocumento(efrete::name_of(Operacao), Resposta))
{
    // The frame is read as the authorities' answers are: one body of one envelope.
    try {
        fiscal::soap_frame quadro = fiscal::read_soap_frame(m_documento);
        m_corpo = quadro.body;
        m_falha = std::move(quadro.fault);
    } catch (const fiscal::soap_frame_error& e) {
        throw std::runtime_error("e-Frete " + std::string(efrete::name_of(Operacao)) + ": a resposta " +
                                 (e.no_body() ? std::string("não traz o corpo SOAP") : "veio " + std::string(e.what())));
    }
    m_resultado = runtime::xml::element(resultado_da(m_corpo.raw(), Operacao));
}

runtime::xml::element TRespostaEFrete::Elemento(std::string_view Nome) const
{
    return runtime::xml::element(parte(m_operacao, m_resultado.raw(), Nome, fiscal::field_lookup::descendant, false));
}

std::string TRespostaEFrete::Valor(runtime::xml::element Dentro, std::string_view Nome) const
{
    return Trim(
        runtime::xml::element(parte(m_operacao, Dentro.raw(), Nome, fiscal::field_lookup::descendant, true)).text());
}

std::string TRespostaEFrete::Valor(std::string_view Nome) const
{
    return Trim(
        runtime::xml::element(parte(m_operacao, m_resultado.raw(), Nome, fiscal::field_lookup::child, true)).text());
}

bool TRespostaEFrete::TemFalha() const { return m_falha.has_value(); }

std::string TRespostaEFrete::Falha() const { return m_falha ? m_falha->reason : std::string(); }

bool TRespostaEFrete::Sucesso() const { return !TemFalha() && Valor("Sucesso") == "true"; }

namespace {

// Whether the text is a SOAP answer holding a fault.
bool FalhaSOAP(efrete::operation operacao, const std::string& resposta)
{
    try {
        return TRespostaEFrete(operacao, resposta).TemFalha();
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace

TeFrete::TeFrete(std::string AIntegrador)
    : Integrador(std::move(AIntegrador)), Certificados(fiscal::store_of(fiscal::settings{}))
{
}

std::string TeFrete::AdicionaOperacao(const eOperacao& Operacao, std::string& RequestXML)
{
    const eTelefone& celular = Operacao.Motorista.Celular;
    if (celular.DDD.empty() || celular.Numero.empty())
        throw std::runtime_error("Motorista de CPF " + Operacao.Motorista.CpfOuCnpj +
                                 " sem celular informado");
    return Envia(efrete::operation::AdicionaOperacao,
                 efrete::AdicionarOperacaoTransporte(BaseSchemasEFrete, Integrador, Operacao),
                 &RequestXML);
}

std::string TeFrete::AdicionaViagem(const std::string& CIOT, const eOperacao& Operacao)
{
    return Envia(efrete::operation::AdicionaViagem,
                 efrete::AdicionarViagem(BaseSchemasEFrete, Integrador, CIOT, Operacao));
}

std::string TeFrete::CancelaOperacao(const std::string& CIOT, const std::string& Motivo)
{
    return Envia(efrete::operation::CancelaOperacao,
                 efrete::CancelarOperacaoTransporte(BaseSchemasEFrete, Integrador, CIOT, Motivo));
}

std::string TeFrete::EncerraOperacao(const std::string& CIOT, const eEncerramento& Encerramento)
{
    return Envia(efrete::operation::EncerraOperacao,
                 efrete::EncerrarOperacaoTransporte(BaseSchemasEFrete, Integrador, CIOT,
                                                    Encerramento));
}

std::string TeFrete::GravaMotorista(const eMotorista2& Motorista)
{
    return Envia(efrete::operation::GravaMotorista,
                 efrete::GravarMotorista(BaseSchemasEFrete, Integrador, Motorista));
}

std::string TeFrete::GravaProprietario(const eProprietario2& Proprietario)
{
    return Envia(efrete::operation::GravaProprietario,
                 efrete::GravarProprietario(BaseSchemasEFrete, Integrador, Proprietario));
}

std::string TeFrete::GravaVeiculo(const eVeiculo2& Veiculo)
{
    return Envia(efrete::operation::GravaVeiculo,
                 efrete::GravarVeiculo(BaseSchemasEFrete, Integrador, Veiculo));
}

std::string TeFrete::ObtemMotorista(const std::string& CPF, const std::string& CNH)
{
    return Envia(efrete::operation::ObtemMotorista,
                 efrete::ObterMotorista(BaseSchemasEFrete, Integrador, CPF, CNH));
}

std::string TeFrete::Envia(efrete::operation operacao, const efrete::lines& linhas,
                           std::string* RequestXML)
{
    const efrete::service_row& s = efrete::service_of(operacao);
    const std::string texto = efrete::text_of(linhas);
    // The last request of each trip operation stays in the program's folder for the support
    // staff, readable by the program's user only (it names the carrier, the driver and the
    // amounts); a write that fails stops the operation before anything is sent.
    if (*s.request_file)
        runtime::write_private_file(runtime::program_folder() / s.request_file, runtime::utf8_to_cp1252(texto));
    if (RequestXML)
        *RequestXML = texto;
    return EnviaSOAP(operacao, efrete::endpoint_of(s, ServidorEFrete),
                     efrete::action_of(s, BaseSchemasEFrete), texto);
}

std::string TeFrete::EnviaSOAP(efrete::operation operacao, const std::string& URL, const std::string& SOAPAction,
                               const std::string& Envelope)
{
    try {
        fiscal::https_options options = Conexao;
        options.certificate = SelecionaCertificado();
        const auto r = fiscal::https_post(URL, Envelope,
                                          {"Content-Type: text/xml; charset=utf-8",
                                           "SOAPAction: \"" + SOAPAction + "\""},
                                          options);
        // A SOAP fault comes with status 500 and is an answer like any other.
        if (r.status != 500 && (r.status < 200 || r.status > 299))
            throw std::runtime_error("O serviço e-Frete respondeu com o status HTTP " +
                                     std::to_string(r.status) + " (" + URL + ")");
        const std::string type = media_type(r.content_type);
        if (type == "text/html" || type == "text/plain")
            throw std::runtime_error("O serviço e-Frete respondeu com conteúdo do tipo " + type +
                                     " (" + URL + ")");
        std::string resposta = StreamParaTexto(r.body);
        // Status 500 is an answer only as a SOAP fault; any other body with it is an error page
        // of the server, whatever it holds.
        if (r.status == 500 && !FalhaSOAP(operacao, resposta))
            throw std::runtime_error("O serviço e-Frete respondeu com o status HTTP 500 sem uma falha SOAP (" +
                                     URL + ")");
        return resposta;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Erro desconhecido ao enviar a requisição ao serviço e-Frete";
    }
}

fiscal::client_certificate TeFrete::SelecionaCertificado() const
{
    if (Certificado.empty())
        return {};
    const auto found = Certificados.find(Certificado);
    if (!found)
        throw fiscal::certificate_error("Certificado inválido");
    try {
        fiscal::client_certificate c = fiscal::client_certificate_of(*found);
        if (!c.empty())
            return c;
    } catch (const std::exception&) {
        // The reason stays inside: the caller is told the one thing it can act on.
    }
    throw fiscal::certificate_error("Erro ao selecionar certificado");
}

void SubstituiTextos(std::string& Texto, const std::vector<std::string>& Procurar,
                     std::string_view Substituir)
{
    for (const auto& p : Procurar)
        Texto = StringReplace(Texto, p, Substituir, rfReplaceAll);
}

std::string StreamParaTexto(std::string_view Stream)
{
    return runtime::cp1252_to_utf8(Stream);
}

std::string TextoParaStream(std::string_view Texto)
{
    return runtime::utf8_to_cp1252(Texto);
}

std::string AjustaRequisicao(std::string_view MethodName, std::string_view Requisicao)
{
    const std::string& base = BaseSchemasEFrete;
    const auto xmlns = [&](const char* path) { return " xmlns=\"" + base + path + "\""; };
    std::string t = StreamParaTexto(Requisicao);
    SubstituiTextos(t,
                    {"<SOAP-ENV:Envelope"
                     " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                     " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                     " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"},
                    "<Envelope>");
    if (MethodName == "ObterTransacoes") {
        SubstituiTextos(t, {"SOAP-ENV"}, "soapenv");
        SubstituiTextos(t,
                        {xmlns("/efrete/pef/objects") + " xsi:nil=\"true\"", xmlns("/efrete/pef"),
                         xmlns("/efrete/objects"), xmlns("/efrete/pef/objects")},
                        "");
        SubstituiTextos(t, {"ObterTransacoes>"}, "pef:ObterTransacoes>");
        SubstituiTextos(t, {"ObterTransacoesRequest"}, "obj:ObterTransacoesRequest");
        SubstituiTextos(t, {"Token"}, "obj1:Token");
        SubstituiTextos(t, {"Integrador"}, "obj1:Integrador");
        SubstituiTextos(t, {"Versao"}, "obj1:Versao");
        SubstituiTextos(t, {"DataInicial"}, "obj:DataInicial");
        SubstituiTextos(t, {"DataFinal"}, "obj:DataFinal");
        SubstituiTextos(t, {"<obj:DataInicial/>", "<obj:DataFinal/>"}, "");
        SubstituiTextos(t, {"MatrizCNPJ"}, "obj:MatrizCNPJ");
        SubstituiTextos(t, {"long"}, "obj:long");
        SubstituiTextos(t, {"CIOTs"}, "obj:CIOTs");
        SubstituiTextos(t, {"string"}, "obj:string");
    }
    // The PEF root with soapenv, pef, obj and obj1, as the cancel request carries it.
    SubstituiTextos(t, {"<Envelope>"},
                    efrete::root_start(efrete::service_of(efrete::operation::CancelaOperacao),
                                       base));
    return TextoParaStream(t);
}
