/*
 * Writes cheque-custody remittances and reads their returns for the bank members. On the way out a
 * driver walks ACobranca.Cheques, keeps counters and totals in one estado_240, and hands each
 * record writer the run, a cheque, that state and the number of lines so far. Writers can only
 * read the state, so the moment at which the driver advances a counter decides what a record
 * shows. On the way in ler_retorno checks the first record and calls the member's reader, which
 * can build on the header, batch, field and band helpers here. Refused data raises an exception in
 * both directions.
 */
#include "cheques/custody/gbConvCheque.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "cheques/custody/uCMC7.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

namespace custodia {

using cnab::cut;

// Built on the first call, so a registration that runs during static initialization already finds
// it filled.
const std::vector<membro>& membros()
{
    static const std::vector<membro> lista = {
        {"341", {laCNAB240}, true},
        {"356", {laCNAB240}, true},
        {"001", {laCNAB240}, true},
        {"237", {laCNAB250, laCNAB120, laCNAB046}, true},
        {"409", {laOutro}, false},
        {"756", {laCNAB240}, false},
        {"634", {laCNAB240}, true},
        {"399", {laCNAB240}, true},
        {"104", {laOutro, laCNAB150}, false},
        {"033", {laCNAB240}, true},
        {"041", {}, true},
    };
    return lista;
}

// A bank that is not in the table fails with the same message as a layout it does not take. Bank
// 041 has an empty list and passes with any layout; bank 237 passes with laCNAB250, laCNAB120 or
// laCNAB046.
void exigir_layout(const TgbCobranca& ACobranca, std::string_view banco)
{
    const auto& lista = membros();
    const auto m = std::find_if(lista.begin(), lista.end(),
                                [&](const membro& x) { return banco == x.banco; });
    // The end test must come first: m points at no member when the bank was not found.
    if (m != lista.end() &&
        (m->layouts.empty() || std::find(m->layouts.begin(), m->layouts.end(),
                                         ACobranca.LayoutArquivo) != m->layouts.end()))
        return;
    throw std::runtime_error("Layout indisponivel para o banco " + SuprimirZerosEsquerda(banco));
}

std::string inscricao_empresa(TTipoInscricao t)
{
    return cnab::inscricao(t, "1", "2", "3");
}

std::string inscricao_outro_9(TTipoInscricao t)
{
    return cnab::inscricao(t, "1", "2", "9");
}

// Since it never returns, the callers below can end on it without a return value.
void recusar(const char* mensagem, const TgbCheque& c)
{
    throw std::runtime_error(Format(mensagem, {c.SeuNumero}));
}

// Unlike inscricao_outro_9 it has no code for other kinds, so one such cheque stops the run.
std::string inscricao_emitente(const TgbCheque& c)
{
    switch (c.Emitente.TipoInscricao) {
    case tiPessoaFisica: return "1";
    case tiPessoaJuridica: return "2";
    default: recusar("Tipo de Inscrição de Emitente de Cheque inválido em remessa - CHEQUE: %s ", c);
    }
}

// A value outside the two cases leaves the switch and is refused, so a form added to the enum
// needs its own case before it can be sent.
std::string forma_entrada(const TgbCheque& c)
{
    switch (c.FormaEntradaCheque) {
    case feCMC7: return "1";
    case feLinha1: return "2";
    }
    recusar("Forma de entrada de cheque inválido em remessa - CHEQUE: %s ", c);
}

// Both columns come from the state, not from the cheque, so the records of a batch agree as long
// as LoteAtual changes only between batches. The batch has four digits: contador refuses number
// 10000.
std::vector<cnab::field<registro>> banco_e_lote()
{
    return {
    {   1,   3, cnab::num,   [](const R& r) { return r.estado.BancoArquivo; } },
    {   4,   4, cnab::raw,   [](const R& r) { return contador(r.estado.LoteAtual, 4); } },
    };
}

std::vector<cnab::field<registro>> agencia_conta_53()
{
    return {
    {  53,   5, cnab::num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, cnab::alfa,  [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,  12, cnab::num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, cnab::alfa,  [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, cnab::fixed(" ") },
    };
}

// With sinistro false, tmRemSinistro breaks out of the switch and meets the same refusal as an
// unknown movement.
std::string movimento_01(const TgbCheque& c, bool sinistro)
{
    switch (c.TipoMovimentoRemessa) {
    case tmRemInclusao: return "01";
    case tmRemAlteracao: return "02";
    case tmRemExclusao: return "03";
    case tmRemSinistro:
        if (sinistro) return "04";
        break;
    }
    recusar("Tipo de Movimento inválido em remessa - CHEQUE: %s ", c);
}

// The padding lets banks be compared as text: 33 becomes 033 and matches another cheque's 033 in
// GerarDepositoCNAB240.
std::string banco_do_cheque(const TgbCheque& c)
{
    return PreencherCampo(c.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
}

// contador(12, 4) gives 0012 and contador(12345, 4) fails. The fields that use it are cnab::raw,
// as the text already has its full width.
std::string contador(std::int64_t valor, int largura)
{
    std::string texto = IntToStr(valor);
    // Also keeps largura - Length(texto) from going negative, which would become a huge repeat
    // count below.
    if (valor < 0 || Length(texto) > largura)
        throw std::runtime_error(Format("O número %d não cabe no campo de %d posições do arquivo "
                                        "(limite %s)",
                                        {valor, largura, std::string(largura, '9')}));
    return std::string(largura - Length(texto), '0') + texto;
}

// Works on the raw value, which counts ten-thousandths, so no floating point enters. 2.5 is raw
// 25000: quotient 2, remainder 5000, and the even 2 stays. 3.5 has the odd quotient 3 and becomes
// 4; 2.5001 leaves 5001 and becomes 3. Negative amounts mirror this: -3.5 gives -4.
std::int64_t unidades(Currency valor)
{
    const std::int64_t raw = valor.raw();
    std::int64_t q = raw / 10000;
    const std::int64_t r = raw % 10000;
    const std::int64_t metade = r < 0 ? -r : r;
    // Division truncates toward zero, so the correction moves away from it. The direction comes
    // from the remainder, because q has no sign for an amount such as -0.7.
    if (metade > 5000 || (metade == 5000 && q % 2 != 0)) q += r < 0 ? -1 : 1;
    return q;
}

// Two nested loops share IndiceCheque: the outer one opens and closes batches, the inner one
// writes details and advances. Forms A, A, B give nine lines: file header, batch header, two
// details, batch trailer, batch header, one detail, batch trailer, file trailer. The last is
// written with linhas 8 and LoteAtual 3, hence 9 records and 2 batches. A failure midway leaves
// the earlier lines in Remessa, so the remittance is complete only when the function returns.
bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa,
                          const registros_240& registros)
{
    estado_240 e;
    Remessa.Clear();
    const TgbChequeList& cheques = ACobranca.Cheques;
    // Must precede the reading of cheques[0] for the bank and the file header.
    if (cheques.Count() == 0) throw std::runtime_error("Não há cheques para enviar para custodia.");
    // Not implied by exigir_layout, which lets a member with an empty layout list through with any
    // layout.
    if (ACobranca.LayoutArquivo != laCNAB240)
        throw std::runtime_error("CNAB240 é o único layout disponível para este banco.");
    // A negative amount would be written with its sign, one position too many: refused before
    // the first line.
    for (int i = 0; i < cheques.Count(); ++i)
        if (cheques[i].ValorCheque < Currency())
            throw std::runtime_error(Format("Valor negativo do cheque em remessa - CHEQUE: %s ",
                                            {cheques[i].SeuNumero}));

    // Remessa.Count() is taken before Add, so linhas excludes the record being written: it is 0
    // for the file header.
    auto escrever_registro = [&](const escritor& w, const TgbCheque& c) {
        Remessa.Add(w({ACobranca, c, e, Remessa.Count()}));
    };

    e.BancoArquivo = banco_do_cheque(cheques[0]);
    escrever_registro(registros.header_arquivo, cheques[0]);
    while (e.IndiceCheque < cheques.Count()) {
        const TgbCheque& primeiro = cheques[e.IndiceCheque];
        // Written before the next two lines reset the count and the form. A batch header must
        // therefore take its form from the cheque, as the state still describes the previous
        // batch, or holds the defaults for the first.
        escrever_registro(registros.header_lote, primeiro);
        e.QtdeDetalhesLote = 0;
        e.FormaLancamentoLote = primeiro.FormaLancamento;
        // The bound is tested before the index is used. The first pass always enters, since the
        // form was just taken from this same cheque, so no batch is empty and the outer loop
        // always advances.
        while (e.IndiceCheque < cheques.Count() &&
               cheques[e.IndiceCheque].FormaLancamento == e.FormaLancamentoLote) {
            const TgbCheque& c = cheques[e.IndiceCheque];
            if (banco_do_cheque(c) != e.BancoArquivo)
                throw std::runtime_error(
                    Format("O Cheque (Numero Cheque: %s) não pertence ao banco %s ",
                           {c.SeuNumero, e.BancoArquivo}));
            // Written before the totals and the count move: a detail sees only the cheques before
            // it, and its sequence in the batch is QtdeDetalhesLote + 1.
            escrever_registro(registros.detalhe, c);
            e.ValorTotalLote += c.ValorCheque;
            e.ValorTotalAcumulado += c.ValorCheque;
            ++e.IndiceCheque;
            ++e.QtdeDetalhesLote;
        }
        // IndiceCheque already stands past the batch, hence the step back; at least one detail was
        // written, so the index is never negative.
        const TgbCheque& ultimo = cheques[e.IndiceCheque - 1];
        e.BancoArquivo = banco_do_cheque(ultimo);
        escrever_registro(registros.trailer_lote, ultimo);
        // Advanced only after the trailer, which must carry its own batch's number.
        ++e.LoteAtual;
        e.ValorTotalArquivo += e.ValorTotalLote;
        // Cleared only after it has joined the file total: batches of 100.00 and 50.00 bring
        // ValorTotalArquivo to 150.00.
        e.ValorTotalLote = Currency();
    }
    escrever_registro(registros.trailer_arquivo, cheques[cheques.Count() - 1]);
    return true;
}

void exigir_cheques(const TgbCobranca& ACobranca)
{
    if (ACobranca.Cheques.Count() == 0)
        throw std::runtime_error("Não há cheques para enviar para custodia.");
}

// One pass without batches: LoteAtual stays 1 and the count is never reset. With a header first
// and two cheques, the trailer is written with linhas 3, QtdeDetalhesLote 2 and the whole sum.
bool gerar_arquivo(TgbCobranca& ACobranca, TStringList& Remessa, const registros_arquivo& registros)
{
    estado_240 e;
    Remessa.Clear();
    exigir_cheques(ACobranca);
    const TgbChequeList& cheques = ACobranca.Cheques;
    auto escrever_registro = [&](const escritor& w, const TgbCheque& c) {
        return w({ACobranca, c, e, Remessa.Count()});
    };

    e.BancoArquivo = banco_do_cheque(cheques[0]);
    // The empty line holds the header's place, so the details are numbered as if it were there:
    // the first one sees linhas 1.
    if (registros.header_no_fim)
        Remessa.Add("");
    else if (registros.header)
        Remessa.Add(escrever_registro(registros.header, cheques[0]));
    for (; e.IndiceCheque < cheques.Count(); ++e.IndiceCheque) {
        const TgbCheque& c = cheques[e.IndiceCheque];
        // As in the batch driver, the detail is written before its own value and count are added.
        Remessa.Add(escrever_registro(registros.detalhe, c));
        e.ValorTotalAcumulado += c.ValorCheque;
        ++e.QtdeDetalhesLote;
    }
    const TgbCheque& ultimo = cheques[cheques.Count() - 1];
    if (registros.trailer) Remessa.Add(escrever_registro(registros.trailer, ultimo));
    // By now the state holds the final count and sum, which a header written first could not show.
    // linhas is given as 0 because this is still the first record.
    if (registros.header_no_fim)
        Remessa[0] = registros.header({ACobranca, cheques[0], e, 0});
    return true;
}

// The separators drop out before the count, so a full band of 34 positions leaves 30 digits.
std::string digitos_da_banda(const TgbCheque& c)
{
    std::string d = ExtrairDigitos(c.CMC7Cheque());
    if (Length(d) < 30) throw std::runtime_error("Erro na leitura.");
    return d;
}

// Compares numbers and not text, so leading zeros in the code make no difference.
std::string nome_banco(std::string_view Codigo, int banco, const char* nome)
{
    int numero = 0;
    if (!cnab::numero_do_codigo(Codigo, numero))
        throw std::runtime_error("Codigo do banco não especificado para cedente.");
    if (numero != banco)
        throw std::runtime_error(Format("O nome do banco %s não está disponível", {Codigo}));
    return nome;
}

bool ler_retorno_240(TgbCobranca& ACobranca, const TStringList& Retorno,
                     bool (*leitor)(TgbCobranca&, const TStringList&))
{
    return ler_retorno(ACobranca, Retorno, leitor, 240, laCNAB240);
}

// The list is emptied first, so a refused file leaves no cheques of an earlier run, and the layout
// is set before leitor runs. The reader's bool is not looked at: it reports failure by throwing.
bool ler_retorno(TgbCobranca& ACobranca, const TStringList& Retorno,
                 bool (*leitor)(TgbCobranca&, const TStringList&), int tamanho,
                 TLayoutArquivo layout)
{
    ACobranca.Cheques.Clear();
    try {
        if (Retorno.Count() == 0)
            throw std::runtime_error("O retorno está vazio. Não há dados para processar");
        const int lido = cnab::record(Retorno[0]).length();
        if (lido != tamanho) {
            // A caller that catches the failure finds laOutro: with tamanho 240, a first record of
            // 400 sets it and puts 400 in the message.
            ACobranca.LayoutArquivo = laOutro;
            throw std::runtime_error(Format("Tamanho de registro inválido: %d", {lido}));
        }
        ACobranca.LayoutArquivo = layout;
        leitor(ACobranca, Retorno);
    } catch (const std::exception& e) {
        // Whatever its type was, the failure leaves as a runtime_error; only its text survives.
        throw std::runtime_error(e.what());
    }
    return true;
}

// The blank test comes first, or two blanks would get the text for unknown codes. The table is
// searched in order and the first match wins.
std::string texto_da_ocorrencia(const std::vector<ocorrencia>& textos, std::string_view codigo)
{
    if (codigo == "  ") return {};
    for (const auto& t : textos)
        if (codigo == t.codigo) return t.texto;
    return outras_ocorrencias(codigo);
}

std::string outras_ocorrencias(std::string_view codigo)
{
    return Trim(codigo) + " - Outras Ocorrencias nao especificadas";
}

// The + 2 counts the batch header and this trailer: 3 cheques give 000005.
std::vector<cnab::field<registro>> inicio_trailer_lote()
{
    return cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, cnab::fixed("5") },
    {   9,   9, cnab::blanks },
    {  18,   6, cnab::raw,   [](const R& r) { return contador(r.estado.QtdeDetalhesLote + 2, 6); } },
    },
    });
}

// The fields run on without a gap: 24 + 18 = 42, 42 + 6 = 48, 48 + 48 = 96, and 145 blanks end at
// 240. It is initialized at start-up, so another unit's static may bind it through escrever but
// must not write with it before main.
const cnab::record_layout<registro> trailer_lote_240{"custódia CNAB 240 trailer de lote", 240, cnab::juntar<R>({
    inicio_trailer_lote(),
    {
    {  24,  18, cnab::cents, [](const R& r) { return r.estado.ValorTotalLote; } },
    {  42,   6, cnab::raw,   [](const R& r) { return contador(r.estado.QtdeDetalhesLote, 6); } },
    {  48,  48, cnab::zeros },
    {  96, 145, cnab::blanks },
    },
})};

// Column 85 takes Date() at the moment of writing, so the same cheques written on another day give
// different records.
std::vector<cnab::field<registro>> segmento_d_20_160()
{
    using namespace cnab;
    return {
    {  20,   1, fixed("1") },
    {  21,  34, num,   [](const R& r) { return r.cheque.CMC7Cheque(); } },
    {  55,   1, raw,   [](const R& r) { return inscricao_outro_9(r.cheque.Emitente.TipoInscricao); } },
    {  56,  14, num,   [](const R& r) { return r.cheque.Emitente.NumeroCPFCGC; } },
    {  70,  15, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    {  85,   8, date("ddmmyyyy"), [](const R&) { return Date(); } },
    {  93,   8, date("ddmmyyyy"), [](const R& r) { return r.cheque.DtaDepositoCheque; } },
    { 101,   8, fixed("00000000") },
    { 109,  20, alfa,  [](const R& r) { return r.cheque.SeuNumero; } },
    { 129,  15, blanks },
    { 144,   5, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    { 149,  12, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    };
}

// Takes the bank from BancoArquivo, which the driver must set before it writes the file header.
std::vector<cnab::field<registro>> inicio_header_arquivo()
{
    return {
    {   1,   3, cnab::num,   [](const R& r) { return r.estado.BancoArquivo; } },
    {   4,   4, cnab::fixed("0000") },
    {   8,   1, cnab::fixed("0") },
    {   9,   9, cnab::blanks },
    {  18,   1, cnab::raw,   [](const R& r) { return inscricao_empresa(r.cheque.Cedente.TipoInscricao); } },
    {  19,  14, cnab::num,   [](const R& r) { return r.cheque.Cedente.NumeroCPFCGC; } },
    };
}

// LoteAtual - 1 undoes the step the driver takes after closing the last batch, and linhas + 1
// counts this trailer itself.
std::vector<cnab::field<registro>> inicio_trailer_arquivo()
{
    return {
    {   1,   3, cnab::num,   [](const R& r) { return r.estado.BancoArquivo; } },
    {   4,   4, cnab::fixed("9999") },
    {   8,   1, cnab::fixed("9") },
    {   9,   9, cnab::blanks },
    {  18,   6, cnab::raw,   [](const R& r) { return contador(r.estado.LoteAtual - 1, 6); } },
    {  24,   6, cnab::raw,   [](const R& r) { return contador(r.linhas + 1, 6); } },
    };
}

const cnab::record_layout<registro> trailer_arquivo_240{"custódia CNAB 240 trailer de arquivo", 240, cnab::juntar<R>({
    inicio_trailer_arquivo(),
    {
    {  30,   6, cnab::fixed("000001") },
    {  36, 205, cnab::blanks },
    },
})};

// The table has gaps: 10 and 15 to 20 fall to the default like any other unlisted code.
TTipoMovRetornoCheque movimento_retorno(int codigo)
{
    switch (codigo) {
    case 5: return tmRetChequeEmCarteira;
    case 6: return tmRetChequeDepositado;
    case 7: return tmRetChequeDevolvido;
    case 8: return tmRetChequeLiquidado;
    case 9: return tmRetChequeADepositar;
    case 11: return tmRetInclusaoConfirmada;
    case 12: return tmRetAlteracaoConfirmada;
    case 13: return tmRetExclusaoConfirmada;
    case 14: return tmRetSinistroConfirmado;
    case 21: return tmRetInclusaoRejeitada;
    case 22: return tmRetAlteracaoRejeitada;
    case 23: return tmRetExclusaoRejeitada;
    case 24: return tmRetSinistroRejeitado;
    default: return tmRetOutros;
    }
}

// The range test guards a cast that takes the code as the enumerator's own value, so reordering
// the enum would change what a return reads.
TFormaLancamentoCheque forma_retorno(int codigo)
{
    // flDepChequeAutomatizado is never read back.
    return codigo >= 0 && codigo <= 4 ? static_cast<TFormaLancamentoCheque>(codigo) : flOutros;
}

namespace {

// Used by ler_header_240. Columns 53 to 71 have the same places as in agencia_conta_53; a column
// outside the table, such as 72, is not stored.
const cnab::return_layout<TgbCedente> header_240_retorno{"custódia CNAB 240 retorno header de arquivo", 240, {
    {   1,   3, [](TgbCedente& c, const cut& v) { c.ContaBancaria.Banco.SetCodigo(v.text()); } },
    {  18,   1, [](TgbCedente& c, const cut& v) { c.TipoInscricao = cnab::inscricao_lida(v, "1", "2"); } },
    {  19,  14, [](TgbCedente& c, const cut& v) { c.NumeroCPFCGC = v.text(); } },
    {  33,  20, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
    {  53,   5, [](TgbCedente& c, const cut& v) { c.ContaBancaria.CodigoAgencia = v.text(); } },
    {  58,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoAgencia = v.text(); } },
    {  59,  12, [](TgbCedente& c, const cut& v) { c.ContaBancaria.NumeroConta = v.text(); } },
    {  71,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoConta = v.text(); } },
    {  73,  30, [](TgbCedente& c, const cut& v) { c.Nome = v.trimmed(); } },
}};

}  // namespace

cnab::record header_retorno_240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return header_retorno(ACobranca, Retorno, 240, laCNAB240);
}

// primeiro_registro does the emptying and the refusals, so the layout is set here only for a
// record it let through.
cnab::record header_retorno(TgbCobranca& ACobranca, const TStringList& Retorno, int tamanho,
                            TLayoutArquivo layout)
{
    cnab::record header = cnab::primeiro_registro<TgbCheque>(ACobranca, Retorno, tamanho);
    ACobranca.LayoutArquivo = layout;
    return header;
}

// 000123 becomes 123. Zeros and blanks are answered before the number is read, so an empty column
// is a value here and not a refusal.
std::string sem_zeros(const cut& v)
{
    if (cnab::zeros_ou_brancos(v)) return "0";
    return IntToStr(v.number(v.digits(), std::numeric_limits<std::int64_t>::max(), "is not a valid integer value"));
}

// 7 stays 7, while X cannot be converted and takes the default 0.
std::string digito_ou_zero(const std::string& texto)
{
    return IntToStr(StrToInt64Def(texto, 0));
}

// Reads in 64 bits and narrows afterwards: with a 32-bit int, 2147483647 is kept and 2147483648
// gives 0 instead of another number.
int devolucao(const cut& v)
{
    if (cnab::zeros_ou_brancos(v)) return 0;
    const std::int64_t n =
        v.number(v.digits(), std::numeric_limits<std::int64_t>::max(), "is not a valid integer value");
    return n > std::numeric_limits<int>::max() ? 0 : static_cast<int>(n);
}

TDateTime data_yyyymmdd(const cnab::cut& v)
{
    return v.date_yyyymmdd();
}

cnab::record lote_retorno_240(const TStringList& Retorno)
{
    // Retorno[1] is read only when it exists; a file of one line gets an empty record in its
    // place.
    cnab::record lote(Retorno.Count() > 1 ? Retorno[1] : std::string(), 2);
    if (lote.text(9, 1) != "T")
        throw std::runtime_error("Este não é um lote de retorno de cheques em custódia");
    return lote;
}

void movimento_lido(TgbCheque& c, const cut& v)
{
    c.TipoMovRetorno = movimento_retorno(cnab::numero_do_codigo(v));
}

void forma_lida(TgbCheque& c, const cut& v)
{
    c.FormaLancamento = forma_retorno(cnab::numero_do_codigo(v));
}

std::vector<cnab::return_field<TgbCheque>> campos_movimento_retorno()
{
    return {
    {  16,   2, movimento_lido },
    {  18,   2, forma_lida },
    };
}

// The byte is compared as text, so a blank and a 0 are both refused.
TFormaEntradaCheque forma_entrada_lida(const cut& v)
{
    if (v.bytes() == "1") return feCMC7;
    if (v.bytes() == "2") return feLinha1;
    v.refuse("'" + v.text() + "' não é forma de entrada de cheque (1 CMC7, 2 linha 1)");
}

// FormaEntradaCheque must already be set from column 20, since it picks the branch. Nothing is
// copied until the check has passed. The second argument of CopiarPartesCMC7 matches the entry
// form: 2 for the first line, 1 for the band.
void ler_banda_ou_linha1(TgbCheque& c, const cut& v)
{
    // Checked here, where a failure refuses the file: the parts are copied without checking
    // them again.
    if (c.FormaEntradaCheque == feLinha1) {
        // 34 positions less 29 give the offset 5; the blank test and the check look at this part
        // alone.
        const cut linha = v.part(5, 29);
        if (sem_linha(linha)) return;
        if (!linha1_confere(linha.bytes())) recusar_linha1(linha);
        c.CopiarPartesCMC7(linha.text(), "2");
    } else {
        if (sem_linha(v)) return;
        if (!banda_confere(v.bytes())) recusar_banda(v);
        c.CopiarPartesCMC7(v.text(), "1");
    }
}

// An empty field counts as blank too, as there is no byte to find.
bool sem_linha(const cut& v)
{
    return v.bytes().find_first_not_of(' ') == std::string_view::npos;
}

namespace {

// Also true for an empty text, so the callers test the length first.
bool digitos(std::string_view texto)
{
    return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Offsets 0, 9, 20 and 33 are the separators, which leaves 8 + 10 + 12 = 30 digits. The length
// test comes first because substr throws when its start lies past the end.
bool banda_confere(std::string_view banda)
{
    if (banda.size() != 34) return false;
    // A blank or a letter over a digit adds nothing to its check digit: it must not pass.
    const bool nos_lugares = digitos(banda.substr(1, 8)) && digitos(banda.substr(10, 10)) &&
                             digitos(banda.substr(21, 12));
    return nos_lugares && ValidarCMC7Cheque(banda);
}

// The tests run from left to right, so ValidarLinha1Cheque is given nothing but 29 digits.
bool linha1_confere(std::string_view linha)
{
    return linha.size() == 29 && digitos(linha) && ValidarLinha1Cheque(linha);
}

void recusar_banda(const cut& v)
{
    v.refuse("'" + v.text() + "' não é banda CMC7 válida (dígito verificador não confere)");
}

void recusar_linha1(const cut& v)
{
    v.refuse("'" + v.text() + "' não é linha 1 de cheque válida (dígito verificador não confere)");
}

// A 0 leaves the kind alone here, whereas emitente_1_fisica turns it into tiPessoaJuridica.
void ler_emitente(TgbCheque& c, const cut& v)
{
    switch (cnab::numero_do_codigo(v)) {
    case 1: c.Emitente.TipoInscricao = tiPessoaFisica; break;
    case 2: c.Emitente.TipoInscricao = tiPessoaJuridica; break;
    default: break;
    }
}

TTipoInscricao emitente_1_fisica(const cut& v)
{
    return cnab::numero_do_codigo(v) == 1 ? tiPessoaFisica : tiPessoaJuridica;
}

// The rate at 211 is stored as a raw Currency, whose unit is a ten-thousandth: 0012500 is 1.25.
// The money columns go through cents instead, so the two conversions must not be swapped.
std::vector<cnab::return_field<TgbCheque>> campos_detalhe_retorno()
{
    return {
    {  56,  14, [](TgbCheque& c, const cut& v) { c.Emitente.NumeroCPFCGC = v.text(); } },
    {  70,  15, [](TgbCheque& c, const cut& v) { c.ValorCheque = v.cents(); } },
    {  93,   8, [](TgbCheque& c, const cut& v) { c.DtaDepositoCheque = cnab::data_ou_zero(v); } },
    { 101,   8, [](TgbCheque& c, const cut& v) { c.DtaCreditoCheque = cnab::data_ou_zero(v); } },
    { 161,  11, [](TgbCheque& c, const cut& v) { c.ValJuros = v.cents(); } },
    { 172,  11, [](TgbCheque& c, const cut& v) { c.ValIOF = v.cents(); } },
    { 183,  11, [](TgbCheque& c, const cut& v) { c.ValOutrosEncargos = v.cents(); } },
    { 194,  17, [](TgbCheque& c, const cut& v) { c.NumContratoOpEmprestimo = v.text(); } },
    // A rate with four decimals.
    { 211,   7, [](TgbCheque& c, const cut& v) { c.ValTxJuros = Currency::from_raw(v.number(v.bytes(), std::numeric_limits<std::int64_t>::max(), "is not a valid floating point value")); } },
    };
}

// The two arrays run in step, code and text. Copy counts from 1, so the codes start at 1, 3, 5, 7
// and 9, and ten characters fill all five. Each slot is written, replacing what the cheque held.
void ler_ocorrencias(TgbCheque& c, std::string_view campo,
                     const std::function<std::string(std::string_view)>& texto)
{
    std::string* codigos[] = {&c.CodOcorrencia1, &c.CodOcorrencia2, &c.CodOcorrencia3,
                              &c.CodOcorrencia4, &c.CodOcorrencia5};
    std::string* textos[] = {&c.DesOcorrencia1, &c.DesOcorrencia2, &c.DesOcorrencia3,
                             &c.DesOcorrencia4, &c.DesOcorrencia5};
    for (int i = 0; i < 5; ++i) {
        *codigos[i] = Copy(campo, 2 * i + 1, 2);
        *textos[i] = texto(*codigos[i]);
    }
}

// The parts are assigned only after the check, so a refused band leaves these fields as they were.
void partes_do_cmc7(TgbCheque& c, const cut& v)
{
    TCMC7 cmc7;
    cmc7.SetBandaMagnetica(v.text());
    // The parts are cut from the first 30 digits, whatever stands between them: those digits
    // are checked as the band they make.
    const std::string& d = cmc7.BandaMagnetica();
    // Rebuilds a band of 1 + 8 + 1 + 10 + 1 + 12 + 1 = 34 positions; the X fills the separator
    // places, where banda_confere asks for no digit.
    if (!banda_confere("X" + d.substr(0, 8) + "X" + d.substr(8, 10) + "X" + d.substr(18, 12) + "X"))
        recusar_banda(v);
    c.CodigoBanco = cmc7.Banco();
    c.CodigoAgencia = cmc7.Agencia();
    c.CamaraCompensacao = cmc7.Compe();
    c.NumeroCheque = cmc7.Numero();
    c.NumeroConta = cmc7.Conta();
}

// The date and the number are read after the cedente, so a failure in either comes when the
// cedente is already filled.
void ler_header_240(const cnab::record& header, TgbCobranca& ACobranca, TgbCedente& cedente)
{
    header_240_retorno.read(header, cedente);
    ACobranca.DataArquivo = header.field(144, 8).date_ddmmyyyy();
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(158, 6));
}

// The two callbacks share cheque: the first creates and fills it, the closing one hands it over,
// which leaves the pointer empty until the next group. The structure is checked before any detail
// is read, so a file refused there adds no cheque.
void ler_detalhes(const TStringList& linhas, char letra, int coluna,
                  const std::function<void(const cnab::record&, TgbCheque&)>& ler,
                  TgbChequeList& cheques)
{
    const cnab::file_lines f(linhas, 240);
    cnab::check_structure_240(f, {});
    std::unique_ptr<TgbCheque> cheque;
    // The range is 0-based and leaves out two headers at the start and two trailers at the end:
    // with 6 lines it runs from 2 to 3.
    cnab::read_segment_groups(
        linhas, 2, f.count() - 3,
        {{letra, [&](const cnab::record& r) {
              cheque = std::make_unique<TgbCheque>();
              ler(r, *cheque);
          }}},
        [&] {
            // Handed over instead of copied, its typed line fixed as a copy's would be.
            cheque->SetCMC7Cheque(cheque->GetCMC7Cheque());
            cheques.Append(std::move(cheque));
        },
        coluna);
}

}  // namespace custodia
