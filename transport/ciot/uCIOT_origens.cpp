// The origin readers: a trip settlement, a loading order or a freight bill read from the
// transport tables as the e-Frete operation, and the queries they read with.
#include <stdexcept>

#include "base/TkBibl.h"
#include "base/uBiblPadrao3.h"
#include "runtime/strutils.h"
#include "runtime/format.h"
#include "transport/ciot/uCIOT.h"
#include "transport/ciot/uCIOT_consultas.h"

namespace {

// Reading goes by column name, so the aliases in the SQL further down are a contract with the
// readers.
std::string texto(TFDQuery& q, const std::string& campo) { return q.FieldByName(campo).AsString(); }
double numero(TFDQuery& q, const char* campo) { return q.FieldByName(campo).AsFloat(); }

// Blanks are trimmed first, and empty or non-numeric text gives the default instead of an error: 0
// for a city code, 1 for an NCM code.
int inteiro_ou(const std::string& valor, int padrao) { return StrToIntDef(Trim(valor), padrao); }

// The date column plus the time of day of the time text, when it reads as a time.
TDateTime data_hora(TFDQuery& q, const char* data, const char* hora)
{
    // Hour text that does not parse leaves the plain date, that is, midnight. A TDateTime counts
    // days, with the time as the fraction, so dropping the whole part of the parsed value keeps it
    // from shifting the day: 12:00 is 0.5 and turns 45000 into 45000.5.
    TDateTime d = q.FieldByName(data).AsDateTime();
    TDateTime h = 0;
    if (TryStrToTime(texto(q, hora), h))
        d += h - static_cast<double>(Trunc(h));
    return d;
}

// "PB" gross weight, "PL" net weight, anything else the item count.
double peso(TFDQuery& q, const std::string& unidade)
{
    // The comparison is exact, so "pb" or an empty text falls through to the item count. Document
    // and cargo rows both carry these three columns, which lets one function serve the trip and
    // the goods of an invoice.
    if (unidade == "PB")
        return numero(q, "qtd_peso_bruto");
    if (unidade == "PL")
        return numero(q, "qtd_peso_liquido");
    return numero(q, "qtd_item");
}

// The address columns of a party whose names end in the suffix.
eEndereco endereco(TFDQuery& q, const std::string& sufixo)
{
    std::string rua, num;
    RuaNumeroCIOT(texto(q, "des_logradouro" + sufixo), rua, num);
    return {texto(q, "nom_bairro" + sufixo), rua, num, texto(q, "des_complemento" + sufixo),
            texto(q, "num_cep" + sufixo), inteiro_ou(texto(q, "cod_cidade" + sufixo), 0)};
}

void exige_endereco(TFDQuery& q, const std::string& sufixo, const char* mensagem)
{
    ExigeEnderecoCIOT(texto(q, "des_logradouro" + sufixo), mensagem);
}

eMotorista motorista(TFDQuery& q)
{
    // An empty result gives a blank driver rather than an error; GetOperacaoAV tests for that
    // beforehand, while the order and freight bill readers accept it. Of several rows the first
    // counts, so the query's order decides.
    if (q.IsEmpty())
        return {};
    q.First();
    return {texto(q, "num_cnpj_cpf"), texto(q, "num_habilitacao"), TelefoneCIOT(texto(q, "num_fone_cel"))};
}

// A party of the operation from the columns whose names end in the suffix; its address must
// split.
ePessoa parte(TFDQuery& q, const char* nome, const std::string& sufixo, const char* mensagem)
{
    // Checked before anything is filled: an address that does not split raises here and the whole
    // operation is abandoned.
    exige_endereco(q, sufixo, mensagem);
    ePessoa p;
    p.NomeOuRazaoSocial = texto(q, nome);
    p.CpfOuCnpj = texto(q, "num_cnpj_cpf" + sufixo);
    p.Endereco = endereco(q, sufixo);
    p.EMail = texto(q, "des_email" + sufixo);
    p.Telefones.Fixo = TelefoneCIOT(texto(q, "num_fone_fixo" + sufixo));
    return p;
}

// The issuing company, the same in every kind of operation.
ePessoa contratante(TFDQuery& q)
{
    ePessoa p = parte(q, "nom_emitente", "_emi", "Endereço do contratante inválido");
    p.RNTRC = texto(q, "num_rntrc_emi");
    p.Telefones.Fax = TelefoneCIOT(texto(q, "num_fone_fax_emi"));
    p.ResponsavelPeloPagamento = true;
    return p;
}

// What every operation opens with: the issuer, its head office and the hired carrier.
void cabecalho(TFDQuery& q, eOperacao& o, const std::string& tipo_viagem)
{
    o.Emitente = q.FieldByName("cod_emitente").AsInteger();
    o.TipoViagem = tipo_viagem;
    o.EmissaoGratuita = true;
    o.BloquearNaoEquiparado = false;
    const std::string filial = texto(q, "num_cnpj_emi");
    const std::string matriz = texto(q, "num_cnpj_emi_mat");
    // The head office comes from a LEFT JOIN and may be missing; the company then stands as its
    // own. Issuer A under head office B gives MatrizCNPJ B and FilialCNPJ A, while a company that
    // is its own head office gives MatrizCNPJ A and an empty FilialCNPJ.
    o.MatrizCNPJ = matriz.empty() ? filial : matriz;
    o.FilialCNPJ = !matriz.empty() && matriz != filial ? filial : "";
}

eTipoValor nenhum() { return {"Nenhum", 0}; }

}  // namespace

void ExigeEnderecoCIOT(const std::string& logradouro, const char* mensagem)
{
    if (!EnderecoValido(logradouro))
        throw std::runtime_error(mensagem);
}

void RuaNumeroCIOT(const std::string& logradouro, std::string& rua, std::string& numero)
{
    std::string tipo;
    SeparaEndereco(logradouro, tipo, rua, numero);
}

std::string CodigoIbgeSQL(const std::string& alias)
{
    // Both codes become text first so that || joins digits: state 35 and municipality 50308 give
    // 3550308. When the alias belongs to a LEFT JOIN without a match, the result is null.
    return "CAST(CAST(" + alias + ".cod_uf AS VARCHAR) || CAST(" + alias +
           ".cod_municipio AS VARCHAR) AS VARCHAR(10))";
}

eTelefone TelefoneCIOT(const std::string& telefone)
{
    return {ObtemDDD(telefone), ObtemNumeroTelefone(telefone)};
}

eOperacao TCIOTLib::GetOperacaoOC(int Sequencia)
{
    PreparaQuerys();
    return LeOperacaoViagem(Sequencia, {*QryOC, *QryNotasOC, *QryCargaOC, *QryMotoristaOC, "OC",
                                        "seq_carregamento", "num_carregamento"});
}

eOperacao TCIOTLib::GetOperacaoCT(int Sequencia)
{
    PreparaQuerys();
    return LeOperacaoViagem(Sequencia, {*QryCT, *QryNotasCT, *QryCargaCT, *QryMotoristaCT, "CT",
                                        "seq_conhecimento", "num_conhecimento"});
}

// Order and freight bill differ here in nothing but the members of c, whose Chave names the
// parameter in all four queries. A past start date, an invoice without cargo or an unusable
// address raises before the return, so no half-filled operation reaches the caller.
eOperacao TCIOTLib::LeOperacaoViagem(int Sequencia, const ConsultasDocumento& c)
{
    TFDQuery& d = c.Documento;
    // Closed before binding so that Open runs again with the new key. The cargo query is left out
    // because it also needs an invoice number and is opened in the loop below.
    for (TFDQuery* q : {&c.Documento, &c.Notas, &c.Motorista}) {
        q->Close();
        q->ParamByName(c.Chave).AsInteger(Sequencia);
        q->Open();
    }
    const std::string chave = IntToStr(Sequencia);
    const std::string unidade = texto(d, "ind_unidade_ciot");

    eOperacao o;
    cabecalho(d, o, "Padrao");
    // The prefix keeps sequence numbers of different tables apart: order 57 becomes OC57, freight
    // bill 57 becomes CT57, and settlement 57 becomes AV57 in GetOperacaoAV.
    o.IdOperacaoCliente = c.Prefixo + chave;
    o.DataInicioViagem = data_hora(d, "dta_coleta_prev", "hra_coleta_prev");
    o.DataFimViagem = data_hora(d, "dta_entrega_prev", "hra_entrega_prev");
    o.CodigoNCMNaturezaCarga = inteiro_ou(texto(d, "cod_ncm"), 1);
    o.PesoCarga = peso(d, unidade);
    // Date() is today at midnight, so a start earlier today still passes: at 15:00, 08:00 today is
    // accepted and 23:00 yesterday raises.
    if (Date() > o.DataInicioViagem)
        throw std::runtime_error("A data de início da viagem não pode ser menor que a data atual");

    const eInformacoesBancarias banco{texto(d, "cod_banco_terc"), texto(d, "num_agencia_terc"),
                                      texto(d, "num_conta_terc")};
    eViagem v;
    v.DocumentoViagem = chave;
    v.CodigoMunicipioOrigem = inteiro_ou(texto(d, "cod_cidade_ini"), 0);
    v.CodigoMunicipioDestino = inteiro_ou(texto(d, "cod_cidade_fim"), 0);
    // The freight column is treated as the balance without the advance, hence the sums. With 900
    // of freight and 300 of advance, both totals are 1200, the advance 300 and the settlement 900;
    // the payment built further down carries the 900.
    const double frete = numero(d, "val_frete_terc_total");
    const double adiantamento = numero(d, "val_adiantamento_terc");
    v.Valores.TotalOperacao = frete + adiantamento;
    v.Valores.TotalViagem = frete + adiantamento;
    v.Valores.TotalDeAdiantamento = adiantamento;
    v.Valores.TotalDeQuitacao = frete;
    v.TipoPagamento = "TransferenciaBancaria";
    v.InformacoesBancarias = banco;
    // The cargo query is reopened for each invoice. A document without invoices passes and gives a
    // trip with an empty list.
    for (c.Notas.First(); !c.Notas.Eof(); c.Notas.Next()) {
        const std::string num_nota = texto(c.Notas, "num_nota");
        c.Carga.Close();
        c.Carga.ParamByName(c.Chave).AsInteger(Sequencia);
        c.Carga.ParamByName("num_nota").AssignField(c.Notas.FieldByName("num_nota"));
        c.Carga.Open();
        // NCM, description and quantity are read from the cargo, so an invoice without a cargo row
        // cannot be described and stops the reading.
        if (c.Carga.IsEmpty())
            throw std::runtime_error("Nenhuma carga vinculada a nota " + num_nota);
        c.Carga.First();
        eNotaFiscal n;
        n.Numero = num_nota;
        n.Serie = texto(c.Notas, "num_serie");
        n.Data = c.Notas.FieldByName("dta_emissao").AsDateTime();
        n.ValorTotal = numero(c.Notas, "val_total_nota");
        n.ValorDaMercadoriaPorUnidade = numero(c.Notas, "val_total_produto");
        n.CodigoNCMNaturezaCarga = inteiro_ou(texto(c.Carga, "cod_ncm"), 1);
        n.DescricaoDaMercadoria = texto(c.Carga, "des_item");
        n.UnidadeDeMedidaDaMercadoria = "Tonelada";
        n.TipoDeCalculo = "SemQuebra";
        n.ValorDoFretePorUnidadeDeMercadoria = 0;
        // Measured by the document's unit, so trip weight and invoice quantity come from the same
        // kind of column: with "PL", both from qtd_peso_liquido.
        n.QuantidadeDaMercadoriaNoEmbarque = peso(c.Carga, unidade);
        n.ToleranciaDePerdaDeMercadoria = nenhum();
        n.DiferencaDeFrete = {"SemDiferenca", "QuantidadeDesembarque", nenhum(), nenhum(), nenhum()};
        v.NotasFiscais.push_back(std::move(n));
    }
    // Here v is copied, not moved, because its invoice list is still counted for the payment
    // below.
    o.Viagens = {v};

    ePagamento p;
    p.IdPagamentoCliente = IntToStr(static_cast<std::int64_t>(v.NotasFiscais.size()));
    p.DataDeLiberacao = d.FieldByName("dta_pagamento_terc").AsDateTime();
    p.Valor = frete;
    p.TipoPagamento = "TransferenciaBancaria";
    p.Categoria = "SemCategoria";
    p.Documento = texto(d, c.Numero);
    p.InformacoesBancarias = banco;
    o.Pagamentos = {p};

    o.Contratado = {texto(d, "num_cnpj_cpf_terc"), texto(d, "num_rntrc_terc")};
    o.Motorista = motorista(c.Motorista);

    o.Destinatario = parte(d, "nom_destinatario", "_des", "Endereço do destinatário inválido");
    o.Destinatario.Telefones.Celular = TelefoneCIOT(texto(d, "num_fone_cel_des"));
    o.Contratante = contratante(d);
    o.TomadorServico = parte(d, "nom_tomador", "_tom", "Endereço do tomador inválido");
    o.TomadorServico.Telefones.Celular = TelefoneCIOT(texto(d, "num_fone_cel_tom"));

    // Vehicle and trailers are LEFT JOINed, so a missing one shows as an empty plate and is
    // skipped; a truck with one trailer gives two entries. Inside the if, p is the plate and hides
    // the payment p.
    for (const char* placa : {"num_placa", "num_placa_re1", "num_placa_re2", "num_placa_re3"})
        if (const std::string p = texto(d, placa); !p.empty())
            o.Veiculos.push_back({p});
    return o;
}

// Does not go through LeOperacaoViagem: trips, payments, recipient and service taker are not
// filled for a settlement. It shares cabecalho, contratante and motorista with the trip readers,
// so its query must give the columns those read.
eOperacao TCIOTLib::GetOperacaoAV(int Sequencia)
{
    PreparaQuerys();
    for (TFDQuery* q : {QryAV.get(), QryVeiculoAV.get(), QryMotoristaAV.get()}) {
        q->Close();
        q->ParamByName("seq_acerto").AsInteger(Sequencia);
        q->Open();
    }
    TFDQuery& a = *QryAV;
    eOperacao o;
    cabecalho(a, o, "TAC_Agregado");
    o.IdOperacaoCliente = "AV" + IntToStr(Sequencia);
    o.DataInicioViagem = 0;
    o.DataFimViagem = a.FieldByName("dta_fim").AsDateTime();
    o.CodigoNCMNaturezaCarga = 0;
    o.PesoCarga = 0;
    o.Contratado = {texto(a, "num_cnpj_cpf_terc"), texto(a, "num_rntrc_terc")};
    // Tested before the call because motorista would turn an empty result into a blank driver
    // without complaint.
    if (QryMotoristaAV->IsEmpty())
        throw std::runtime_error("Nenhum motorista informado na frota");
    o.Motorista = motorista(*QryMotoristaAV);
    o.Contratante = contratante(a);
    for (QryVeiculoAV->First(); !QryVeiculoAV->Eof(); QryVeiculoAV->Next())
        o.Veiculos.push_back({texto(*QryVeiculoAV, "num_placa")});
    return o;
}

// ---- the eleven queries ----

namespace {

std::string ibge(const std::string& alias) { return CodigoIbgeSQL(alias); }

// The issuing company's columns, from cod_emitente to num_fone_fax_emi.
std::string colunas_emitente(const std::string& documento)
{
    // The surrounding query must define the aliases emi (tab_empresa) and emi_mun (its IBGE
    // municipality). The names ending in _emi are those that parte and contratante put together,
    // so renaming one here breaks those reads at run time.
    return documento + ".cod_empresa AS cod_emitente, emi.nom_razao_social AS nom_emitente, "
           "emi.num_cnpj AS num_cnpj_cpf_emi, emi.num_rntrc AS num_rntrc_emi, "
           "emi.nom_bairro AS nom_bairro_emi, emi.des_logradouro AS des_logradouro_emi, "
           "emi.des_complemento AS des_complemento_emi, emi.num_cep AS num_cep_emi, " +
           ibge("emi_mun") + " AS cod_cidade_emi, emi.des_email AS des_email_emi, "
           "emi.num_telefone AS num_fone_fixo_emi, emi.num_fax AS num_fone_fax_emi";
}

// The key column also becomes the parameter name: "seq_carregamento" with alias oc gives
// oc.seq_carregamento = :seq_carregamento, which is what LeOperacaoViagem binds. Table and column
// names are pasted in as text and come from the constants in ConsultasOrigemCIOT.
std::string documento_viagem(const std::string& tabela, const std::string& a, const std::string& chave,
                             const std::string& numero)
{
    // A subquery rather than a join, since an owner with several fleets would multiply the
    // document row. LIMIT 1 holds it to one value, and an owner without a fleet gives null.
    const std::string rntrc = "(SELECT f.num_rntrc FROM tab_tr_frota f WHERE f.cod_proprietario = "
                              "terc.cod_pessoa LIMIT 1)";
    // The join kinds decide what may be missing. Vehicle, trailers, owner, NCM and IBGE codes may
    // come back null; company, cities, item, recipient and taker are INNER JOINs, so a document
    // lacking one of them yields no row. The carrier is reached through the vehicle's fleet, so
    // without a vehicle the columns taken from terc are null too.
    return "SELECT " + a + "." + chave + ", " + a + "." + numero + ", " + a + ".dta_emissao, "
           "emi.num_cnpj AS num_cnpj_emi, emi_mat.num_cnpj AS num_cnpj_emi_mat, " +
           a + ".dta_coleta_prev, " + a + ".hra_coleta_prev, " + a + ".dta_entrega_prev, " + a +
           ".hra_entrega_prev, pro_ncm.cod_ncm, " + a + ".ind_unidade_ciot, " + a + ".qtd_item, " +
           a + ".qtd_peso_bruto, " + a + ".qtd_peso_liquido, " + ibge("ini_mun") +
           " AS cod_cidade_ini, " + ibge("fim_mun") + " AS cod_cidade_fim, " + a +
           ".val_frete_terc_total, " + a + ".ind_tomador, vei.num_placa, re1.num_placa AS "
           "num_placa_re1, re2.num_placa AS num_placa_re2, re3.num_placa AS num_placa_re3, "
           "terc.num_cnpj_cpf AS num_cnpj_cpf_terc, " + rntrc + " AS num_rntrc_terc, "
           "terc.cod_banco AS cod_banco_terc, terc.num_agencia AS num_agencia_terc, "
           "terc.num_conta AS num_conta_terc, " + a + ".dta_pagamento_terc, " + a +
           ".val_adiantamento_terc, " + a + ".cod_destinatario, des.nom_pessoa AS "
           "nom_destinatario, des.num_cnpj_cpf AS num_cnpj_cpf_des, des.nom_bairro AS "
           "nom_bairro_des, des.des_logradouro AS des_logradouro_des, des.des_complemento AS "
           "des_complemento_des, des.num_cep AS num_cep_des, " + ibge("des_mun") +
           " AS cod_cidade_des, des.des_email_1 AS des_email_des, des.num_telefone_1 AS "
           "num_fone_fixo_des, des.num_telefone_2 AS num_fone_cel_des, " + colunas_emitente(a) +
           ", tom.nom_pessoa AS nom_tomador, tom.num_cnpj_cpf AS num_cnpj_cpf_tom, "
           "tom.nom_bairro AS nom_bairro_tom, tom.des_logradouro AS des_logradouro_tom, "
           "tom.des_complemento AS des_complemento_tom, tom.num_cep AS num_cep_tom, " +
           ibge("tom_mun") + " AS cod_cidade_tom, tom.des_email_1 AS des_email_tom, "
           "tom.num_telefone_1 AS num_fone_fixo_tom, tom.num_telefone_2 AS num_fone_cel_tom\n"
           "FROM " + tabela + " " + a + "\n"
           "INNER JOIN tab_empresa emi ON emi.cod_empresa = " + a + ".cod_empresa\n"
           "LEFT JOIN tab_empresa emi_mat ON emi_mat.cod_empresa = emi.cod_empresa_matriz\n"
           "INNER JOIN tab_cidade ini ON ini.cod_cidade = " + a + ".cod_cidade_origem\n"
           "LEFT JOIN tab_municipio_ibge ini_mun ON ini_mun.seq_municipio_ibge = ini.seq_municipio_ibge\n"
           "INNER JOIN tab_cidade fim ON fim.cod_cidade = " + a + ".cod_cidade_destino\n"
           "LEFT JOIN tab_municipio_ibge fim_mun ON fim_mun.seq_municipio_ibge = fim.seq_municipio_ibge\n"
           "INNER JOIN tab_item pro ON pro.cod_item = " + a + ".cod_item\n"
           "LEFT JOIN tab_ncm pro_ncm ON pro_ncm.seq_ncm = pro.seq_ncm\n"
           "LEFT JOIN tab_tr_veiculo vei ON vei.cod_veiculo = " + a + ".cod_veiculo\n"
           "LEFT JOIN tab_tr_veiculo re1 ON re1.cod_veiculo = " + a + ".cod_reboque_1\n"
           "LEFT JOIN tab_tr_veiculo re2 ON re2.cod_veiculo = " + a + ".cod_reboque_2\n"
           "LEFT JOIN tab_tr_veiculo re3 ON re3.cod_veiculo = " + a + ".cod_reboque_3\n"
           "LEFT JOIN tab_tr_frota vei_fro ON vei_fro.cod_frota = vei.cod_frota\n"
           "LEFT JOIN tab_pessoa terc ON terc.cod_pessoa = vei_fro.cod_proprietario\n"
           "INNER JOIN tab_pessoa des ON des.cod_pessoa = " + a + ".cod_destinatario\n"
           "INNER JOIN tab_cidade des_cid ON des_cid.cod_cidade = des.cod_cidade\n"
           "LEFT JOIN tab_municipio_ibge des_mun ON des_mun.seq_municipio_ibge = des_cid.seq_municipio_ibge\n"
           "INNER JOIN tab_cidade emi_cid ON emi_cid.cod_cidade = emi.cod_cidade\n"
           "LEFT JOIN tab_municipio_ibge emi_mun ON emi_mun.seq_municipio_ibge = emi_cid.seq_municipio_ibge\n"
           "INNER JOIN tab_pessoa tom ON tom.cod_pessoa = " + a + ".cod_tomador\n"
           "INNER JOIN tab_cidade tom_cid ON tom_cid.cod_cidade = tom.cod_cidade\n"
           "LEFT JOIN tab_municipio_ibge tom_mun ON tom_mun.seq_municipio_ibge = tom_cid.seq_municipio_ibge\n"
           "WHERE " + a + "." + chave + " = :" + chave;
}

std::string notas(const std::string& tabela, const std::string& chave)
{
    return "SELECT num_nota, num_serie, dta_emissao, val_total_nota, val_total_produto\n"
           "FROM " + tabela + "\nWHERE " + chave + " = :" + chave;
}

std::string carga(const std::string& tabela, const std::string& chave)
{
    // The LEFT JOIN keeps an item that has no NCM, and the reader falls back to code 1. Item and
    // unit are required: a row lacking either drops out, and an invoice left with no rows makes
    // the reader raise.
    return "SELECT a.cod_item, b.des_item, c.cod_ncm, d.sgl_unidade, a.qtd_item, a.qtd_peso_bruto, "
           "a.qtd_peso_liquido\nFROM " + tabela + " a\n"
           "INNER JOIN tab_item b ON b.cod_item = a.cod_item\n"
           "LEFT JOIN tab_ncm c ON c.seq_ncm = b.seq_ncm\n"
           "INNER JOIN tab_unidade d ON d.cod_unidade = a.cod_unidade\n"
           "WHERE a." + chave + " = :" + chave + " AND a.num_nota = :num_nota";
}

std::string motoristas(const std::string& tabela, const std::string& chave)
{
    // Type 'MO' picks the drivers out of the crew table. The licence comes by LEFT JOIN, so a
    // person without a tab_pessoa_fisica row still appears.
    return "SELECT b.cod_pessoa, b.nom_pessoa, b.num_cnpj_cpf, c.num_habilitacao, "
           "b.num_telefone_1 AS num_fone_fixo, b.num_telefone_2 AS num_fone_cel\n"
           "FROM " + tabela + " a\n"
           "INNER JOIN tab_pessoa b ON b.cod_pessoa = a.cod_pessoa\n"
           "LEFT JOIN tab_pessoa_fisica c ON c.cod_pessoa = b.cod_pessoa\n"
           "WHERE a." + chave + " = :" + chave + " AND a.ind_tipo = 'MO'";
}

// The owner's vehicles held as third party's ("T") or aggregate's ("A") of a settlement.
const char* const veiculos_acerto =
    "FROM tab_tr_veiculo a\n"
    "INNER JOIN tab_tr_frota b ON b.cod_frota = a.cod_frota\n"
    "INNER JOIN tab_tr_acerto_frete c ON c.cod_proprietario = b.cod_proprietario\n";
// Kept apart from the FROM text so that the driver query can put its own joins between the two.
// The order matters there: motorista takes the first row, hence the driver of the first vehicle by
// type and then by code.
const char* const condicao_acerto =
    "WHERE c.seq_acerto = :seq_acerto AND b.ind_propriedade IN ('T', 'A')\n"
    "ORDER BY a.ind_tipo_veiculo, a.cod_veiculo";

}  // namespace

// Has to run before a reader opens its query. The OC and CT texts come from the same builders,
// which gives both the column names LeOperacaoViagem relies on; the keys must match those named in
// GetOperacaoOC and GetOperacaoCT.
void ConsultasOrigemCIOT(TCIOTLib& l)
{
    l.QryOC->SQL.Text(documento_viagem("tab_tr_carregamento_cota", "oc", "seq_carregamento",
                                       "num_carregamento"));
    l.QryCT->SQL.Text(documento_viagem("tab_tr_conhecimento_frete", "ct", "seq_conhecimento",
                                       "num_conhecimento"));
    l.QryNotasOC->SQL.Text(notas("tab_tr_nfe_carregamento", "seq_carregamento"));
    l.QryNotasCT->SQL.Text(notas("tab_tr_nfe_conhecimento", "seq_conhecimento"));
    l.QryCargaOC->SQL.Text(carga("tab_tr_item_carregamento", "seq_carregamento"));
    l.QryCargaCT->SQL.Text(carga("tab_tr_item_conhecimento", "seq_conhecimento"));
    l.QryMotoristaOC->SQL.Text(motoristas("tab_tr_equipe_carregamento", "seq_carregamento"));
    l.QryMotoristaCT->SQL.Text(motoristas("tab_tr_equipe_conhecimento", "seq_conhecimento"));
    // Written out because the carrier comes straight from ac.cod_proprietario, not through a
    // vehicle, with no load or recipient to join. It still defines emi and emi_mun for
    // colunas_emitente.
    l.QryAV->SQL.Text(
        "SELECT ac.seq_acerto, ac.cod_empresa, emi.num_cnpj AS num_cnpj_emi, emi_mat.num_cnpj AS "
        "num_cnpj_emi_mat, ac.dta_inicio, ac.dta_fim, ac.cod_proprietario, terc.num_cnpj_cpf AS "
        "num_cnpj_cpf_terc, (SELECT f.num_rntrc FROM tab_tr_frota f WHERE f.cod_proprietario = "
        "ac.cod_proprietario LIMIT 1) AS num_rntrc_terc, terc.num_telefone_1 AS num_fone_fixo_terc, " +
        colunas_emitente("ac") +
        "\nFROM tab_tr_acerto_frete ac\n"
        "INNER JOIN tab_empresa emi ON emi.cod_empresa = ac.cod_empresa\n"
        "LEFT JOIN tab_empresa emi_mat ON emi_mat.cod_empresa = emi.cod_empresa_matriz\n"
        "INNER JOIN tab_pessoa terc ON terc.cod_pessoa = ac.cod_proprietario\n"
        "INNER JOIN tab_cidade emi_cid ON emi_cid.cod_cidade = emi.cod_cidade\n"
        "LEFT JOIN tab_municipio_ibge emi_mun ON emi_mun.seq_municipio_ibge = emi_cid.seq_municipio_ibge\n"
        "WHERE ac.seq_acerto = :seq_acerto");
    l.QryVeiculoAV->SQL.Text(std::string("SELECT a.cod_veiculo, a.num_placa\n") + veiculos_acerto +
                             condicao_acerto);
    // The INNER JOIN on cod_condutor leaves out vehicles with no driver assigned; if that removes
    // them all, GetOperacaoAV raises. A driver of two vehicles appears twice, which does no harm
    // as one row is read.
    l.QryMotoristaAV->SQL.Text(
        std::string("SELECT d.cod_pessoa, d.nom_pessoa, d.num_cnpj_cpf, e.num_habilitacao, "
                    "d.num_telefone_1 AS num_fone_fixo, d.num_telefone_2 AS num_fone_cel\n") +
        veiculos_acerto +
        "INNER JOIN tab_pessoa d ON d.cod_pessoa = a.cod_condutor\n"
        "LEFT JOIN tab_pessoa_fisica e ON e.cod_pessoa = d.cod_pessoa\n" + condicao_acerto);
}
