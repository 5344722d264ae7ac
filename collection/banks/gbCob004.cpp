/*
 * Writes the CNAB 400 remittance of bank 004 and reads its CNAB 400 return, both from tables of
 * columns. On the way out GerarRemessa chooses by layout, and the header and detalhe tables fill
 * the records, with small functions turning a title's values into the bank's codes. On the way in
 * LerRetornoCNAB400 checks the first record, keeps the company name and bank code found there, and
 * passes the details to detalhe_retorno, which fills a title from one record. The occurrence and
 * error flag tables serve both that reading and the public text methods. The tables are constant,
 * so the methods share no state that changes.
 */
#include "collection/banks/gbCob004.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "collection/banks/gbCob237.h"
#include "collection/host/gbCnab.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/text_format.h"
#include "runtime/strutils.h"

using namespace cnab;
using P = position<TgbTitulo>;

namespace {

// The code for columns 109 and 110 of the detail. A command without a case is not refused: it goes
// out as "00", as toRemessaCancelarAbatimento does. A command the bank is to act on therefore
// needs a case of its own here.
std::string movimento(TTipoOcorrencia t)
{
    switch (t) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaAlterarNumeroControle: return "07";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "10";
    case toRemessaAlterarNomeEnderecoSacado: return "31";
    default: return "00";
    }
}

// The document kind for columns 148 and 149. edOutros has a code of its own, "19", so "00" marks a
// kind that has no case in this switch.
std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "01";
    case edNotaPromissoria: return "02";
    case edCheque: return "03";
    case edRecibo: return "05";
    case edDuplicataServico: return "06";
    case edOutros: return "19";
    default: return "00";
    }
}

// The one-character wallet code of column 108. For 21, 41 and 31 it depends on who issues the
// slip: "41" gives "2" when the bank issues it and "5" when the client does. For "11" and "51" the
// issuer does not matter.
std::string carteira(const TgbTitulo& t)
{
    const std::string& c = t.Carteira;
    // With an EmissaoBoleto that is neither of these two values both flags are false, and wallets
    // 21, 31 and 41 run past the six tests to the last line.
    const bool banco = t.EmissaoBoleto == ebBancoEmite, cliente = t.EmissaoBoleto == ebClienteEmite;
    if (c == "21" && banco) return "1";
    if (c == "41" && banco) return "2";
    if (c == "31" && banco) return "3";
    if (c == "21" && cliente) return "4";
    if (c == "41" && cliente) return "5";
    if (c == "31" && cliente) return "6";
    if (c == "11") return "7";
    // This test has to stay ahead of the last line: there an empty wallet would be padded with '0'
    // and would no longer give "E".
    if (c.empty()) return "E";
    if (c == "51") return "I";
    return PreencherCampo(c, 1, true, '0');
}

// Whole days after the due date; "99" (the bank's "no protest") without them. A fraction of a
// day is dropped: the field holds digits only.
std::string protesto(const TgbTitulo& t)
{
    // A protest date of 0 means none was set. With the due date at day 10 and the protest at noon
    // of day 15 the difference is 5.5 and Trunc leaves 5. A protest on the due date, before it, or
    // less than a whole day after it leaves 0 or less, which becomes "99".
    const std::int64_t dias = t.DataProtesto > 0 ? Trunc(t.DataProtesto - t.DataVencimento) : 0;
    return dias <= 0 ? std::string("99") : dias_de_protesto(dias, 2);
}

// Shortens the field tables below. It returns a reference into the title being written, so nothing
// is copied.
const TgbContaBancaria& conta(const P& p)
{
    return p.item.Cedente.ContaBancaria;
}

// A row holds the first column, the width, the format and the source of the value. The rows follow
// one another without a gap, from column 1 to 400 (395 + 6 - 1), so a change of one width has to
// be made good in the rows after it.
const record_layout<P> header{"004 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,   4, num,   [](const P& p) { return conta(p).CodigoAgencia; } },
    {  31,   2, fixed("00") },
    {  33,   7, num,   [](const P& p) { return conta(p).NumeroConta; } },
    {  40,   1, num,   [](const P& p) { return conta(p).DigitoConta; } },
    {  41,   6, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return conta(p).Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return "B. DO NORDESTE"; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101,   3, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    { 104, 291, blanks },
    { 395,   6, fixed("000001") },
}};

// One record per title, covering columns 1 to 400 without a gap. The document number goes to
// columns 38 to 62 and detalhe_retorno takes it back from the same place, so the two tables must
// change together. Codes that movimento, especie, carteira and protesto have already brought to
// their final form go through the raw format.
const record_layout<P> detalhe{"004 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,  16, blanks },
    {  18,   4, num,   [](const P& p) { return conta(p).CodigoAgencia; } },
    {  22,   2, fixed("00") },
    {  24,   7, num,   [](const P& p) { return conta(p).NumeroConta; } },
    {  31,   1, num,   [](const P& p) { return conta(p).DigitoConta; } },
    {  32,   2, fixed("00") },
    {  34,   4, blanks },
    {  38,  25, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    {  63,   8, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  71,  10, num,   [](const P& p) { return p.item.VariacaoCarteira; } },
    {  81,  19, zeros },
    { 100,   8, blanks },
    { 108,   1, raw,   [](const P& p) { return carteira(p.item); } },
    { 109,   2, raw,   [](const P& p) { return movimento(p.item.TipoOcorrencia); } },
    { 111,  10, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   7, zeros },
    { 147,   1, blanks },
    { 148,   2, raw,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
    { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "S" : "N"; } },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   4, zeros },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // A date of 0 means no discount date. It is exchanged for an empty value so that the
           // date format does not get 0 as a day to print.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  13, zeros },
    { 219,   2, raw,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao, "01", "02", "99"); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  40, alfa,  [](const P& p) {
           // The parts are trimmed before they are joined, so blanks stored around them do not use
           // up the 40 columns. "Rua A ", "10" and "B" give "Rua A,10 B"; the comma and the blank
           // are written even when the part after them is empty.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return Trim(e.Rua) + "," + Trim(e.Numero) + " " + Trim(e.Complemento);
       } },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 392,   2, raw,   [](const P& p) { return protesto(p.item); } },
    { 394,   1, fixed("0") },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
}};

// ddmmyy with the year in the hundred years that end with the clock's year.
TDateTime data_na_janela(const cut& v)
{
    // With the clock in 2024 the window runs from 1925 to 2024, so year 24 is read as 2024 and
    // year 25 as 1925. The file date and the credit date both come through here.
    return v.date_ddmmyy(seculo_do_relogio());
}

// A row ties the bank's number to its text and to the title's occurrence type. Several numbers may
// share a type, as 9 and 15 do with toRetornoBaixado, so the type alone does not lead back to the
// bank's number. The array size is written out and has to grow with a new row.
const std::array<cnab400_237::texto_ocorrencia, 18> ocorrencias{{
    {2, "02-Entrada Confirmada", toRetornoEntradaTitulo},
    {4, "04-Alteração", toRetornoAlteracaoDadosNovaEntrada},
    {6, "06-Liquidação Normal", toRetornoLiquidado},
    {7, "07-Pagamento por Conta", toRetornoLiquidadoPorConta},
    {8, "08-Pagamento por Cartório", toRetornoLiquidadoEmCartorio},
    {9, "09-Baixa Simples", toRetornoBaixado},
    {10, "10-Devolvido / Protestado", toRetornoProtestado},
    {11, "11-Em Ser", toRetornoTituloEmSer},
    {12, "12-Abatimento Concedido", toRetornoAbatimentoConcedido},
    {13, "13-Abatimento Cancelado", toRetornoAbatimentoCancelado},
    {14, "14-Vencimento Alterado", toRetornoVencimentoAlterado},
    {15, "15-Baixa Automática", toRetornoBaixado},
    {18, "18-Alteração Depositária", toRetornoAlteracaoDadosBaixa},
    {19, "19-Confirmação de Protesto", toRetornoRecebimentoInstrucaoProtestar},
    {20, "97-Confirmação de Sustar Protesto", toRetornoProtestoSustado},
    {21, "21-Alteração Informações de Controle da Empresa", toRetornoDadosAlterados},
    {22, "22-Alteração 'Seu Número'", toRetornoDadosAlterados},
    {51, "51-Entrada Rejeitada", toRetornoRegistroRecusado},
}};

// The place in the list is the meaning: entry i belongs to character i of the flag field, so
// inserting or removing a text shifts the sense of those after it. The size must equal the number
// of texts, since a missing one would leave a null pointer that VerificaMotivoRejeicaoComando
// could append. The texts end in "; " because they are joined without any other separator.
const std::array<const char*, 77> flags{
    "Falta Valor do IOC; ", "Não Permite Desconto/ Abatimento; ", "Código do Serviço inválido; ",
    "Novo vencimento igual/ menor que o da entrada; ", "Novo vencimento igual ao do Título; ",
    "Espécie Documento Inválida; ", "Espécie Documento Inexistente; ", "Tipo Operação Inválida; ",
    "Tipo Operação Inexistente; ", "Contrato Proibido para esta Carteira; ", "Falta Número do Contrato; ",
    "Proibido Informar Tipo de Conta; ", "Tipo de Conta do Contrato Inexistente; ",
    "Dígito de Contrato não confere; ", "Contrato Inexistente; ", "Data de Emissão Inválida; ",
    "Falta Valor do Título; ", "Vencimento Inválido; ", "Data de Vencimento Anterior a Emissão; ",
    "Falta Vencimento Desconto; ", "Data Desconto Inválida; ", "Data Desconto Posterior ao Vencimento; ",
    "Falta Valor Desconto; ", "Falta Mora-1-Dia; ", "Banco/Agência Cobrador Inexistente; ",
    "BCO/AGE Cobrador não Cadastrado; ", "Código Pessoa Inválido; ", "Falta CEP, Banco e Agência Cobrador; ",
    "Falta Nome Sacado; ", "Falta Endereço; ", "Falta Cidade; ", "Falta Estado; ", "Estado Inválido; ",
    "Falta CPF/CGC do Sacado; ", "Falta Numeração - Bloqueto Emitido; ", "Título Pré-Numerado já Existente; ",
    "Dígito do Título Não Confere; ", "Proibido Protestar; ", "Proibido título pré-numerado p/ Correspondente; ",
    "Dígito Cliente/ Contrato com Erro; ", "Dígito Nosso Número com Erro; ", "Título Inexistente; ",
    "Título Liquidado; ", "Título Não Pode Ser Baixado; ", "Valor Nominal Incorreto; ",
    "Proibido Taxa - Multa p/ Correspondente; ", "Falta Tipo de Conta do Contrato; ",
    "Tipo de Conta Inexistente; ", "Dígito Contrato Não Confere; ", "Dígito do Título Não Confere; ",
    "Título Inexistente ou Liquidado; ", "Valor Abatimento Inválido; ", "Data Vencimento Inválida; ",
    "Estado Inválido; ", "Falta Tipo de Pessoa P/ Alteração de CGC/ CPF; ", "CPF/ CGC com Erro; ",
    "Data Emissão Inválida; ", "Data Vencimento Desconto Inválida; ", "Aceite Inválido para Espécie Documento; ",
    "Não Aceite Inválido para Espécie Documento; ", "Banco/ Agência Cobrador Inválido; ",
    "Limite Operacional Não Cadastrado; ", "Título já em situação de protesto; ",
    "Proibido alterar vencimento de título descontado; ", "Proibido informar Nosso Numero p/ cod. carteira; ",
    "Falta Vencimento desconto-2; ", "Data Desconto-2 Inválida; ", "Data Desconto-2 posterior ao vencimento; ",
    "Falta valor desconto-2; ", "Data Vencimento Desconto-2 Inválida; ", "IOC maior que valor do título; ",
    "CEP não pertence ao Estado; ", "Seu Número já existente; ", "Moeda Inválida para o tipo de Operação; ",
    "Moeda Inexistente; ", "Nosso número/ digito com erro; ", "Dias vencidos superior ao prazo de devolução; ",
};

// Fills a title from one "1" record. The rows write different fields and none reads what another
// has written, so their order carries no meaning. Name and bank code of the remitter are not here:
// LerRetornoCNAB400 sets them from the header. Amounts are whole cents, so 0000000012345 is
// 123.45.
const return_layout<TgbTitulo> detalhe_retorno{"004 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  24,   7, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    {  31,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.trimmed(); } },
    {  63,   7, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) { cnab400_237::ler_ocorrencia(ocorrencias, t, v); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) {
          // This call stands outside the try on purpose of its effect: an exception from it leaves
          // the reader, while one from the date conversion below is caught.
          data_so_digitos(v);
          try {
              t.DataCredito = data_na_janela(v);
          } catch (const std::exception&) {
              // Digits that make no date, such as day 31 of month 02, leave the credit date unset
              // and the rest of the record is still read.
              t.DataCredito = 0;
          }
      } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 254,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280, 115, [](TgbTitulo& t, const cut& v) {
          // The field is 115 characters wide but the text method looks at the first 77 at most, so
          // the last 38 have no influence on the description.
          t.DescricaoMotivoRejeicaoComando = TgbBanco004::VerificaMotivoRejeicaoComando(v.text());
      } },
}};

}  // namespace

// Three outcomes the caller must tell apart: an exception for laCNAB240, a written file for
// laCNAB400 and laCNAB400Esp, which share one format, and false for any other layout, with Remessa
// left as it was.
bool TgbBanco004::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240:
        throw std::runtime_error(Format(
            "A geração de arquivo de remessa para o %s não está está disponível para o layout laCNAB240",
            {nome}));
    case laCNAB400:
    case laCNAB400Esp: return GerarRemessaCNAB400(ACobranca, Remessa);
    default: return false;
    }
}

// Hands the header and a single detail layout, without a condition, to the shared writer. It has
// no false result, so a failure can reach the caller only as an exception.
bool TgbBanco004::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cnab400_237::gerar(ACobranca, Remessa, header, {{detalhe}}, codigo, nome);
    return true;
}

// Passes on the CNAB 400 reader as a function pointer, together with the bank name. The signature
// of LerRetornoCNAB400 must therefore stay what slip_237::ler_retorno expects.
bool TgbBanco004::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return slip_237::ler_retorno(ACobranca, Retorno, nome, &LerRetornoCNAB400);
}

// Builds a reader out of checks, a header step and a step for "1" records, and runs it at once
// over the lines.
bool TgbBanco004::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The bridge between records: the header step fills both and the detail step copies them into
    // the titles. The steps hold them by reference, so they must live until read has returned.
    std::string cedente, banco;
    // Two checks on the first record: the 19 characters of "02RETORNO01COBRANCA" from column 1,
    // and the bank code in columns 77 to 79.
    return return_400<TgbTitulo>{
        .checks = {{1, 1, 19, "02RETORNO01COBRANCA",
                    [&ACobranca] {
                        // The message is made inside a function, so the file name is taken when
                        // the message is asked for and not when the reader is set up.
                        return ACobranca.NomeArquivo +
                               " não é um arquivo de retorno de cobrança com layout CNAB400";
                    }},
                   {1, 77, 3, codigo, [] { return nao_e_retorno_do_banco(codigo, nome); }}},
        .header = [&](const record& h) {
            cedente = h.field(47, 30).trimmed();
            banco = h.text(77, 3);
            ACobranca.DataArquivo = data_na_janela(h.field(95, 6));
            // In this return the file number stands in columns 395 to 400, where the remittance
            // header has its record number "000001". That is why header_numbered is false below.
            ACobranca.NumeroArquivo = cnab::inteiro_aparado(h.field(395, 6));
        },
        .variants = {{'1', laCNAB400, [&](const record& r, TgbTitulo& t) {
                          // The detail record carries the remitter's registration and account but
                          // not the name or the bank, so these come from the header.
                          // detalhe_retorno does not write them and cannot undo the assignment.
                          t.Cedente.Nome = cedente;
                          t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
                          t.LocalPagamento = Trim(banco);
                          detalhe_retorno.read(r, t);
                      }}},
        .header_numbered = false,  // the header holds the file's number there
    }.read(ACobranca, Retorno);
}

// Looks in the same table that reads the details, so the text given here and the type set on a
// title come from the same row.
std::string TgbBanco004::VerificaOcorrenciaOriginal(std::string_view sOcorrencia)
{
    return cnab400_237::texto_da_ocorrencia(ocorrencias, sOcorrencia);
}

// Takes the raw flag field, where the character at a given place stands for one error.
std::string TgbBanco004::VerificaMotivoRejeicaoComando(std::string_view sFlags)
{
    std::string texto;
    // Stops at the shorter of table and input, so a short or empty field is no error. Characters
    // other than '1' count as not set: "101" gives "Falta Valor do IOC; Código do Serviço
    // inválido; ".
    for (std::size_t i = 0; i < flags.size() && i < sFlags.size(); ++i)
        if (sFlags[i] == '1') texto += flags[i];
    // Empty when no flag was set; otherwise the last text keeps its closing "; ".
    return texto;
}

void register_TgbBanco004()
{
    // The strings are the names by which the methods are found, so they must keep their spelling
    // even if a C++ method is renamed.
    runtime::RegisterClass<TgbBanco004>("TgbBanco004", {{"GerarRemessa", &TgbBanco004::GerarRemessa},
                                                        {"LerRetorno", &TgbBanco004::LerRetorno}});
}
