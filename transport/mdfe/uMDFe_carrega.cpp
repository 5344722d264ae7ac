// Building the MDF-e documents from the stored manifests.
#include <string>

#include "base/TkBibl.h"
#include "base/uBiblPadrao3.h"
#include "runtime/db/connection.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "transport/fiscal/access_key.h"
#include "transport/fiscal/services.h"
#include "transport/mdfe/uMDFe.h"

using fiscal::xml::group;

namespace {

// This reader and the three after it take a column by name from the row the query now stands on,
// so the caller must have placed the cursor first.
std::string S(TFDQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }
// Text that is empty or not a whole number does not raise: it is trimmed, and what still fails to
// parse gives 0. The callers take 0 as not given, as with num_mdfe and the trailer codes.
int I(TFDQuery& q, const char* campo) { return StrToIntDef(Trim(S(q, campo)), 0); }
double F(TFDQuery& q, const char* campo)
{
    runtime::db::field& f = q.FieldByName(campo);
    // Null is tested before AsFloat is called and counts as 0, so a missing gross weight fails the
    // same check as a weight of zero.
    return f.IsNull() ? 0.0 : f.AsFloat();
}
// Only the day is kept, because the time of day sits in a separate text column and DataHora adds
// it. A time left in the date column would otherwise be counted twice.
TDateTime D(TFDQuery& q, const char* campo)
{
    runtime::db::field& f = q.FieldByName(campo);
    // Null gives 0, which is day zero of the TDateTime count and no empty mark. Where a missing
    // date must leave a tag out, the caller tests IsNull itself, as it does for dta_inicio.
    return f.IsNull() ? 0.0 : DateOf(f.AsDateTime());
}

// The date with the time of the text; the date alone when the text is no valid time.
TDateTime DataHora(TDateTime data, const std::string& hora)
{
    TDateTime t = 0;
    // TryStrToTime reports failure through its result instead of raising, so an empty or mistyped
    // hour does not stop the load.
    if (!TryStrToTime(Trim(hora), t))
        return data;
    // A TDateTime counts days, with the time as a fraction. 10 May 2024 is 45422 and 14:15 is
    // 0.59375, so the sum is 45422.59375.
    return data + t;
}

// Layout 1.00 writes its times without the UTC offset.
void DefineDataHora(group& g, const char* tag, TDateTime valor, bool v300)
{
    // The branch must agree with the layout tables: dhEmi and dhIniViagem are date_time tags in
    // 3.00 but plain text tags in 1.00. In the format "nn" stands for the minutes, since "mm" is
    // the month; the result looks like 2024-05-10T14:15:00.
    if (v300)
        g.set_date_time(tag, valor);
    else
        g.set_text(tag, FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", valor));
}

// CNPJ for 14 digits, CPF otherwise.
void DefineDocumento(group& g, const std::string& numero, const char* cnpj = "CNPJ", const char* cpf = "CPF")
{
    // Dots, dashes and slashes go first, because the choice below rests on the count of digits
    // alone.
    const std::string digitos = ExtraiNumeros(numero);
    // Without digits neither tag is set, so an unknown document leaves no empty element behind.
    if (digitos.empty())
        return;
    // Exactly 11 digits select the cpf tag. Every other length, 14 or not, goes to the cnpj tag,
    // and the number's check digits are not tested here.
    g.set_text(digitos.size() == 11 ? cpf : cnpj, digitos);
}

// Each seal gets a group of its own, as the lacRodo and lacres tables hold one nLacre each:
// "A1;B2" gives two groups, not one group with two seals. The same stored list serves the road
// group and the whole manifest in layout 3.00.
void Lacres(group& pai, const char* grupo, const std::string& lacres)
{
    for (const std::string& l : DivideTexto(lacres, ';'))
        pai.add(grupo).set_text("nLacre", l);
}

// Adds the dangerous goods of one document. The query holds the rows of the whole manifest, so it
// is rewound and scanned again for each document; its cursor must not be relied on after a call.
void Peri(group& doc, TFDQuery& peri, const std::string& tipo, const std::string& origem)
{
    for (peri.First(); !peri.Eof(); peri.Next()) {
        // Type and sequence must both match. The sequences come from different tables, so a CT-e
        // 12 and a transported MDF-e 12 can exist together, and the sequence alone would mix their
        // goods.
        if (S(peri, "ind_tipo_doc") != tipo || S(peri, "seq_doc_origem") != origem)
            continue;
        group& p = doc.add("peri");
        p.set_text("nONU", S(peri, "num_onu"));
        p.set_text("xNomeAE", S(peri, "nom_produto_embarque"));
        p.set_text("xClaRisco", S(peri, "des_classe_risco"));
        p.set_text("grEmb", S(peri, "des_grupo_embalagem"));
        p.set_text("qTotProd", S(peri, "des_qtd_total_prod"));
        p.set_text("qVolTipo", S(peri, "des_qtd_tipo_volume"));
    }
}

void Reentrega(group& doc, TFDQuery& q)
{
    // Only "S" writes the tag. Any other value leaves it out, instead of writing a 0.
    if (S(q, "ind_reentrega") == "S")
        doc.set_text("indReentrega", "1");
}

// Only the first letter counts, and the length is tested before it is read. An empty or unknown
// indicator falls through to "2".
std::string TipoProprietario(const std::string& ind)
{
    if (!ind.empty() && ind[0] == 'A')
        return "0";
    if (!ind.empty() && ind[0] == 'T')
        return "1";
    return "2";
}

// The owner of a vehicle not the issuer's own; sufixo "veic", "re1" ...
void Proprietario(group& veiculo, TFDQuery& m, const std::string& sufixo)
{
    // The suffix picks the vehicle's columns: "re1" reads ind_prop_re1, "veic" reads
    // ind_prop_veic. The joined name is a temporary that lives until the end of the full
    // expression, so passing its c_str() straight to S is sound, while keeping the pointer would
    // not be.
    const std::string ind = S(m, ("ind_prop_" + sufixo).c_str());
    // Returning before child("prop") keeps the group from being created at all. CarregaManifesto
    // relies on that: it looks for "prop" afterwards to learn whether the tractor has another
    // owner.
    if (ind == "P")
        return;
    group& p = veiculo.child("prop");
    DefineDocumento(p, S(m, ("num_cpf_cnpj_prop_" + sufixo).c_str()));
    p.set_text("RNTRC", S(m, ("num_rntrc_prop_" + sufixo).c_str()));
    p.set_text("xNome", S(m, ("nom_prop_" + sufixo).c_str()));
    p.set_text("IE", S(m, ("num_ie_rg_prop_" + sufixo).c_str()));
    p.set_text("UF", S(m, ("sgl_uf_prop_" + sufixo).c_str()));
    p.set_text("tpProp", TipoProprietario(ind));
}

// Fills valePed inside infANTT. The caller tests that the query has rows, because the group is
// created at once and its table asks for at least one disp.
void ValePedagio(group& infANTT, TMDFeLib& lib, bool v300)
{
    group& vp = infANTT.child("valePed");
    TFDQuery& q = *lib.QryValePed;
    for (q.First(); !q.Eof(); q.Next()) {
        group& d = vp.add("disp");
        d.set_text("CNPJForn", ExtraiNumeros(S(q, "num_cnpj_for")));
        d.set_text("CNPJPg", ExtraiNumeros(S(q, "num_cnpj_sac")));
        d.set_text("nCompra", S(q, "num_comprovante"));
        // The voucher's value exists only in the 3.00 table; the 1.00 disp table has no vValePed.
        if (v300)
            d.set_decimal("vValePed", F(q, "val_vp"));
        d.set_text("tpValePed", S(q, "des_vale_pedagio"));
    }
    // The vehicle category belongs to the group as a whole and comes from the manifest row, not
    // from a voucher, so it is set once after the loop.
    vp.set_text("categCombVeic", S(*lib.QryMDFe, "cat_comb_veicular"));
}

// Indexed by the stored cargo type less one: type 1 gives "01", type 11 gives "11". The range test
// where it is used must change together with the length of this list.
const char* const TiposCarga[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"};

}  // namespace

TFDConnection& ConexaoBiblioteca()
{
    // Both the data module and its connection are tested, in this order, since the second test
    // goes through the first pointer.
    if (!DMBiblioteca || !DMBiblioteca->Conexao)
        throw std::runtime_error("O módulo de dados da biblioteca não tem conexão");
    return *DMBiblioteca->Conexao;
}

// Gives the manifest its fiscal number, or returns the one it already has. The model row keeps the
// last number given, and the new one is written to both rows in a single transaction.
int TMDFeLib::NumeraManifesto(int seq_mdfe, int cod_modelo)
{
    // The manifest and the model are locked until both carry the number, so that two loads at
    // once neither give one number twice nor number one manifest twice.
    runtime::db::transaction tx(ConexaoBiblioteca());
    auto q = TConnectionManager::CreateQuery(&ConexaoBiblioteca());
    // "for update" holds the manifest's row until the transaction ends. A second load of the same
    // manifest waits here and then reads the number the first one stored.
    q->SQL.Add("select num_mdfe from tab_mdfe where seq_mdfe = :seq_mdfe for update");
    q->ParamByName("seq_mdfe").AsInteger(seq_mdfe);
    q->Open();
    const int atual = q->IsEmpty() ? 0 : I(*q, "num_mdfe");
    // Already numbered: the commit ends the transaction and frees the row, and the counter is not
    // touched.
    if (atual > 0) {
        tx.commit();
        return atual;
    }
    q->Close();
    q->SQL.Clear();
    q->SQL.Add("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal");
    // The counter row is locked second, after the manifest row. Code that needs both locks should
    // take them in this order, or two transactions can end up waiting for each other.
    q->SQL.Add("where cod_modelo_documento = :cod_modelo for update");
    q->ParamByName("cod_modelo").AsInteger(cod_modelo);
    q->Open();
    // Leaves before any update, so a model that is not registered uses up no number.
    if (q->IsEmpty())
        throw std::runtime_error("Modelo de documento fiscal " + std::to_string(cod_modelo) + " não encontrado");
    // The column holds the last number used, so with 41 stored this manifest becomes 42 and 42 is
    // stored. An empty or unreadable counter reads as 0 and gives 1.
    const int numero = I(*q, "num_inicial_doc_fiscal") + 1;
    ExecutaSQL("update tab_modelo_documento_fiscal set num_inicial_doc_fiscal = :numero"
               " where cod_modelo_documento = :cod_modelo",
               {{"numero", Variant(numero)}, {"cod_modelo", Variant(cod_modelo)}});
    ExecutaSQL("update tab_mdfe set num_mdfe = :numero where seq_mdfe = :seq_mdfe",
               {{"numero", Variant(numero)}, {"seq_mdfe", Variant(seq_mdfe)}});
    // Counter and manifest become visible to others together. Committing between the two updates
    // could lose a number if the second one failed.
    tx.commit();
    return numero;
}

// Rebuilds the manifest list from a comma-separated list of sequences. For each one Pesquisa runs
// before CarregaManifesto, which takes its data from the member queries. An exception stops the
// loop and leaves the manifests added so far in the list, the failing one included, perhaps half
// filled.
void TMDFeLib::Carrega(const std::string& Sequencias)
{
    ConfiguraACBrMDFe();
    // Set before the loop because CarregaManifesto compares the server's date with it.
    DataMDFe07092020 = StrToDate("07/09/2020");
    ACBrMDFe.Manifestos.Clear();
    for (const std::string& peca : DivideTexto(Sequencias, ',')) {
        // Spaces around a number are allowed, as in "12, 15". A piece that is no number becomes
        // sequence 0 and is still searched for.
        const int sequencia = StrToIntDef(Trim(peca), 0);
        Pesquisa(sequencia);
        CarregaManifesto(ACBrMDFe.Manifestos.Add(ACBrMDFe.Configuracoes.VersaoDF));
    }
}

// Fills one manifest from the open queries. The parts depend on each other: the number comes
// before the access key, the tractor's owner before tpTransp, and tpTransp before the decision on
// prodPred. Missing data that the document cannot do without raises an exception with a message
// for the user.
void TMDFeLib::CarregaManifesto(TManifesto& mdfe)
{
    TFDQuery& m = *QryMDFe;
    // Everything that is not 3.00 follows the 1.00 paths below. Other versions do not get this
    // far, since the TManifesto constructor finds no table for them and throws.
    const bool v300 = mdfe.Versao == fiscal::ve300;
    const fiscal::settings& cfg = ACBrMDFe.Configuracoes;
    const std::string seq = S(m, "seq_mdfe");
    const std::string prefixo = "Seq. " + seq + ": ";

    int numero = I(m, "num_mdfe");
    // The number is committed here, before the checks that follow. If one of them throws, the
    // manifest keeps its number and the next load uses it again. The open query may still show the
    // old value, so the rest of the method uses numero and not the column.
    if (numero <= 0)
        numero = NumeraManifesto(I(m, "seq_mdfe"), I(m, "cod_modelo_documento"));

    group& inf = mdfe.infMDFe();
    inf.set_attribute("versao", fiscal::texto_versao(mdfe.Versao));

    // ide
    group& ide = mdfe.ide();
    const std::string uf_emi = S(m, "sgl_uf_emi");
    const int cUF = fiscal::uf_code(uf_emi);
    const std::string tpAmb = fiscal::codigo_ambiente(cfg.Ambiente);
    const std::string tpEmit = S(m, "ind_emitente");
    const std::string ind_modal = S(m, "ind_modal");
    // The second character is the modal: "01" gives "1" and "03" gives "3". With a shorter value
    // modal stays empty, and neither the road nor the waterway group is filled.
    const std::string modal = ind_modal.size() >= 2 ? ind_modal.substr(1, 1) : std::string();
    const std::string ind_emissao = S(m, "ind_emissao");
    // An empty indicator takes the configured form of emission, "2" forces contingency, and
    // anything else means normal.
    const std::string tpEmis = ind_emissao.empty() ? fiscal::codigo_forma_emissao(cfg.FormaEmissao)
                               : ind_emissao == "2" ? fiscal::codigo_forma_emissao(fiscal::teContingencia)
                                                    : fiscal::codigo_forma_emissao(fiscal::teNormal);
    // DifHorario is in hours, so it is divided by 24 to become a fraction of a day: 1 hour adds
    // about 0.0417. The shifted value goes into both dhEmi and the access key, which must agree on
    // the month.
    const TDateTime dhEmi = DataHora(D(m, "dta_emissao"), S(m, "hra_emissao")) + Emitente.DifHorario / 24.0;
    ide.set_number("cUF", cUF);
    ide.set_text("tpAmb", tpAmb);
    ide.set_text("tpEmit", tpEmit);
    ide.set_text("mod", "58");
    ide.set_number("serie", I(m, "num_serie"));
    ide.set_number("nMDF", numero);
    // This value and chave.codigo below are the same sequence on purpose: the key contains cMDF,
    // and a difference between them would make the document contradict its own key.
    ide.set_number("cMDF", I(m, "seq_mdfe"));
    ide.set_text("modal", modal);
    DefineDataHora(ide, "dhEmi", dhEmi, v300);
    ide.set_text("tpEmis", tpEmis);
    ide.set_text("procEmi", "0");
    ide.set_text("verProc", SoftVersion);
    ide.set_text("UFIni", S(m, "sgl_uf_ini"));
    ide.set_text("UFFim", S(m, "sgl_uf_fim"));
    for (QryMunC->First(); !QryMunC->Eof(); QryMunC->Next()) {
        group& c = ide.add("infMunCarrega");
        c.set_number("cMunCarrega", I(*QryMunC, "cod_municipio"));
        c.set_text("xMunCarrega", S(*QryMunC, "nom_municipio"));
    }
    // The layout needs at least one loading city. Checking here gives a message that names the
    // manifest's sequence instead of a later schema error.
    if (ide.count("infMunCarrega") == 0)
        throw std::runtime_error(prefixo + "Nenhum município de carregamento informado");
    for (QryPercurso->First(); !QryPercurso->Eof(); QryPercurso->Next())
        ide.add("infPercurso").set_text("UFPer", S(*QryPercurso, "sgl_estado"));
    // The start of the journey is optional, so a null date leaves the tag out. DataHora would
    // otherwise turn it into day zero. Unlike the emission time, it gets no DifHorario.
    if (!m.FieldByName("dta_inicio").IsNull())
        DefineDataHora(ide, "dhIniViagem", DataHora(D(m, "dta_inicio"), S(m, "hra_inicio")), v300);

    // Id: the key's numeric code is the manifest's own sequence.
    fiscal::access_key_fields chave;
    // The key repeats values already in ide, so each field is taken from the same source as its
    // tag. A change to the state, series, number or form of emission above must be made here too.
    chave.cUF = cUF;
    chave.dhEmi = dhEmi;
    chave.CNPJ = S(m, "num_cnpj_emi");
    chave.mod = 58;
    chave.serie = I(m, "num_serie");
    chave.numero = numero;
    chave.tpEmis = StrToIntDef(tpEmis, 1);
    chave.codigo = I(m, "seq_mdfe");
    const std::string key = fiscal::build_access_key(chave);
    // The key has 44 digits, and the last one, at index 43, is the check digit. It is only known
    // once the key is built, hence cDV is set after the other ide tags.
    ide.set_text("cDV", key.substr(43));
    inf.set_attribute("Id", fiscal::document_id("MDFe", key));

    // emit
    const std::string logradouro = S(m, "des_logradouro_emi");
    // The stored address is one text, and the layout wants street and number apart. The format is
    // tested before SeparaEndereco splits it into the three parts used below: the first two make
    // xLgr, the third nro.
    if (!EnderecoValido(logradouro))
        throw std::runtime_error(prefixo + "O endereço do emitente [" + S(m, "cod_emitente") + " - " +
                                 S(m, "nom_emitente") + "] não está no formato correto (Logradouro, N°)");
    std::string p1, p2, p3;
    SeparaEndereco(logradouro, p1, p2, p3);
    group& emit = inf.child("emit");
    emit.set_text("CNPJ", ExtraiNumeros(S(m, "num_cnpj_emi")));
    emit.set_text("IE", S(m, "num_ie_emi"));
    emit.set_text("xNome", S(m, "nom_emitente"));
    emit.set_text("xFant", S(m, "nom_fantasia_emi"));
    group& ender = emit.child("enderEmit");
    ender.set_text("xLgr", p1 + " " + p2);
    ender.set_text("nro", p3);
    ender.set_text("xCpl", S(m, "des_complemento_emi"));
    ender.set_text("xBairro", S(m, "nom_bairro_emi"));
    ender.set_number("cMun", I(m, "cod_cidade_emi"));
    ender.set_text("xMun", S(m, "nom_cidade_emi"));
    // The postcode is written as a number, so it is stripped to digits first and left out when
    // nothing remains.
    if (const std::string cep = ExtraiNumeros(S(m, "num_cep_emi")); !cep.empty())
        ender.set_number("CEP", StrToInt64Def(cep, 0));
    ender.set_text("UF", uf_emi);
    ender.set_text("fone", S(m, "num_fone_emi"));
    ender.set_text("email", S(m, "des_email_emi"));

    group& infModal = inf.child("infModal");
    infModal.set_attribute("versaoModal", fiscal::texto_versao(mdfe.Versao));
    // Stays null unless this is a road manifest in layout 3.00. The payment block near the end
    // uses it as its test for having a place to write to.
    group* infANTT = nullptr;
    // The document number of the tractor's owner, in digits only. Empty means that Proprietario
    // wrote no owner or one without a number.
    std::string cnpj_prop_tracao;
    if (modal == "1") {
        group& rodo = infModal.child("rodo");
        if (v300) {
            infANTT = &rodo.child("infANTT");
            infANTT->set_text("RNTRC", S(m, "num_rntrc_emi"));
            for (QryCIOT->First(); !QryCIOT->Eof(); QryCIOT->Next()) {
                group& c = infANTT->add("infCIOT");
                c.set_text("CIOT", S(*QryCIOT, "num_ciot"));
                DefineDocumento(c, S(*QryCIOT, "num_cnpj_cpf"));
            }
            // Tested first so that a manifest without vouchers gets no valePed group, whose table
            // requires a disp.
            if (!QryValePed->IsEmpty())
                ValePedagio(*infANTT, *this, true);
            // The payment cursor is placed once and not moved in the loop, so each contractor gets
            // the contract number and freight value of the first payment row. Without payments the
            // value is 0.
            QryPagamento->First();
            for (QryContratante->First(); !QryContratante->Eof(); QryContratante->Next()) {
                group& c = infANTT->add("infContratante");
                DefineDocumento(c, S(*QryContratante, "num_cnpj_cpf"));
                const bool pago = !QryPagamento->IsEmpty();
                std::string contrato = pago ? S(*QryPagamento, "num_contrato") : std::string();
                // NroContrato is required by the table, so a number under two characters, also the
                // empty one, goes through CompletaEsquerda with "0" and a width of 2.
                if (Length(contrato) < 2)
                    contrato = CompletaEsquerda(contrato, "0", 2);
                group& ic = c.child("infContrato");
                ic.set_text("NroContrato", contrato);
                ic.set_decimal("vContratoGlobal", pago ? F(*QryPagamento, "val_frete") : 0.0);
            }
        } else {
            rodo.set_text("RNTRC", S(m, "num_rntrc_emi"));
            rodo.set_text("CIOT", S(m, "num_ciot"));
        }

        group& tracao = rodo.child("veicTracao");
        tracao.set_text("cInt", S(m, "cod_veiculo"));
        tracao.set_text("placa", S(m, "num_placa_veic"));
        tracao.set_text("RENAVAM", S(m, "num_ren_veic"));
        // Weights and capacities are whole numbers in the layout. The cast cuts the fraction and
        // does not round: 7500.9 becomes 7500.
        tracao.set_number("tara", static_cast<long long>(F(m, "qtd_tara_veic")));
        tracao.set_number("capKG", static_cast<long long>(F(m, "qtd_cap_kg_veic")));
        tracao.set_number("capM3", static_cast<long long>(F(m, "qtd_cap_m3_veic")));
        Proprietario(tracao, m, "veic");
        // find gives null when Proprietario left the group out. Otherwise the owner has at most
        // one of the two tags, as DefineDocumento chose, so CPF is read only when CNPJ is empty.
        if (const group* p = tracao.find("prop"))
            cnpj_prop_tracao = p->text("CNPJ").empty() ? p->text("CPF") : p->text("CNPJ");
        for (QryCondutor->First(); !QryCondutor->Eof(); QryCondutor->Next()) {
            group& c = tracao.add("condutor");
            c.set_text("xNome", S(*QryCondutor, "nom_condutor"));
            c.set_text("CPF", ExtraiNumeros(S(*QryCondutor, "num_cpf")));
        }
        // The table wants one to ten drivers. Only the lower limit is tested here.
        if (tracao.count("condutor") == 0)
            throw std::runtime_error(prefixo + "Nenhum condutor informado");
        tracao.set_text("tpRod", S(m, "ind_rodado_veic"));
        tracao.set_text("tpCar", S(m, "ind_carroceria_veic"));
        tracao.set_text("UF", S(m, "sgl_uf_lic_veic"));

        for (const std::string n : {"1", "2", "3"}) {
            const std::string re = "re" + n;
            // An unused trailer position has no code and is skipped without ending the loop, so
            // positions 1 and 3 alone give two veicReboque groups.
            if (I(m, ("cod_reboque_" + n).c_str()) <= 0)
                continue;
            group& r = rodo.add("veicReboque");
            r.set_text("cInt", S(m, ("cod_reboque_" + n).c_str()));
            r.set_text("placa", S(m, ("num_placa_" + re).c_str()));
            r.set_text("RENAVAM", S(m, ("num_ren_" + re).c_str()));
            r.set_number("tara", static_cast<long long>(F(m, ("qtd_tara_" + re).c_str())));
            r.set_number("capKG", static_cast<long long>(F(m, ("qtd_cap_kg_" + re).c_str())));
            r.set_number("capM3", static_cast<long long>(F(m, ("qtd_cap_m3_" + re).c_str())));
            Proprietario(r, m, re);
            r.set_text("tpCar", S(m, ("ind_carroceria_" + re).c_str()));
            r.set_text("UF", S(m, ("sgl_uf_lic_" + re).c_str()));
        }
        if (!v300 && !QryValePed->IsEmpty()) {
            // Layout 1.00 has the vouchers in the road group itself.
            group& vp = rodo.child("valePed");
            for (QryValePed->First(); !QryValePed->Eof(); QryValePed->Next()) {
                group& d = vp.add("disp");
                d.set_text("CNPJForn", ExtraiNumeros(S(*QryValePed, "num_cnpj_for")));
                d.set_text("CNPJPg", ExtraiNumeros(S(*QryValePed, "num_cnpj_sac")));
                d.set_text("nCompra", S(*QryValePed, "num_comprovante"));
                d.set_text("tpValePed", S(*QryValePed, "des_vale_pedagio"));
            }
            vp.set_text("categCombVeic", S(m, "cat_comb_veicular"));
        }
        rodo.set_text("codAgPorto", S(m, "cod_agendamento"));
        if (v300) {
            Lacres(rodo, "lacRodo", S(m, "des_lacres"));
            const std::string cnpj_emi = ExtraiNumeros(S(m, "num_cnpj_emi"));
            // True when the tractor belongs to someone other than the issuer. Both sides hold
            // digits only, so a difference in punctuation does not count.
            const bool terceiro = !Trim(cnpj_prop_tracao).empty() && cnpj_prop_tracao != cnpj_emi;
            // Issuer type "2" gets a transporter type only with a third party's tractor. A "TAC"
            // under issuer type "1" also needs one: with the issuer's own tractor no branch
            // matches and tpTransp stays unset. "ECT" and "CTC" have no such extra condition.
            if (tpEmit != "2" || terceiro) {
                const std::string tipo = UpperCase(S(m, "ind_tipo_transportador"));
                if (tipo == "ECT")
                    ide.set_text("tpTransp", "1");
                else if (tipo == "TAC" && (tpEmit != "1" || terceiro))
                    ide.set_text("tpTransp", "2");
                else if (tipo == "CTC")
                    ide.set_text("tpTransp", "3");
            }
        }
    } else if (modal == "3") {
        group& aquav = infModal.child("aquav");
        // The two layouts identify the vessel group differently: irin exists only in the 3.00
        // table and CNPJAgeNav only in the 1.00 table.
        if (v300)
            aquav.set_text("irin", S(m, "num_placa_veic"));
        else
            aquav.set_text("CNPJAgeNav", ExtraiNumeros(S(m, "num_cnpj_age")));
        aquav.set_text("tpEmb", S(m, "ind_tipo_embarc_veic"));
        aquav.set_text("cEmbar", S(m, "cod_veiculo"));
        aquav.set_text("xEmbar", S(m, "des_ident_veic"));
        aquav.set_text("nViag", std::to_string(numero));
        aquav.set_text("cPrtEmb", S(m, "cod_mt_porto_emb"));
        aquav.set_text("cPrtDest", S(m, "cod_mt_porto_des"));
        if (v300) {
            aquav.set_text("prtTrans", S(m, "cod_mt_porto_trans"));
            const std::string nav = Trim(S(m, "ind_tipo_navegacao"));
            // tpNav is optional, so a value outside "0" and "1" is dropped instead of being sent.
            if (nav == "0" || nav == "1")
                aquav.set_text("tpNav", nav);
        }
    }

    // infDoc
    group& infDoc = inf.child("infDoc");
    // Documents hang under the city where they are unloaded. For each city the three document
    // queries are rewound and scanned in full, and the rows with that city's code are taken. A
    // document therefore enters the manifest only through a city present in QryMunD.
    for (QryMunD->First(); !QryMunD->Eof(); QryMunD->Next()) {
        group& mun = infDoc.add("infMunDescarga");
        mun.set_number("cMunDescarga", I(*QryMunD, "cod_municipio"));
        mun.set_text("xMunDescarga", S(*QryMunD, "nom_municipio"));
        const std::string cidade = S(*QryMunD, "cod_cidade_desc");
        for (QryCT->First(); !QryCT->Eof(); QryCT->Next()) {
            TFDQuery& ct = *QryCT;
            if (S(ct, "cod_cidade_desc") != cidade)
                continue;
            const std::string modelo = S(ct, "cod_modelo");
            // Models 57 and 67 are electronic and are named by their key. In 3.00 every row takes
            // this path, because that layout has no infCT group; in 1.00 the other models are
            // written out as paper documents.
            if (v300 || modelo == "57" || modelo == "67") {
                // A CT-e whose status is not "A" stops the whole load. The paper branch has no
                // such test.
                if (S(ct, "ind_status") != "A")
                    throw std::runtime_error("Conhecimento de sequência " + S(ct, "seq_conhecimento") +
                                             " com status inválido no manifesto");
                group& d = mun.add("infCTe");
                d.set_text("chCTe", S(ct, "num_chave_cte"));
                if (v300) {
                    d.set_text("SegCodBarra", S(ct, "seg_cod_barra"));
                    Reentrega(d, ct);
                    Peri(d, *QryPeri, "CTE", S(ct, "seq_conhecimento"));
                }
            } else {
                group& d = mun.add("infCT");
                d.set_text("nCT", S(ct, "num_conhecimento"));
                d.set_number("serie", I(ct, "num_serie"));
                d.set_number("subser", I(ct, "num_subserie"));
                d.set_date("dEmi", DataHora(D(ct, "dta_emissao"), S(ct, "hra_emissao")));
                d.set_decimal("vCarga", F(ct, "val_total_carga"));
            }
        }
        for (QryNF->First(); !QryNF->Eof(); QryNF->Next()) {
            TFDQuery& nf = *QryNF;
            if (S(nf, "cod_cidade_desc") != cidade)
                continue;
            // The same split for invoices: model 55 is electronic, and in 1.00 the others become
            // infNF with their own issuer, number, date and value.
            if (v300 || S(nf, "cod_modelo") == "55") {
                group& d = mun.add("infNFe");
                d.set_text("chNFe", S(nf, "num_chave_nfe"));
                if (v300) {
                    d.set_text("SegCodBarra", S(nf, "seg_cod_barra"));
                    Reentrega(d, nf);
                    // The type comes from the invoice row, where the CT-e and MDF-e calls pass a
                    // fixed one, and must equal ind_tipo_doc in the dangerous goods rows.
                    Peri(d, *QryPeri, S(nf, "ind_tipo_doc"), S(nf, "seq_nota"));
                }
            } else {
                group& d = mun.add("infNF");
                d.set_text("CNPJ", ExtraiNumeros(S(nf, "num_cnpj_emi")));
                d.set_text("UF", S(nf, "sgl_uf_des"));
                d.set_number("nNF", I(nf, "num_nota"));
                d.set_number("serie", I(nf, "num_serie"));
                d.set_date("dEmi", D(nf, "dta_emissao"));
                d.set_decimal("vNF", F(nf, "val_total_nota"));
                d.set_number("PIN", 0);
            }
        }
        for (QryMDFeTransp->First(); !QryMDFeTransp->Eof(); QryMDFeTransp->Next()) {
            TFDQuery& t = *QryMDFeTransp;
            if (S(t, "cod_cidade_desc") != cidade)
                continue;
            group& d = mun.add("infMDFeTransp");
            d.set_text("chMDFe", S(t, "num_chave_mdfe"));
            if (v300) {
                Reentrega(d, t);
                Peri(d, *QryPeri, "MDF", S(t, "seq_mdfe"));
            }
        }
    }

    // seg
    if (v300) {
        for (QrySeguro->First(); !QrySeguro->Eof(); QrySeguro->Next()) {
            TFDQuery& s = *QrySeguro;
            group& seg = inf.add("seg");
            group& resp = seg.child("infResp");
            const std::string ind = Trim(S(s, "ind_resp_seg"));
            if (ind == "1" || ind == "2")
                resp.set_text("respSeg", ind);
            DefineDocumento(resp, S(s, "num_cnpj_cpf_resp"));
            group& infSeg = seg.child("infSeg");
            infSeg.set_text("xSeg", Copy(S(s, "nom_seguradora"), 1, 30));
            infSeg.set_text("CNPJ", ExtraiNumeros(S(s, "num_cnpj_seguradora")));
            seg.set_text("nApol", S(s, "num_apolice"));
            // nAver repeats inside one seg. The present count is the next free index, so "A;B"
            // fills 0 and then 1 instead of overwriting the first.
            for (const std::string& a : DivideTexto(S(s, "num_averbacao"), ';'))
                seg.set_text("nAver", a, seg.count("nAver"));
        }
    }

    // A null weight reads as 0 and is refused as well.
    if (F(m, "qtd_peso_bruto") <= 0)
        throw std::runtime_error("Peso não informado no manifesto");

    group& tot = inf.child("tot");
    if (!v300) {
        // The counts of paper documents exist only in the 1.00 tot table. As with the electronic
        // ones below, a count of zero leaves the tag out.
        if (const int q = I(m, "qtd_ct"); q > 0)
            tot.set_number("qCT", q);
        if (const int q = I(m, "qtd_nf"); q > 0)
            tot.set_number("qNF", q);
    }

    // After 7 September 2020 (at any date in homologation) layout 3.00 carries the product and
    // the payment.
    if (v300 && (ObtemDataServidor(false) > DataMDFe07092020 || cfg.Ambiente == fiscal::taHomologacao)) {
        // Issuer type "2" gives the product only if the road block has set tpTransp, so this test
        // must stay after it.
        if (modal == "1" && (tpEmit == "1" || tpEmit == "3" || (tpEmit == "2" && !ide.text("tpTransp").empty()))) {
            TFDQuery& c = *QryCarga;
            c.First();
            group& prod = inf.child("prodPred");
            const int tipo = I(c, "ind_tipo_carga");
            // Type 0, which an empty column also gives, sets no tpCarga. The test also keeps the
            // index within TiposCarga.
            if (tipo >= 1 && tipo <= 11)
                prod.set_text("tpCarga", TiposCarga[tipo - 1]);
            prod.set_text("xProd", S(c, "des_item"));
            prod.set_text("cEAN", S(c, "cod_barra"));
            prod.set_text("NCM", S(c, "cod_ncm"));
            const int documentos = QryCT->RecordCount() + QryNF->RecordCount() + QryMDFeTransp->RecordCount();
            const std::string carrega = c.IsEmpty() ? std::string() : S(c, "num_cep_carrega");
            const std::string descarrega = c.IsEmpty() ? std::string() : S(c, "num_cep_descarrega");
            // Full-load places are given only when the manifest carries a single document,
            // counting CT-e, invoices and transported MDF-e together, and both postcodes are
            // known. One CT-e with one invoice makes 2 and leaves the group out.
            if (documentos == 1 && !carrega.empty() && !descarrega.empty()) {
                group& lot = prod.child("infLotacao");
                lot.child("infLocalCarrega").set_number("CEP", StrToInt(carrega));
                lot.child("infLocalDescarrega").set_number("CEP", StrToInt(descarrega));
            }
        }
        // The payment belongs to the road group: other modals have no place for it.
        if (infANTT) {
            TFDQuery& p = *QryPagamento;
            p.First();
            const bool ha = !p.IsEmpty();
            // The two lambdas let the lines below read payment columns without testing for an
            // empty query: without a row they give "" and 0.
            auto P = [&](const char* campo) { return ha ? S(p, campo) : std::string(); };
            auto PF = [&](const char* campo) { return ha ? F(p, campo) : 0.0; };
            group& pag = infANTT->add("infPag");
            pag.set_text("xNome", P("nom_pessoa"));
            DefineDocumento(pag, P("num_cnpj_cpf"));
            group& comp = pag.add("Comp");
            // Position 4 has no code, so type 4 is left out by the test below. Type 5 gives "99".
            static const char* const componentes[] = {"01", "02", "03", "", "99"};
            const int tipo = ha ? I(p, "cod_tipo_componente") : 0;
            if (tipo >= 1 && tipo <= 5 && tipo != 4)
                comp.set_text("tpComp", componentes[tipo - 1]);
            comp.set_decimal("vComp", PF("val_componente"));
            comp.set_text("xComp", P("des_obs_componente"));
            if (P("ind_alto_desempenho") == "1")
                pag.set_text("indAltoDesemp", "1");
            // The contract value is taken from the first CT-e of the manifest; without a CT-e it
            // is 0. The cursor is moved here because the loops above left it at the end.
            QryCT->First();
            const double total_receber = QryCT->IsEmpty() ? 0.0 : F(*QryCT, "Val_Total_Receber");
            pag.set_decimal("vContrato", total_receber);
            const std::string tipo_pag = P("ind_tipo_pagamento");
            pag.set_text("indPag", UpperCase(tipo_pag) == "P" ? "1" : "0");
            group& prazo = pag.add("infPrazo");
            if (tipo_pag == "P") {
                prazo.set_number("nParcela", I(p, "num_parcela"));
                const TDateTime emissao = D(m, "dta_emissao");
                const TDateTime venc = D(p, "dta_vencimento");
                // The due date is never earlier than the day of issue: issued on the 10th and due
                // on the 8th, dVenc becomes the 10th.
                prazo.set_date("dVenc", venc >= emissao ? venc : emissao);
                prazo.set_decimal("vParcela", total_receber > 0 ? total_receber : PF("val_componente"));
            }
            group& banc = pag.child("infBanc");
            banc.set_text("CNPJIPEF", ExtraiNumeros(P("num_cnpjipef")));
            banc.set_text("PIX", P("num_chave_pix"));
        }
    }

    // These counts are columns of the manifest row and are not recounted from the groups filled
    // above.
    if (const int q = I(m, "qtd_cte"); q > 0)
        tot.set_number("qCTe", q);
    if (const int q = I(m, "qtd_nfe"); q > 0)
        tot.set_number("qNFe", q);
    if (const int q = I(m, "qtd_mdfe"); q > 0)
        tot.set_number("qMDFe", q);
    tot.set_decimal("vCarga", F(m, "val_carga"));
    tot.set_text("cUnid", S(m, "ind_peso"));
    tot.set_decimal("qCarga", F(m, "qtd_peso_bruto"));
    Lacres(inf, "lacres", S(m, "des_lacres"));
    if (const std::string autorizado = CNPJAutorizadoXML(ACBrMDFe.ArquivoServicos); !autorizado.empty())
        inf.add("autXML").set_text("CNPJ", autorizado);
    group& adic = inf.child("infAdic");
    adic.set_text("infAdFisco", S(m, "des_obs_fisco"));
    adic.set_text("infCpl", S(m, "des_obs_compl"));

    if (v300) {
        // The QR code's address depends on the issuer's state and the environment. If none is
        // configured the supplement is left out, which its table allows.
        const std::string base = fiscal::service_addresses(ACBrMDFe.ArquivoServicos)
                                     .qr_code_base(fiscal::document_kind::MDFe, uf_emi, cfg.Ambiente == fiscal::taProducao ? 1 : 2);
        // The supplement is a child of MDFe, beside infMDFe and not inside it. It carries the key
        // built above, so it has to follow the key.
        if (!base.empty())
            mdfe.MDFe.child("infMDFeSupl").set_text("qrCodMDFe", TextoQRCodeMDFe(base, key, tpAmb));
    }
}
