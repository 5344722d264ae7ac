#pragma once
// The cheque-custody plug-ins: their members, the layouts each one takes, the CNAB 240 batch
// driver and the driver of the files without batches that the members' record tables are
// written through, and the one registration list.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "runtime/currency.h"
#include "runtime/stringlist.h"

namespace custodia {

// ---- members ----

struct membro {
    const char* banco;                    // the three digits of the class name
    std::vector<TLayoutArquivo> layouts;  // what GerarDeposito takes; empty: any layout
    bool publica_retorno;                 // publishes LerRetDeposito
};

// Every custody member, in the order their units register.
const std::vector<membro>& membros();

// Fails with "Layout indisponivel para o banco " and the bank's number without its leading
// zeros when the member does not take the run's layout.
void exigir_layout(const TgbCobranca& ACobranca, std::string_view banco);

// ---- remittance ----

// The counters and totals of one remittance run: a fresh one for each run.
struct estado_240 {
    int IndiceCheque = 0;   // the cheque being written, 0-based in ACobranca.Cheques
    int LoteAtual = 1;
    int QtdeDetalhesLote = 0;
    TFormaLancamentoCheque FormaLancamentoLote = flChequeAVista;
    Currency ValorTotalLote;
    Currency ValorTotalArquivo;    // the batches already closed
    Currency ValorTotalAcumulado;  // every cheque written so far, the open batch included
    std::string BancoArquivo;      // the first cheque's bank, three digits
};

// What a custody record is written from: the file's first cheque for the file header, the
// batch's first for its header, the cheque for its detail, the batch's last for its trailer.
struct registro {
    const TgbCobranca& run;
    const TgbCheque& cheque;
    const estado_240& estado;
    int linhas;  // lines already in the remittance
};
using R = registro;

using escritor = std::function<std::string(const registro&)>;
inline escritor escrever(const cnab::record_layout<registro>& layout)
{
    return [&layout](const registro& r) { return layout.write(r); };
}

// A member's five CNAB 240 records.
struct registros_240 {
    escritor header_arquivo;
    escritor header_lote;
    escritor detalhe;
    escritor trailer_lote;
    escritor trailer_arquivo;
};

// The batches are runs of consecutive cheques of one FormaLancamento (forms A, B, A give three);
// every cheque must be of the first cheque's bank.
bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa,
                          const registros_240& registros);

// The members' files without batches: a header from the first cheque, a detail per cheque in
// list order, a trailer from the last; any of them may be absent. The sum of the cheques written
// is ValorTotalAcumulado, their count QtdeDetalhesLote; a record's number is r.linhas + 1.
struct registros_arquivo {
    escritor header;
    escritor detalhe;
    escritor trailer;
    bool header_no_fim = false;  // written last, into a first line kept empty until then
};
// An empty list is refused with "Não há cheques para enviar para custodia.".
bool gerar_arquivo(TgbCobranca& ACobranca, TStringList& Remessa, const registros_arquivo& registros);
void exigir_cheques(const TgbCobranca& ACobranca);

// The digits of the cheque's CMC7Cheque; fewer than 30 raise "Erro na leitura.", so that a line
// whose band part is cut by its digits never shifts.
std::string digitos_da_banda(const TgbCheque& c);

// ---- codes shared by the members' records ----

// The cedente's kind in headers and trailers: "1", "2", "3".
std::string inscricao_empresa(TTipoInscricao t);
// A party's kind where "9" stands for any other: "1", "2", "9".
std::string inscricao_outro_9(TTipoInscricao t);
// Fails with the message, its %s the cheque's SeuNumero.
[[noreturn]] void recusar(const char* mensagem, const TgbCheque& c);
// The emitente's kind, "1" or "2"; any other is refused.
std::string inscricao_emitente(const TgbCheque& c);
// The entry form, "1" for the CMC7 line, "2" for the first line; any other is refused.
std::string forma_entrada(const TgbCheque& c);

// Positions 1-7 of every record but the file header and trailer: the bank and the batch.
std::vector<cnab::field<registro>> banco_e_lote();

// Positions 53-72 of the headers of banks 356 and 634: agency and account with their digits.
std::vector<cnab::field<registro>> agencia_conta_53();
// The movement as "01" to "04"; tmRemSinistro only where the bank takes it.
std::string movimento_01(const TgbCheque& c, bool sinistro = true);

// The cedente's bank as every custody record writes it: three digits.
std::string banco_do_cheque(const TgbCheque& c);

// An amount in whole units, rounded half to even.
std::int64_t unidades(Currency valor);

// A count or a sequence number, zero-filled to its field; one that outgrows it is refused, never
// cut to its last digits.
std::string contador(std::int64_t valor, int largura);

// NomeBanco of a member: its name for its own code; a code that is not a number, or another
// bank's, fails.
std::string nome_banco(std::string_view Codigo, int banco, const char* nome);

// Positions 1-23 of every batch trailer but bank 341's: bank, batch, "5" and its records.
std::vector<cnab::field<registro>> inicio_trailer_lote();
// The batch trailer of banks 399 and 033: records, total in 18 digits, cheques, 48 zeros.
extern const cnab::record_layout<registro> trailer_lote_240;
// Positions 20-160 of the D segments of banks 634 and 033: "1", the CMC7 line, the emitente,
// the value, the day of the file as capture date, the deposit date (a zero date as 30/12/1899),
// SeuNumero and the cedente's agency and account for a devolution.
std::vector<cnab::field<registro>> segmento_d_20_160();

// Positions 1-32 of the file headers of banks 001, 033, 356, 399 and 634: bank, "0000", "0",
// the cedente's kind and number.
std::vector<cnab::field<registro>> inicio_header_arquivo();
// Positions 1-29 of every file trailer: bank, "9999", "9", batches and records.
std::vector<cnab::field<registro>> inicio_trailer_arquivo();
// The file trailer of banks 356, 399, 634 and 001: batches, records and "000001".
extern const cnab::record_layout<registro> trailer_arquivo_240;

// ---- returns ----

// LerRetDeposito of the CNAB 240 members: an empty file or a first record of another length is
// refused, and any failure of the reader comes out as a plain failure with its text.
bool ler_retorno_240(TgbCobranca& ACobranca, const TStringList& Retorno,
                     bool (*leitor)(TgbCobranca&, const TStringList&));
// The same for the members whose returns have records of another length.
bool ler_retorno(TgbCobranca& ACobranca, const TStringList& Retorno,
                 bool (*leitor)(TgbCobranca&, const TStringList&), int tamanho,
                 TLayoutArquivo layout);

// A number of a return written back without its leading zeros, 64-bit so that a long account
// keeps its digits: right-aligned digits, blanks or zeros alone "0"; a blank after a digit or
// any other byte refuses the file, naming the line and positions.
std::string sem_zeros(const cnab::cut& v);
// A check digit read the same way, which may be a letter: "0" when it is no number.
std::string digito_ou_zero(const std::string& texto);
// A date of a return as "yyyymmdd"; a text that is no date raises the conversion error.
TDateTime data_yyyymmdd(const cnab::cut& v);

// The members' occurrence texts: a code of no table is "<code> - Outras Ocorrencias nao
// especificadas", two blanks have no text.
struct ocorrencia {
    const char* codigo;
    const char* texto;
};
std::string texto_da_ocorrencia(const std::vector<ocorrencia>& textos, std::string_view codigo);
std::string outras_ocorrencias(std::string_view codigo);

// The movement of a return detail by its code: a code of no table is tmRetOutros.
TTipoMovRetornoCheque movimento_retorno(int codigo);
// The form of a return detail by its code: a code of no form is flOutros.
TFormaLancamentoCheque forma_retorno(int codigo);
// The movement (columns 16-17) and the form (18-19) of a detail, both codes that every detail
// carries: a code that is no number refuses the file, naming the line and positions, never
// reads as another movement (a returned cheque as "another movement").
void movimento_lido(TgbCheque& c, const cnab::cut& v);
void forma_lida(TgbCheque& c, const cnab::cut& v);

// The file header of a CNAB 240 custody return, after the list is emptied: an empty file and a
// first record of another length are refused; the layout is then laCNAB240.
cnab::record header_retorno_240(TgbCobranca& ACobranca, const TStringList& Retorno);
// The same for returns whose records have another length, and the layout they set.
cnab::record header_retorno(TgbCobranca& ACobranca, const TStringList& Retorno, int tamanho,
                            TLayoutArquivo layout);
// The second line, which must be a custody batch header ("T" at 9).
cnab::record lote_retorno_240(const TStringList& Retorno);

// Columns 16-19 of a return detail: the movement table and the form rule.
std::vector<cnab::return_field<TgbCheque>> campos_movimento_retorno();
// The entry form at column 20: "1" the CMC7 line, "2" the first line. Any other byte refuses
// the file, naming the line: a cheque read without its form has no bank, agency or account.
TFormaEntradaCheque forma_entrada_lida(const cnab::cut& v);
// Columns 21-54 by the cheque's entry form: the CMC7 line, or a first line in its last 29
// positions. Blanks leave the cheque without its parts; a band or line that fails its check
// refuses the file (recusar_banda, recusar_linha1).
void ler_banda_ou_linha1(TgbCheque& c, const cnab::cut& v);
// The emitente's kind at 55: "1" a person, "2" a company, another digit leaves it as it was; a
// byte that is no digit refuses the file, naming the line.
void ler_emitente(TgbCheque& c, const cnab::cut& v);
// The emitente's kind where "1" is a person and any other digit a company (banks 634 and 033).
TTipoInscricao emitente_1_fisica(const cnab::cut& v);
// A devolution agency or account: right-aligned digits, blanks or zeros alone 0, and 0 also
// beyond the integer range, which the cheque cannot hold; a blank after a digit or any other
// byte refuses the file, naming the line and positions, never reads 0.
int devolucao(const cnab::cut& v);
// The columns a D record of a custody return has in every bank that reads them alike: the
// emitente's number, the value, the deposit and credit dates, interest, IOF, other charges, the
// loan contract and its rate.
std::vector<cnab::return_field<TgbCheque>> campos_detalhe_retorno();
// The occurrence codes of a field, two characters each, with their texts.
void ler_ocorrencias(TgbCheque& c, std::string_view campo,
                     const std::function<std::string(std::string_view)>& texto);
// The cheque's parts from the CMC7 band of V, through TCMC7: fewer than 30 digits raise "Erro na
// leitura.", and a band whose first 30 digits fail their check refuses the file.
void partes_do_cmc7(TgbCheque& c, const cnab::cut& v);

// The checks of the cheque's identity in every custody return, so that a damaged band or first
// line never reads as a cheque without a bank, or of another bank, agency or account.
// A field of blanks: a detail that comes without a band or first line (a rejected entry).
bool sem_linha(const cnab::cut& v);
// A band of 34 positions: digits at all but the separators (1, 10, 21 and 34, which each
// capture writes its own way), holding its three check digits.
bool banda_confere(std::string_view banda);
// A first line: 29 digits holding its three check digits.
bool linha1_confere(std::string_view linha);
// Refuse the file naming the line and the positions of V, and quoting it.
[[noreturn]] void recusar_banda(const cnab::cut& v);
[[noreturn]] void recusar_linha1(const cnab::cut& v);

// The cedente of a CNAB 240 custody return from its file header (bank, kind, number, code at
// 33-52, agency and account with their digits, name), and the file's date and number.
void ler_header_240(const cnab::record& header, TgbCobranca& ACobranca, TgbCedente& cedente);

// Checks the CNAB 240 return's structure (cnab::check_structure_240), then reads the detail
// records between the batch header and the last batch trailer: those with the letter at the
// column (the segment at 14, the record type at 8), each into a fresh cheque that is then
// added. Other lines add nothing.
void ler_detalhes(const TStringList& linhas, char letra, int coluna,
                  const std::function<void(const cnab::record&, TgbCheque&)>& ler,
                  TgbChequeList& cheques);

// The published operations of a CNAB 240 member C: its layout test, then its own writer and
// reader (C::Banco is its three-digit code).
template <class C>
class membro_240 : public gb_plugin {
public:
    static bool GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa)
    {
        exigir_layout(ACobranca, C::Banco);
        return C::GerarDepositoCNAB240(ACobranca, Remessa);
    }
    static bool LerRetDeposito(TgbCobranca& ACobranca, const TStringList& Retorno)
    {
        return ler_retorno_240(ACobranca, Retorno, C::LerRetDepositoCNAB240);
    }
};

// Registers a member with its two published operations.
template <class C>
void registrar(const char* nome)
{
    runtime::RegisterClass<C>(nome, {{"GerarDeposito", &C::GerarDeposito},
                                     {"LerRetDeposito", &C::LerRetDeposito}});
}

// Registers a member that publishes GerarDeposito only.
template <class C>
void registrar_remessa(const char* nome)
{
    runtime::RegisterClass<C>(nome, {{"GerarDeposito", &C::GerarDeposito}});
}

}  // namespace custodia

// The one registration list of the custody plug-ins (cheques/custody/gbRegistroCheque.cpp).
// Runs once, whoever calls it first; the program calls it at start-up with the collection
// host's list.
void register_custody_plugins();
