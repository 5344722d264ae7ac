// Transmission, situation, status record, cancellation, closing and XML files of the manifests.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/TkBibl.h"
#include "base/uBiblPadrao3.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "transport/fiscal/access_key.h"
#include "transport/fiscal/files.h"
#include "transport/mdfe/uMDFe.h"

using runtime::db::ftDateTime;

namespace {

// Turns the authority's code into the letter kept in ind_status; envio is true for the answer to a
// sending and false for a query. Code 204 gives "R" when sending but "P" when querying, and a code
// outside the listed ranges, 0 included, gives "P" in both.
std::string StatusDoCodigo(int cStat, bool envio)
{
    if (cStat == 100)
        return "A";
    if (cStat == 101)
        return "C";
    if (cStat >= 103 && cStat <= 105)
        return "E";
    if (cStat == 132)
        return "F";
    // The query never says "rejected": a rejected manifest is simply pending again.
    if (envio && cStat >= 203 && cStat <= 999)
        return "R";
    return "P";
}

// A TDateTime of 0 stands for "no date". Stored as a value it would read as 30 December 1899, so
// zero and negative dates become a null that still carries the date-time type.
Variant DataHoraOuNulo(TDateTime valor)
{
    return valor <= 0 ? Variant(ftDateTime, std::nullopt) : Variant::date_time(valor, ftDateTime);
}

// Length of a UTF-8 character, read from its first byte: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3
// and 0xF0 gives 4. A byte that cannot start a character, such as 0x80, counts as 1, so the scan
// that uses this length still advances.
std::size_t TamanhoCaractere(unsigned char c)
{
    return c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
}

// A text must come back from the database as it went in: a character the connection's
// character set lacks would come back as "?" (in a signed document, breaking the signature).
// Oque names the text in the message.
void VerificaCaracteres(const std::string& xml, const std::string& Oque)
{
    // A UTF-8 connection holds every character and needs no test. For other character sets the
    // whole text makes the round trip first, and the slower scan below runs only when it came back
    // different.
    const runtime::code_page cp = ConexaoBiblioteca().client_code_page();
    if (cp == runtime::code_page::utf8 || runtime::to_utf8(runtime::from_utf8(xml, cp), cp) == xml)
        return;
    std::string faltam;
    for (std::size_t i = 0; i < xml.size();) {
        // The length is capped at the bytes left: a final 0xE2 announces three bytes, but only one
        // remains, so n becomes 1 and i stops exactly at the end.
        const std::size_t n = std::min(TamanhoCaractere(static_cast<unsigned char>(xml[i])), xml.size() - i);
        const std::string c = xml.substr(i, n);
        // Each lost character is listed once, however often it occurs, so the message stays short
        // enough to act on.
        if (runtime::to_utf8(runtime::from_utf8(c, cp), cp) != c && faltam.find(c) == std::string::npos)
            faltam += (faltam.empty() ? "" : " ") + c;
        i += n;
    }
    // The text as a whole has already failed the round trip, so this raises whatever the scan
    // collected.
    throw std::runtime_error(Oque + " tem caracteres que o banco de dados não guarda: " + faltam);
}

// For sequence 12 the message begins "Seq. 12: O manifesto tem caracteres", which tells the
// operator which manifest of a batch to correct.
void VerificaCaracteres(const std::string& xml, int Sequencia)
{
    VerificaCaracteres(xml, "Seq. " + std::to_string(Sequencia) + ": O manifesto");
}

// The cMDF field carries the manifest's seq_mdfe. It is the only link from a loaded document back
// to its table row, and Envia updates the row it names, so the loader must keep writing the
// sequence there.
int SequenciaDoManifesto(TManifesto& m) { return static_cast<int>(m.ide().number("cMDF")); }

// A document without the infMDFeSupl group gives an empty text instead of an error.
std::string QRCodeDoManifesto(TManifesto& m)
{
    const fiscal::xml::group* supl = m.MDFe.find("infMDFeSupl");
    return supl ? supl->text("qrCodMDFe") : std::string();
}

// cod_estado_ibge and cod_municipio_ibge of an ERP city; a city without its IBGE row fails the
// conversion.
void CodigosIBGE(int CodCidade, int& cUF, int& cMun)
{
    auto q = NovaQuery();
    // The city code is the state code followed by the municipality code: 35 and 50308 give
    // 3550308, while cUF receives 35 alone.
    q->SQL.Add("select b.cod_uf as cod_estado_ibge, b.cod_uf || b.cod_municipio as cod_municipio_ibge");
    q->SQL.Add("from tab_cidade a left join tab_municipio_ibge b on (b.seq_municipio_ibge = a.seq_municipio_ibge)");
    q->SQL.Add("where a.cod_cidade = :cod_cidade");
    q->ParamByName("cod_cidade").AsInteger(CodCidade);
    q->Open();
    // An unknown city and a city without an IBGE row both end as empty text here. StrToInt raises
    // on it, so a closing event is never built with a zero code.
    const std::string uf = q->IsEmpty() ? "" : q->FieldByName("cod_estado_ibge").AsString();
    const std::string mun = q->IsEmpty() ? "" : Copy(q->FieldByName("cod_municipio_ibge").AsString(), 1, 10);
    cUF = StrToInt(Trim(uf));
    cMun = StrToInt(Trim(mun));
}

// What an event needs from the stored manifest: its key, its authorisation protocol and the digits
// of the issuing company's CNPJ.
struct ManifestoEvento {
    std::string chave, protocolo, cnpj;
};

// The inner join makes a manifest whose company row is absent count as not found, so no event is
// built without a CNPJ.
ManifestoEvento LeManifestoEvento(int Sequencia)
{
    auto q = NovaQuery();
    q->SQL.Add("select a.num_chave_mdfe, a.num_protocolo_aut, b.num_cnpj from tab_mdfe a");
    q->SQL.Add("inner join tab_empresa b on (b.cod_empresa = a.cod_empresa) where a.seq_mdfe = :seq_mdfe");
    q->ParamByName("seq_mdfe").AsInteger(Sequencia);
    q->Open();
    if (q->IsEmpty())
        throw std::runtime_error("Manifesto de Sequência " + std::to_string(Sequencia) + " não encontrado");
    return {q->FieldByName("num_chave_mdfe").AsString(), q->FieldByName("num_protocolo_aut").AsString(),
            ExtraiNumeros(q->FieldByName("num_cnpj").AsString())};
}

// The answers that carry a key and a protocol, each given to grava; none raises with the
// authority's reason, so that a refusal is not taken for a recorded event. Each answer is the
// one to its own request's event (EnviarEvento), so it is recorded for the manifest sent.
template <class Grava>
void GravaRespostasEvento(const std::vector<fiscal::event_record>& respostas, Grava grava)
{
    bool gravou = false;
    for (const fiscal::event_record& e : respostas) {
        // Key and protocol together are the proof that the event was registered; an answer lacking
        // either is passed over, and one complete answer is enough to avoid the exception below.
        if (Trim(e.chave).empty() || Trim(e.nProt).empty())
            continue;
        grava(e);
        gravou = true;
    }
    if (gravou)
        return;
    // Only the first answer supplies the reason. An empty list gives code 0 and no text, and still
    // raises.
    const int cStat = respostas.empty() ? 0 : respostas.front().cStat;
    const std::string xMotivo = respostas.empty() ? std::string() : respostas.front().xMotivo;
    throw std::runtime_error("Evento rejeitado: " + std::to_string(cStat) + " - " + xMotivo);
}

// The event batch number: whole days of the local date and time.
int LoteEvento() { return static_cast<int>(Trunc(Now())); }

}  // namespace

// Returns an open query ordered by seq_mdfe, whatever the order of the list. Colunas becomes part
// of the statement itself, so it must be a column list written in code; the sequences travel as a
// parameter.
std::unique_ptr<TFDQuery> AbreManifestos(const std::string& Colunas, const std::string& Sequencias)
{
    std::string lista;
    // Each piece is rebuilt from an integer so that the cast to integer[] cannot fail on stray
    // text: "12, x,7" becomes "12,0,7", and the 0 can only match a row numbered 0.
    for (const std::string& peca : DivideTexto(Sequencias, ','))
        lista.append(lista.empty() ? "" : ",").append(std::to_string(StrToIntDef(Trim(peca), 0)));
    auto q = NovaQuery();
    q->SQL.Add("select " + Colunas + " from tab_mdfe");
    q->SQL.Add("where seq_mdfe = any(string_to_array(:lista, ',')::integer[]) order by seq_mdfe");
    q->ParamByName("lista").AsString(lista);
    q->Open();
    return q;
}

// Needs ConfiguraACBrMDFe to have run. The order matters: Validar checks the signed text, and
// XMLAssinado, which must survive storage unchanged, is filled by Assinar. Any failing step
// raises, and since Envia calls this first, nothing has been transmitted by then.
void TMDFeLib::PreparaManifestos(const std::string& Sequencias)
{
    Carrega(Sequencias);
    ACBrMDFe.Assinar();
    ACBrMDFe.Validar();
    for (int i = 0; i < ACBrMDFe.Manifestos.Count(); ++i) {
        TManifesto& m = ACBrMDFe.Manifestos.Items(i);
        VerificaCaracteres(m.XMLAssinado, SequenciaDoManifesto(m));
    }
}

// Runs the preparation of a sending without transmitting. An empty result means the manifest
// passed; otherwise the text is the error. Configuration stays outside the try, so its errors are
// raised, not returned.
std::string TMDFeLib::Valida(int Sequencia)
{
    ConfiguraACBrMDFe();
    try {
        PreparaManifestos(std::to_string(Sequencia));
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The whole list is prepared before the first transmission, so one manifest that fails signing or
// validation stops all of them while none has been sent. The answers are then written to the table
// by registra, on success and on failure alike.
bool TMDFeLib::Envia(const std::string& Sequencias)
{
    ConfiguraACBrMDFe();
    PreparaManifestos(Sequencias);
    // Day, hour, minute and second followed by a digit from 0 to 8: the 5th at 14:30:09 with a 4
    // gives "051430094".
    const std::string lote =
        FormatDateTime("ddhhnnss", ObtemDataServidor(true)) + std::to_string(std::rand() % 9);

    auto registra = [this] {
        const fiscal::settings& cfg = ACBrMDFe.Configuracoes;
        for (int i = 0; i < ACBrMDFe.Manifestos.Count(); ++i) {
            TManifesto& m = ACBrMDFe.Manifestos.Items(i);
            // A manifest without an answer keeps its row untouched, so a batch that stops halfway
            // changes only the rows the authority spoke about.
            if (!m.Respondido)
                continue;
            // A fresh record for each manifest keeps one answer's data out of the next row.
            // SetStatus writes the closing and cancellation columns too, from the defaults of this
            // record.
            TInfoMDFe info;
            info.Sequencia = SequenciaDoManifesto(m);
            info.CodSituacao = m.Protocolo.cStat;
            info.DesSituacao = m.Protocolo.xMotivo;
            info.Status = StatusDoCodigo(m.Protocolo.cStat, true);
            // Only a protocol of the manifest's own says it was authorised, cancelled or closed.
            if (m.Protocolo.chave.empty() && (info.Status == "A" || info.Status == "C" || info.Status == "F"))
                info.Status.assign(1, 'P');
            // A refusal whose protocol names no key leaves the stored key empty; Consulta then
            // derives the key again from the rebuilt document.
            info.Chave = m.Protocolo.chave;
            info.Xml = m.XMLAssinado;
            info.ProtAut = m.Protocolo.nProt;
            info.DataAut = m.Protocolo.DataRecbto;
            info.UsuarioAut = DadosUsuario.NomUsuario;
            info.QrCodMDFe = QRCodeDoManifesto(m);
            info.FormaEmissao = fiscal::codigo_forma_emissao(cfg.FormaEmissao);
            SetStatus(info);
        }
    };
    bool enviou = false;
    try {
        enviou = ACBrMDFe.Enviar(lote);
    } catch (...) {
        // What the authority already answered is recorded before the failure is passed on:
        // an authorised manifest left pending here would be sent again.
        registra();
        throw;
    }
    // An answer that said nothing stops the batch; the manifests answered before it are kept.
    registra();
    return enviou;
}

// Asks the authority about one manifest and brings its row into line with the answer. The row is
// read first because SetStatus rewrites all its columns: users, key and XML not carried over in r
// would be lost.
TInfoMDFe TMDFeLib::Consulta(int Sequencia)
{
    ConfiguraACBrMDFe();
    TInfoMDFe r;
    {
        auto q = NovaQuery();
        q->SQL.Add("select ind_status, num_chave_mdfe, ind_emissao, nom_usuario_aut, nom_usuario_enc,");
        q->SQL.Add("nom_usuario_can, xml_mdfe, qr_cod_mdfe from tab_mdfe where seq_mdfe = :seq_mdfe");
        q->ParamByName("seq_mdfe").AsInteger(Sequencia);
        q->Open();
        if (!q->IsEmpty()) {
            r.Status = q->FieldByName("ind_status").AsString();
            r.Chave = q->FieldByName("num_chave_mdfe").AsString();
            r.FormaEmissao = q->FieldByName("ind_emissao").AsString();
            r.UsuarioAut = q->FieldByName("nom_usuario_aut").AsString();
            r.UsuarioEnc = q->FieldByName("nom_usuario_enc").AsString();
            r.UsuarioCan = q->FieldByName("nom_usuario_can").AsString();
            r.Xml = q->FieldByName("xml_mdfe").AsString();
            r.QrCodMDFe = q->FieldByName("qr_cod_mdfe").AsString();
        }
    }
    // The stored values are set aside because r is overwritten below, and the last step may have
    // to put them back.
    const std::string status_gravado = r.Status;
    const std::string chave_gravada = r.Chave;
    const std::string xml_gravado = r.Xml;

    // Without a stored key the document is built and signed again to obtain one, so a manifest
    // whose answer never arrived can still be queried. The rebuilt text goes into r.Xml and is
    // stored if the authority recognises the key.
    if (Trim(r.Chave).empty()) {
        PreparaManifestos(std::to_string(Sequencia));
        // Items raises std::out_of_range if no document was loaded for the sequence.
        TManifesto& m = ACBrMDFe.Manifestos.Items(0);
        r.Xml = m.XMLAssinado;
        r.Chave = m.Chave();
    }
    if (Trim(r.Chave).empty())
        throw std::runtime_error("Este manifesto não possui chave de acesso");

    const fiscal::service_answer a = ACBrMDFe.Consulta(r.Chave);
    r.Sequencia = Sequencia;
    r.CodSituacao = a.cStat;
    r.DesSituacao = a.xMotivo;
    r.Status = StatusDoCodigo(a.cStat, false);
    // Only the first protocol counts. With none, an empty record takes its place, so the reads
    // below find empty fields.
    const fiscal::protocol_record protocolo = a.protocols.empty() ? fiscal::protocol_record{} : a.protocols.front();
    if (!protocolo.nProt.empty()) {
        r.DataAut = protocolo.DataRecbto;
        r.ProtAut = protocolo.nProt;
    }
    // Type 110111 is the cancellation and 110112 the closing. When a type occurs more than once,
    // the last one in the answer's order wins.
    for (const fiscal::event_record& e : a.events) {
        if (e.tpEvento == "110111") {
            r.DataCan = e.DataRegEvento;
            r.ProtCan = e.nProt;
        } else if (e.tpEvento == "110112") {
            r.DataEnc = e.DataRegEvento;
            r.ProtEnc = e.nProt;
        }
    }
    // Without its event, the answer's own protocol and time stand for the cancellation or
    // the closing.
    const TDateTime recebido = a.DataRecbto > 0 ? a.DataRecbto : protocolo.DataRecbto;
    if (r.Status == "C" && Trim(r.ProtCan).empty()) {
        r.DataCan = recebido;
        r.ProtCan = protocolo.nProt;
    }
    if (r.Status == "F" && Trim(r.ProtEnc).empty()) {
        r.DataEnc = recebido;
        r.ProtEnc = protocolo.nProt;
    }
    if (r.Status == "A" || r.Status == "F" || r.Status == "C") {
        // The current user is filled in only where no name is stored, so querying a manifest does
        // not take its authorisation, closing or cancellation away from whoever performed it.
        if (r.UsuarioAut.empty())
            r.UsuarioAut = DadosUsuario.NomUsuario;
        if (r.Status == "F" && r.UsuarioEnc.empty())
            r.UsuarioEnc = DadosUsuario.NomUsuario;
        if (r.Status == "C" && r.UsuarioCan.empty())
            r.UsuarioCan = DadosUsuario.NomUsuario;
    }
    if (r.Status == "P") {
        // An authorised, cancelled or closed manifest is a legal document: an answer that
        // cannot place it does not undo it. The answer is shown, not stored.
        if (status_gravado == "A" || status_gravado == "C" || status_gravado == "F") {
            // The caller gets the stored status, key and XML together with the code and text of
            // this answer; returning here skips SetStatus, so the row stays as it was.
            r.Status = status_gravado;
            r.Chave = chave_gravada;
            r.Xml = xml_gravado;
            return r;
        }
        // For a manifest not yet final, key, XML and the answer's text are emptied before storing.
        // A row at "E" whose query answers 217 becomes "P" with no key, and its code column is
        // left blank because SetStatus writes 0 as an empty text.
        r.Xml.clear();
        r.Chave.clear();
        r.DesSituacao.clear();
        r.CodSituacao = 0;
    }
    SetStatus(r);
    return r;
}

// Writes the whole fiscal state of one row, not just the fields that changed: whatever the caller
// leaves empty in the record empties its column. Fill the record completely, as Consulta does by
// reading the row first.
void TMDFeLib::SetStatus(const TInfoMDFe& InfoMDFe)
{
    // Checked before the update, so an XML the database cannot hold raises while the row still has
    // its former contents.
    VerificaCaracteres(InfoMDFe.Xml, InfoMDFe.Sequencia);
    const std::string ambiente = fiscal::codigo_ambiente(ACBrMDFe.Configuracoes.Ambiente);
    // The QR text is composed again at each write from the key and the configured environment, so
    // it follows the key stored beside it.
    ExecutaSQL(
        "update tab_mdfe set ind_status = :ind_status, cod_situacao_mdfe = :cod_situacao_mdfe,\n"
        "des_situacao_mdfe = :des_situacao_mdfe, ind_ambiente = :ind_ambiente, ind_emissao = :ind_emissao,\n"
        "num_protocolo_aut = :num_protocolo_aut, nom_usuario_aut = :nom_usuario_aut,\n"
        "dta_autorizacao = :dta_autorizacao, num_protocolo_enc = :num_protocolo_enc,\n"
        "nom_usuario_enc = :nom_usuario_enc, dta_encerramento = :dta_encerramento,\n"
        "num_protocolo_can = :num_protocolo_can, nom_usuario_can = :nom_usuario_can,\n"
        "dta_cancelamento = :dta_cancelamento, num_chave_mdfe = :num_chave_mdfe,\n"
        "qr_cod_mdfe = :qr_cod_mdfe, xml_mdfe = :xml_mdfe\n"
        "where seq_mdfe = :seq_mdfe",
        {{"ind_status", Variant(InfoMDFe.Status)},
         {"cod_situacao_mdfe", Variant(InfoMDFe.CodSituacao > 0 ? std::to_string(InfoMDFe.CodSituacao) : "")},
         {"des_situacao_mdfe", Variant(InfoMDFe.DesSituacao)},
         {"ind_ambiente", Variant(ambiente)},
         {"ind_emissao", Variant(InfoMDFe.FormaEmissao)},
         {"num_protocolo_aut", Variant(InfoMDFe.ProtAut)},
         {"nom_usuario_aut", Variant(InfoMDFe.UsuarioAut)},
         {"dta_autorizacao", DataHoraOuNulo(InfoMDFe.DataAut)},
         {"num_protocolo_enc", Variant(InfoMDFe.ProtEnc)},
         {"nom_usuario_enc", Variant(InfoMDFe.UsuarioEnc)},
         {"dta_encerramento", DataHoraOuNulo(InfoMDFe.DataEnc)},
         {"num_protocolo_can", Variant(InfoMDFe.ProtCan)},
         {"nom_usuario_can", Variant(InfoMDFe.UsuarioCan)},
         {"dta_cancelamento", DataHoraOuNulo(InfoMDFe.DataCan)},
         {"num_chave_mdfe", Variant(InfoMDFe.Chave)},
         {"qr_cod_mdfe", Variant(TextoQRCodeMDFe(URLQRCodeMDFe + "/mdfe/qrCode", InfoMDFe.Chave, ambiente))},
         {"xml_mdfe", Variant(InfoMDFe.Xml)},
         {"seq_mdfe", Variant(InfoMDFe.Sequencia)}});
}

// Registers a cancellation with the authority and only then marks the row. Whether the manifest
// may still be cancelled is left to the authority: a refusal comes back as an exception and the
// row does not change.
void TMDFeLib::Cancela(int Sequencia, TDateTime DtaCancelamento, const std::string& Motivo)
{
    ConfiguraACBrMDFe();
    // The reason is recorded with the cancellation: one the database cannot keep is refused
    // before the authority registers anything.
    VerificaCaracteres(Motivo, "O motivo do cancelamento");
    // EnviarEvento sends everything in the list, so an event left from an earlier call would go
    // out again.
    ACBrMDFe.Eventos.clear();
    const fiscal::settings& cfg = ACBrMDFe.Configuracoes;
    const ManifestoEvento m = LeManifestoEvento(Sequencia);
    ACBrMDFe.Eventos.push_back(fiscal::cancellation_event(
        fiscal::document_kind::MDFe, std::stoi(fiscal::codigo_ambiente(cfg.Ambiente)), cfg.UF, m.cnpj, m.chave,
        DtaCancelamento, m.protocolo, Motivo));
    // Runs only for an answer with key and protocol. The fixed 'C' and 101 are the pair
    // StatusDoCodigo yields for a cancelled manifest. Only cancellation and situation columns are
    // written, so the authorisation data and the signed XML stay.
    GravaRespostasEvento(ACBrMDFe.EnviarEvento(LoteEvento()), [&](const fiscal::event_record& e) {
        ExecutaSQL("update tab_mdfe set ind_status = 'C', cod_situacao_mdfe = '101',\n"
                   "des_situacao_mdfe = :des_situacao_mdfe, num_protocolo_can = :num_protocolo_can,\n"
                   "dta_cancelamento = :dta_cancelamento, nom_usuario_can = :nom_usuario_can,\n"
                   "des_motivo_can = :des_motivo_can where seq_mdfe = :seq_mdfe",
                   {{"des_situacao_mdfe", Variant(e.xMotivo)},
                    {"num_protocolo_can", Variant(e.nProt)},
                    {"dta_cancelamento", DataHoraOuNulo(e.DataRegEvento)},
                    {"nom_usuario_can", Variant(DadosUsuario.NomUsuario)},
                    {"des_motivo_can", Variant(Motivo)},
                    {"seq_mdfe", Variant(Sequencia)}});
    });
}

// Builds the closing for both Encerra and EncerraAvulso. An unknown CodCidade raises before
// anything is sent.
fiscal::event_request TMDFeLib::EventoEncerramento(const std::string& CNPJ, const std::string& Chave,
                                                   const std::string& Protocolo, int CodCidade,
                                                   TDateTime DtaEncerramento)
{
    int cUF = 0, cMun = 0;
    CodigosIBGE(CodCidade, cUF, cMun);
    const fiscal::settings& cfg = ACBrMDFe.Configuracoes;
    // cfg.UF is the configured state, while cUF and cMun are those of the city of closing, so they
    // may differ. DtaEncerramento is given twice because the event takes one date before the
    // protocol and another after it.
    return fiscal::closing_event(std::stoi(fiscal::codigo_ambiente(cfg.Ambiente)), cfg.UF, CNPJ, Chave,
                                 DtaEncerramento, Protocolo, DtaEncerramento, cUF, cMun);
}

// Follows the same path as Cancela: check the reason, queue a single event, send it, and update
// the row only from an answer that carries a protocol.
void TMDFeLib::Encerra(int Sequencia, int CodCidade, TDateTime DtaEncerramento, const std::string& Motivo)
{
    ConfiguraACBrMDFe();
    VerificaCaracteres(Motivo, "O motivo do encerramento");
    ACBrMDFe.Manifestos.Clear();
    // Loading raises when the stored text is no MDF-e, so a manifest without its XML stops here,
    // before the authority is contacted. The event itself takes key, protocol and CNPJ from the
    // row read below.
    ACBrMDFe.Manifestos.LoadFromString(
        ObtemTextoChave("tab_mdfe", "xml_mdfe", "seq_mdfe", std::to_string(Sequencia), ""));
    ACBrMDFe.Eventos.clear();
    const ManifestoEvento m = LeManifestoEvento(Sequencia);
    // The closing's layout has no reason: it is only recorded.
    ACBrMDFe.Eventos.push_back(EventoEncerramento(m.cnpj, m.chave, m.protocolo, CodCidade, DtaEncerramento));
    // 'F' and 132 are the pair StatusDoCodigo yields for a closed manifest, so a later Consulta
    // that answers 132 leaves the same status. The city and the reason are kept only by this
    // update, as SetStatus does not write them.
    GravaRespostasEvento(ACBrMDFe.EnviarEvento(LoteEvento()), [&](const fiscal::event_record& e) {
        ExecutaSQL("update tab_mdfe set ind_status = 'F', cod_situacao_mdfe = '132',\n"
                   "des_situacao_mdfe = :des_situacao_mdfe, num_protocolo_enc = :num_protocolo_enc,\n"
                   "dta_encerramento = :dta_encerramento, nom_usuario_enc = :nom_usuario_enc,\n"
                   "cod_cidade_enc = :cod_cidade_enc, des_motivo_enc = :des_motivo_enc\n"
                   "where seq_mdfe = :seq_mdfe",
                   {{"des_situacao_mdfe", Variant(e.xMotivo)},
                    {"num_protocolo_enc", Variant(e.nProt)},
                    {"dta_encerramento", DataHoraOuNulo(e.DataRegEvento)},
                    {"nom_usuario_enc", Variant(DadosUsuario.NomUsuario)},
                    {"cod_cidade_enc", Variant(CodCidade)},
                    {"des_motivo_enc", Variant(Motivo)},
                    {"seq_mdfe", Variant(Sequencia)}});
    });
}

// Closes a manifest from a file instead of a row: Xml is the path of that file, key and protocol
// come from the caller, and the CNPJ is the configured issuer's. Nothing is written to tab_mdfe.
// After configuration, errors are returned as text too, so the caller must read the result to tell
// them from a protocol.
std::string TMDFeLib::EncerraAvulso(const std::string& Xml, const std::string& Chave, const std::string& Protocolo,
                                    int CodCidade, TDateTime DtaEncerramento,
                                    const std::string& /*Motivo: the closing's layout has no reason*/)
{
    ConfiguraACBrMDFe();
    try {
        ACBrMDFe.Manifestos.Clear();
        ACBrMDFe.Manifestos.LoadFromFile(Xml);
        ACBrMDFe.Eventos.clear();
        ACBrMDFe.Eventos.push_back(
            EventoEncerramento(ExtraiNumeros(Emitente.CNPJ), Chave, Protocolo, CodCidade, DtaEncerramento));
        const std::vector<fiscal::event_record> a = ACBrMDFe.EnviarEvento(LoteEvento());
        // One event was queued, so the first answer is the one that matters; with no answer at all
        // the text ends after the label.
        return "Protocolo de Encerramento: " + (a.empty() ? std::string() : a.front().nProt);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Writes one XML file for each manifest found and returns the paths in seq_mdfe order. A manifest
// with stored key and XML is exported from the row; any other is built anew from its data.
std::vector<std::string> TMDFeLib::GeraXML(const std::string& Sequencias, const std::string& Pasta)
{
    ConfiguraACBrMDFe();
    std::vector<std::string> arquivos;
    auto q = AbreManifestos("seq_mdfe, num_chave_mdfe, xml_mdfe", Sequencias);
    const std::filesystem::path pasta = runtime::to_unix_path(Pasta);
    for (; !q->Eof(); q->Next()) {
        const std::string chave = q->FieldByName("num_chave_mdfe").AsString();
        const std::string xml = q->FieldByName("xml_mdfe").AsString();
        // The stored text is preferred because it carries the signature; building the document
        // again would give an unsigned one.
        if (!chave.empty() && !xml.empty()) {
            const std::string arquivo = (pasta / fiscal::key_file_name("MDFe", chave, ".xml")).string();
            fiscal::save_xml_file(arquivo, xml, false, pasta);
            arquivos.push_back(arquivo);
            continue;
        }
        // Items(0) below relies on Carrega leaving this one sequence at the head of the list.
        Carrega(q->FieldByName("seq_mdfe").AsString());
        TManifesto& m = ACBrMDFe.Manifestos.Items(0);
        // The row may have no key here, so the file is named after the key of the document just
        // built.
        const std::string arquivo = (pasta / fiscal::key_file_name("MDFe", m.Chave(), ".xml")).string();
        fiscal::save_xml_file(arquivo, m.XML(), false, pasta);
        arquivos.push_back(arquivo);
    }
    return arquivos;
}
