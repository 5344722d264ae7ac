/*
 * Builds bank 643's barcode free field, slip texts and CNAB 400 remittance, and reads its return
 * files into titles. For a remittance, each title passes a check and is written through the detail
 * layout between a header and a trailer, all three ending in the shared sequence field. For a
 * return, the shared reader takes the file number from the header and runs the setters of
 * campos_retorno over the detail records. Those setters call the two Verifica methods to turn
 * occurrence and rejection codes into texts, and tipo_ocorrencia to classify the title.
 */
#include "collection/banks/gbCob643.h"

#include <array>
#include <stdexcept>

#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using cob7::P;

std::string TgbBanco643::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // The number is filled with zeros on the left before the modulo 11, so "123" enters the sum as
    // "00000123".
    return CalcularModulo11(PreencherCampo(ATitulo.NossoNumero, 8, false, '0'), 9, false);
}

std::string TgbBanco643::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    const TgbCedente& c = ATitulo.Cedente;
    // The parts add up to the 25 digits of a barcode free field: 1 + 4 + 10 + 9 + 1. Agency "12",
    // code "3456" with digit "7" and number "89" give "7", "0012", "0000034567", "000000089" and
    // "2". The digit is joined to the code before padding, so the zeros fall in front of the code
    // and not between the two.
    return std::string("7") + PreencherCampo(c.ContaBancaria.CodigoAgencia, 4, false, '0') +
           PreencherCampo(c.CodigoCedente + c.DigitoCodigoCedente, 10, false, '0') +
           PreencherCampo(ATitulo.NossoNumero, 9, false, '0') + "2";
}

void TgbBanco643::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // Agency and code are printed as stored, without padding, whereas the title number is filled
    // to nine places as in the free field: "89" prints as "000000089-" and its digit.
    AAgenciaCodigoCedente = ATitulo.Cedente.ContaBancaria.CodigoAgencia + "/" + ATitulo.Cedente.CodigoCedente;
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 9, false, '0') + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 1, false, '0');
    // No document kind is printed for this bank; clearing the text keeps a value left in the
    // caller's string off the slip.
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace {

// One place for the registration codes, used for the cedente at 2 and the payer at 219, so the two
// fields cannot drift apart. The return layout reads "01" and "02" back for the cedente.
std::string inscricao(TTipoInscricao t)
{
    return cnab::inscricao(t, "01", "02", "99");
}

// Each field starts where the one before it ends: 27 + 20 = 47, 47 + 30 = 77. The blanks run from
// 115 to 394 and leave the last six positions to the sequence field. Cedente data and the
// processing date come from p.item, as in the detail record.
const record_layout<P> header_643{"643 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return "PINE S/A"; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101,   5, fixed("01600") },
    { 106,   3, alfa,  [](const P&) { return "BPI"; } },
    { 109,   6, counter, [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 115, 280, blanks },
    cob7::sequencial(),
}};

// Three lists are joined into one record. The first ends at 234 (221 + 14 = 235) and the last
// begins at 352, so the payer's address fields from cob7 have 235 to 351 to fill. A change of
// width on either side has to respect those bounds.
const record_layout<P> detalhe_643{"643 CNAB 400 detalhe", 400, juntar<P>({{
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,  14, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  77,  31, blanks },
    { 108,   1, alfa,  [](const P& p) { return p.item.Carteira; } },
    { 109,   2, fixed("01") },  // whatever the movement
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   5, blanks },
    { 148,   2, fixed("01") },  // whatever the kind
    { 150,   1, fixed("N") },   // whatever the acceptance
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   4, fixed("0000") },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // A DataDesconto of 0 means that no date was given; the empty value keeps that zero
           // from being formatted as if it were a real day.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 219,   2, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
}, cob7::endereco_sacado(), {
    { 352,  42, blanks },
    { 394,   1, fixed("0") },
    cob7::sequencial(),
}})};

// Count and total come from the running figures p.file_items and p.file_total, not from a title.
// The file number has three positions here, 392 to 394, against six in the header at 109.
const record_layout<P> trailer_643{"643 CNAB 400 trailer", 400, {
    {   1,   2, fixed("91") },
    {   3,   8, counter, [](const P& p) { return IntToStr(p.file_items); } },
    {  11,  13, cents, [](const P& p) { return p.file_total; } },
    {  24, 368, blanks },
    { 392,   3, counter, [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    cob7::sequencial(),
}};

}  // namespace

bool TgbBanco643::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Old lines are dropped before the first title is checked, so an exception from the check
    // still leaves the caller without the earlier contents of Remessa.
    Remessa.Clear();
    remittance_400<TgbTitulo>{
        .header = header_643,
        .details = {{detalhe_643}},
        .trailer = trailer_643,
        .check = [](const TgbTitulo& t) {
            // The bank check comes before the protest rule, so when do_banco throws, that is the
            // error the caller sees.
            cob7::do_banco(t, banco);
            // None of the fields listed in detalhe_643 carries DataProtesto, so a title that asks
            // for protest after its due date is refused with a message instead of going out
            // without it. Due on the 10th with protest on the 15th throws; an unset date of 0, or
            // one equal to the due date, passes.
            if (t.DataProtesto > t.DataVencimento)
                throw std::runtime_error(
                    Format("Informações de protesto devem ser tratadas junto ao %s", {banco.nome}));
        },
        .amount = [](const TgbTitulo& t) { return t.ValorDocumento; },
    }.write(ACobranca, Remessa);
    // A refused title leaves this method as an exception, so a false result does not occur and
    // callers have to catch.
    return true;
}

// ---- return ----

namespace {

// The number at the start of each text is its only key. It cannot be replaced by the position in
// the array, since the list starts at 02 and has gaps, such as 08 and 17.
const std::array<const char*, 23> ocorrencias{
    "02-ENTRADA CONFIRMADA",
    "03-ENTRADA REJEITADA",
    "04-TRANSFERÊNCIA DE CARTEIRA (ENTRADA)",
    "05-TRANSFERÊNCIA DE CARTEIRA (BAIXA)",
    "06-LIQUIDAÇÃO NORMAL",
    "07-LIQUIDAÇÃO PARCIAL",
    "09-BAIXADO AUTOMATICAMENTE",
    "10-BAIXADO CONFORME INSTRUÇÕES",
    "11-TÍTULOS EM SER (PARA ARQUIVO MENSAL)",
    "12-ABATIMENTO CONCEDIDO",
    "13-ABATIMENTO CANCELADO",
    "14-VENCIMENTO ALTERADO",
    "15-LIQUIDAÇÃO EM CARTÓRIO",
    "16-BAIXADO POR ENTREGA FRANCO DE PAGAMENTO",
    "19-CONFIRMAÇÃO DE INSTRUÇÃO DE PROTESTO",
    "20-CONFIRMAÇÃO DE SUSTAR PROTESTO",
    "21-TRANSFERÊNCIA DE CEDENTE",
    "23-TÍTULO ENVIADO A CARTÓRIO",
    "40-BAIXA DE TÍTULO PROTESTADO",
    "41-LIQUIDAÇÃO DE TÍTULO BAIXADO",
    "42-TÍTULO RETIRADO DO CARTÓRIO",
    "43-DESPESA DE CARTÓRIO",
    "51-VALOR DO TÍTULO ALTERADO",
};

// Keys here are three digits long, unlike the two of the occurrence table, and the search in
// VerificaMotivoRejeicaoComando compares all three. A new entry needs its leading zeros, or it
// will not be found.
const std::array<const char*, 99> rejeicoes{
    "001-MOEDA INVÁLIDA",
    "002-MOEDA INVÁLIDA PARA CARTEIRA",
    "003-CARTEIRA 3 INVÁLIDA PARA TIPO DE MOEDA",
    "004-TIPO DE IOF. INVÁLIDO PARA COBRANÇA DE SEGUROS",
    "005-TIPO DE IOF. INVÁLIDO PARA VALOR DE IOF (SEGUROS)",
    "006-VALOR DE IOF INVÁLIDO (SEGUROS)",
    "007-CEP NÃO CORRESPONDE UF",
    "008-VALOR JUROS MAIOR QUE 5% DO VALOR DO TÍTULO",
    "009-USO EXCLUSIVO NÃO NUMÉRICO PARA COBRANCA EXPRESS",
    "010-SEU NUMERO - NÃO NUMÉRICO PARA CHEQUE",
    "011-NOSSO NÚMERO FORA DA FAIXA",
    "012-CEP DE CIDADE INEXISTENTE",
    "013-CEP FORA DE FAIXA DA CIDADE",
    "014-UF INVALIDO PARA CEP DA CIDADE",
    "015-CEP ZERADO",
    "016-CEP NÃO CONSTA NA TABELA SAFRA",
    "017-CEP NÃO CONSTA TABELA BCO. CORRESPONDENTE",
    "018-DADOS DO CHEQUE NÃO NÚMERICO",
    "019-PROTESTO IMPRATICÁVEL",
    "020-PRIMEIRA INSTRUÇÃO DE COBRANÇA INVALIDA",
    "021-SEGUNDA INSTRUÇÃO DE COBRANÇA INVÁLIDA",
    "022-SEGUNDA INSTR. ( 10 ) E TERCEIRA INSTR. INVALIDA",
    "023-TERCEIRA INSTRUÇÃO DE COBRANÇA INVÁLIDA",
    "024-DIGITO VERIFICADOR  C1 INVÁLIDO",
    "025-DIGITO VERIFICADOR  C2 INVÁLIDO",
    "026-CÓDIGO DE OPERAÇÃO/OCORRÊNCIA INVÁLIDO",
    "027-OPERAÇÃO INVÁLIDA PARA O CLIENTE",
    "028-NOSSO NÚMERO NÃO NUMÉRICO OU ZERADO",
    "029-NOSSO NÚMERO COM DÍGITO DE CONTROLE ERRADO",
    "030-VALOR DO ABATIMENTO NÃO NUMÉRICO OU ZERADO",
    "031-SEU NÚMERO EM BRANCO",
    "032-CÓDIGO DA CARTEIRA INVÁLIDO",
    "033-DIGITO VERIFICADOR C3 INVÁLIDO",
    "034-CÓDIGO DO TÍTULO INVÁLIDO",
    "035-DATA DE MOVIMENTO INVÁLIDA",
    "036-DATA DE EMISSÃO INVÁLIDA",
    "037-DATA DE VENCIMENTO INVÁLIDA",
    "038-DEPOSITÁRIA INVÁLIDA",
    "039-DEPOSITÁRIA INVÁLIDA PARA O CLIENTE",
    "040-DEPOSITÁRIA NÃO CADASTRADA NO BANCO",
    "041-CÓDIGO DE ACEITE INVÁLIDO",
    "042-ESPÉCIE DE TÍTULO INVÁLIDO",
    "043-INSTRUÇÃO DE COBRANÇA INVÁLIDA",
    "044-VALOR DO TÍTULO NÃO NUMÉRICO OU ZERADO",
    "045-DATA  DE OPERAÇÃO INVALIDA",
    "046-VALOR DE JUROS NÃO NUMÉRICO OU ZERADO",
    "047-DATA LIMITE PARA DESCONTO INVÁLIDA",
    "048-VALOR DO DESCONTO INVÁLIDO",
    "049-VALOR IOF. NÃO NUMÉRICO OU ZERADO (SEGUROS)",
    "050-ABATIMENTO COM VALOR PARA OPERAÇÃO \"01\"  (Entrada de Título)",
    "051-CÓDIGO DE INSCRIÇÃO DO SACADO INVÁLIDO",
    "052-CÓDIGO DE INSCRIÇÃO / NÚMERO DE INSCRIÇÃO DO SACADO INVÁLIDO",
    "053-NÚMERO DE INSCRIÇÃO DO SACADO NÃO NUMÉRICO OU DÍGITO ERRADO",
    "054-NOME DO SACADO EM BRANCO",
    "055-ENDEREÇO DO SACADO EM BRANCO",
    "056-CLIENTE NAO RECADASTRADO",
    "057-CLIENTE BLOQUEADO",
    "058-PROCESSO DE CARTÓRIO INVÁLIDO",
    "059-ESTADO DO SACADO INVÁLIDO",
    "060-CEP / ENDEREÇO DIVERGEM DO CORREIO",
    "061-INSTRUÇÃO AGENDADA PARA AGÊNCIA",
    "062-OPERAÇÃO INVÁLIDA PARA A CARTEIRA",
    "063-CÓDIGO NÃO PREVISTO",
    "064-TÍTULO INEXISTENTE (TFC)",
    "065-OPERAÇÃO JÁ EXISTENTE PARA O TÍTULO",
    "066-TÍTULO JÁ EXISTE       (TFC)",
    "067-DATA DE VENCIMENTO INVÁLIDA PARA PROTESTO",
    "068-CEP DO SACADO NÃO CONSTA NA TABELA",
    "069-PRAÇA NÃO ATENDIDA PELO SERVIÇO CARTÓRIO",
    "070-AGÊNCIA INVÁLIDA",
    "071-CLIENTE NÃO CADASTRADO",
    "072-TÍTULO JÁ EXISTE (COB)",
    "073-TAXA OPERAÇÃO NÃO NUMÉRICA OU ZERADA  (VENDOR)",
    "074-TÍTULO FORA DE SEQÜÊNCIA",
    "075-TAXA DE OPERAÇÃO ZERADA   (VENDOR)",
    "076-EQUALIZAÇÃO NÃO NUMÉRICA OU INVÁLIDA  (VENDOR)",
    "077-TAXA NEGOCIADA NÃO NUMÉRICA OU ZERADA  (VENDOR)",
    "078-TÍTULO INEXISTENTE (COB)",
    "079-OPERAÇÃO NÃO CONCLUIDA",
    "080-TÍTULO JÁ CADASTRADO",
    "081-TÍTULO NÃO DESCONTADO",
    "082-CÓDIGO NÃO PREVISTO",
    "083-PRORROGAÇÃO / ALTERAÇÃO DE VENCIMENTO INVÁLIDA",
    "084-MOVIMENTO IGUAL AO CADASTRO DE EXISTÊNCIA DO COB",
    "085-CÓDIGO OPERAÇÃO COM PCB INVÁLIDO  ( OPERAÇÃO INVÁLIDA P/ CARTEIRA )",
    "086-ABATIMENTO MAIOR QUE VALOR DO TÍTULO",
    "087-ALTERAÇÃO DE CARTÓRIO INVÁLIDA",
    "088-CÓDIGO NÃO PREVISTO",
    "089-ALTERAÇÃO DE DATA DE PROTESTO INVÁLIDA",
    "090-MODALIDADE DE VENDOR INVALIDO",
    "091-PCB CTO INVALIDA",
    "092-DATA DE OPERAÇÃO CTO INVÁLIDA",
    "093-BAIXA DE TÍTULO DE OUTRA AGÊNCIA",
    "094-ENTRADA TÍTULO COBRANÇA DIRETA INVÁLIDA",
    "095-BAIXA TÍTULO COBRANÇA DIRETA INVÁLIDA",
    "096-VALOR DO TÍTULO INVÁLIDO",
    "097-MOEDA INVÁLIDA PARA BANCO CORRESPONDENTE",
    "098-PCB DO TFC DIVERGEM DA PCB DO COB",
    "099-INCLUSÃO DE TERCEIRA MOEDA INVÁLIDA",
};

}  // namespace

// Classifies by number alone and is independent of the text table above: adding a text there does
// not give the code a type, and adding a case here does not give it a text.
TTipoOcorrencia cob643::tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 1: return toRetornoRegistroConfirmado;
    case 2: case 23: case 24: return toRetornoBaixado;
    case 3: return toRetornoAbatimentoConcedido;
    case 4: return toRetornoAbatimentoCancelado;
    case 5: return toRetornoVencimentoAlterado;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 30: return toRetornoDadosAlterados;
    case 20: return toRetornoTituloEmSer;
    case 21: case 22: return toRetornoLiquidado;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoEncaminhadoACartorio;
    case 27: return toRetornoProtestoSustado;
    case 28: case 29: return toRetornoProtestoOuSustacaoEstornado;
    case 31: case 32: return toRetornoDebitoTarifas;
    case 33: return toRetornoBaixaOuLiquidacaoEstornada;
    case 99: return toRetornoRegistroRecusado;
    // A number without a case, such as 50, still gets a type, so an unexpected code does not stop
    // the reading of a file.
    default: return toRetornoOutrasOcorrencias;
    }
}

std::vector<return_field<TgbTitulo>> cob643::campos_retorno()
{
    // The entries are not in position order: 117 comes before 111, and 63 after 280. That does no
    // harm, because the ranges do not overlap and each setter works from its own cut and fills
    // members that no other entry touches. The date at 111 serves as both occurrence date and
    // credit date.
    return {
        {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
        {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
        {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
        { 117,  10, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
        { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = t.DataCredito = v.date_ddmmyy(); } },
        { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
        { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
        { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
        { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
        { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
        { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
        {  63,   9, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
        { 169,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
        { 173,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
        { 109,   2, [](TgbTitulo& t, const cut& v) {
              // The raw code is stored first because the text on the next line is looked up from
              // the stored member; the type is taken from the cut itself.
              t.OcorrenciaOriginal = v.text();
              t.DescricaoOcorrenciaOriginal = TgbBanco643::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
              t.TipoOcorrencia = cob643::tipo_ocorrencia(cnab::numero_do_codigo(v));
          } },
        { 105,   3, [](TgbTitulo& t, const cut& v) {
              // The same order matters here: the description is derived from the motive just
              // stored, so swapping the two lines would describe the previous value.
              t.MotivoRejeicaoComando = v.text();
              t.DescricaoMotivoRejeicaoComando = TgbBanco643::VerificaMotivoRejeicaoComando(t.MotivoRejeicaoComando);
          } },
        { 108,   1, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
        { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    };
}

namespace {

// The list is built once, and the reader below applies the same layout to each detail record it is
// given.
const return_layout<TgbTitulo> detalhe_retorno{"643 CNAB 400 retorno detalhe", 400, cob643::campos_retorno()};

}  // namespace

bool TgbBanco643::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The file number is read from 392 to 394 of the return header, not from 109, where the
    // remittance header puts it. The detail step ignores the header data it is offered, since all
    // its fields come from the record itself.
    return cob7::leitor_400{
        .banco = banco,
        .header = [](TgbCobranca& run, const record& h) { run.NumeroArquivo = cnab::inteiro_aparado(h.field(392, 3)); },
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho&) { detalhe_retorno.read(r, t); },
    }.read(ACobranca, Retorno);
}

std::string TgbBanco643::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    // Blank input gives an empty text at once and never reaches the conversion to a number.
    // Otherwise the search is by value, so "02" leads to "02-ENTRADA CONFIRMADA".
    if (Trim(std::string(sOcorrenciaOriginal)).empty()) return {};
    return texto_do_numero(ocorrencias, cnab::numero_do_codigo(sOcorrenciaOriginal));
}

std::string TgbBanco643::VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando)
{
    if (Trim(std::string(sMotivoRejeicaoComando)).empty()) return {};
    const std::int64_t codigo = cnab::numero_do_codigo(sMotivoRejeicaoComando);
    // The table is searched by a key of exactly three digits, which a negative number or one above
    // 999 cannot form, so those give an empty text.
    if (codigo < 0 || codigo > 999) return {};
    // Going through the number and back evens out the input: "7" and "007" both become the key
    // "007" and find "007-CEP NÃO CORRESPONDE UF".
    return texto_do_codigo(rejeicoes, PreencherCampo(IntToStr(codigo), 3, false, '0'), 3);
}

void register_TgbBanco643()
{
    // The string is the name the class is registered under and is separate from the C++ type name,
    // so a rename has to cover both.
    cob7::registrar<TgbBanco643>("TgbBanco643");
}
