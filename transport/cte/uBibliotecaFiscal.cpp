/*
 * Turns a company into the issuer of fiscal documents and asks the authority whether its service
 * is up. The component takes its certificate store and trusted CAs from the settings file when
 * constructed; the library object then writes company data into that component's settings, and
 * clients are built from whatever the settings hold at that moment. So ConfiguraComponente and
 * SetEmitente belong before StatusServico. A certificate imported into the database takes
 * precedence over one picked from the store, whose serial is kept in tab_empresa.
 */
#include "transport/cte/uBibliotecaFiscal.h"

#include <exception>

#include "base/TkBibl.h"
#include "base/uCriptografia.h"
#include "runtime/format.h"
#include "runtime/inifile.h"
#include "runtime/program.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "transport/fiscal/https_client.h"

using runtime::db::ftDate;
using runtime::db::ftDateTime;

namespace {

// A path of the settings file: absolute, or under the program's folder.
std::filesystem::path caminho_configurado(const std::string& valor)
{
    const std::filesystem::path p = runtime::to_unix_path(valor);
    return p.is_absolute() ? p : runtime::program_path(valor);
}

Variant data_ou_nulo(TDateTime valor, bool com_hora)
{
    // No date is stored as null, not as 30/12/1899.
    if (valor <= 0)
        return Variant(ftDate, std::nullopt);
    // The date-only form cuts the fraction, so 45000.75 is stored as 45000.
    return com_hora ? Variant::date_time(valor, ftDateTime) : Variant::date_time(Trunc(valor), ftDate);
}

std::unique_ptr<TFDQuery> consulta_empresa(const std::string& sql, int CodEmpresa)
{
    // The SQL must contain :cod_empresa, bound here. The query comes back open and is owned by the
    // caller.
    auto q = NovaQuery();
    q->SQL.Text(sql);
    q->ParamByName("cod_empresa").AsInteger(CodEmpresa);
    q->Open();
    return q;
}

}  // namespace

TComponenteFiscal::TComponenteFiscal(fiscal::document_kind documento) : Documento(documento)
{
    const TIniFile ini(ArquivoServicos);
    ArquivoCA = ini.ReadString("Geral", "ArquivoCA", "");
    // An empty value must stay empty, since it stands for the system's CAs; resolving it would
    // turn it into a path under the program's folder.
    if (!ArquivoCA.empty())
        ArquivoCA = caminho_configurado(ArquivoCA).string();
    const std::string pasta = ini.ReadString("Geral", "PastaCertificados", "");
    if (!pasta.empty())
        Configuracoes.PastaCertificados = caminho_configurado(pasta);
    Configuracoes.SenhaCertificados = ini.ReadString("Geral", "SenhaCertificados", "");
}

std::optional<fiscal::store_entry> TComponenteFiscal::SelecionarCertificado() const
{
    return fiscal::store_of(Configuracoes).select();
}

fiscal::authority_client TComponenteFiscal::ClienteAutoridade() const
{
    // Built anew on each call, so a change of issuer or environment takes effect with the next
    // request. The certificate is opened here, and a failure surfaces before the status request is
    // made.
    fiscal::authority_settings s;
    s.document = Documento;
    s.uf = Configuracoes.UF;
    s.environment = std::stoi(fiscal::codigo_ambiente(Configuracoes.Ambiente));
    s.https.ssl_type = Configuracoes.SSLType;
    s.https.ca_file = ArquivoCA;
    s.https.certificate = fiscal::client_certificate_of(fiscal::certificate_of(Configuracoes));
    return fiscal::authority_client(std::move(s), fiscal::service_addresses(ArquivoServicos));
}

fiscal::service_answer TComponenteFiscal::ExecutaStatusServico() const
{
    return ClienteAutoridade().status();
}

std::string TComponenteFiscal::EnderecoStatusServico() const
{
    // Serves to complete error texts in StatusServico, so a failure to find the address must not
    // raise and replace the first error.
    try {
        return fiscal::service_addresses(ArquivoServicos)
            .address(Documento, Configuracoes.UF,
                     std::stoi(fiscal::codigo_ambiente(Configuracoes.Ambiente)),
                     fiscal::service_kind::status);
    } catch (const std::exception&) {
        return {};
    }
}

std::string TComponenteFiscal::MensagemStatus(int cStat, const std::string& xMotivo)
{
    switch (cStat) {
    case 107: return "Serviço em Operação";
    case 108: return "Serviço Paralisado Momentaneamente (curto prazo)";
    case 109: return "Serviço Paralisado sem Previsão";
    default: return xMotivo;
    }
}

fiscal::TSSLType TipoSSL(int CodEmpresa)
{
    const std::string tipo = ObtemParametroEmpresa(271, CodEmpresa, "");
    static const struct {
        const char* nome;
        fiscal::TSSLType tipo;
    } tipos[] = {{"SSLv2", fiscal::LT_SSLv2},     {"SSLv3", fiscal::LT_SSLv3},
                 {"TLSv1", fiscal::LT_TLSv1},     {"TLSv1_1", fiscal::LT_TLSv1_1},
                 {"TLSv1_2", fiscal::LT_TLSv1_2}, {"SSHv2", fiscal::LT_SSHv2}};
    // Text not in the table, including the empty default, gives LT_all: "TLSv1_2" gives
    // LT_TLSv1_2, but "tlsv1_2" gives LT_all.
    for (const auto& t : tipos)
        if (tipo == t.nome)
            return t.tipo;
    return fiscal::LT_all;
}

// The component is held by reference and must outlive this object.
TBibliotecaFiscal::TBibliotecaFiscal(TComponenteFiscal& componente, bool preenche_uf)
    : m_componente(componente), m_preenche_uf(preenche_uf)
{
}

void TBibliotecaFiscal::ConfiguraComponente(const std::string& pasta)
{
    fiscal::settings& c = m_componente.Configuracoes;
    c.FormaEmissao = fiscal::teNormal;
    c.PathSalvar = runtime::program_path(pasta + "\\XML");
    c.PathSchemas = runtime::program_path(pasta + "\\Schemas");
    // Judged by DadosEmpresa, not by the Emitente member, so DadosEmpresa must be filled
    // beforehand and SetEmitente does not change the environment.
    c.Ambiente = EmpresaHomologacao(DadosEmpresa.CNPJ) ? fiscal::taHomologacao : fiscal::taProducao;
    c.Visualizar = false;
}

void TBibliotecaFiscal::SetEmitente(int Value)
{
    auto q = consulta_empresa(
        "SELECT a.cod_empresa, a.num_cnpj, a.nom_razao_social, a.nom_fantasia, c.sgl_estado, "
        "a.ind_grava_xml_cte FROM tab_empresa a INNER JOIN tab_cidade b ON(b.cod_cidade = "
        "a.cod_cidade) INNER JOIN tab_estado c ON(c.cod_estado = b.cod_estado)\n"
        "WHERE a.cod_empresa = :cod_empresa",
        Value);
    // A company not found is not an error: the code is still set, with CNPJ, state and XML flag
    // empty, which turns saving off.
    const bool achou = !q->IsEmpty();
    const std::string cnpj = achou ? q->FieldByName("num_cnpj").AsString() : "";
    const std::string uf = achou ? q->FieldByName("sgl_estado").AsString() : "";
    const std::string grava_xml = achou ? q->FieldByName("ind_grava_xml_cte").AsString() : "";
    q.reset();

    Emitente.Codigo = Value;
    Emitente.CNPJ = cnpj;
    if (m_preenche_uf)
        Emitente.UF = uf;
    Emitente.DifHorario = StrToIntDef(ObtemParametroEmpresa(76, Value, ""), 0);

    fiscal::settings& c = m_componente.Configuracoes;
    c.Salvar = grava_xml == "S";
    c.UF = uf;
    c.SSLType = TipoSSL(Value);

    std::string certificado;
    runtime::secret senha;
    // An imported certificate ends the search here: the store's dialog is not reached and
    // NumeroSerie is left as it was.
    if (GetCertificadoImportado(Emitente.Codigo, certificado, senha)) {
        // The bytes as the system code page holds them: the text came back from it.
        c.DadosPFX = runtime::utf8_to_cp1252(certificado);
        c.Senha = runtime::secret_utf8_to_cp1252(senha.view());
        return;
    }
    // Without this the previous issuer's certificate bytes and password would stay in the settings
    // for the new one.
    c.DadosPFX.clear();
    c.Senha.clear();
    // A failed store lookup is shown to the user instead of raised, so the issuer stays set, with
    // an empty serial.
    try {
        c.NumeroSerie = GetCertificado(Emitente.Codigo, false);
    } catch (const std::exception& e) {
        c.NumeroSerie.clear();
        MostraInformacao(e.what());
    }
}

std::string TBibliotecaFiscal::GetCertificado(int CodEmpresa, bool Force)
{
    std::string serie;
    TDateTime vencimento = 0;
    // With Force the kept serial is not read, and the empty text leads to the selection below, the
    // same path as a company with none.
    if (!Force) {
        auto q = consulta_empresa(
            "SELECT num_certificado, dta_certificado FROM tab_empresa WHERE cod_empresa = :cod_empresa",
            CodEmpresa);
        if (!q->IsEmpty()) {
            serie = q->FieldByName("num_certificado").AsString();
            vencimento = q->FieldByName("dta_certificado").AsDateTime();
        }
    }
    m_componente.Configuracoes.SSLLib = fiscal::libWinCrypt;

    if (Trim(serie).empty()) {
        const auto escolhido = m_componente.SelecionarCertificado();
        serie = escolhido ? escolhido->serial : "";
        // Kept even when the user chose nothing.
        GravaCertificado(CodEmpresa, serie, escolhido ? escolhido->expiry : 0, false);
    } else if (vencimento > 0 && vencimento < ObtemDataHoraServidor()) {
        MostraAviso("ATENÇÃO\r\nCertificado Vencido em " + DateToStr(vencimento) + "\r\n"
                    + "Selecione um Certificado Válido");
        // Unlike the first choice above, leaving the dialog without a certificate writes nothing:
        // the expired serial stays in tab_empresa and the warning comes back next time, while this
        // call returns an empty serial.
        const auto escolhido = m_componente.SelecionarCertificado();
        serie = escolhido ? escolhido->serial : "";
        if (!serie.empty())
            GravaCertificado(CodEmpresa, serie, escolhido->expiry, true);
    }
    return serie;
}

void TBibliotecaFiscal::GravaCertificado(int CodEmpresa, const std::string& serie,
                                         TDateTime vencimento, bool com_hora)
{
    ExecutaSQL("UPDATE tab_empresa SET num_certificado = :num_certificado, dta_certificado = "
               ":dta_certificado WHERE cod_empresa = :cod_empresa",
               {{"num_certificado", Variant(serie)},
                {"dta_certificado", data_ou_nulo(vencimento, com_hora)},
                {"cod_empresa", Variant(CodEmpresa)}});
}

bool TBibliotecaFiscal::GetCertificadoImportado(int CodEmpresa, std::string& Certificado,
                                                runtime::secret& Senha)
{
    // Cleared first so that a return of false leaves both outputs empty.
    Certificado.clear();
    Senha.clear();
    if (!ExisteTabela("tab_certificado"))
        return false;
    auto q = consulta_empresa(
        "SELECT seq_certificado, des_senha, certificado FROM tab_certificado WHERE cod_empresa = "
        ":cod_empresa",
        CodEmpresa);
    if (q->IsEmpty() || q->FieldByName("seq_certificado").AsInteger() <= 0)
        return false;
    Senha = DescriptografaSenhaSecreta(q->FieldByName("des_senha").AsString());
    // The stored text is undone from the outside in: deciphered first, then unpacked from Base64.
    Certificado = DescompactaBase64(DescriptografaSenha(q->FieldByName("certificado").AsString()));
    return true;
}

TStatusServico TBibliotecaFiscal::StatusServico()
{
    TStatusServico r{-1, "Indisponível", ""};
    try {
        const fiscal::service_answer a = m_componente.ExecutaStatusServico();
        r.Codigo = a.cStat;
        r.Descricao = TComponenteFiscal::MensagemStatus(a.cStat, a.xMotivo);
        r.Detalhes = a.xMotivo + "\r\n" + a.url;
    } catch (const fiscal::service_error& e) {
        // A service_error can name the address tried, so it has its own handler; when it names
        // none, the configured address is shown, or an empty line if that cannot be found.
        r = {-1, "Indisponível",
             e.what() + std::string("\r\n")
                 + (e.url().empty() ? m_componente.EnderecoStatusServico() : e.url())};
    } catch (const std::exception& e) {
        r = {-1, "Indisponível", e.what() + std::string("\r\n") + m_componente.EnderecoStatusServico()};
    }
    return r;
}
