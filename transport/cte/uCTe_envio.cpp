// Transmission, situation query, cancellation and number voiding of the freight bills, and the
// one routine that writes an answer back to the bill's row.
#include <cstdlib>
#include <stdexcept>

#include "base/TkBibl.h"
#include "base/TkBibl_login.h"
#include "base/TkBibl_parametros.h"
#include "base/TkBibl_sql.h"
#include "base/ConnLibrary.h"
#include "runtime/db/connection.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "transport/cte/uCTe.h"
#include "transport/cte/uCTe_exclusao.h"
#include "transport/mdfe/uConhecimentoProprio.h"
#include "transport/fiscal/access_key.h"
#include "transport/fiscal/files.h"
#include "transport/fiscal/schema.h"
#include "transport/fiscal/signature.h"

namespace {

using runtime::db::ftDate;
using runtime::db::ftDateTime;
using runtime::db::TFieldType;

std::string StatusDoCStat(int cStat, bool consulta)
{
    if (cStat == 100) return "A";
    if (cStat == 101) return "C";
    if (cStat >= 103 && cStat <= 105) return "E";
    if (cStat == 110 || cStat == 301) return "D";
    if (cStat >= 201 && cStat <= 999) return consulta ? "P" : "R";
    return "P";
}

Variant Data(TDateTime valor, TFieldType tipo)
{
    return valor > 0 ? Variant::date_time(valor, tipo) : Variant(tipo, std::nullopt);
}

void PreencheColeta(TInfoCTe& info)
{
    if (info.DataCol <= 0) {
        info.DataCol = DateOf(info.DataAut);
        info.HoraCol = FormatDateTime("hh:nn", info.DataAut);
    }
}

fiscal::authority_client Cliente(const TComponenteFiscal& c)
{
    fiscal::authority_settings s;
    s.document = c.Documento;
    s.uf = c.Configuracoes.UF;
    s.environment = std::stoi(fiscal::codigo_ambiente(c.Configuracoes.Ambiente));
    s.https.ssl_type = c.Configuracoes.SSLType;
    s.https.ca_file = c.ArquivoCA;
    s.https.certificate = fiscal::client_certificate_of(fiscal::certificate_of(c.Configuracoes));
    return fiscal::authority_client(std::move(s), fiscal::service_addresses(c.ArquivoServicos));
}

// What the cancellation of a bill undoes beside its own row: its loading (its bills kept) and
// the first pending manifest holding it. Its own freight bill is refreshed after this, once: the
// lookups read the committed rows, so a mirror made earlier in the same transaction would be
// made twice.
void DesfazCancelado(int Sequencia, int Carregamento)
{
    if (Carregamento > 0) DesfazCarregamento(Carregamento, false);
    auto m = NovaQuery();
    m->SQL.Text("SELECT m.seq_mdfe FROM tab_mdfe m INNER JOIN tab_mdfe_ct c ON c.seq_mdfe = m.seq_mdfe "
                "WHERE c.seq_conhecimento = :seq AND m.ind_status = 'P' ORDER BY m.seq_mdfe");
    DefineParametroQuery(*m, "seq", Variant(Sequencia));
    m->Open();
    if (!m->IsEmpty()) ExcluiMDFe(m->Fields(0).AsInteger());
}

}  // namespace

void ExigeLatin1(const std::string& texto, const std::string& oque)
{
    if (runtime::latin1_to_utf8(runtime::utf8_to_latin1(texto)) != texto)
        throw std::runtime_error(oque + " contém caracteres que não podem ser gravados (LATIN1).");
}

std::vector<std::string> TCTeLib::CarregaAssinados(const std::string& Sequencias)
{
    Carrega(Sequencias);
    const fiscal::certificate signer = fiscal::certificate_of(ACBrCTe.Configuracoes);
    std::vector<std::string> assinados;
    for (int i = 0; i < Conhecimentos.Count(); ++i) {
        const std::string xml = Conhecimentos.Items(i).XML();
        ExigeLatin1(xml, "CT-e " + Conhecimentos.Items(i).Chave());
        assinados.push_back(fiscal::sign_xml(xml, "infCte", signer));
    }
    for (std::size_t i = 0; i < assinados.size(); ++i) {
        const std::string raiz = Conhecimentos.Items(static_cast<int>(i)).Modelo() == 67 ? "CTeOS" : "CTe";
        const std::string erros = fiscal::validate_xml(
            assinados[i], ACBrCTe.Configuracoes.PathSchemas /
                              fiscal::schemas::document_schema(raiz, ACBrCTe.Configuracoes.VersaoDF));
        if (!erros.empty())
            throw std::runtime_error("Falha na validação dos dados do conhecimento " +
                                     Conhecimentos.Items(static_cast<int>(i)).Chave() + "\r\n" + erros);
    }
    return assinados;
}

bool TCTeLib::Envia(const std::string& Sequencias)
{
    const std::vector<std::string> assinados = CarregaAssinados(Sequencias);
    const fiscal::settings& conf = ACBrCTe.Configuracoes;
    const bool fsda = conf.FormaEmissao == fiscal::teFSDA;
    const TDateTime agora = fsda ? ObtemDataServidor(true) : 0;

    // Each bill goes in its own request and takes only that request's answer. A request that
    // fails, or an answer that says nothing, stops the batch: the bills answered before it are
    // still written below, so that an authorisation is never lost and sent again.
    std::vector<fiscal::protocol_record> respostas;
    bool transmitido = true;
    if (fsda) {
        respostas.resize(assinados.size());
    } else {
        fiscal::authority_client cliente = Cliente(ACBrCTe);
        for (std::size_t i = 0; i < assinados.size(); ++i) {
            try {
                fiscal::protocol_record p =
                    cliente.authorise(assinados[i], Conhecimentos.Items(static_cast<int>(i)).Chave());
                if (p.cStat == 0 && p.chave.empty()) {
                    transmitido = false;
                    break;
                }
                respostas.push_back(std::move(p));
            } catch (const fiscal::service_error&) {
                transmitido = false;
                break;
            }
        }
    }

    // Every answered bill is written even when one of them fails; the first failure is raised.
    std::exception_ptr primeiro;
    for (std::size_t i = 0; i < respostas.size(); ++i) {
        const TConhecimento& doc = Conhecimentos.Items(static_cast<int>(i));
        const fiscal::protocol_record& prot = respostas[i];
        const int seq = static_cast<int>(doc.infCte().find("ide")->number("cCT"));
        try {
            TInfoCTe info = GetInfoCTe(seq);
            info.FormaEmissao = fiscal::codigo_forma_emissao(conf.FormaEmissao);
            info.Sequencia = seq;
            info.CodSituacao = prot.cStat;
            info.DesSituacao = prot.xMotivo;
            info.Status = StatusDoCStat(prot.cStat, false);
            // Only a protocol of the bill's own says it was authorised, cancelled or denied; the
            // status of a message refused as a whole never does.
            if (prot.chave.empty() && (info.Status == "A" || info.Status == "C" || info.Status == "D"))
                info.Status = "P";
            info.Chave = fsda ? doc.Chave() : prot.chave;
            info.Xml = assinados[i];
            info.ProtAut = prot.nProt;
            info.ProtCan.clear();
            info.DataAut = fsda ? agora : prot.DataRecbto;
            info.DataCan = 0;
            info.UsuarioAut = DadosUsuario.NomUsuario;
            info.UsuarioCan.clear();
            const fiscal::xml::group* supl = doc.CTe.find("infCTeSupl");
            info.QrCodCTe = supl ? supl->text("qrCodCTe") : "";
            if (info.Status == "A") PreencheColeta(info);
            SetStatus(info);
            if (info.Status == "A" && AoAutorizar) AoAutorizar(std::to_string(seq));
        } catch (...) {
            if (!primeiro) primeiro = std::current_exception();
        }
    }
    if (primeiro) std::rethrow_exception(primeiro);
    return transmitido;
}

std::string TCTeLib::Valida(int Sequencia)
{
    try {
        CarregaAssinados(std::to_string(Sequencia));
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

TInfoCTe TCTeLib::Consulta(int Sequencia)
{
    TInfoCTe info = GetInfoCTe(Sequencia);
    const TInfoCTe guardado = info;
    info.Sequencia = 0;
    if (Trim(info.Chave).empty()) {
        const std::vector<std::string> assinados = CarregaAssinados(std::to_string(Sequencia));
        info.Xml = assinados.at(0);
        info.Chave = Conhecimentos.Items(0).Chave();
    }
    const fiscal::service_answer r = Cliente(ACBrCTe).situation(info.Chave);
    info.Sequencia = Sequencia;
    info.CodSituacao = r.cStat;
    info.DesSituacao = r.xMotivo;
    info.Status = StatusDoCStat(r.cStat, true);

    // A bill the authority already decided is not turned back into a pending one by a
    // rejected query: only the answer's code and text go back to the caller.
    if (info.Status == "P" && (guardado.Status == "A" || guardado.Status == "C" || guardado.Status == "D")) {
        TInfoCTe mantido = guardado;
        mantido.CodSituacao = r.cStat;
        mantido.DesSituacao = r.xMotivo;
        return mantido;
    }

    for (const auto& p : r.protocols)
        if (!p.nProt.empty()) {
            info.DataAut = p.DataRecbto;
            info.ProtAut = p.nProt;
            break;
        }
    for (const auto& e : r.events)
        if (e.tpEvento == "110111") {
            info.DataCan = e.DataRegEvento;
            info.ProtCan = e.nProt;
        }
    if (info.Status == "C" && Trim(info.ProtCan).empty()) {
        info.DataCan = r.DataRecbto;
        info.ProtCan = r.protocols.empty() ? "" : r.protocols.front().nProt;
    }
    if (info.Status == "A" || info.Status == "C") {
        if (info.UsuarioAut.empty()) info.UsuarioAut = DadosUsuario.NomUsuario;
        if (info.Status == "C" && info.UsuarioCan.empty()) info.UsuarioCan = DadosUsuario.NomUsuario;
        if (info.Status == "A") PreencheColeta(info);
    }
    if (info.Status == "P") {
        info.Xml.clear();
        info.Chave.clear();
        info.DesSituacao.clear();
        info.CodSituacao = 0;
    }
    if (info.Status == "C" && guardado.Status != "C") {
        // The authority cancelled a bill recorded otherwise (its cancellation answered but not
        // recorded here): the cancellation is finished as Cancela does it, all of it or none.
        // A bill already recorded cancelled is not undone twice.
        runtime::db::transaction tx(*DMBiblioteca->Conexao);
        DesfazCancelado(Sequencia, info.SeqCarregamento);
        SetStatus(info);
        tx.commit();
    } else {
        SetStatus(info);
    }
    if (info.Status == "A" && guardado.Status != "A" && AoAutorizar) AoAutorizar(std::to_string(Sequencia));
    return info;
}

void TCTeLib::SetStatus(const TInfoCTe& InfoCTe)
{
    ExigeLatin1(InfoCTe.Xml, "O XML do conhecimento " + std::to_string(InfoCTe.Sequencia));
    const fiscal::settings& conf = ACBrCTe.Configuracoes;
    ExecutaSQL(
        "UPDATE tab_tr_conhecimento_frete SET ind_status = :ind_status, dta_coleta = :dta_coleta, "
        "hra_coleta = :hra_coleta, cod_situacao_cte = :cod_situacao_cte, des_situacao_cte = :des_situacao_cte, "
        "ind_ambiente = :ind_ambiente, ind_emissao = :ind_emissao, num_protocolo_aut = :num_protocolo_aut, "
        "nom_usuario_aut = :nom_usuario_aut, dta_autorizacao = :dta_autorizacao, "
        "num_protocolo_can = :num_protocolo_can, nom_usuario_can = :nom_usuario_can, "
        "dta_cancelamento = :dta_cancelamento, num_chave_cte = :num_chave_cte, qr_cod_cte = :qr_cod_cte, "
        "xml_cte = :xml_cte WHERE seq_conhecimento = :seq_conhecimento",
        {{"ind_status", Variant(InfoCTe.Status)},
         {"dta_coleta", Data(InfoCTe.DataCol, ftDate)},
         {"hra_coleta", Variant(InfoCTe.HoraCol)},
         {"cod_situacao_cte", Variant(InfoCTe.CodSituacao > 0 ? std::to_string(InfoCTe.CodSituacao) : "")},
         {"des_situacao_cte", Variant(InfoCTe.DesSituacao)},
         {"ind_ambiente", Variant(fiscal::codigo_ambiente(conf.Ambiente))},
         {"ind_emissao", Variant(fiscal::codigo_forma_emissao(conf.FormaEmissao))},
         {"num_protocolo_aut", Variant(InfoCTe.ProtAut)},
         {"nom_usuario_aut", Variant(InfoCTe.UsuarioAut)},
         {"dta_autorizacao", Data(InfoCTe.DataAut, ftDateTime)},
         {"num_protocolo_can", Variant(InfoCTe.ProtCan)},
         {"nom_usuario_can", Variant(InfoCTe.UsuarioCan)},
         {"dta_cancelamento", Data(InfoCTe.DataCan, ftDateTime)},
         {"num_chave_cte", Variant(InfoCTe.Chave)},
         {"qr_cod_cte", Variant(InfoCTe.QrCodCTe)},
         {"xml_cte", Variant(InfoCTe.Xml)},
         {"seq_conhecimento", Variant(InfoCTe.Sequencia)}});
    if (InfoCTe.SeqCarregamento > 0)
        ExecutaSQL("UPDATE tab_tr_carregamento_cota SET dta_coleta = :dta_coleta, hra_coleta = :hra_coleta "
                   "WHERE seq_carregamento = :seq_carregamento",
                   {{"dta_coleta", Data(InfoCTe.DataCol, ftDate)},
                    {"hra_coleta", Variant(InfoCTe.HoraCol)},
                    {"seq_carregamento", Variant(InfoCTe.SeqCarregamento)}});
    GeraConhecimentoProprio(InfoCTe.Sequencia, 0, CamposPartilha);
}

void TCTeLib::Cancela(int Sequencia, const std::string& Just)
{
    ExigeLatin1(Just, "A justificativa");
    const TDateTime evento = Now() + Emitente.DifHorario / HoursPerDay;
    auto q = NovaQuery();
    q->SQL.Text(
        "SELECT c.num_conhecimento, c.num_chave_cte, c.num_protocolo_aut, c.xml_cte, c.seq_carregamento, "
        "e.num_cnpj\n"
        "FROM tab_tr_conhecimento_frete c\n"
        "INNER JOIN tab_empresa e ON e.cod_empresa = c.cod_empresa\n"
        "INNER JOIN tab_modelo_documento_fiscal m ON m.cod_modelo_documento = c.cod_modelo_documento\n"
        "WHERE c.seq_conhecimento = :seq");
    DefineParametroQuery(*q, "seq", Variant(Sequencia));
    q->Open();
    if (q->IsEmpty())
        throw std::runtime_error("Conhecimento " + std::to_string(Sequencia) + " não encontrado.");
    const int carregamento = q->FieldByName("seq_carregamento").AsInteger();
    const fiscal::settings& conf = ACBrCTe.Configuracoes;
    const int ambiente = std::stoi(fiscal::codigo_ambiente(conf.Ambiente));
    const fiscal::event_request pedido = fiscal::cancellation_event(
        fiscal::document_kind::CTe, ambiente, conf.UF, q->FieldByName("num_cnpj").AsString(),
        q->FieldByName("num_chave_cte").AsString(), evento, q->FieldByName("num_protocolo_aut").AsString(), Just);
    // Only the answer to this bill's own cancellation comes back; any other is refused before
    // anything below is touched.
    const fiscal::event_record e =
        Cliente(ACBrCTe).register_event(pedido, fiscal::signed_event(pedido, fiscal::certificate_of(conf)));
    if (Trim(e.chave).empty() || Trim(e.nProt).empty())
        throw std::runtime_error("Evento rejeitado: " + std::to_string(e.cStat) + " - " + e.xMotivo);

    // The authority has cancelled the bill: its answer is saved before anything else can fail,
    // so that the protocol is kept whatever follows. xml_cte keeps the signed, authorised
    // document the carrier must keep (and GeraXML writes); the event's answer is a file of its
    // own beside it. The key names the file only when it is 44 digits.
    fiscal::save_xml_file(
        conf.PathSalvar / fiscal::key_file_name("", e.chave, "-" + pedido.tpEvento + "-retEventoCTe.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + e.xml, true);
    // The bill's row, its loading, its pending manifest and its own freight bill move together
    // or not at all; a failure leaves the bill as it was, and a later Consulta, finding it
    // cancelled, finishes the cancellation. The authority's reason text is written as the
    // database keeps text; the answer's file keeps it as answered.
    runtime::db::transaction tx(*DMBiblioteca->Conexao);
    ExecutaSQL("UPDATE tab_tr_conhecimento_frete SET ind_status = 'C', cod_situacao_cte = '101', "
               "des_situacao_cte = :motivo, num_protocolo_can = :protocolo, dta_cancelamento = :data, "
               "nom_usuario_can = :usuario, des_motivo_can = :just "
               "WHERE seq_conhecimento = :seq",
               {{"motivo", Variant(e.xMotivo)},
                {"protocolo", Variant(e.nProt)},
                {"data", Data(e.DataRegEvento, ftDateTime)},
                {"usuario", Variant(DadosUsuario.NomUsuario)},
                {"just", Variant(Just)},
                {"seq", Variant(Sequencia)}});
    DesfazCancelado(Sequencia, carregamento);
    GeraConhecimentoProprio(Sequencia, 0, CamposPartilha);
    tx.commit();
}

bool TCTeLib::Inutiliza(int Ano, int Modelo, int Serie, int NumeroIni, int NumeroFim, const std::string& Justificativa)
{
    ExigeLatin1(Justificativa, "A justificativa");
    const fiscal::settings& conf = ACBrCTe.Configuracoes;
    fiscal::voiding_request pedido;
    pedido.environment = std::stoi(fiscal::codigo_ambiente(conf.Ambiente));
    pedido.uf = conf.UF;
    pedido.ano = Ano;
    pedido.CNPJ = Emitente.CNPJ;
    pedido.modelo = Modelo;
    pedido.serie = Serie;
    pedido.numero_inicial = NumeroIni;
    pedido.numero_final = NumeroFim;
    pedido.xJust = Justificativa;
    // Only the answer to this range's own voiding comes back; any other is refused before
    // anything is recorded. A refusal records nothing, whatever protocol it carries.
    const fiscal::protocol_record r =
        Cliente(ACBrCTe).register_voiding(pedido, fiscal::signed_voiding(pedido, fiscal::certificate_of(conf)));
    constexpr int voided = 102;  // "Inutilização de número homologado"
    if (Trim(r.nProt).empty() || r.cStat != voided) return false;
    ExecutaSQL("INSERT INTO tab_tr_inutilizacao_numeracao (seq_inutilizacao, cod_empresa, num_ano, num_modelo, "
               "num_serie, num_inicio, num_fim, des_justificativa, num_protocolo, nom_usuario) "
               "SELECT COALESCE(MAX(seq_inutilizacao), 0) + 1, :empresa, :ano, :modelo, :serie, :inicio, :fim, "
               ":just, :protocolo, :usuario FROM tab_tr_inutilizacao_numeracao",
               {{"empresa", Variant(Emitente.Codigo)},
                {"ano", Variant(Ano)},
                {"modelo", Variant(Modelo)},
                {"serie", Variant(Serie)},
                {"inicio", Variant(NumeroIni)},
                {"fim", Variant(NumeroFim)},
                {"just", Variant(Justificativa)},
                {"protocolo", Variant(r.nProt)},
                {"usuario", Variant(DadosUsuario.NomUsuario)}});
    return true;
}

int TCTeLib::VerificaNumeracaoInutilizada(const std::string& Numero, const std::string& Serie)
{
    const int numero = StrToIntDef(RemoveZerosEsquerda(Numero), 0);
    const int serie = StrToIntDef(RemoveZerosEsquerda(Serie), 0);
    return ObtemInteiroSQL("SELECT seq_inutilizacao FROM tab_tr_inutilizacao_numeracao WHERE num_modelo = 57 "
                           "AND num_serie = :serie AND :numero BETWEEN num_inicio AND num_fim "
                           "ORDER BY seq_inutilizacao",
                           {{"serie", Variant(serie)}, {"numero", Variant(numero)}});
}

std::string TCTeLib::GetCNPJTomador(const TConhecimento& Cte)
{
    const fiscal::xml::group& inf = Cte.infCte();
    const fiscal::xml::group* ide = inf.find("ide");
    const auto documento = [&](const char* parte) -> std::string {
        const fiscal::xml::group* g = inf.find(parte);
        if (!g) return {};
        const std::string cnpj = g->text("CNPJ");
        return cnpj.empty() ? g->text("CPF") : cnpj;
    };
    std::string r;
    if (const fiscal::xml::group* toma3 = ide ? ide->find("toma3") : nullptr) {
        static const char* const partes[] = {"rem", "exped", "receb", "dest"};
        const std::string toma = toma3->text("toma");
        if (toma.size() == 1 && toma[0] >= '0' && toma[0] <= '3') r = documento(partes[toma[0] - '0']);
    }
    if (r.empty())
        if (const fiscal::xml::group* toma4 = ide ? ide->find("toma4") : nullptr) {
            r = toma4->text("CNPJ");
            if (r.empty()) r = toma4->text("CPF");
        }
    return r;
}
