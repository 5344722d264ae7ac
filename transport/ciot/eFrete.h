#pragma once
// The client of the e-Frete freight-payment services (SOAP 1.1 over HTTPS with a client
// certificate). Each operation builds its envelope, posts it and hands back the answer's text;
// reading the answer is the caller's business. An instance serves one call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/ciot/eFreteModel.h"
#include "transport/ciot/eFrete_envelopes.h"
#include "transport/fiscal/https_client.h"
#include "transport/fiscal/soap_frame.h"
#include "transport/fiscal/store.h"
#include "runtime/xml.h"

// Installation settings (build settings VARNEL_EFRETE_HOST and VARNEL_EFRETE_SCHEMAS): the
// host of the services ("host" or "host:port"; port 6061 unless named), and the scheme and host on which every e-Frete
// namespace and SOAP action is formed.
extern std::string ServidorEFrete;
extern std::string BaseSchemasEFrete;

class TeFrete {
public:
    explicit TeFrete(std::string AIntegrador);

    std::string Integrador;
    // Serial of the client certificate in the store; empty: none is presented.
    std::string Certificado;

    // Where Certificado is looked for: "Certificados" beside the program unless the caller
    // names the store its certificates live in.
    fiscal::certificate_store Certificados;
    // The CA bundle and time limits of the posts; the certificate is always Certificado's.
    fiscal::https_options Conexao;

    // Every operation returns the answer's text, or the error's message when there is no
    // answer to give (status 500 is an answer only when its body is a SOAP fault); none raises
    // for the network or the service. The four trip operations
    // first write their request into the program's folder, mode 0600 (a failure there raises).
    // AdicionaOperacao raises when the driver has no complete mobile number, before anything
    // is written or sent.
    std::string AdicionaOperacao(const eOperacao& Operacao, std::string& RequestXML);
    std::string AdicionaViagem(const std::string& CIOT, const eOperacao& Operacao);
    std::string CancelaOperacao(const std::string& CIOT, const std::string& Motivo);
    std::string EncerraOperacao(const std::string& CIOT, const eEncerramento& Encerramento);
    std::string GravaMotorista(const eMotorista2& Motorista);
    std::string GravaProprietario(const eProprietario2& Proprietario);
    std::string GravaVeiculo(const eVeiculo2& Veiculo);
    std::string ObtemMotorista(const std::string& CPF, const std::string& CNH);

private:
    std::string Envia(efrete::operation operacao, const efrete::lines& linhas,
                      std::string* RequestXML = nullptr);
    std::string EnviaSOAP(efrete::operation operacao, const std::string& URL,
                          const std::string& SOAPAction, const std::string& Envelope);
    // The certificate to present; raises "Certificado inválido" when the store has none of
    // that serial (letter case counts) and "Erro ao selecionar certificado" when it cannot be
    // presented.
    fiscal::client_certificate SelecionaCertificado() const;
};

// An e-Frete answer read as XML by the hardened reader (no network, no entities), its SOAP frame
// as fiscal::read_soap_frame takes it: its elements are taken by local name, whatever their
// prefix, inside the SOAP body only. Text that merely looks like an element (inside CDATA or a
// comment, or a longer name) is never one. The operation's word is the children of its result,
// <Body><elementResponse><elementResult> (element as the service table names it,
// "AdicionarOperacaoTransporteResponse" and "AdicionarOperacaoTransporteResult"); the response
// of another operation is none of it, and what records nested in the result hold is theirs,
// not the operation's.
class TRespostaEFrete {
public:
    // Raises std::runtime_error naming the operation when the answer is no well-formed XML (an
    // error text of the transport included, which the message then carries), has no SOAP body,
    // has a frame out of place (a document type declaration, two bodies, text beside them or
    // beside the response, an envelope, header or body inside the body), answers twice (two
    // responses of the operation, or two results in its response), or holds text other than
    // blanks beside the elements of the response or the result ("a resposta veio malformada:
    // texto "x" fora do lugar em GravarResult").
    TRespostaEFrete(efrete::operation Operacao, const std::string& Resposta);

    // The result's own Sucesso says exactly "true" and the body holds no SOAP fault.
    bool Sucesso() const;
    // The trimmed text of the result's own child of that name, or of the element of that name
    // inside the element given (a null element holds nothing); empty when there is none. Each
    // is read as fiscal::answer_field reads the authorities' fields: a name the group gives
    // twice ("Sucesso informado 2 vezes em GravarResult"; inside the element given, at any
    // depth), an element inside the field, or text beside the group's elements raises
    // std::runtime_error naming the operation ("e-Frete GravaVeiculo: a resposta veio malformada:
    // ..."), never read at the first. Comments, CDATA and character references in a field are
    // its text.
    std::string Valor(std::string_view Nome) const;
    std::string Valor(runtime::xml::element Dentro, std::string_view Nome) const;
    // The element of that name inside the result, at any depth; null when there is none or no
    // result. Two of them raise as Valor does.
    runtime::xml::element Elemento(std::string_view Nome) const;
    // Whether the body holds a SOAP fault (anywhere in it), and its reason (empty when there is
    // none).
    bool TemFalha() const;
    std::string Falha() const;

private:
    efrete::operation m_operacao;
    runtime::xml::document m_documento;
    runtime::xml::element m_corpo;
    runtime::xml::element m_resultado;
    std::optional<fiscal::soap_fault> m_falha;
};

// Text helpers of the generated-proxy path, kept as pure text functions.
// Replaces every occurrence of each text to find, in the list's order.
void SubstituiTextos(std::string& Texto, const std::vector<std::string>& Procurar,
                     std::string_view Substituir);
// Bytes read as single-byte ANSI (Windows-1252) text: each byte one character.
std::string StreamParaTexto(std::string_view Stream);
// The text as single-byte ANSI bytes; a character the code page lacks becomes "?".
std::string TextoParaStream(std::string_view Texto);
// The request bytes of a generated proxy rewritten into the PEF envelope's form: the runtime's
// envelope start tag becomes the PEF root, and for "ObterTransacoes" the elements get the
// service's prefixes.
std::string AjustaRequisicao(std::string_view MethodName, std::string_view Requisicao);
