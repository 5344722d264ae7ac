// The import of a CT-e XML that a carrier issued to the logged company, into the data sets of
// the caller's incoming freight-bill entry, with the carrier registered from the XML on demand.
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "base/TkBibl.h"
#include "runtime/format.h"
#include "transport/cte/uCTe.h"
#include "transport/fiscal/signature.h"

namespace {

using fiscal::xml::group;
using runtime::db::dataset;

// A company parameter as an integer; a text that is no number stops the import.
int Parametro(int codigo)
{
    // LerXML treats a result below 1 as a parameter that was not configured.
    return StrToInt(ObtemParametroEmpresaAtual(codigo, "0"));
}

// The ERP city of a seven-digit IBGE code; 0 when there is none.
int CidadeIBGE(const std::string& codigo)
{
    // The ERP keeps the code in two columns, so they are joined for the comparison: "35" and
    // "50308" match "3550308". Several cities may share one municipality; the ordering puts the
    // lowest cod_cidade first.
    return ObtemInteiroSQL("SELECT c.cod_cidade FROM tab_cidade c "
                           "INNER JOIN tab_municipio_ibge m ON m.seq_municipio_ibge = c.seq_municipio_ibge "
                           "WHERE m.cod_uf || m.cod_municipio = :codigo ORDER BY c.cod_cidade",
                           {{"codigo", Variant(codigo)}});
}

// Requires the carrier flag as well as the tax number, so a person registered only in another role
// counts as not found. LerXML calls it again after registering the issuer to learn the new key.
int Transportadora(const std::string& cnpj)
{
    return ObtemInteiroSQL("SELECT cod_pessoa FROM tab_pessoa WHERE num_cnpj_cpf = :cnpj "
                           "AND ind_transportadora = 'S' ORDER BY cod_pessoa",
                           {{"cnpj", Variant(cnpj)}});
}

bool NaturezaGeraFinanceiro(int natureza)
{
    return ObtemInteiroSQL("SELECT COUNT(*) FROM tab_natureza_operacao "
                           "WHERE cod_natureza_operacao = :natureza AND ind_gera_financeiro = 'S'",
                           {{"natureza", Variant(natureza)}}) > 0;
}

// The carrier as a person and, for every supplier person of its tax number that lacks one, a
// supplier row.
void CadastraEmitente(group& emit, const std::string& serie)
{
    // Writes two tables in a fixed order: the person first, then the supplier row, which is
    // selected from the person just inserted.
    group& ender = emit.child("enderEmit");
    const std::string logradouro = ender.text("xLgr") + ", " + ender.text("nro");
    // All the free texts are checked before the first INSERT, so the check comes ahead of any
    // write.
    for (const std::string& texto : {emit.text("xNome"), emit.text("xFant"), emit.text("IE"), logradouro,
                                     ender.text("xCpl"), ender.text("xBairro")})
        ExigeLatin1(texto, "O emitente do XML");
    const TDateTime agora = ObtemDataServidor(true);
    // The new key is computed inside the statement: a highest cod_pessoa of 57 gives 58, and an
    // empty table gives 1, because MAX without grouping still returns a row. The literals match
    // the column list by position: the four 'S' mark supplier, drawer, carrier and active person,
    // and the 24 'N' cover the flags from ind_cliente to ind_fiador. The carrier flag is what lets
    // Transportadora find the row afterwards.
    ExecutaSQL(
        "INSERT INTO tab_pessoa (cod_pessoa, nom_pessoa, nom_fantasia, num_cnpj_cpf, num_ie_rg, ind_natureza, "
        "des_logradouro, des_complemento, cod_cidade, nom_bairro, num_cep, des_observacao, ind_fornecedor, "
        "ind_sacador, ind_transportadora, ind_pessoa_ativa, ind_cliente, ind_banco, ind_funcionario, ind_sacado, "
        "ind_representante, ind_supervisor_venda, ind_gerente_venda, ind_administradora_cartao, "
        "ind_bloqueio_automatico, ind_produtor_rural, ind_motorista, ind_conta_poupanca, ind_escritorio_cobranca, "
        "ind_bloqueado, ind_pre_cadastro, ind_contador, ind_prestador, ind_comprador, ind_responsavel_obra, "
        "ind_fabricante, ind_proprietario, ind_agregado, ind_locatario, ind_fiador, dta_cadastro, hra_cadastro, "
        "nom_usuario_cadastro, ind_tipo_convenio) "
        "SELECT COALESCE(MAX(cod_pessoa), 0) + 1, :nom_pessoa, :nom_fantasia, :num_cnpj_cpf, :num_ie_rg, 'J', "
        ":des_logradouro, :des_complemento, :cod_cidade, :nom_bairro, :num_cep, :des_observacao, 'S', 'S', 'S', "
        "'S', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', "
        "'N', 'N', 'N', 'N', :dta_cadastro, :hra_cadastro, :nom_usuario_cadastro, 'P' FROM tab_pessoa",
        {{"nom_pessoa", Variant(emit.text("xNome"))},
         {"nom_fantasia", Variant(emit.text("xFant"))},
         {"num_cnpj_cpf", Variant(emit.text("CNPJ"))},
         {"num_ie_rg", Variant(emit.text("IE"))},
         {"des_logradouro", Variant(logradouro)},
         {"des_complemento", Variant(ender.text("xCpl"))},
         {"cod_cidade", Variant(CidadeIBGE(ender.text("cMun")))},
         {"nom_bairro", Variant(ender.text("xBairro"))},
         {"num_cep", Variant(static_cast<int>(ender.number("CEP")))},
         {"des_observacao",
          Variant("Cadastrado automaticamente atravez do XML da CT-e - " + Formatar(serie, 3, false, U'0'))},
         {"dta_cadastro", Variant::date_time(DateOf(agora), runtime::db::ftDate)},
         {"hra_cadastro", Variant(FormatDateTime("hh:nn:ss", agora))},
         {"nom_usuario_cadastro", Variant(DadosUsuario.NomUsuario)}});
    // Selecting from tab_pessoa supplies the key generated above without reading it back. NOT
    // EXISTS keeps an existing supplier row from being duplicated, and other supplier persons with
    // the same tax number get their missing row too.
    ExecutaSQL(
        "INSERT INTO tab_pessoa_fornecedor (cod_pessoa, cod_categoria_est, cod_instalacao, cod_cnae, "
        "cod_pessoa_representante, cod_tipo_despesa, ind_bc_ir_ret_acum, ind_retem_impostos, "
        "cod_regime_tributario, ind_manif_automatico, ind_canc_automatico, vlr_minimo_pedido_compra, "
        "val_dias_cancelamento, cod_unidade, qtd_minima_pedido_compra, cod_tipo_cobranca, per_maximo_incremento, "
        "ind_nao_validar_xml_wms) "
        "SELECT p.cod_pessoa, '', '', '', 0, NULL, 'S', 'N', NULL, 'N', 'N', 0, 0, NULL, 0, NULL, 0, 'N' "
        "FROM tab_pessoa p WHERE p.num_cnpj_cpf = :cnpj AND COALESCE(p.ind_fornecedor, 'N') = 'S' "
        "AND NOT EXISTS (SELECT 1 FROM tab_pessoa_fornecedor f WHERE f.cod_pessoa = p.cod_pessoa)",
        {{"cnpj", Variant(emit.text("CNPJ"))}});
}

// Translates the XML's document type into the ERP's code, in which 2 and 3 trade places: "2"
// becomes "3" and "3" becomes "2". An unknown type gives an empty text, and LerXML then leaves the
// field unset.
std::string Finalidade(const std::string& tpCTe)
{
    if (tpCTe == "0") return "0";
    if (tpCTe == "1") return "1";
    if (tpCTe == "2") return "3";  // annulment
    if (tpCTe == "3") return "2";  // substitute
    return {};
}

// The instant of a layout date-time ("2024-03-12T09:15:30-03:00"); 0, now, when unreadable.
std::time_t Instante(const std::string& texto)
{
    std::tm t{};
    int horas_fuso = 0, minutos_fuso = 0;
    char sinal = 0;
    // All nine parts must be read. A time ending in "Z" yields only seven, the sixth number and
    // the letter being the last, and so gives 0.
    if (std::sscanf(texto.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec, &sinal, &horas_fuso, &minutos_fuso) != 9 ||
        (sinal != '-' && sinal != '+'))
        return 0;
    // std::tm counts years from 1900 and months from 0, so 2024 becomes 124 and March becomes 2.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const std::time_t fuso = (horas_fuso * 60 + minutos_fuso) * 60;
    // timegm reads the fields as UTC, so the offset must be taken out by hand: 09:15:30-03:00 has
    // an offset of 10800 seconds, which is added to give 12:15:30 UTC. A positive offset is
    // subtracted. Using mktime instead would bring in the time zone of the machine.
    return timegm(&t) + (sinal == '-' ? fuso : -fuso);
}

// The file proves what it claims: its signature holds; the signer's certificate is the carrier's
// (a CNPJ of the same root as emit/CNPJ) and, when the operator names the trusted CAs, one of
// them issued it, valid at the document's issue; the protocol it carries is the authority's
// authorisation of this very document (its key and the signature's digest).
void ConfereOrigem(TConhecimento& cte, const std::string& ArquivoCA)
{
    fiscal::verify_options opcoes;
    opcoes.ca_file = ArquivoCA;
    // The certificate is judged at the time of issue, so one that has expired since then can still
    // be accepted for an old document.
    opcoes.at = Instante(cte.ide().text("dhEmi"));
    const fiscal::verification v = fiscal::verify_xml(cte.XMLOriginal, "infCte", opcoes);
    // The operator's list of CAs, not the file, is at fault: its message names the list.
    if (v.ca_unreadable)
        throw std::runtime_error("Não foi possível importar XML. " + v.message + ".");
    // Tested before the general validity check so that the user gets the specific reason rather
    // than the plain invalid-signature message.
    if (v.untrusted)
        throw std::runtime_error("Não foi possível importar XML, o certificado da assinatura não foi emitido por "
                                 "uma autoridade certificadora confiável.");
    const std::string id = cte.infCte().attribute("Id");
    // Exactly one signed group is accepted, and its id must be that of infCte. This ties the
    // signature to the very element LerXML reads its data from; a valid signature over some other
    // element is not enough.
    if (!v.valid || v.groups.size() != 1 || v.groups[0].id != id)
        throw std::runtime_error("Não foi possível importar XML, assinatura digital inválida.");

    const std::string cnpj = cte.infCte().child("emit").text("CNPJ");
    bool do_emitente = false;
    // Only the first eight digits are compared, so a certificate of the head office, 12345678
    // followed by 0001, also serves a branch with 12345678 and 0002. One matching number among the
    // certificate's is enough. The length test makes an issuer without a full 14-digit CNPJ fail.
    for (const std::string& numero : v.groups[0].tax_numbers)
        do_emitente = do_emitente || (cnpj.size() == 14 && numero.compare(0, 8, cnpj, 0, 8) == 0);
    if (!do_emitente)
        throw std::runtime_error(
            "Não foi possível importar XML, o certificado da assinatura não pertence ao emitente.");

    // The rest concerns the protocol alone. A file without one ends its checks here, and LerXML
    // then stores an empty key for it.
    if (!cte.ComProtocolo)
        return;
    const fiscal::protocol_record& p = cte.Protocolo;
    // The Id is "CTe" followed by the access key, so the prefix is dropped before comparing. The
    // prefix test runs first and also guarantees that substr(3) stays within the text. The digest
    // ties the protocol to the content, not just to the key.
    if (id.rfind("CTe", 0) != 0 || p.chave != id.substr(3) || p.digVal != v.groups[0].digest)
        throw std::runtime_error(
            "Não foi possível importar XML, o protocolo de autorização não pertence a este CT-e.");
    // No status of the layouts is 0: a protocol without its cStat says nothing of the document.
    if (p.cStat == 0)
        throw std::runtime_error("Não foi possível importar XML, o protocolo de autorização não tem cStat.");
    // Only 100 and 150 are taken as authorised; another status stops the import and is shown with
    // the authority's reason.
    if (p.cStat != 100 && p.cStat != 150)
        throw std::runtime_error("Não foi possível importar XML, o CT-e não está autorizado: " +
                                 std::to_string(p.cStat) + " - " + p.xMotivo + ".");
}

}  // namespace

// Runs as one sequence of checks and field assignments, in which a failure is thrown as an
// exception, shown to the user at the end and turned into false. The header record is appended
// early and posted only as the last step, so a false result means it was not posted here. Invoice
// keys and instalments are posted row by row on the way.
bool TCTeLib::LerXML(const std::string& ACaminhoXML, dataset& AClientDataSet, dataset& AClientDataSetNFe,
                     dataset& AClientDataSetDuplicata, int ANaturezaOperacao)
{
    try {
        // Emptied first so that Items(0) below is the bill of this file and not one from an
        // earlier load.
        Conhecimentos.Clear();
        try {
            Conhecimentos.LoadFromFile(ACaminhoXML);
        } catch (const std::exception&) {
            // Replaces the loader's own error with a fixed message for the user.
            throw std::runtime_error("Erro ao carregar o arquivo XML.");
        }
        TConhecimento& cte = Conhecimentos.Items(0);
        // An unchecked file could register a supplier and a payable freight entry.
        ConfereOrigem(cte, ACBrCTe.ArquivoCA);

        dataset& cab = AClientDataSet;
        cab.Append();
        // Only a bill whose freight taker is the logged company may enter; this is compared on the
        // full CNPJ, not on its root.
        if (GetCNPJTomador(cte) != DadosEmpresa.CNPJ)
            throw std::runtime_error(
                "Não foi possível importar XML, o CNPJ do tomador é diferente do CNPJ da empresa logada.");
        if (cte.Modelo() != 57)
            throw std::runtime_error("Somente permitido importação CT-e do Modelo 57.");

        group& ide = cte.ide();
        cab.FieldByName("num_conhecimento").AsInteger(static_cast<int>(ide.number("nCT")));
        cab.FieldByName("num_serie").AsInteger(static_cast<int>(ide.number("serie")));
        cab.FieldByName("dta_emissao").AsDateTime(ide.date("dhEmi"));
        cab.FieldByName("cod_cidade_destino").AsInteger(CidadeIBGE(ide.text("cMunFim")));
        cab.FieldByName("cod_cidade_origem").AsInteger(CidadeIBGE(ide.text("cMunIni")));
        if (const std::string f = Finalidade(ide.text("tpCTe")); !f.empty())
            cab.FieldByName("ind_finalidade").AsString(f);
        // The taker decides the freight type: 0 and 1 give "1", 2 and 3 give "2". Without a toma3
        // group, or with another value, the field is not set.
        if (const group* toma3 = ide.find("toma3")) {
            const std::string toma = toma3->text("toma");
            if (toma == "0" || toma == "1")
                cab.FieldByName("ind_tipofrete").AsString("1");
            else if (toma == "2" || toma == "3")
                cab.FieldByName("ind_tipofrete").AsString("2");
        }

        group& emit = cte.infCte().child("emit");
        const std::string cnpj = emit.text("CNPJ");
        int transportadora = Transportadora(cnpj);
        if (transportadora < 1) {
            // Registration needs the user's consent; a refusal ends the import before anything is
            // written to the person tables.
            if (!MostraConfirmacao("Emitende não cadastrado. CNPJ: " + cnpj + "\r\n" +
                                   "Deseja cadastrar através do XML?"))
                throw std::runtime_error("Não foi possível importar XML, emitente não cadastrado.");
            CadastraEmitente(emit, ide.text("serie"));
            // CadastraEmitente returns nothing and its key is generated inside the SQL, so the
            // lookup is repeated.
            transportadora = Transportadora(cnpj);
        }
        cab.FieldByName("cod_pessoa_transportadora").AsInteger(transportadora);

        // Each parameter goes into its field and is checked at once, in this order.
        const auto parametro = [&](int codigo, const char* campo) {
            const int valor = Parametro(codigo);
            cab.FieldByName(campo).AsInteger(valor);
            return valor;
        };
        if (parametro(477, "cod_modelo_documento") < 1)
            throw std::runtime_error("Não foi possível importar XML,  modelo de documento padrão não configurado "
                                     "no Parâmetro Empresa.");
        if (parametro(479, "cod_tributacao_pis") < 1)
            throw std::runtime_error("Não foi possível importar XML,  tributação PIS não configurado no Parâmetro "
                                     "Empresa.");
        if (parametro(480, "cod_tributacao_cofins") < 1)
            throw std::runtime_error("Não foi possível importar XML,  tributação COFINS não configurado no "
                                     "Parâmetro Empresa.");
        // The order of the operands matters: parametro runs first and so fills cod_tipo_despesa in
        // every case, while a missing value is an error only if the operation generates financial
        // entries. Swapped, the field would stay empty for the other operations.
        if (parametro(478, "cod_tipo_despesa") < 1 && NaturezaGeraFinanceiro(ANaturezaOperacao))
            throw std::runtime_error("Não foi possível importar XML,  tipo despesa não configurado no Parâmetro "
                                     "Empresa.");

        group& icms = cte.infCte().child("imp").child("ICMS");
        static const struct {
            const char* grupo;
            const char* base;
            const char* aliquota;
            const char* valor;
        } grupos[] = {
            {"ICMS00", "vBC", "pICMS", "vICMS"},
            {"ICMS20", "vBC", "pICMS", "vICMS"},
            {"ICMS60", "vBCSTRet", "pICMSSTRet", "vICMSSTRet"},
            {"ICMS90", "vBC", "pICMS", "vICMS"},
            {"ICMSOutraUF", "vBCOutraUF", "pICMSOutraUF", "vICMSOutraUF"},
        };
        // The first group found supplies the three values and ends the search. A group outside the
        // table, such as ICMS45, leaves the three fields untouched. ICMS60 and ICMSOutraUF need
        // their own entries because their tags have different names.
        for (const auto& g : grupos)
            if (const group* grupo = icms.find(g.grupo)) {
                cab.FieldByName("val_icms_outros").AsFloat(grupo->decimal(g.base));
                cab.FieldByName("val_aliquota").AsFloat(grupo->decimal(g.aliquota));
                cab.FieldByName("val_icms").AsFloat(grupo->decimal(g.valor));
                break;
            }
        cab.FieldByName("Val_total_frete").AsFloat(cte.infCte().child("vPrest").decimal("vTPrest"));

        group& norm = cte.infCte().child("infCTeNorm");
        // Invoice keys are collected only for purpose 0; the other purposes that Finalidade
        // returns, 1 to 3, skip this block.
        if (cab.FieldByName("ind_finalidade").AsInteger() == 0) {
            const group& docs = norm.child("infDoc");
            for (int i = 0; i < docs.count("infNFe"); ++i) {
                AClientDataSetNFe.Append();
                AClientDataSetNFe.FieldByName("chave_nfe").AsString(docs.find("infNFe", i)->text("chave"));
                AClientDataSetNFe.Post();
            }
        }

        const group& carga = norm.child("infCarga");
        double peso = 0;
        for (int i = 0; i < carga.count("infQ"); ++i)
            peso += carga.find("infQ", i)->decimal("qCarga");
        cab.FieldByName("val_frete_peso").AsFloat(peso);

        const group& cobr = norm.child("cobr");
        // Here the count comes first, unlike the expense type above: without instalments,
        // parameter 482 is neither read nor required, and cod_tipo_cobranca is not filled.
        if (cobr.count("dup") > 0 && parametro(482, "cod_tipo_cobranca") < 1)
            throw std::runtime_error("Não foi possível importar XML,  tipo de cobrança padrão não configurado no "
                                     "Parâmetro Empresa.");
        // Each instalment becomes a posted row of its own; a bill without any adds none.
        for (int i = 0; i < cobr.count("dup"); ++i) {
            const group& dup = *cobr.find("dup", i);
            AClientDataSetDuplicata.Append();
            AClientDataSetDuplicata.FieldByName("dta_vencimento").AsDateTime(dup.date("dVenc"));
            AClientDataSetDuplicata.FieldByName("valor_duplicata").AsFloat(dup.decimal("vDup"));
            AClientDataSetDuplicata.Post();
        }

        // The key of the signed document, which the protocol was checked to authorise.
        cab.FieldByName("num_chave_nfe").AsString(cte.ComProtocolo ? cte.Chave() : std::string());
        cab.Post();
        return true;
    } catch (const std::exception& e) {
        // Every check above ends up here with its own text, so the caller needs to test only the
        // returned value and should not show a second message.
        MostraInformacao(e.what());
        return false;
    }
}
