/*
 * Writes titles as bank 637's 400-position remittance records and reads its return records back
 * into titles. Both detail layouts start from the cnab400_224 lists and pass in just the fields
 * where this bank differs; familia_633::gerar and cnab400_224::ler do the writing and reading with
 * them. On the way back, the occurrence at 109 is matched against one table, and its number then
 * picks the motive table that explains the codes at 378. Layouts and tables are constants, so
 * calls share no changing state here.
 */
#include "collection/banks/gbCob637.h"

#include <array>
#include <span>

#include "runtime/class_registry.h"
#include "runtime/format.h"

using namespace cnab;
using familia_633::P;

// ---- remittance ----

namespace {

// Positions 90-107: kind, value (cents for a fixed fine, four decimals for a percentage), days
// and two blanks, when the fine is one the bank takes; else "0", zeros, "00" and blanks.
bool tem_multa(const TgbTitulo& t)
{
    // Both limits are strict. On a title of 150.00 a fixed fine of 149.99 is taken and one of
    // 150.00 is not; a percentage of 99.99 is taken and 100.00 is not. A TipoMulta other than 1 or
    // 2 counts as no fine, whatever the value. The fields at 90, 91 and 104 each ask this same
    // test, which keeps kind, value and days in agreement.
    return t.ValMulta > Currency{} && ((t.TipoMulta == 1 && t.ValMulta < t.ValorDocumento) ||
                                       (t.TipoMulta == 2 && t.ValMulta < Currency::from_cents(10000)));
}

// The header's bank name is a literal that differs in spelling from the class constant nome, so
// changing nome leaves this record as it was.
const record_layout<P> header_637{"637 CNAB 400 header", 400, familia_633::header("637", "BANCO SOFISA SA")};

// The fields from 63 to 110 meet end to end (63 + 11 = 74, 74 + 13 = 87, 87 + 3 = 90), so a
// changed width means moving its neighbours too. Position 18 takes the cedente code through
// cedente_do_primeiro, not from the title's own Cedente.
const record_layout<P> detalhe_637{"637 CNAB 400 detalhe", 400, com_diferencas(cnab400_224::detalhe(), {
    //  from width  format         value
    {  18,  20, alfa,  [](const P& p) { return familia_633::cedente_do_primeiro(p).CodigoCedente; } },
    {  63,  11, zeros },
    {  74,  13, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  87,   3, blanks },
    {  90,   1, raw,   [](const P& p) { return tem_multa(p.item) ? IntToStr(p.item.TipoMulta) : "0"; } },
    {  91,  13, cents, [](const P& p) -> value {
          // The empty value stands for no fine and keeps a refused ValMulta out of the record.
          if (!tem_multa(p.item)) return {};
          // The cents format already gives two decimals, and the factor of 100 adds two more for a
          // percentage: 2.00 becomes 200.00 and goes out as 20000, read as 2.0000. A fixed fine of
          // 2.00 goes out as 200.
          return p.item.TipoMulta == 2 ? p.item.ValMulta * 100 : p.item.ValMulta;
      } },
    { 104,   2, counter, [](const P& p) {
          // An accepted fine starts after one day at the earliest: a DataMulta of 0 or less is
          // sent as 1, so the days cannot be mistaken for the "00" that means no fine.
          return tem_multa(p.item) ? IntToStr(p.item.DataMulta < 1 ? 1 : p.item.DataMulta) : "00";
      } },
    { 106,   2, blanks },
    { 108,   3, num,   [](const P& p) { return p.item.Carteira; } },
    // Titles of wallet 4 collected through bank 033.
    { 140,   3, raw,   [](const P& p) {
          // Both conditions must hold. With "SA", wallet "41" gives "033" and wallet "11" gives
          // "637"; with another CobrancaBancoVinculado, wallet "41" gives "637" as well.
          return p.run.CobrancaBancoVinculado == "SA" && p.item.Carteira.substr(0, 1) == "4" ? "033" : "637";
      } },
    { 157,   2, fixed("00") },
    { 159,   2, raw,   [](const P& p) { return cnab400_224::dias_de_protesto(p.item) > 0 ? "09" : "00"; } },
    { 327,   8, num,   [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 382,  10, blanks },
    { 394,   1, fixed("1") },
})};

}  // namespace

bool TgbBanco637::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    familia_633::gerar(ACobranca, Remessa, header_637, detalhe_637, codigo, nome);
    return true;
}

// ---- return ----

namespace {

// Each row ties a number to its text and its title type. The return reader and
// VerificaOcorrenciaOriginal share this table, so a row added here serves both. Number 19 has no
// row and gets its type in retorno_637.
const std::array<cnab400_237::texto_ocorrencia, 23> ocorrencias{{
    {2, "02-Entrada Confirmada", toRetornoEntradaTitulo},
    {3, "03-Entrada Rejeitada", toRetornoRegistroRecusado},
    {5, "05-Alteração de Dados - Baixa", toRetornoAlteracaoDadosBaixa},
    {6, "06-Liquidação Normal", toRetornoLiquidado},
    {8, "08-Liquidação em Cartório", toRetornoLiquidadoEmCartorio},
    {9, "09-Baixa Automática", toRetornoBaixado},
    {10, "10-Baixa por ter sido Liquidado", toRetornoBaixadoFrancoPagamento},
    {12, "12-Abatimento Concedido", toRetornoAbatimentoConcedido},
    {13, "13-Abatimento Cancelado", toRetornoAbatimentoCancelado},
    {14, "14-Vencimento Alterado", toRetornoVencimentoAlterado},
    {15, "15-Baixas Rejeitadas", toRetornoComandoRecusado},
    {16, "16-Instruções Rejeitadas", toRetornoComandoRecusado},
    {20, "20-Confirma Recebimento de Instrução de Sustação de Protesto/Tarifa", toRetornoRecebimentoInstrucaoSustarProtesto},
    {22, "22-Seu número alterado", toRetornoDadosAlterados},
    {23, "23-Protesto Enviado a Cartório/Tarifa", toRetornoEncaminhadoACartorio},
    {24, "24-Instrução de Protesto Rejeitada/Sustada/Pendente", toRetornoBaixaOuLiquidacaoEstornada},
    {28, "28-Tarifa de Relação das Liquidações", toRetornoDebitoTarifas},
    {40, "40-Tarifa de Ocorrências", toRetornoDebitoTarifas},
    {43, "43-Baixado por ter sido protestado", toRetornoOutrasOcorrencias},
    {96, "96-Tarifa Sobre Instruções - Mês anterior", toRetornoOutrasOcorrencias},
    {97, "97-Tarifa Sobre Baixas - Mês anterior", toRetornoOutrasOcorrencias},
    {98, "98-Tarifa Sobre Entradas - Mês anterior", toRetornoOutrasOcorrencias},
    {99, "99-Tarifa Sobre Instruções de Protesto/Sustação - Mês Anterior", toRetornoOutrasOcorrencias},
}};

// The motive texts of occurrences 03, 15 and 16, in the bank's order; each begins with its code.
const std::array<const char*, 49> motivos_03{
    "00 - Ocorrência Aceita",
    "01 - Nosso Número Inválido",
    "03 - Não foi Possível Atribuir a Agência Cobradora pelo Cep",
    "04 - Sigla do Estado Inválido",
    "05 - Data de Vencimento Invalida ou fora do prazo mínimo",
    "06 - Código do Banco Inválido",
    "08 - Nome do Sacado não Informado ou Deslocado",
    "10 - Logradouro não Informado ou Deslocado",
    "14 - Nosso Número já Registrado no Cadastro do Banco",
    "19 - Data de Desconto Invalida ou maior do que a do vencimeno",
    "20 - Valor do IOF não numerico",
    "22 - Valor do desconto + abatimento maior que o valor do Titulo",
    "25 - GCG ou CPF do sacado invalido (Aceito com restrições)",
    "28 - Seu Numero não informado",
    "29 - CEP é igual a espaços ou zeros ou não numerico",
    "30 - Valor do Titulo não numerico ou invalido",
    "36 - Valor de permanência não numerico",
    "37 - Valor de permanência inconsistente, pois, dentro de um mês será maior que o valor do tìtulo",
    "38 - Valor do desconto/abatimento não númerico ou invalido",
    "39 - Valor de abatimento não númerico",
    "42 - Título ja existente em nossos registros.Nosso numero não aceito",
    "43 - Título enviado em duplicidade neste movimento",
    "44 - Título zerado ou em branco, ou não numérico na remessa",
    "46 - Titulo enviado fora da faixa Nosso Número, estipulada para cliente",
    "53 - Prazo de vencimento do titulo excede o de contratação",
    "54 - Banco informado não é nosso correspondente 140-142",
    "55 - Banco correpondente não cobra este CEP ou não possuiu faixa de CEP cadastrada",
    "56 - Nosso numero no correspondente não foi informado",
    "57 - Remessa contendo duas instruções incompativeis - não protestar e dias de protesto ou prazo de protesto inválido",
    "58 - Entradas Rejeitadas - Reprovada no representamento para Análise",
    "60 - CGC ou CPF do sacado inválido",
    "87 - Excede Prazo máximo entre emissão e vencimento",
    "AG - Movimento não permitido - Título a vista ou Contra apresentação",
    "AK - Título pertence a outros clientes ",
    "AL - Sacado impedido de entrar nesta cobrança",
    "AY - Título deve estar em aberto e vencido para acator protesto",
    "BC - Analise Gerencial - sacado inválido para operação de cr´wdito",
    "BD - Analise Gerencial - sacado inadimplente",
    "BE - Analise Gerencial - sacado diferente do exigido",
    "BF - Analise Gerencial - vencto excede vencto da operação de crédito",
    "BG - Analise Gerencial - sacado com baixa liquidez",
    "BH - Analise Gerencial - sacado excede concentração",
    "CB - Título possui protesto efetivado/a efetivar hoje",
    "CC - Valor de IOF incompativel com o tipo de movimento",
    "CD - Efetivação de protesto sem agenda válida",
    "CE - Títulos não aceito - pessoa física",
    "CF - Excede prazo máximo da entrada ao vencimento",
    "CG - Título não aceito - por análise gerencial",
    "CH - Título em espera - em análise pelo banco",
};
// The same code means different things under each occurrence: "05" is a bad due date under 03, but
// a write-off of an already closed title here. That is why the tables must stay apart.
const std::array<const char*, 3> motivos_15{
    "05 - Solicitação de baixa para título já baixado ou liquidado",
    "06 - Solicitação de baixa para título não registrado no sistema",
    "08 - Solicitação de baixa para título em float",
};
// Entries need their code in the first two characters, since descricao compares just those and
// there is no separate key.
const std::array<const char*, 14> motivos_16{
    "04 - Data de vencimento não numérica ou inválida",
    "14 - Registro em duplicidade",
    "20 - Campo livre não informado",
    "21 - Título não registrado no sistema",
    "22 - Título baixado ou liquidado",
    "27 - Instrução não aceita, por ter sido emitida ordem de protesto ao cartorio",
    "28 - Título tem instrução de cartório ativa",
    "29 - Título não tem instrução de cartório ativa",
    "30 - Existe instruções de não protestar, ativa para o título",
    "37 - Título descontado - Instrução não permitida para a carteira",
    "38 - Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa",
    "39 - Título em cartório",
    "40 - Instrução recusada - Reprovado no representamento para análise",
    "99 - Ocorrência desconhecida na remessa",
};

// One text: the first entry of the occurrence's table whose code is among the up to four codes
// of the motive; else the motive and " - Outros motivos".
std::string descricao(int ocorrencia, const std::string& motivo)
{
    // For an occurrence other than 3, 15 or 16 the span stays empty, the search below finds
    // nothing, and motive "01" becomes "01 - Outros motivos".
    std::span<const char* const> tabela;
    if (ocorrencia == 3) tabela = motivos_03;
    if (ocorrencia == 15) tabela = motivos_15;
    if (ocorrencia == 16) tabela = motivos_16;
    const auto tem = [&](std::string_view codigo) {
        // Codes sit in pairs at 1, 3, 5 and 7. Past the end of a short motive the copied piece
        // cannot equal a two-character code, so no length check is needed.
        for (int i = 1; i <= 7; i += 2)
            if (Copy(motivo, i, 2) == codigo) return true;
        return false;
    };
    // The outer loop runs over the table, so table order decides and not the order in the motive.
    // For occurrence 3 and motive "1005" the codes are "10" and "05"; "05" stands earlier in
    // motivos_03, and its text is the one returned. Reordering a table can therefore change the
    // result.
    for (const std::string_view t : tabela)
        if (tem(t.substr(0, 2))) return std::string(t);
    return motivo + " - Outros motivos";
}

// The account text by its length: 14 and 13 carry the digit at 13, others have none.
void dividir_conta(TgbContaBancaria& conta, const std::string& a)
{
    // With 14 characters, "12345678901234" gives agency "1234", account "56789012" and digit "3".
    // With 10, "1234567890" gives agency "1234", account "567890" and a blank digit.
    const int n = Length(a);
    conta.CodigoAgencia = Copy(a, 1, 4);
    conta.NumeroConta = Copy(a, 5, n == 14 ? 8 : n == 13 ? 7 : 6);
    conta.DigitoConta = n == 14 || n == 13 ? Copy(a, 13, 1) : " ";
}

// The account at 18 loses its trailing blanks before it is split, because dividir_conta chooses
// the cut by length and padding would count as characters.
const return_layout<TgbTitulo> retorno_637{"637 CNAB 400 retorno detalhe", 400, com_diferencas(cnab400_224::detalhe_retorno(), {
    {  18,  20, [](TgbTitulo& t, const cut& v) { dividir_conta(t.Cedente.ContaBancaria, TrimRight(v.text())); } },
    {  63,  11, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The shared lookup must run first: the type set below for 19 would otherwise be open to
          // being overwritten by it.
          cnab400_237::ler_ocorrencia(ocorrencias, t, v);
          // 19 has its meaning but no text of its own.
          if (cnab::numero_do_codigo(v) == 19) t.TipoOcorrencia = toRetornoRecebimentoInstrucaoProtestar;
      } },
    { 378,   8, [](TgbTitulo& t, const cut& v) {
          // The motive table is chosen from t.OcorrenciaOriginal, so the field at 109 has to be
          // read before this one. Clearing the description first means that a blank motive leaves
          // no text from an earlier read.
          t.MotivoRejeicaoComando = cnab::codigo_aparado(v);
          t.DescricaoMotivoRejeicaoComando.clear();
          if (!t.MotivoRejeicaoComando.empty())
              t.DescricaoMotivoRejeicaoComando = descricao(cnab::numero_do_codigo(t.OcorrenciaOriginal), t.MotivoRejeicaoComando);
      } },
})};

}  // namespace

bool TgbBanco637::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The detail layout goes in by address; retorno_637 lives as long as the program, so the
    // pointer stays valid throughout the read.
    return cnab400_224::ler(ACobranca, Retorno,
                            {.codigo = codigo, .nome = nome, .credito = 386, .pagamento = true,
                             .detalhe = &retorno_637});
}

std::string TgbBanco637::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_237::texto_da_ocorrencia(ocorrencias, sOcorrenciaOriginal);
}

void register_TgbBanco637()
{
    // Methods are registered under these strings, which do not follow a rename of the C++ methods.
    // The list is written out here so that it holds just the four operations this bank offers.
    runtime::RegisterClass<TgbBanco637>("TgbBanco637",
                                        {{"GetNomeBanco", &TgbBanco637::GetNomeBanco},
                                         {"CalcularDigitoNossoNumero", &TgbBanco637::CalcularDigitoNossoNumero},
                                         {"GerarRemessa", &TgbBanco637::GerarRemessa},
                                         {"LerRetorno", &TgbBanco637::LerRetorno}});
}
