/*
 * Carries freight documents, people and vehicles from the database to the e-Frete service and
 * writes the outcome back. A public operation runs inside Protegido, reads its rows through the
 * shared query members, sends them with a client made for that call, and has LeResposta turn the
 * answer into the result record. Document rows are changed after the service has accepted, so a
 * refusal leaves them as they were. PreparaQuerys must have run before a query member is used. Qry
 * is a scratch query that ValorSQL and the cancellation refill, so what it holds must be copied
 * out before the next use.
 */
#include "transport/ciot/uCIOT.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/TkBibl.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "transport/ciot/eFrete.h"
#include "transport/ciot/uCIOT_consultas.h"
#include "transport/cte/uCTe.h"

using runtime::db::ftDate;

TCIOTLib* CIOTLib = nullptr;

// The codes are stored in ind_origem when a CIOT is issued and compared as literals when it is
// closed or cancelled, so a change here must be made there too. A value outside the enumeration
// gives an empty text.
std::string CodigoOrigemCIOT(TOrigemCIOT Origem)
{
    switch (Origem) {
    case ocAcertoViagem: return "1";
    case ocOrdemCarregamento: return "2";
    case ocConhecimentoFrete: return "3";
    }
    return "";
}

namespace {

// "PB" gross weight, "PL" net weight, anything else the item count, of the row of alias b.
const char* const peso_sql =
    "CASE b.ind_unidade_ciot WHEN 'PB' THEN b.qtd_peso_bruto WHEN 'PL' THEN b.qtd_peso_liquido "
    "ELSE b.qtd_item END";

// The service's word on an operation, read as XML; the answer read, for its other elements.
// An answer that is no XML (an error text of the transport, a cut answer) is a failure naming
// the operation; a SOAP fault is a failure with the fault's reason, whatever the result beside
// it says; a refusal without a reason gives the whole answer, so that the reason is not lost.
template <class R>
std::optional<TRespostaEFrete> LeResposta(efrete::operation operacao, const std::string& resposta, R& r)
{
    // Only the reading of the answer is covered here. The request itself is sent while the
    // arguments of LeResposta are evaluated, so an exception from the client passes by this
    // handler and is caught by Protegido.
    try {
        TRespostaEFrete a(operacao, resposta);
        r.Sucesso = a.Sucesso();
        // A fault's reason takes the place of the Mensagem element; the two are not joined.
        r.Mensagem = a.TemFalha() ? a.Falha() : a.Valor("Mensagem");
        if (!r.Sucesso && r.Mensagem.empty())
            r.Mensagem = resposta;
        return a;
    } catch (const std::runtime_error& e) {
        // The empty optional goes together with Sucesso false, so a caller that has checked
        // Sucesso may dereference the answer without a further test.
        r.Sucesso = false;
        r.Mensagem = e.what();
        return std::nullopt;
    }
}

// Lets a caller read an element without asking whether the answer could be parsed: an unreadable
// answer gives an empty text, the same as a blank element.
std::string ValorDa(const std::optional<TRespostaEFrete>& a, const char* nome)
{
    return a ? a->Valor(nome) : std::string();
}

Variant chave(int valor) { return Variant(valor); }

// The CIOT on a loading order and on its freight bills that are not cancelled; with the
// order's unit of measure when it is issued or a trip is added, without it when it is cleared.
void GravaCIOTCarregamento(int seq_carregamento, const std::string& ciot, bool com_unidade)
{
    // Both statements share these parameters. The loading order is written first, then its freight
    // bills; a bill whose ind_status is null counts as not cancelled because of the COALESCE.
    const ParametrosSQL p{{"num_ciot", Variant(ciot)}, {"seq", chave(seq_carregamento)}};
    ExecutaSQL("UPDATE tab_tr_carregamento_cota SET num_ciot = :num_ciot WHERE seq_carregamento = :seq", p);
    // The unit is copied from the loading order's own row, and a null unit becomes an empty text.
    // Without com_unidade the column is left out of the statement, so clearing a CIOT keeps the
    // unit the bills already had.
    const std::string unidade = com_unidade ? ", ind_unidade_ciot = COALESCE((SELECT ind_unidade_ciot FROM "
                                              "tab_tr_carregamento_cota WHERE seq_carregamento = :seq), '')"
                                            : "";
    ExecutaSQL("UPDATE tab_tr_conhecimento_frete SET num_ciot = :num_ciot" + unidade +
                   " WHERE seq_carregamento = :seq AND COALESCE(ind_status, '') <> 'C'",
               p);
}

// The CIOT on a freight bill and on its loading order, the same way.
void GravaCIOTConhecimento(int seq_conhecimento, const std::string& ciot, bool com_unidade)
{
    // The copying runs the other way here: the freight bill is the source of the unit and its
    // loading order receives it. Other freight bills of the same loading order are not touched.
    const ParametrosSQL p{{"num_ciot", Variant(ciot)}, {"seq", chave(seq_conhecimento)}};
    ExecutaSQL("UPDATE tab_tr_conhecimento_frete SET num_ciot = :num_ciot WHERE seq_conhecimento = :seq", p);
    const std::string unidade = com_unidade ? ", ind_unidade_ciot = COALESCE((SELECT ind_unidade_ciot FROM "
                                              "tab_tr_conhecimento_frete WHERE seq_conhecimento = :seq), '')"
                                            : "";
    // A freight bill without a loading order makes the subquery null, the comparison matches no
    // row, and the statement changes nothing.
    ExecutaSQL("UPDATE tab_tr_carregamento_cota SET num_ciot = :num_ciot" + unidade +
                   " WHERE seq_carregamento = (SELECT seq_carregamento FROM tab_tr_conhecimento_frete "
                   "WHERE seq_conhecimento = :seq)",
               p);
}

// Links a trip document to the settlement once: the old link goes, the new one carries the
// document's third-party freight.
void VinculaAcerto(const std::string& tabela, const std::string& documento, const std::string& coluna,
                   int seq_acerto, int seq)
{
    // Deleting before inserting makes a repeated call harmless to the count of links and refreshes
    // val_acerto: a document linked at 900 whose freight is now 1000 ends with one row of 1000.
    // The table and column names are joined into the text, so they must be constants of the
    // program; the keys go as parameters.
    const ParametrosSQL p{{"acerto", chave(seq_acerto)}, {"seq", chave(seq)}};
    ExecutaSQL("DELETE FROM " + tabela + " WHERE seq_acerto = :acerto AND " + coluna + " = :seq", p);
    ExecutaSQL("INSERT INTO " + tabela + " (seq_acerto, " + coluna + ", val_acerto) SELECT :acerto, :seq, "
               "(SELECT val_frete_terc_total FROM " + documento + " WHERE " + coluna + " = :seq) "
               "WHERE NOT EXISTS (SELECT 1 FROM " + tabela + " WHERE seq_acerto = :acerto AND " + coluna +
               " = :seq)",
               p);
}

// The inner join on the city means that a person without one gives no row at all. The left joins
// keep a person who has no IBGE municipality or no physical-person record, with those columns
// null. The fleet subquery takes one row at most, so a person with several fleets still gives a
// single row.
std::string SQLPessoa()
{
    return "SELECT a.cod_pessoa, a.nom_pessoa, a.num_cnpj_cpf, d.dta_nascimento, "
           "(SELECT f.num_rntrc FROM tab_tr_frota f WHERE f.cod_proprietario = a.cod_pessoa LIMIT 1) "
           "AS num_rntrc, d.num_habilitacao AS num_cnh, d.nom_mae, a.nom_bairro, a.des_logradouro, "
           "a.des_complemento, a.num_cep, " + CodigoIbgeSQL("c") + " AS cod_cidade, a.des_email_1, "
           "a.num_telefone_1 AS num_fone_fixo, a.num_telefone_2 AS num_fone_cel, "
           "a.num_telefone_3 AS num_fone_fax\n"
           "FROM tab_pessoa a\n"
           "INNER JOIN tab_cidade b ON b.cod_cidade = a.cod_cidade\n"
           "LEFT JOIN tab_municipio_ibge c ON c.seq_municipio_ibge = b.seq_municipio_ibge\n"
           "LEFT JOIN tab_pessoa_fisica d ON d.cod_pessoa = a.cod_pessoa\n"
           "WHERE a.cod_pessoa = :cod_pessoa";
}

// Brand, model and fleet are inner joins, so a vehicle lacking one of them gives no row. The
// licensing city is a left join, which lets GravaVeiculo find the vehicle and name its plate in
// the error. The body and wheel codes become the words sent to the service: '03' is 'Granelera' as
// a body but 'Cavalo' as a wheel type, and an unlisted or null code is 'NaoAplicavel'.
std::string SQLVeiculo()
{
    return "SELECT a.cod_veiculo, a.num_placa, a.num_renavam, a.num_chassi, "
           "(SELECT h.num_rntrc FROM tab_tr_frota h WHERE h.cod_proprietario = a.cod_proprietario LIMIT 1) "
           "AS num_rntrc, a.num_eixos, " + CodigoIbgeSQL("c") + " AS cod_cidade, d.des_marca_veiculo, "
           "e.des_modelo_veiculo, a.num_ano_fabricacao, a.num_ano_modelo, f.des_cor, a.qtd_tara, "
           "a.qtd_capacidade_peso, a.qtd_capacidade_volume, "
           "CAST(CASE a.ind_tipo_carroceria WHEN '01' THEN 'Aberta' WHEN '02' THEN 'FechadaOuBau' "
           "WHEN '03' THEN 'Granelera' WHEN '04' THEN 'PortaContainer' WHEN '05' THEN 'Sider' "
           "ELSE 'NaoAplicavel' END AS VARCHAR(20)) AS des_tipo_carroceria, "
           "CAST(CASE a.ind_tipo_rodado WHEN '01' THEN 'Truck' WHEN '02' THEN 'Toco' "
           "WHEN '03' THEN 'Cavalo' ELSE 'NaoAplicavel' END AS VARCHAR(20)) AS des_tipo_rodado, "
           "g.cod_empresa\n"
           "FROM tab_tr_veiculo a\n"
           "LEFT JOIN tab_cidade b ON b.cod_cidade = a.cod_cidade_licenciamento\n"
           "LEFT JOIN tab_municipio_ibge c ON c.seq_municipio_ibge = b.seq_municipio_ibge\n"
           "INNER JOIN tab_tr_marca_veiculo d ON d.cod_marca_veiculo = a.cod_marca_veiculo\n"
           "INNER JOIN tab_tr_modelo_veiculo e ON e.cod_modelo_veiculo = a.cod_modelo_veiculo\n"
           "LEFT JOIN tab_cor f ON f.cod_cor = a.cod_cor\n"
           "INNER JOIN tab_tr_frota g ON g.cod_frota = a.cod_frota\n"
           "WHERE a.cod_veiculo = :cod_veiculo";
}

// The query is closed first so that opening it runs the statement again with the new value; the
// query is left open on its result for the caller to read.
void Abre(TFDQuery& q, const std::string& parametro, const Variant& valor)
{
    q.Close();
    DefineParametroQuery(q, parametro, valor);
    q.Open();
}

std::string texto(TFDQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }

// Address and telephones of a registration from QryPessoa.
void EnderecoPessoa(TFDQuery& q, eEndereco& e, eTelefones& t)
{
    // One address column feeds two fields: the helper receives Rua and Numero as the places to put
    // the street and the number.
    RuaNumeroCIOT(texto(q, "des_logradouro"), e.Rua, e.Numero);
    e.Bairro = texto(q, "nom_bairro");
    e.Complemento = texto(q, "des_complemento");
    e.CEP = texto(q, "num_cep");
    // A missing or non-numeric municipality code becomes 0, which is not reported here.
    e.CodigoMunicipio = StrToIntDef(texto(q, "cod_cidade"), 0);
    t.Celular = TelefoneCIOT(texto(q, "num_fone_cel"));
    t.Fixo = TelefoneCIOT(texto(q, "num_fone_fixo"));
    t.Fax = TelefoneCIOT(texto(q, "num_fone_fax"));
}

// The bytes of the text in the system code page read as UTF-8; the text as it is when they
// are not UTF-8.
std::string DecodificaUTF8(const std::string& texto)
{
    // Undoes a text that was UTF-8 but had been read as code page 1252. "JosÃ©" gives the bytes 4A
    // 6F 73 C3 A9, a valid sequence, and comes back as "José". A correct "José" ends in the byte
    // E9, which announces three bytes where one is left, so the text is returned unchanged.
    const std::string bytes = runtime::utf8_to_cp1252(texto);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The high bits of the lead byte give the length of the sequence: C3 shifted by 5 is 6, so
        // two bytes; E2 shifted by 4 is E, so three. A continuation byte in the lead position,
        // such as A9, gives 0 and ends the attempt.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length is tested before the loop below reads the following bytes, so a sequence cut
        // off at the end of the text is not read past its end.
        if (n == 0 || i + n > bytes.size())
            return texto;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 0x2)
                return texto;
        i += n;
    }
    return bytes;
}

// Runs an operation's body on its result; whatever the body raises becomes the failure.
template <class R, class F>
R Protegido(F&& corpo)
{
    // R must have Sucesso and Mensagem. On an exception just these two are overwritten, so other
    // fields that the body had already set reach the caller as they stand. A return inside the
    // body leaves the body alone, and r is still handed back.
    R r;
    try {
        corpo(r);
    } catch (const std::exception& e) {
        r.Sucesso = false;
        r.Mensagem = e.what();
    } catch (...) {
        r.Sucesso = false;
        r.Mensagem = "Erro inesperado na biblioteca CIOT";
    }
    return r;
}

}  // namespace

void TCIOTLib::PreparaQuerys()
{
    // QryInsCiot is created last in the loop below, so its presence shows that the others exist.
    // If NovaQuery raises earlier, it stays null and the next call creates them all again. A query
    // added to the list must go before it.
    if (QryInsCiot)
        return;
    for (auto* q : {&QryAV, &QryVeiculoAV, &QryMotoristaAV, &QryOC, &QryNotasOC, &QryCargaOC,
                    &QryMotoristaOC, &QryCT, &QryNotasCT, &QryCargaCT, &QryMotoristaCT, &Qry,
                    &QryPessoa, &QryVeiculo, &QryCiot, &QryInsCiot})
        *q = NovaQuery();
    ConsultasOrigemCIOT(*this);
    QryPessoa->SQL.Text(SQLPessoa());
    QryVeiculo->SQL.Text(SQLVeiculo());
    // The closing and cancelling operations look up a CIOT here to learn its origin document and
    // the company that issued it, since their callers pass the code alone.
    QryCiot->SQL.Text(
        "SELECT seq_ciot, num_ciot, cod_empresa, ind_origem, seq_origem, dta_emissao, hra_emissao, "
        "dta_encerramento, hra_encerramento, dta_cancelamento, hra_cancelamento, nom_usuario_emi, "
        "nom_usuario_enc, nom_usuario_can, num_protocolo_enc, num_protocolo_can, des_motivo_can, "
        "ind_status\nFROM tab_tr_ciot\nWHERE num_ciot = :num_ciot");
    // The row starts as status 'A' with its cancellation columns null and takes its key from a
    // sequence. This query is not opened: AdicionaOperacao takes its text and runs it through
    // ExecutaSQL.
    QryInsCiot->SQL.Text(
        "INSERT INTO tab_tr_ciot (seq_ciot, num_ciot, cod_empresa, ind_origem, seq_origem, dta_emissao, "
        "hra_emissao, dta_cancelamento, hra_cancelamento, nom_usuario_emi, nom_usuario_can, "
        "num_protocolo_can, ind_status, xml_ciot)\n"
        "VALUES (nextval('gen_tr_ciot'), :num_ciot, :cod_empresa, :ind_origem, :seq_origem, :dta_emissao, "
        ":hra_emissao, NULL, NULL, :nom_usuario_emi, NULL, NULL, 'A', :xml_ciot)");
}

// Replaces the text and the result of Qry, so a caller must not be walking through Qry when it
// calls this. A null result can mean no row or a null column, and callers treat both alike.
Variant TCIOTLib::ValorSQL(const std::string& sql, const std::string& parametro, const Variant& valor)
{
    Qry->Close();
    Qry->SQL.Text(sql);
    Abre(*Qry, parametro, valor);
    return Qry->IsEmpty() ? Variant() : Qry->Fields(0).Value();
}

// A new client is made for each call and set up for the given company, so the identification and
// certificate of one company do not carry over to a request of another.
std::unique_ptr<TeFrete> TCIOTLib::ClienteEFrete(int Empresa)
{
    auto cliente = std::make_unique<TeFrete>(ObtemParametroEmpresa(114, Empresa, ""));
    // The certificate, its store and the CA file below all come from the CT-e library, which must
    // therefore exist before a CIOT operation is used. Within an operation this exception becomes
    // the result's Mensagem.
    if (!CTeLib)
        throw std::runtime_error("A biblioteca de CT-e não foi iniciada");
    cliente->Certificado = CTeLib->GetCertificado(Empresa, false);
    // The certificate lives in the store of the fiscal settings, and the service is checked
    // against their CAs, as the tax authorities are.
    cliente->Certificados = fiscal::store_of(CTeLib->ACBrCTe.Configuracoes);
    cliente->Conexao.ca_file = CTeLib->ACBrCTe.ArquivoCA;
    return cliente;
}

eOperacao TCIOTLib::GetOperacao(int Sequencia, TOrigemCIOT Origem)
{
    switch (Origem) {
    case ocAcertoViagem: return GetOperacaoAV(Sequencia);
    case ocOrdemCarregamento: return GetOperacaoOC(Sequencia);
    case ocConhecimentoFrete: return GetOperacaoCT(Sequencia);
    }
    // Reached when Origem holds a number outside the enumeration, for instance one cast from an
    // integer.
    throw std::runtime_error("Origem inválida");
}

TResultCIOT TCIOTLib::AdicionaOperacao(int Sequencia, TOrigemCIOT Origem)
{
    return Protegido<TResultCIOT>([&](TResultCIOT& r) {
        const eOperacao Operacao = GetOperacao(Sequencia, Origem);
        // Passed to the client along with the operation and stored afterwards in xml_ciot, which
        // ties the record to the request it came from.
        std::string requisicao;
        const auto a = LeResposta(efrete::operation::AdicionaOperacao,
                                  ClienteEFrete(Operacao.Emitente)->AdicionaOperacao(Operacao, requisicao), r);
        // Given to the caller only once it is recorded: a failure after this leaves it empty.
        const std::string ciot = ValorDa(a, "CodigoIdentificacaoOperacao");
        // A refusal may still carry a code in the answer; it is passed on to the caller but
        // nothing is recorded.
        if (!r.Sucesso) {
            r.CIOT = ciot;
            return;
        }
        // An acceptance without its code has no CIOT to record: a blank one would stand on the
        // documents as if it were one.
        if (ciot.empty()) {
            r.Sucesso = false;
            r.Mensagem = "e-Frete AdicionaOperacao: a resposta aceita a operação sem o código CIOT "
                         "(CodigoIdentificacaoOperacao em branco)";
            return;
        }
        // The service has already accepted at this point, so an exception from here on reports a
        // failure for an operation that exists at the service.
        ExecutaSQL(QryInsCiot->SQL.Text(),
                   {{"num_ciot", Variant(ciot)},
                    {"cod_empresa", Variant(Operacao.Emitente)},
                    {"ind_origem", Variant(CodigoOrigemCIOT(Origem))},
                    {"seq_origem", Variant(Sequencia)},
                    {"dta_emissao", Variant::date_time(ObtemDataServidor(false), ftDate)},
                    {"hra_emissao", Variant(ObtemHoraServidor(false))},
                    {"nom_usuario_emi", Variant(DadosUsuario.NomUsuario)},
                    {"xml_ciot", Variant(requisicao)}});
        // A settlement has the code written on its own row alone, while a loading order or freight
        // bill goes through the helper that also writes its counterpart and the unit of measure.
        switch (Origem) {
        case ocAcertoViagem:
            ExecutaSQL("UPDATE tab_tr_acerto_frete SET num_ciot = :num_ciot WHERE seq_acerto = :seq",
                       {{"num_ciot", Variant(ciot)}, {"seq", chave(Sequencia)}});
            break;
        case ocOrdemCarregamento: GravaCIOTCarregamento(Sequencia, ciot, true); break;
        case ocConhecimentoFrete: GravaCIOTConhecimento(Sequencia, ciot, true); break;
        }
        r.CIOT = ciot;
    });
}

TResultCIOT TCIOTLib::AdicionaViagem(int Sequencia, const std::string& CIOT, TOrigemCIOT Origem)
{
    return Protegido<TResultCIOT>([&](TResultCIOT& r) {
        // Set before anything can fail, so the caller gets its code back whatever the outcome.
        r.CIOT = CIOT;
        // A settlement is what trips are added to, not a trip itself, so it is refused before the
        // service is called.
        if (Origem != ocOrdemCarregamento && Origem != ocConhecimentoFrete)
            throw std::runtime_error("Origem inválida");
        const eOperacao Operacao = GetOperacao(Sequencia, Origem);
        LeResposta(efrete::operation::AdicionaViagem, ClienteEFrete(Operacao.Emitente)->AdicionaViagem(CIOT, Operacao), r);
        if (!r.Sucesso)
            return;
        // The settlement is found by the CIOT it carries, because the caller gives the trip
        // document and the code but not the settlement.
        const Variant acerto =
            ValorSQL("SELECT seq_acerto FROM tab_tr_acerto_frete WHERE num_ciot = :num_ciot", "num_ciot",
                     Variant(CIOT));
        const int S = acerto.IsNull() ? 0 : acerto.AsInteger();
        // With no settlement carrying the code there is nothing to link: the method ends here with
        // the service's success and without writing to the documents.
        if (S <= 0)
            return;
        if (Origem == ocOrdemCarregamento) {
            GravaCIOTCarregamento(Sequencia, CIOT, true);
            VinculaAcerto("tab_tr_acerto_frete_oc", "tab_tr_carregamento_cota", "seq_carregamento", S, Sequencia);
        } else {
            GravaCIOTConhecimento(Sequencia, CIOT, true);
            VinculaAcerto("tab_tr_acerto_frete_ct", "tab_tr_conhecimento_frete", "seq_conhecimento", S, Sequencia);
        }
    });
}

TEncerramentoCIOT TCIOTLib::EncerraOperacao(const std::string& CIOT)
{
    return Protegido<TEncerramentoCIOT>([&](TEncerramentoCIOT& r) {
        PreparaQuerys();
        Abre(*QryCiot, "num_ciot", Variant(CIOT));
        const std::string origem = texto(*QryCiot, "ind_origem");
        // Kept as a Variant and bound unchanged in the sums below. They run on Qry, so QryCiot
        // stays on the CIOT's row and cod_empresa can still be read from it afterwards.
        const Variant seq = QryCiot->FieldByName("seq_origem").Value();
        const auto soma = [&](const std::string& sql) {
            const Variant v = ValorSQL(sql, "seq", seq);
            // SUM over no rows is null, as for a settlement that has freight bills but no loading
            // orders. Counting it as 0 lets the other sum stand.
            return v.IsNull() ? 0.0 : v.AsFloat();
        };
        const std::string peso = peso_sql;
        eEncerramento Encerramento;
        // A settlement adds up both kinds of linked document: loading orders of 12000 and 8000
        // with a freight bill of 5000 give 25000. Each row contributes the quantity chosen by its
        // own unit. The other two origins read the one document, and an unknown origin leaves
        // PesoCarga as eEncerramento initialises it.
        if (origem == "1")
            Encerramento.PesoCarga =
                soma("SELECT SUM(" + peso + ") FROM tab_tr_acerto_frete_oc a INNER JOIN tab_tr_carregamento_cota b "
                     "ON b.seq_carregamento = a.seq_carregamento WHERE a.seq_acerto = :seq") +
                soma("SELECT SUM(" + peso + ") FROM tab_tr_acerto_frete_ct a INNER JOIN tab_tr_conhecimento_frete b "
                     "ON b.seq_conhecimento = a.seq_conhecimento WHERE a.seq_acerto = :seq");
        else if (origem == "2")
            Encerramento.PesoCarga =
                soma("SELECT " + peso + " FROM tab_tr_carregamento_cota b WHERE b.seq_carregamento = :seq");
        else if (origem == "3")
            Encerramento.PesoCarga =
                soma("SELECT " + peso + " FROM tab_tr_conhecimento_frete b WHERE b.seq_conhecimento = :seq");
        // The company comes from the CIOT's record and not from the session, so the request goes
        // out under the company that issued it.
        const int empresa = QryCiot->FieldByName("cod_empresa").AsInteger();
        const auto a = LeResposta(efrete::operation::EncerraOperacao, ClienteEFrete(empresa)->EncerraOperacao(CIOT, Encerramento), r);
        r.Protocolo = ValorDa(a, "Protocolo");
        // Date and time are taken from the database helpers, not from the answer, and are filled
        // in after a refusal too; the caller must look at Sucesso first. This method hands the
        // closing data back and does not store it.
        r.Data = ObtemDataServidor(false);
        r.Hora = ObtemHoraServidor(false);
    });
}

TCancelamentoCIOT TCIOTLib::CancelaOperacao(const std::string& CIOT, const std::string& Motivo)
{
    return Protegido<TCancelamentoCIOT>([&](TCancelamentoCIOT& r) {
        PreparaQuerys();
        Abre(*QryCiot, "num_ciot", Variant(CIOT));
        // Only the first character counts, so a value padded with blanks, such as "1 ", still
        // matches the comparisons below.
        const std::string origem = Copy(texto(*QryCiot, "ind_origem"), 1, 1);
        const int K = QryCiot->FieldByName("seq_origem").AsInteger();
        const int empresa = QryCiot->FieldByName("cod_empresa").AsInteger();
        const auto a = LeResposta(efrete::operation::CancelaOperacao, ClienteEFrete(empresa)->CancelaOperacao(CIOT, Motivo), r);
        r.Protocolo = ValorDa(a, "Protocolo");
        // A date the service wrote in another form does not undo a cancellation it accepted.
        const std::string data = ValorDa(a, "Data");
        // A refused or unreadable answer also passes through here with an empty date. Sucesso is
        // not touched, and the handler resets both fields, so a date that converted does not
        // remain beside an hour that did not.
        try {
            r.Data = ConverteDataTag(data, "Data");
            r.Hora = ObtemHoraTag(data);
        } catch (const std::exception&) {
            r.Data = 0;
            r.Hora.clear();
        }
        // After a refusal the documents keep their CIOT, since it is still in force at the
        // service.
        if (!r.Sucesso)
            return;
        if (origem == "1") {
            ExecutaSQL("UPDATE tab_tr_acerto_frete SET num_ciot = '' WHERE seq_acerto = :seq", {{"seq", chave(K)}});
            // Reads all the keys into a vector before any update starts, so the updates do not
            // depend on an open result and Qry is free for the second list.
            const auto lista = [&](const std::string& sql) {
                std::vector<int> seqs;
                Qry->Close();
                Qry->SQL.Text(sql);
                Abre(*Qry, "seq", chave(K));
                for (Qry->First(); !Qry->Eof(); Qry->Next())
                    seqs.push_back(Qry->Fields(0).AsInteger());
                return seqs;
            };
            // Each helper also clears the counterpart of its document, so a freight bill is
            // reached through its loading order even when it has no link of its own to the
            // settlement.
            for (int seq : lista("SELECT seq_carregamento FROM tab_tr_acerto_frete_oc WHERE seq_acerto = :seq"))
                GravaCIOTCarregamento(seq, "", false);
            for (int seq : lista("SELECT seq_conhecimento FROM tab_tr_acerto_frete_ct WHERE seq_acerto = :seq"))
                GravaCIOTConhecimento(seq, "", false);
        } else if (origem == "2") {
            GravaCIOTCarregamento(K, "", false);
        } else if (origem == "3") {
            GravaCIOTConhecimento(K, "", false);
        }
    });
}

TResultWS TCIOTLib::GravaMotorista(int Codigo)
{
    return Protegido<TResultWS>([&](TResultWS& r) {
        PreparaQuerys();
        Abre(*QryPessoa, "cod_pessoa", chave(Codigo));
        TFDQuery& q = *QryPessoa;
        // Checked before the record is filled and the client is made, so a bad address is reported
        // in the result without a request being sent.
        ExigeEnderecoCIOT(texto(q, "des_logradouro"), "Endereço do motorista inválido");
        eMotorista2 m;
        m.CPF = texto(q, "num_cnpj_cpf");
        m.Nome = texto(q, "nom_pessoa");
        m.CNH = texto(q, "num_cnh");
        m.DataNascimento = q.FieldByName("dta_nascimento").AsDateTime();
        m.NomeDeSolteiraDaMae = texto(q, "nom_mae");
        EnderecoPessoa(q, m.Endereco, m.Telefones);
        // A person's row carries no company, so the request uses the company of the current
        // session.
        LeResposta(efrete::operation::GravaMotorista, ClienteEFrete(DadosEmpresa.CodEmpresa)->GravaMotorista(m), r);
    });
}

TResultWS TCIOTLib::GravaProprietario(int Codigo)
{
    return Protegido<TResultWS>([&](TResultWS& r) {
        PreparaQuerys();
        Abre(*QryPessoa, "cod_pessoa", chave(Codigo));
        TFDQuery& q = *QryPessoa;
        // The RNTRC comes from the fleet subquery of SQLPessoa, so an owner without a fleet stops
        // here with a message giving the name.
        if (texto(q, "num_rntrc").empty())
            throw std::runtime_error("RNTRC não informado no proprietário " + texto(q, "nom_pessoa"));
        ExigeEnderecoCIOT(texto(q, "des_logradouro"), "Endereço do proprietário inválido");
        eProprietario2 p;
        p.CNPJ = texto(q, "num_cnpj_cpf");
        p.RazaoSocial = texto(q, "nom_pessoa");
        p.RNTRC = texto(q, "num_rntrc");
        EnderecoPessoa(q, p.Endereco, p.Telefones);
        LeResposta(efrete::operation::GravaProprietario, ClienteEFrete(DadosEmpresa.CodEmpresa)->GravaProprietario(p), r);
    });
}

TResultWS TCIOTLib::GravaVeiculo(int Codigo)
{
    return Protegido<TResultWS>([&](TResultWS& r) {
        PreparaQuerys();
        Abre(*QryVeiculo, "cod_veiculo", chave(Codigo));
        TFDQuery& q = *QryVeiculo;
        // A missing licensing city arrives as null, becomes 0 and is refused before any request,
        // with the plate in the message.
        if (StrToIntDef(texto(q, "cod_cidade"), 0) < 1)
            throw std::runtime_error("Cidade de licenciamento não informada no veículo " + texto(q, "num_placa"));
        const auto inteiro = [&](const char* campo) { return q.FieldByName(campo).AsInteger(); };
        // Truncated toward zero: a tare of 7999.9 is 7999.
        const auto truncado = [&](const char* campo) {
            return static_cast<int>(Trunc(q.FieldByName(campo).AsFloat()));
        };
        eVeiculo2 v;
        v.Placa = texto(q, "num_placa");
        v.Renavam = texto(q, "num_renavam");
        v.Chassi = texto(q, "num_chassi");
        v.RNTRC = texto(q, "num_rntrc");
        v.NumeroDeEixos = inteiro("num_eixos");
        v.CodigoMunicipio = StrToIntDef(texto(q, "cod_cidade"), 0);
        v.Marca = texto(q, "des_marca_veiculo");
        v.Modelo = texto(q, "des_modelo_veiculo");
        v.AnoFabricacao = inteiro("num_ano_fabricacao");
        v.AnoModelo = inteiro("num_ano_modelo");
        v.Cor = texto(q, "des_cor");
        v.Tara = truncado("qtd_tara");
        v.CapacidadeKg = truncado("qtd_capacidade_peso");
        v.CapacidadeM3 = truncado("qtd_capacidade_volume");
        v.TipoRodado = texto(q, "des_tipo_rodado");
        v.TipoCarroceria = texto(q, "des_tipo_carroceria");
        // Unlike people, a vehicle is registered under the company of its fleet, which may differ
        // from that of the session.
        LeResposta(efrete::operation::GravaVeiculo, ClienteEFrete(inteiro("cod_empresa"))->GravaVeiculo(v), r);
    });
}

TResultWS TCIOTLib::ObtemMotorista(int Codigo)
{
    return Protegido<TResultWS>([&](TResultWS& r) {
        PreparaQuerys();
        Abre(*QryPessoa, "cod_pessoa", chave(Codigo));
        const auto a = LeResposta(efrete::operation::ObtemMotorista,
                                  ClienteEFrete(DadosEmpresa.CodEmpresa)
                                      ->ObtemMotorista(texto(*QryPessoa, "num_cnpj_cpf"), texto(*QryPessoa, "num_cnh")),
                                  r);
        if (!r.Sucesso)
            return;
        // The groups are fetched first because their tags repeat: Numero occurs in the address and
        // in both telephones, so each value has to be looked up inside its own element.
        const runtime::xml::element motorista = a->Elemento("Motorista");
        const runtime::xml::element endereco = a->Elemento("Endereco");
        const runtime::xml::element celular = a->Elemento("Celular");
        const runtime::xml::element fixo = a->Elemento("Fixo");
        const auto de = [&](runtime::xml::element e, const char* tag) { return a->Valor(e, tag); };
        const std::string linhas[] = {
            "CPF: " + de(motorista, "CPF"),
            "Nome: " + DecodificaUTF8(de(motorista, "Nome")),
            "CNH: " + de(motorista, "CNH"),
            "Nascimento: " + de(motorista, "DataNascimento"),
            "Nome da Mãe: " + de(motorista, "NomeDeSolteiraDaMae"),
            "Bairro: " + de(endereco, "Bairro"),
            "Rua: " + de(endereco, "Rua"),
            "Número: " + de(endereco, "Numero"),
            "CEP: " + de(endereco, "CEP"),
            "Município IBGE: " + de(endereco, "CodigoMunicipio"),
            "Celular (DDD): " + de(celular, "DDD"),
            "Celular (Número): " + de(celular, "Numero"),
            "Fixo (DDD): " + de(fixo, "DDD"),
            "Fixo (Número): " + de(fixo, "Numero"),
        };
        // The service's own message is replaced by the driver's data, so on success Mensagem is
        // the text to show.
        r.Mensagem.clear();
        for (std::size_t i = 0; i < std::size(linhas); ++i) {
            r.Mensagem += linhas[i];
            if (i + 1 < std::size(linhas))
                r.Mensagem += i == 4 || i == 9 ? "\r\r\n" : "\r\n";
        }
    });
}
