/*
 * Writes bank 707's CNAB 400 remittance and reads its return through constant column tables that
 * shared code applies. In the remittance a title gives a detail record and, when it carries an
 * invoice number, an NF-e record straight after it. In the return, the field readers fill the
 * title directly and translate its rejection code through a table of texts held here. The detail
 * and the return start from the cnab400_224 tables, the header from bank 633's, each with some
 * columns replaced.
 */
#include "collection/banks/gbCob707.h"

#include <array>

#include "runtime/format.h"

using namespace cnab;
using familia_633::P;

// ---- remittance ----

namespace {

// The instructions; without them the first 30 characters of OcorrenciaPgto1, or the cedente's
// name.
std::string mensagem(const TgbTitulo& t)
{
    // The three sources are tried in order of preference and the first that is not empty wins;
    // they are never combined. The limit of 30 matches the width of the message field at 352.
    const std::string texto = cnab400_237::instrucoes(t, 30);
    // Only an empty text falls through to the next source, so one made of blanks would still count
    // as a message.
    if (!texto.empty()) return texto;
    // Copy counts from 1, so a text of 45 characters gives its characters 1 to 30. The name
    // returned below is not cut here.
    if (!t.OcorrenciaPgto1.empty()) return Copy(t.OcorrenciaPgto1, 1, 30);
    return t.Cedente.Nome;
}

// IdentificadorBanco fills 27-46 here and 18-37 of the detail, so the header and the details carry
// the company code from the same account field.
const record_layout<P> header_707{"707 CNAB 400 header", 400, com_diferencas(familia_633::header("707", TgbBanco707::nome), {
    //  from width  format         value
    {  27,  20, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.IdentificadorBanco; } },
})};

// The 30-column message at 352 and the 10 blanks at 382 together cover 352-391, so widening one
// means narrowing the other. Columns 392-393 are not listed and keep what cnab400_224 puts there.
const record_layout<P> detalhe_707{"707 CNAB 400 detalhe", 400, com_diferencas(cnab400_224::detalhe(), {
    {  18,  20, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.IdentificadorBanco; } },
    {  71,  37, blanks },
    { 108,   1, fixed("6") },
    { 140,   3, fixed("707") },
    { 157,   4, fixed("0000") },
    { 352,  30, alfa,  [](const P& p) { return mensagem(p.item); } },
    { 382,  10, blanks },
    { 394,   1, fixed("0") },
})};

// This record is complete in itself and takes no fields from a base table: its columns run from 1
// to 400 without a gap. The issue date has a four-digit year, unlike the six-column dates of the
// CNAB details, and 44 is the length of an NF-e access key. The number at 395 is p.sequence as it
// stands when the record is built, since the record is a line of its own in the file.
const record_layout<P> nfe_707{"707 CNAB 400 NF-e", 400, {
    {   1,   1, fixed("4") },
    {   2,  15, num,   [](const P& p) { return p.item.NumNfe; } },
    {  17,  13, cents, [](const P& p) { return p.item.ValTotalNfe; } },
    {  30,   8, date("ddmmyyyy"), [](const P& p) { return p.item.DataEmissaoNfe; } },
    {  38,  44, alfa,  [](const P& p) { return p.item.NumChaveNfe; } },
    {  82, 313, blanks },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
}};

}  // namespace

bool TgbBanco707::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The protest days are checked before anything of the title is built.
    const auto protesto_valido = [](const TgbTitulo& t) {
        // The day count is dropped and the answer is true for every title, so this condition never
        // skips a detail. The call matters only for the error it can raise, which would otherwise
        // depend on some field asking for the days.
        cnab400_224::dias_de_protesto(t);
        return true;
    };
    // Each layout is paired with the condition for writing it, and their order is the order within
    // a title. With two titles of which only the first has NumNfe, the records between header and
    // trailer are detail, NF-e, detail. An empty NumNfe is the only thing tested; the other
    // invoice fields are not looked at.
    cnab400_237::gerar(ACobranca, Remessa, header_707,
                       {{detalhe_707, protesto_valido}, {nfe_707, [](const TgbTitulo& t) { return !t.NumNfe.empty(); }}},
                       codigo, nome);
    // No outcome is passed on from the call above, so errors leave this function as exceptions and
    // not as false.
    return true;
}

// ---- return ----

namespace {

// Compared as text: "ab" is no code.
const std::array<const char*, 77> motivos{
    "00 - Ocorrência Aceita",
    "01 - Nosso Número Inválido",
    "02 - Não foi Possível Atribuir a Agência Cobradora pelo Cep",
    "03 - CEP inválido – Não temos cobrador – Cobrador não Localizado",
    "04 - Sigla do Estado inválida",
    "05 - Data de Vencimento inválida ou fora do prazo mínimo",
    "06 - Código do Banco inválido",
    "08 - Nome do sacado não informado",
    "10 - Logradouro não informado",
    "14 - Registro em duplicidade",
    "19 - Data de desconto inválida ou maior que a data de vencimento",
    "20 - Valor de IOF não numérico",
    "21 - Movimento para título não cadastrado no sistema",
    "22 - Valor de desconto + abatimento maior que o valor do título",
    "25 - CNPJ ou CPF do sacado inválido (aceito com restrições)",
    "26 - Espécies de documento inválida (difere de 01...10,13 e 99)",
    "27 - Data de emissão do título inválida",
    "28 - Seu número não informado",
    "29 - CEP é igual a espaço ou zeros; ou não numérico",
    "30 - Valor do título não numérico ou inválido",
    "36 - Valor de permanência não numérico",
    "37 - Valor de permanência inconsistente, pois, dentro de um mês, será maior que o valor do título",
    "38 - Valor de desconto/abatimento não numérico ou inválido",
    "39 - Valor de abatimento não numérico",
    "42 - Título já existente em nossos registros. Nosso número não aceito",
    "43 - Título enviado em duplicidade nesse movimento",
    "44 - Título zerado ou em branco; ou não numérico na remessa",
    "46 - Título enviado fora da faixa de Nosso Número, estipulada para o cliente.",
    "51 - Tipo/Número de Inscrição Sacador/Avalista Inválido",
    "52 - Sacador/Avalista não informado",
    "53 - Prazo de vencimento do título excede ao da contratação",
    "54 - Banco informado não é nosso correspondente 140-142",
    "55 - Banco correspondente informado não cobra este CEP ou não possui faixas de CEP cadastradas",
    "56 - Nosso número no correspondente não foi informado",
    "57 - Remessa contendo duas instruções incompatíveis – não protestar e dias de protesto ou prazo para protesto inválido.",
    "58 - Entradas Rejeitadas – Reprovado no Represamento para Análise",
    "60 - CNPJ/CPF do sacado inválido – título recusado",
    "87 - Excede Prazo máximo entre emissão e vencimento",
    "99 - Título não acatado pelo banco – entrar em contato Gerente da conta",
    "AA - Serviço de Cobrança inválido",
    "AB - Nossa Carteira inválida",
    "AE - Título não possui abatimento",
    "AI - Nossa Cobrança inválida",
    "AJ - Modalidade com bancos correspondentes inválida",
    "AL - Sacado impedido de entrar nesta cobrança",
    "AU - Data de ocorrência inválida",
    "AV - Valor de tarifa de cobrança inválida",
    "AX - Título em pagamento parcial",
    "BC - Análise gerencial-sacado inválido p/operação crédito",
    "BD - Análise gerencial-sacado inadimplente",
    "BE - Análise gerencial-sacado difere do exigido",
    "BF - Análise gerencial-vencto excede vencto da operação de crédito",
    "BG - Análise gerencial-sacado com baixa liquidez",
    "BH - Análise gerencial-sacado excede concentração",
    "CC - Valor de iof incompatível com a espécie documento",
    "CD - Efetivação de protesto sem agenda válida",
    "CE - Título não aceito - pessoa física",
    "CF - Excede prazo máximo da entrada ao vencimento",
    "CG - Título não aceito – por análise gerencial",
    "CH - Título em espera – em análise pelo banco",
    "CJ - Análise gerencial-vencto do titulo abaixo przcurto",
    "CK - Análise gerencial-vencto do titulo abaixo przlongo",
    "CS - Título rejeitado pela checagem de duplicatas",
    "DA - Análise gerencial – Entrada de Título Descontado com limite cancelado",
    "DB - Análise gerencial – Entrada de Título Descontado com limite vencido",
    "DC - Análise gerencial - cedente com limite cancelado",
    "DD - Análise gerencial – cedente é sacado e teve seu limite cancelado",
    "DE - Análise gerencial - apontamento no Serasa",
    "DG - Endereço sacador/avalista não informado",
    "DH - Cep do sacador/avalista não informado",
    "DI - Cidade do sacador/avalista não informado",
    "DJ - Estado do sacador/avalista inválido ou n informado",
    "DM - Cliente sem Código de Flash cadastrado no cobrador",
    "DN - Título Descontado com Prazo ZERO – Recusado",
    "DP - Data de Referência menor que a Data de Emissão do Título",
    "DT - Nosso Número do Correspondente não deve ser informado",
    "EB - HSBC não aceita endereço de sacado com mais de 38 caracteres",
};

const return_layout<TgbTitulo> retorno_707{"707 CNAB 400 retorno detalhe", 400, com_diferencas(cnab400_224::detalhe_retorno(), {
    {  63,  10, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The shared reader runs first and the override second, so code 1, written "01" in two
          // columns, ends as toRetornoEntradaTitulo whatever kind the shared table gave it. Other
          // codes keep the shared result.
          cnab400_237::ler_ocorrencia(cnab400_224::ocorrencias, t, v);
          if (cnab::numero_do_codigo(v) == 1) t.TipoOcorrencia = toRetornoEntradaTitulo;
      } },
    { 378,   2, [](TgbTitulo& t, const cut& v) {
          // The trimmed code is stored first because the lookup below works on it. A blank field
          // empties the description too, so nothing from an earlier value stays behind. The codes
          // stay text because many have letters: "AE" leads to "AE - Título não possui abatimento"
          // and has no number to compare.
          t.MotivoRejeicaoComando = cnab::codigo_aparado(v);
          t.DescricaoMotivoRejeicaoComando = t.MotivoRejeicaoComando.empty()
                                                 ? std::string{}
                                                 : texto_do_codigo(motivos, t.MotivoRejeicaoComando);
      } },
})};

}  // namespace

bool TgbBanco707::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // data_arquivo and numero_arquivo are not given, so the struct's own defaults apply, unlike
    // bank 655, which sets both. The result of the shared reader goes to the caller unchanged.
    return cnab400_224::ler(ACobranca, Retorno,
                            {.codigo = codigo, .nome = nome, .credito = 296, .pagamento = false,
                             .detalhe = &retorno_707});
}

std::string TgbBanco707::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    // The texts are the shared ones of cnab400_224; the special treatment of code 1 in retorno_707
    // changes only the kind of occurrence, not this text.
    return cnab400_224::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco707()
{
    // registrar comes from the base template, so a function added to this class is not published
    // by this line alone.
    TgbBanco707::registrar("TgbBanco707");
}
