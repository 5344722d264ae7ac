/*
 * Builds bank 341's slip texts and barcode field, writes its CNAB 400 remittance and reads its
 * CNAB 400 return. Small helpers bring agency, account, wallet and number to fixed widths for the
 * slip and the check digits, while the files are described by tables of column, width and value. A
 * title gives one detail record and, when tem_multa allows it, a second record with the fine. On
 * the way back, detalhe_retorno fills the title row by row, and LerRetornoCNAB400 then settles the
 * due date, which may have to be taken from the occurrence. The protest, message and kind helpers
 * come in pairs whose limits must stay in step.
 */
#include "collection/banks/gbCob341.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

namespace {

// This helper and the next three set the widths 4, 5, 3 and 8 used by the check digit, the barcode
// and the printed slip. A width changed here moves all of those together, but not the remittance,
// whose rows have widths of their own.
std::string agencia(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0');
}

// Five places, against seven in the remittance records, where the account is taken straight from
// the title.
std::string conta(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.ContaBancaria.NumeroConta, 5, false, '0');
}

std::string carteira(const TgbTitulo& t)
{
    return PreencherCampo(t.Carteira, 3, false, '0');
}

// Number "89" becomes "00000089", the form in which it enters the digit, the barcode and the slip.
std::string numero(const TgbTitulo& t)
{
    return PreencherCampo(t.NossoNumero, 8, false, '0');
}

}  // namespace

// The digit covers 20 places: 4 + 5 + 3 + 8. Agency "123", account "4567", wallet "109" and number
// "89" are joined as "01230456710900000089". The zeros matter, since without them the parts would
// run together differently.
std::string TgbBanco341::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return CalcularModulo10(agencia(ATitulo) + conta(ATitulo) + carteira(ATitulo) + numero(ATitulo));
}

// The parts add up to the 25 places of a barcode's free field: 3 + 8 + 1 + 4 + 5 + 1 + 3. There
// are two check digits in it, one over agency, account, wallet and number, and one over agency and
// account alone. The order differs from that of the digit's own input, where the agency comes
// first.
std::string TgbBanco341::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    return carteira(ATitulo) + numero(ATitulo) + CalcularDigitoNossoNumero(ATitulo) + agencia(ATitulo) +
           conta(ATitulo) + CalcularModulo10(agencia(ATitulo) + conta(ATitulo)) + "000";
}

void TgbBanco341::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // The part after the slash comes from CodigoCedente and not from NumeroConta. A title read
    // from a return holds the same text in both, but one filled by the caller needs both set.
    AAgenciaCodigoCedente = agencia(ATitulo) + "/" + PreencherCampo(ATitulo.Cedente.CodigoCedente, 5, false, '0') +
                            "-" + ATitulo.Cedente.DigitoCodigoCedente;
    // Wallet "109" and number "89" print as "109/00000089-" followed by the digit, which is asked
    // of the title here but worked out directly for the barcode.
    ANossoNumero = carteira(ATitulo) + "/" + numero(ATitulo) + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = carteira(ATitulo);
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace {

// The instruction lines as one text: joined by blanks, a line with a blank or a quote quoted.
std::string instrucao(const TgbTitulo& t)
{
    // A copy is needed because the title is const and the delimiter has to be set. The joining
    // blanks and added quotes count in the lengths tested below: the lines "A" and "B C" give
    // seven characters.
    TStringList linhas = t.Instrucoes;
    linhas.Delimiter = ' ';
    return linhas.DelimitedText();
}

// Shared by segunda_instrucao and mensagem, so the code in columns 159-160 and the text in 352-391
// follow the same condition. Instructions of blanks alone count as none.
bool banco_imprime(const TgbTitulo& t, const std::string& texto)
{
    return t.EmissaoBoleto == ebBancoEmite && !Trim(texto).empty();
}

// Days from the due date to the protest, either way, in whole days; -1 without a protest date.
std::int64_t dias_protesto(const TgbTitulo& t)
{
    // The value -1 cannot be mistaken for a count, because a count is never below 0: a protest on
    // the due date gives 0, which the callers treat as a real term.
    if (t.DataProtesto <= 0) return -1;
    // The sign is dropped before the cut to whole days, so 2.75 days before or after the due date
    // both give 2.
    const double d = t.DataProtesto - t.DataVencimento;
    return Trunc(d < 0 ? -d : d);
}

// Three cases: "10" without a protest date, "81" for 0 to 98 days, "00" from 99 days on. The limit
// has to match dias_de_protesto, which writes the count for the same range: 98 days give "81" with
// "98", while 99 give "00" with "00".
std::string primeira_instrucao(const TgbTitulo& t)
{
    const std::int64_t dias = dias_protesto(t);
    if (dias < 0) return "10";
    return dias < 99 ? "81" : "00";
}

// The order decides which code wins, since the field holds one: a discount after the due date
// comes before a printed message. The message codes split at 31 characters, the same limit that
// mensagem uses to choose its form.
std::string segunda_instrucao(const TgbTitulo& t)
{
    // Both are needed, the flag and a discount date; the flag alone falls through to the message
    // test.
    if (t.DescAposVencimento && t.DataDesconto != 0) return "38";
    const std::string texto = instrucao(t);
    if (banco_imprime(t, texto)) return Length(texto) < 31 ? "93" : "94";
    return "00";
}

// The field is written raw, so both forms are built for its 40 columns. A text of 31 or more
// characters takes the whole field. A shorter one, or none, gets 30 columns followed by four
// blanks and six zeros: 30 + 4 + 6 = 40.
std::string mensagem(const TgbTitulo& t)
{
    const std::string texto = instrucao(t);
    if (banco_imprime(t, texto) && Length(texto) >= 31) return PreencherCampo(texto, 40, true, ' ');
    return PreencherCampo(banco_imprime(t, texto) ? texto : "", 30, true, ' ') + "    000000";
}

// A missing date and a term above 98 days both come out as "00"; a long term is not refused. Five
// days give "05". The limit belongs with the one in primeira_instrucao.
std::string dias_de_protesto(const TgbTitulo& t)
{
    const std::int64_t dias = dias_protesto(t);
    return dias < 0 || dias > 98 ? "00" : PreencherCampo(IntToStr(dias), 2, false, '0');
}

// Some kinds share a code, so the way back through especie_lida is not exact:
// edDuplicataMercantialIndicacao goes out as "01" and would be read as edDuplicataMercantil. Kinds
// without a case go out as "99", so this function never gives an empty text.
std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao: return "01";
    case edNotaPromissoria:
    case edNotaPromissoriaRural: return "02";
    case edNotaSeguro: return "03";
    case edMensalidadeEscolar: return "04";
    case edRecibo: return "05";
    case edContrato: return "06";
    case edCosseguros: return "07";
    case edDuplicataServico:
    case edDuplicataServicoIndicacao: return "08";
    case edLetraCambio: return "09";
    case edNotaDebito: return "13";
    default: return "99";
    }
}

// Decides whether a title gets the fine record. The value must be above zero and stay below a
// limit that depends on the type: the title's own value for type 1, the number 100 for type 2.
// Equality fails, so a type 1 fine of 150.00 on a title of 150.00 writes no record, and neither
// does any other type.
bool tem_multa(const TgbTitulo& t)
{
    if (!(t.ValMulta > Currency())) return false;
    return (t.TipoMulta == 1 && t.ValMulta < t.ValorDocumento) ||
           (t.TipoMulta == 2 && t.ValMulta < Currency::from_int(100));
}

// Agency, account and name come from a title, but the date is the run's DataArquivo. The rows run
// without a gap to column 394, where the sequence number takes over.
const record_layout<P> header_341{"341 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  31,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  38,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  39,   8, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, fixed("341") },
    {  80,  15, alfa,  [](const P&) { return TgbBanco341::banco.nome; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101, 294, blanks },
    cob7::sequencial(),
}};

// Rows marked raw rely on their function to return a text of just the field's width, which is why
// the helpers above return two characters for the codes and 40 for the message. The occurrence is
// the title's TipoOcorrenciaInt as it stands, with no table of codes in between. As each start
// column is written out, a changed width means moving the rows after it.
const record_layout<P> detalhe_341{"341 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  22,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  29,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  30,   4, blanks },
    {  34,   4, fixed("0000") },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,   8, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  71,  13, zeros },
    {  84,   3, num,   [](const P& p) { return p.item.Carteira; } },
    {  87,  21, blanks },
    // The property as given: " 358" or "0358" is not wallet 358 here.
    { 108,   1, raw,   [](const P& p) { return p.item.Carteira == "358" ? "D" : "I"; } },
    { 109,   2, num,   [](const P& p) { return p.item.TipoOcorrenciaInt; } },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   5, zeros },
    { 148,   2, raw,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
    { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& p) { return primeira_instrucao(p.item); } },
    { 159,   2, raw,   [](const P& p) { return segunda_instrucao(p.item); } },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // With no discount the field gets an empty value, because 0 passed as a date would be a
           // real day in 1899.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 219,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  30, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 265,  10, blanks },
    { 275,  40, alfa,  [](const P& p) {
           // The blanks are put in even when a part is empty, so a street without a number has two
           // blanks before the complement. Street, number and complement share 40 columns.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  40, raw,   [](const P& p) { return mensagem(p.item); } },
    { 392,   2, raw,   [](const P& p) { return dias_de_protesto(p.item); } },
    { 394,   1, blanks },
    cob7::sequencial(),
}};

// DataMulta is used as a number of days added to the due date, not as a date: due on 10 March with
// 5 gives 15 March, and 0 gives the due date itself. The year has four digits here, unlike the
// detail record's dates.
const record_layout<P> multa_341{"341 CNAB 400 multa", 400, {
    {   1,   1, fixed("2") },
    {   2,   1, num,   [](const P& p) { return IntToStr(p.item.TipoMulta); } },
    {   3,   8, date("ddmmyyyy"), [](const P& p) { return p.item.DataVencimento + p.item.DataMulta; } },
    {  11,  13, cents, [](const P& p) { return p.item.ValMulta; } },
    {  24, 371, blanks },
    cob7::sequencial(),
}};

const record_layout<P> trailer_341{"341 CNAB 400 trailer", 400, cob7::trailer()};

}  // namespace

// The list sets which records a title may give: the detail stands without a condition, the fine
// depends on tem_multa. The result is true whenever gerar_400 returns.
bool TgbBanco341::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob7::gerar_400(ACobranca, Remessa, banco, header_341, {{detalhe_341}, {multa_341, tem_multa}},
                    trailer_341);
    return true;
}

// ---- return ----

namespace {

// Each text begins with its code.
const std::array<const char*, 81> ocorrencias{
    "02-ENTRADA CONFIRMADA",
    "03-ENTRADA REJEITADA (NOTA 20 - TABELA 1)",
    "04-ALTERAÇÃO DE DADOS - NOVA ENTRADA",
    "05-ALTERAÇÃO DE DADOS - BAIXA",
    "06-LIQUIDAÇÃO NORMAL",
    "07-LIQUIDAÇÃO PARCIAL - COBRANÇA INTELIGENTE(B2B)",
    "08-LIQUIDAÇÃO EM CARTÓRIO",
    "09-BAIXA SIMPLES",
    "10-BAIXA POR TER SIDO LIQUIDADO",
    "11-EM SER (SÓ NO RETORNO MENSAL)",
    "12-ABATIMENTO CONCEDIDO",
    "13-ABATIMENTO CANCELADO",
    "14-VENCIMENTO ALTERADO",
    "15-BAIXAS REJEITADAS (NOTA 20 - TABELA 4)",
    "16-INSTRUÇÕES REJEITADAS (NOTA 20 - TABELA 3)",
    "17-ALTERAÇÃO DE DADOS REJEITADOS (NOTA 20 - TABELA 2)",
    "18-COBRANÇA CONTRATUAL - ABATIMENTO E BAIXA BLOQUEADOS(NOTA 20 - TABELA 5)",
    "19-CONFIRMA RECEBIMENTO DE INSTRUÇÃO DE PROTESTO",
    "20-CONFIRMA RECEBIMENTO DE INSTRUÇÃO DE SUSTAÇÃO DE PROTESTO /TARIFA",
    "21-CONFIRMA RECEBIMENTO DE INSTRUÇÃO DE NÃO PROTESTAR",
    "23-PROTESTO ENVIADO A CARTÓRIO/TARIFA",
    "24-INSTRUÇÃO DE PROTESTO REJEITADA / SUSTADA / PENDENTE (NOTA 20 - TABELA 7)",
    "25-ALEGAÇÕES DO PAGADOR (NOTA 20 - TABELA 6)",
    "26-TARIFA DE AVISO DE COBRANÇA",
    "27-TARIFA DE EXTRATO POSIÇÃO (B40X)",
    "28-TARIFA DE RELAÇÃO DAS LIQUIDAÇÕES",
    "29-TARIFA DE MANUTENÇÃO DE TÍTULOS VENCIDOS",
    "30-DÉBITO MENSAL DE TARIFAS (PARA ENTRADAS E BAIXAS)",
    "32-BAIXA POR TER SIDO PROTESTADO",
    "33-CUSTAS DE PROTESTO",
    "34-CUSTAS DE SUSTAÇÃO",
    "35-CUSTAS DE CARTÓRIO DISTRIBUIDOR",
    "36-CUSTAS DE EDITAL",
    "37-TARIFA DE EMISSÃO DE BLOQUETO/TARIFA DE ENVIO DE DUPLICATA",
    "38-TARIFA DE INSTRUÇÃO",
    "39-TARIFA DE OCORRÊNCIAS",
    "40-TARIFA MENSAL DE EMISSÃO DE BLOQUETO/TARIFA MENSAL DE ENVIO DE DUPLICATA",
    "41-DÉBITO MENSAL DE TARIFAS - EXTRATO DE POSIÇÃO (B4EP/B4OX)",
    "42-DÉBITO MENSAL DE TARIFAS - OUTRAS INSTRUÇÕES",
    "43-DÉBITO MENSAL DE TARIFAS - MANUTENÇÃO DE TÍTULOS VENCIDOS",
    "44-DÉBITO MENSAL DE TARIFAS - OUTRAS OCORRÊNCIAS",
    "45-DÉBITO MENSAL DE TARIFAS - PROTESTO",
    "46-DÉBITO MENSAL DE TARIFAS - SUSTAÇÃO DE PROTESTO",
    "47-BAIXA COM TRANSFERÊNCIA PARA DESCONTO",
    "48-CUSTAS DE SUSTAÇÃO JUDICIAL",
    "51-TARIFA MENSAL REF A ENTRADAS BANCOS CORRESPONDENTES NA CARTEIRA",
    "52-TARIFA MENSAL BAIXAS NA CARTEIRA",
    "53-TARIFA MENSAL BAIXAS EM BANCOS CORRESPONDENTES NA CARTEIRA",
    "54-TARIFA MENSAL  DE LIQUIDAÇÕES NA CARTEIRA",
    "55-TARIFA MENSAL DE LIQUIDAÇÕES EM BANCOS CORRESPONDENTES NA CARTEIRA",
    "56-CUSTAS DE IRREGULARIDADE",
    "57-INSTRUÇÃO CANCELADA(NOTA 20 - TABELA 8)",
    "59-BAIXA POR CRÉDITO EM C/C ATRAVÉS DO SISPAG",
    "60-ENTRADA REJEITADA CARNÊ(NOTA 20 - TABELA 1)",
    "61-TARIFA EMISSÃO AVISO DE MOVIMENTAÇÃO DE TÍTULOS (2154)",
    "62-DÉBITO MENSAL DE TARIFA - AVISO DE MOVIMENTAÇÃO DE TÍTULOS (2154)",
    "63-TÍTULO SUSTADO JUDICIALMENTE",
    "64-ENTRADA CONFIRMADA COM RATEIO DE CRÉDITO",
    "65-PAGAMENTO COM CHEQUE – AGUARDANDO COMPENSAÇÃO",
    "69-CHEQUE DEVOLVIDO (NOTA 20 – TABELA 9)",
    "71-ENTRADA REGISTRADA, AGUARDANDO AVALIAÇÃO",
    "72-BAIXA POR CRÉDITO EM C/C ATRAVÉS DO SISPAG SEM TÍTULO CORRESPONDENTE",
    "73-CONFIRMAÇÃO DE ENTRADA NA COBRANÇA SIMPLES – ENTRADA NÃO ACEITA NA COBRANÇA CONTRATUAL",
    "74-INSTRUÇÃO DE NEGATIVAÇÃO EXPRESSA REJEITADA (NOTA 20 – TABELA 11)",
    "75-CONFIRMAÇÃO DE RECEBIMENTO DE INSTRUÇÃO DE ENTRADA EM NEGATIVAÇÃO EXPRESSA",
    "76-CHEQUE COMPENSADO",
    "77-CONFIRMAÇÃO DE RECEBIMENTO DE INSTRUÇÃO DE EXCLUSÃO DE ENTRADA EM NEGATIVAÇÃO EXPRESSA",
    "78-CONFIRMAÇÃO DE RECEBIMENTO DE INSTRUÇÃO DE CANCELAMENTO DE NEGATIVAÇÃO EXPRESSA",
    "79-NEGATIVAÇÃO EXPRESSA INFORMACIONAL (NOTA 20 – TABELA 12)",
    "80-CONFIRMAÇÃO DE ENTRADA EM NEGATIVAÇÃO EXPRESSA – TARIFA",
    "82-CONFIRMAÇÃO DO CANCELAMENTO DE NEGATIVAÇÃO EXPRESSA – TARIFA",
    "83-CONFIRMAÇÃO DE EXCLUSÃO DE ENTRADA EM NEGATIVAÇÃO EXPRESSA POR LIQUIDAÇÃO – TARIFA",
    "85-TARIFA POR BOLETO (ATÉ 03 ENVIOS) COBRANÇA ATIVA ELETRÔNICA",
    "86-TARIFA EMAIL COBRANÇA ATIVA ELETRÔNICA",
    "87-TARIFA SMS COBRANÇA ATIVA ELETRÔNICA",
    "88-TARIFA MENSAL POR BOLETO (ATÉ 03 ENVIOS) COBRANÇA ATIVA ELETRÔNICA",
    "89-TARIFA MENSAL EMAIL COBRANÇA ATIVA ELETRÔNICA",
    "90-TARIFA MENSAL SMS COBRANÇA ATIVA ELETRÔNICA",
    "91-TARIFA MENSAL DE EXCLUSÃO DE ENTRADA DE NEGATIVAÇÃO EXPRESSA",
    "92-TARIFA MENSAL DE CANCELAMENTO DE NEGATIVAÇÃO EXPRESSA",
    "93-TARIFA MENSAL DE EXCLUSÃO DE NEGATIVAÇÃO EXPRESSA POR LIQUIDAÇÃO",
};

// Unlike the occurrence texts, these do not contain their code, so it is kept beside them as a
// number. The size must match the rows: more rows than 40 do not compile, and a size larger than
// the rows would leave pairs of 0 and a null pointer, which a code of 0 would then match in
// VerificaMotivoRejeicaoComando.
const std::array<std::pair<int, const char*>, 40> motivos{{
    {3, "AG. COBRADORA - NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA  PELO CEP OU CEP INVÁLIDO"},
    {4, "ESTADO - SIGLA DO ESTADO INVÁLIDA"},
    {5, "DATA VENCIMENTO - PRAZO DA OPERAÇÃO MENOR QUE PRAZO MÍNIMO OU MAIOR QUE O MÁXIMO"},
    {7, "VALOR DO TÍTULO - VALOR DO TÍTULO MAIOR QUE 10.000.000,00"},
    {8, "NOME DO SACADO - NÃO INFORMADO OU DESLOCADO"},
    {9, "AGÊNCIA/CONTA - AGÊNCIA ENCERRADA"},
    {10, "LOGRADOURO - NÃO INFORMADO OU DESLOCADO"},
    {11, "CEP\t- CEP NÃO NUMÉRICO"},
    {12, "SACADOR / AVALISTA - NOME NÃO INFORMADO OU DESLOCADO (BANCOS CORRESPONDENTES)"},
    {13, "ESTADO/CEP - CEP INCOMPATÍVEL COM A SIGLA DO ESTADO"},
    {14, "NOSSO NÚMERO - NOSSO NÚMERO JÁ REGISTRADO NO CADASTRO DO BANCO OU FORA DA FAIXA"},
    {15, "NOSSO NÚMERO - NOSSO NÚMERO EM DUPLICIDADE NO MESMO MOVIMENTO"},
    {18, "DATA DE ENTRADA - DATA DE ENTRADA INVÁLIDA PARA OPERAR COM ESTA CARTEIRA"},
    {19, "OCORRÊNCIA - OCORRÊNCIA INVÁLIDA"},
    {21, "AG. COBRADORA - CARTEIRA NÃO ACEITA DEPOSITÁRIA CORRESPONDENTE/ESTADO DA AGÊNCIA DIFERENTE DO ESTADO DO SACADO/AG. COBRADORA NÃO CONSTA NO CADASTRO OU  ENCERRANDO"},
    {22, "CARTEIRA - CARTEIRA NÃO PERMITIDA (NECESSÁRIO CADASTRAR FAIXA LIVRE)"},
    {27, "CGC INAPTO - CGC DO CEDENTE INAPTO"},
    {29, "CÓDIGO EMPRESA - CATEGORIA DA CONTA INVÁLIDA"},
    {31, "CONTA NÃO TEM PERMISSÃO PARA PROTESTAR(CONT. SEU GERENTE)"},
    {35, "VALOR DO IOF - IOF MAIOR QUE 5%"},
    {36, "QTDADE DE MOEDA - QUANTIDADE DE MOEDA INCOMPATÍVEL COM VALOR DO TÍTULO"},
    {37, "CGC/CPF DO SACADO - NÃO NUMÉRICO OU IGUAL A ZEROS"},
    {42, "NOSSO NÚMERO - NOSSO NÚMERO FORA DE FAIXA"},
    {52, "AG. COBRADORA - EMPRESA NÃO ACEITA BANCO CORRESPONDENTE"},
    {53, "AG. COBRADORA - EMPRESA NÃO ACEITA BANCO CORRESPONDENTE  - COBRANÇA MENSAGEM"},
    {54, "DATA DE VENCTO - BANCO CORRESPONDENTE - TÍTULO COM VENCIMENTO INFERIOR A 15 DIAS"},
    {55, "DEP/BCO CORRESP - CEP NÃO PERTENCE A DEPOSITÁRIA INFORMADA"},
    {56, "DT VENCTO/BCO CORRESP - VENCTO SUPERIOR A 180 DIAS DA DATA DE ENTRADA"},
    {57, "DATA DE VENCTO - CEP SÓ DEPOSITÁRIA BCO DO BRASIL COM VENCTO INFERIOR A 8 DIAS"},
    {60, "ABATIMENTO - VALOR DO ABATIMENTO INVÁLIDO"},
    {61, "JUROS DE MORA - JUROS DE MORA MAIOR QUE O PERMITIDO"},
    {62, "DESCONTO - VALOR DO DESCONTO MAIOR QUE O VALOR DO TÍTULO"},
    {63, "IMPORTÂNCIA POR DIA DE DESCONTO - NÃO PERMITIDO"},
    {64, "EMISSÃO DO TÍTULO - DATA DE EMISSÃO DO TÍTULO INVÁLIDA (VENDOR)"},
    {65, "TAXA FINANCTO - TAXA INVÁLIDA (VENDOR)"},
    {66, "DATA DE VENCTO - INVALIDA/FORA DE PRAZO DE OPERAÇÃO (MÍNIMO OU MÁXIMO)"},
    {67, "VALOR/QTIDADE - VALOR DO TÍTULO/QUANTIDADE DE MOEDA INVÁLIDO"},
    {68, "CARTEIRA - CARTEIRA INVÁLIDA"},
    {98, "FLASH INVÁLIDO - REGISTRO MENSAGEM SEM FLASH CADASTRADO OU FLASH INFORMADO DIFERENTE DO CADASTRADO"},
    {99, "FLASH INVÁLIDO - CONTA DE COBRANÇA COM FLASH CADASTRADO E SEM REGISTRO DE MENSAGEM CORRESPONDENTE"},
}};

// Many codes fall into one type; the long list of charges all becomes toRetornoDebitoTarifas.
// Codes such as 4, 5 and 15 have a text above but no case, and end as toRetornoOutrasOcorrencias.
// Callers who need the difference can still find it in OcorrenciaOriginal and its description,
// which are stored beside the type.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
    case 6: case 8: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 16: case 17: return toRetornoComandoRecusado;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 32: return toRetornoProtestado;
    case 34: case 45: return toRetornoDespesasProtesto;
    case 35: case 46: return toRetornoDespesasSustacaoProtesto;
    case 83: return toRetornoProtestoOuSustacaoEstornado;
    case 26: case 27: case 28: case 29: case 30: case 33:
    case 36: case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 44:
    case 48: case 51: case 52: case 53: case 54: case 55: case 56: case 80: case 82:
    case 85: case 86: case 87: case 88: case 89: case 90: case 91: case 92: case 93:
        return toRetornoDebitoTarifas;
    default: return toRetornoOutrasOcorrencias;
    }
}

// The way back from especie, with the base kind chosen where two kinds share a code. Blanks are
// answered before the conversion to a number, and codes without a case, such as 10 to 12 or 99,
// also give edOutros.
TEspecieDocumento especie_lida(const cut& v)
{
    if (v.trimmed().empty()) return edOutros;
    switch (cnab::numero_do_codigo(v)) {
    case 1: return edDuplicataMercantil;
    case 2: return edNotaPromissoria;
    case 3: return edNotaSeguro;
    case 4: return edMensalidadeEscolar;
    case 5: return edRecibo;
    case 6: return edContrato;
    case 7: return edCosseguros;
    case 8: return edDuplicataServico;
    case 9: return edLetraCambio;
    case 13: return edNotaDebito;
    default: return edOutros;
    }
}

// The rows are applied to one title for each detail line. The due date has no row because it may
// depend on a second column; LerRetornoCNAB400 sets it after this layout has run.
const return_layout<TgbTitulo> detalhe_retorno{"341 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  24,   5, [](TgbTitulo& t, const cut& v) {
          // Columns 24-28 are the last five of the seven that the remittance fills from 22. The
          // number is stored twice because the slip prints CodigoCedente, while the barcode uses
          // NumeroConta; the digit in column 29 is doubled in the same way.
          t.Cedente.ContaBancaria.NumeroConta = v.text();
          t.Cedente.CodigoCedente = v.text();
      } },
    {  29,   1, [](TgbTitulo& t, const cut& v) {
          t.Cedente.ContaBancaria.DigitoConta = v.text();
          t.Cedente.DigitoCodigoCedente = v.text();
      } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  63,   8, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  83,   3, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // Store the code first: the next line takes its text from the stored property, not from
          // the column.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco341::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
    { 378,   8, [](TgbTitulo& t, const cut& v) {
          // The eight columns hold up to four reasons of two digits each, kept here as one text
          // and split by VerificaMotivoRejeicaoComando.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco341::VerificaMotivoRejeicaoComando(t.MotivoRejeicaoComando);
      } },
    // A zero field is no date; the due date then looks elsewhere.
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = zeros_ou_brancos(v) ? 0 : v.date_ddmmyy(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 174,   2, [](TgbTitulo& t, const cut& v) { t.EspecieDocumento = especie_lida(v); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) {
          // A blank rebate is taken as zero without being read as an amount; the neighbouring
          // amounts have no such exception.
          t.ValorAbatimento = v.trimmed().empty() ? Currency() : v.cents();
      } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    { 296,   6, [](TgbTitulo& t, const cut& v) {
          // Year 00 is no credit yet; a year that is no number is damage, never "no credit".
          data_so_digitos(v);
          // The field is ddmmyy, so substr(4) is the year: "150300" gives 0, while "150324" gives
          // 15 March 2024. The check of the digits has to come before this line, or a damaged year
          // could pass into the conversion.
          t.DataCredito = zeros_ou_brancos(v) || v.bytes().substr(4) == "00" ? 0 : v.date_ddmmyy();
      } },
    { 325,  30, [](TgbTitulo& t, const cut& v) {
          // No row of this layout reads a document number for the payer, only the name, so the
          // type is set to tiOutro.
          t.Sacado.TipoInscricao = tiOutro;
          t.Sacado.Nome = v.text();
      } },
}};

}  // namespace

// The two literals are the openings accepted for a return file, and the message is for a file that
// has neither. The work on a detail line has an order: first the place of payment from the header,
// then the table, then the due date.
bool TgbBanco341::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cob7::leitor_400{
        .banco = banco,
        .literais = {"02RETORNO01COBRANCA", "02RETORNO04EMPRESTIMO"},
        .nao_e_retorno = " não é um arquivo de retorno de cobrança",
        .header = [](TgbCobranca& run, const record& h) { run.NumeroArquivo = cnab::inteiro_aparado(h.field(109, 5)); },
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho& c) {
            t.LocalPagamento = c.banco;
            detalhe_retorno.read(r, t);
            // No due date: the occurrence's, always in the 2000s.
            const cut vencimento = r.field(147, 6), ocorrida = r.field(111, 6);
            // Tries three sources in turn. A due date field that reads as 1 or more is used;
            // otherwise the occurrence date, unless that is zeros or blanks too; otherwise 0 for
            // no date. With "000000" and an occurrence of "150324" the title falls due on 15 March
            // 2024. The occurrence is taken from the record again, and not from DataOcorrencia, so
            // that its year can be read by the sempre_20yy rule.
            if (vencimento.integer() >= 1)
                t.DataVencimento = vencimento.date_ddmmyy();
            else if (!cnab::zeros_ou_brancos(ocorrida))
                t.DataVencimento = ocorrida.date_ddmmyy(sempre_20yy);
            else
                t.DataVencimento = 0;
        },
    }.read(ACobranca, Retorno);
}

// The comparison is by number, so "6" and "06" find the same text. A code the table lacks is not
// lost: "99" gives "99- OUTRAS OCORRÊNCIAS".
std::string TgbBanco341::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    if (sOcorrenciaOriginal == "  ") return {};
    const std::string texto = texto_do_numero(ocorrencias, cnab::numero_do_codigo(sOcorrenciaOriginal));
    return texto.empty() ? std::string(sOcorrenciaOriginal) + "- OUTRAS OCORRÊNCIAS" : texto;
}

// Takes the eight columns as four pairs and returns one text, that of the last pair found in
// motivos. With "03080000" the pair 03 sets a text, 08 replaces it, and the two 00 pairs match
// nothing, so the text of 8 is returned. If no pair is known the result is empty.
std::string TgbBanco341::VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando)
{
    std::string texto;
    if (sMotivoRejeicaoComando == "        ") return texto;
    // Copy counts from 1, so the pairs start at 1, 3, 5 and 7, and the last one ends at column 8.
    for (int i = 1; i <= 7; i += 2) {
        const std::string par = Copy(sMotivoRejeicaoComando, i, 2);
        // A blank pair is passed over before the conversion to a number, and the search goes on,
        // so codes after a gap are still found.
        if (par == "  ") continue;
        const int codigo = cnab::numero_do_codigo(par);
        for (const auto& [c, t] : motivos)
            if (c == codigo) texto = t;
    }
    return texto;
}

// The operations are registered under the strings, so renaming a C++ method leaves the registered
// name as it was. Both lookup functions are listed because they serve callers directly as well as
// the return layout.
void register_TgbBanco341()
{
    using B = TgbBanco341;
    // The operations the bank publishes besides those every bank has.
    cob7::registrar<B>("TgbBanco341", {{"GerarRemessaCNAB400", &B::GerarRemessaCNAB400},
                                       {"LerRetornoCNAB400", &B::LerRetornoCNAB400},
                                       {"VerificaOcorrenciaOriginal", &B::VerificaOcorrenciaOriginal},
                                       {"VerificaMotivoRejeicaoComando", &B::VerificaMotivoRejeicaoComando}});
}
