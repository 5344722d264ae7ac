#pragma once
// The file drivers every bank plug-in shares (collection, payments, cheque custody), on the
// layout toolkit of gbLayout.h: a plug-in gives its record tables, its code tables and the few
// rules that differ; the drivers write the records in file order with their numbers and counts,
// and read a return only after checking the file's structure.
//
// Writing. Every record of a remittance is written from a cnab::position, which the driver
// fills: the item (title or cheque) and the numbers and counts of the record's place in the
// file. Record numbers and counts go in cnab::counter fields, which refuse a number too long
// for them instead of cutting it.
//
//   using P = cnab::position<TgbTitulo>;
//   const cnab::record_layout<P> segmento_p{"999 CNAB 240 segmento P", 240, cnab::juntar<P>({
//       inicio_segmento("P"),                       // runs that several records share
//       {{ 16, 2, cnab::raw, [](const P& p) { return p.item.TipoOcorrenciaInt; } }, ...},
//   })};
//   ...
//   const cnab::remittance_240<TgbTitulo> remessa{
//       .file_header = header_arquivo, .batch_header = header_lote,
//       .segments = {{segmento_p}, {segmento_q},
//                    {segmento_r, [](const TgbTitulo& t) { return t.ValMulta > Currency(); }}},
//       .batch_trailer = trailer_lote, .file_trailer = trailer_arquivo,
//   };
//   remessa.write(ACobranca, Remessa);
//
// Payments group their batches with .same_batch (by FormaLancamento) and pick segments A and B,
// J or O with each segment's rule; custody is the same driver on the run's cheques
// (remittance_240<TgbCheque>, segment D), with .amount for the trailers' totals.
//
// Reading. The reader gives its first-line checks, in order, with their messages, what it reads
// of the headers, and the segment readers of one group (or the detail variants of CNAB 400);
// the lambdas keep what the run needs in the reader's own variables, by reference:
//
//   return cnab::return_240<TgbTitulo>{
//       .checks = {{1, 143, 1, "2", [&] { return ACobranca.NomeArquivo + " não é ..."; }},
//                  {2, 9, 3, "T01", [] { return std::string("Este não é um lote ..."); }}},
//       .headers = [&](const cnab::record& arquivo, const cnab::record& lote) { ... },
//       .group = {{'T', [&](const cnab::record& r, TgbTitulo& t) { segmento_t.read(r, t); }},
//                 {'U', [&](const cnab::record& r, TgbTitulo& t) { segmento_u.read(r, t); }}},
//   }.read(ACobranca, Retorno);
//
// Each group or detail becomes a new item handed to the run's list without a copy: an item
// holds only what its own records read (a T without its U has no payment), never a value of
// the item before. A file whose structure is broken (trailers missing, records out of their
// batch, numbers that skip or repeat, counts that differ, a segment code that is no letter, a
// group without its first segment, a line too long or holding a control character) is refused
// before any item is made, with "Linha N do retorno: ..." naming the line. The payment, custody
// and statement readers make the same checks through check_structure_240 and check_structure.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "runtime/format.h"
#include "runtime/stringlist.h"

namespace cnab {

// ---- small helpers of the plug-ins ----

// One record's fields from runs that several records share, in order.
template <class C>
std::vector<field<C>> juntar(std::initializer_list<std::vector<field<C>>> partes)
{
    std::vector<field<C>> campos{};
    for (const auto& p : partes) campos.insert(campos.end(), p.begin(), p.end());
    return campos;
}

// The same for the fields a return reads.
template <class C>
std::vector<return_field<C>> juntar(std::initializer_list<std::vector<return_field<C>>> partes)
{
    std::vector<return_field<C>> campos{};
    for (const auto& p : partes) campos.insert(campos.end(), p.begin(), p.end());
    return campos;
}

// A record that a bank describes as another one with some fields changed: the base fields with
// the difference rows in their places. A base field that shares any position with a row is
// dropped, so the rows must cover it whole (the coverage test of layouts() finds a gap).
template <class C>
std::vector<field<C>> com_diferencas(std::vector<field<C>> base, std::vector<field<C>> linhas)
{
    std::erase_if(base, [&](const field<C>& f) {
        return std::any_of(linhas.begin(), linhas.end(), [&](const field<C>& d) {
            return f.from < d.from + d.width && d.from < f.from + f.width;
        });
    });
    base.insert(base.end(), std::make_move_iterator(linhas.begin()),
                std::make_move_iterator(linhas.end()));
    std::stable_sort(base.begin(), base.end(),
                     [](const field<C>& a, const field<C>& b) { return a.from < b.from; });
    return base;
}

// The same for the fields a return reads.
template <class C>
std::vector<return_field<C>> com_diferencas(std::vector<return_field<C>> base,
                                            std::vector<return_field<C>> linhas)
{
    std::erase_if(base, [&](const return_field<C>& f) {
        return std::any_of(linhas.begin(), linhas.end(), [&](const return_field<C>& d) {
            return f.from < d.from + d.width && d.from < f.from + f.width;
        });
    });
    base.insert(base.end(), std::make_move_iterator(linhas.begin()),
                std::make_move_iterator(linhas.end()));
    std::stable_sort(base.begin(), base.end(), [](const return_field<C>& a, const return_field<C>& b) {
        return a.from < b.from;
    });
    return base;
}

// The text of a code table whose every text begins with its own code of Width characters
// ("06-Liquidação"): the one whose code is Codigo, or "" (always for a code of another width).
template <std::size_t N>
std::string texto_do_codigo(const std::array<const char*, N>& textos, std::string_view codigo,
                            std::size_t width = 2)
{
    for (const char* t : textos)
        if (std::string_view(t).substr(0, width) == codigo) return t;
    return {};
}

// The same for a number, as two digits; numbers outside 0-99 have no text.
template <std::size_t N>
std::string texto_do_numero(const std::array<const char*, N>& textos, std::int64_t numero)
{
    if (numero < 0 || numero > 99) return {};
    const char digitos[2] = {static_cast<char>('0' + numero / 10), static_cast<char>('0' + numero % 10)};
    return texto_do_codigo(textos, std::string_view(digitos, 2));
}

// A code of a return taken as a number: digits only, as banks write their codes zero-filled; a
// blank before or among the digits, a sign or any other character is damage, never another
// code (" 6" is no code 06: it is a 16 or a 26 that lost a digit). A code field a layout leaves
// blank where it gives no code is tested for blanks before it comes here. The first raises
// the platform's conversion error (a code_error, which the layout reading the field names with
// its line and positions), the second says false, the third gives Def; the last raises it
// naming the field's line and positions itself.
int numero_do_codigo(std::string_view codigo);
int numero_do_codigo(const cut& v);
bool numero_do_codigo(std::string_view codigo, int& numero);
int numero_do_codigo_ou(std::string_view codigo, int def);
// A code field a layout leaves all blank where it gives no code (a wallet that chooses where a
// title's number is read): Brancos for blanks only, else its number by numero_do_codigo's test,
// refused naming the line and positions.
int numero_do_codigo_ou_brancos(const cut& v, int brancos);
// A code that a layout may also write as letters ("A4") or leave blank, in a field that may be
// wider than the code: true with its number when it is digits (blanks after them are the
// field's), false when it is blank or no number; digits with a blank before or among them are
// a code that lost a digit, and raise the code_error of numero_do_codigo.
bool codigo_numerico(std::string_view codigo, int& numero);
// A code field that a layout reads trimmed (a reason): its text without the blanks around it,
// after codigo_numerico's test, refused naming the line and positions.
std::string codigo_aparado(const cut& v);

// The text of a two-digit code read from a file: two blanks have none; anything else must be
// a number (numero_do_codigo raises on it).
template <std::size_t N>
std::string texto_do_codigo_lido(const std::array<const char*, N>& textos, std::string_view codigo)
{
    if (codigo == "  ") return {};
    return texto_do_numero(textos, numero_do_codigo(codigo));
}

// The code of an inscription kind in a remittance: for a person, a company, anything else.
inline std::string inscricao(TTipoInscricao t, const char* fisica, const char* juridica,
                             const char* outro)
{
    return t == tiPessoaFisica ? fisica : t == tiPessoaJuridica ? juridica : outro;
}

// The inscription kind read from a return: the person's code, the company's, anything else.
TTipoInscricao inscricao_lida(std::string_view codigo, std::string_view fisica,
                              std::string_view juridica);
// The same from its field, which is a code: digits only (a blank or any other byte there is a
// digit lost, never "anything else"), refused naming the line and positions; a number that is
// neither code is anything else.
TTipoInscricao inscricao_lida(const cut& v, std::string_view fisica, std::string_view juridica);

// A field of blanks, or of zeros with only blanks before them: a return's way of giving no
// amount, date or number. The others convert as they stand, and raise the platform's
// conversion errors.
bool zeros_ou_brancos(const cut& v);
Currency valor_ou_zero(const cut& v);
// The same for the amounts a layout reads trimmed (280-292 of CNAB 400, bank 104's 108-137 and
// the others the README lists), by cut::cents_trimmed: among blanks when the field starts with
// a blank, zero-filled when it starts with a digit.
Currency valor_aparado_ou_zero(const cut& v);
TDateTime data_ddmmyyyy_ou_zero(const cut& v);      // an impossible date raises
int inteiro_ou_zero(const cut& v);                  // trimmed
// A whole number that the bank may write among blanks; blanks alone are no number.
int inteiro_aparado(const cut& v);

// A ddmmyyyy date that the bank leaves as blanks or zeros, or whose digits make no date, is no
// date: 0. Any other byte is damage, refused naming the line and positions.
TDateTime data_ou_zero(const cut& v);

// The same rule for a reader whose digits that make no date are no date: a field of blanks or
// zeros, or digits throughout, passes; any other byte (a blank among the digits too) is damage,
// refused naming the line and positions.
void data_so_digitos(const cut& v);

// Protest days in a field of Width digits: more than fit are refused (never cut to their last
// digits, which the bank would read as an earlier protest).
std::string dias_de_protesto(std::int64_t dias, int width = 2);

// Who prints the slip, as the bank codes it: the bank's code or the client's; any other
// emission is refused for the title.
std::string emissao_boleto(const TgbTitulo& t, const char* banco, const char* cliente);

// ---- the run's lists ----

template <class Item>
gb_owning_list<Item>& list_of(TgbCobranca& run);
template <>
inline TgbTituloList& list_of<TgbTitulo>(TgbCobranca& run) { return run.Titulos; }
template <>
inline TgbChequeList& list_of<TgbCheque>(TgbCobranca& run) { return run.Cheques; }
template <class Item>
const gb_owning_list<Item>& list_of(const TgbCobranca& run)
{
    return list_of<Item>(const_cast<TgbCobranca&>(run));
}

// ---- writing ----

// What every record of a remittance is written from. Headers and the file trailer get the
// file's first item, a batch header its batch's first, a batch trailer its batch's last.
template <class Item>
struct position {
    const TgbCobranca& run;
    const Item& item;
    int index = 0;          // the item's index in its list
    int sequence = 0;       // CNAB 240: the segment's number in its batch; CNAB 400: the line's in the file
    int batch = 0;          // the batch's number, from 1 (CNAB 240)
    int batch_records = 0;  // batch trailer: the batch's records, its header and trailer included
    int batch_items = 0;    // batch trailer: the batch's items
    Currency batch_total{};  // batch trailer: the sum of the batch's amounts
    int batches = 0;        // file trailer: the file's batches
    int file_records = 0;   // trailers: the file's records up to and including this one
    int file_items = 0;     // file trailer: the file's items
    Currency file_total{};   // file trailer: the sum of every amount
};

// One detail record of an item, written when the rule says so (always without one).
template <class Item>
struct segment_writer {
    const record_layout<position<Item>>& layout;
    std::function<bool(const Item&)> when{};
};

// Collects a file's records as Windows-1252 bytes, built in place, and hands them to the
// plug-in's list, converted once, when the whole file is written.
class file_writer {
public:
    file_writer(std::size_t records, int length);
    template <class C>
    void add(const record_layout<C>& layout, const C& context)
    {
        layout.write_to(m_bytes, context);
        m_ends.push_back(m_bytes.size());
    }
    int count() const { return static_cast<int>(m_ends.size()); }
    void move_to(TStringList& lines);

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends{};
};

// A CNAB 240 remittance: file header, batches of detail segments, batch trailer, file trailer.
// A batch is a run of consecutive items that same_batch keeps together with the batch's first
// (every item in one batch without it); items are never sorted or regrouped.
template <class Item>
struct remittance_240 {
    using context = position<Item>;
    const record_layout<context>& file_header;
    const record_layout<context>& batch_header;
    std::vector<segment_writer<Item>> segments{};
    const record_layout<context>& batch_trailer;
    const record_layout<context>& file_trailer;
    std::function<bool(const Item& first, const Item& item)> same_batch{};
    std::function<void(const Item&)> check{};       // each item, before its segments
    std::function<Currency(const Item&)> amount{};  // summed into the totals

    // Appends the whole file to Lines, or nothing when a record fails.
    void write(const TgbCobranca& run, TStringList& lines) const
    {
        const auto& items = list_of<Item>(run);
        const int n = items.Count();
        if (n == 0) return;
        file_writer out(static_cast<std::size_t>(n) * segments.size() + 4, 240);
        const Item& first = items[0];
        out.add(file_header, context{run, first});
        int batch = 0, i = 0, file_items = 0;
        Currency file_total;
        while (i < n) {
            const Item& head = items[i];
            ++batch;
            out.add(batch_header, context{run, head, i, 0, batch});
            int sequence = 0, batch_items = 0;
            Currency batch_total;
            for (; i < n && (batch_items == 0 || !same_batch || same_batch(head, items[i])); ++i) {
                const Item& item = items[i];
                if (check) check(item);
                for (const auto& s : segments)
                    if (!s.when || s.when(item))
                        out.add(s.layout, context{run, item, i, ++sequence, batch});
                if (amount) batch_total += amount(item);
                ++batch_items;
            }
            context trailer{run, items[i - 1], i - 1, sequence, batch, sequence + 2, batch_items};
            trailer.batch_total = batch_total;
            trailer.file_records = out.count() + 1;
            out.add(batch_trailer, trailer);
            file_items += batch_items;
            file_total += batch_total;
        }
        context trailer{run, first};
        trailer.batches = batch;
        trailer.file_records = out.count() + 1;
        trailer.file_items = file_items;
        trailer.file_total = file_total;
        trailer.sequence = trailer.file_records;
        out.add(file_trailer, trailer);
        out.move_to(lines);
    }
};

// A CNAB 400 remittance: header, each item's detail records, trailer; every record numbered in
// the file from 1 (position::sequence).
template <class Item>
struct remittance_400 {
    using context = position<Item>;
    const record_layout<context>& header;
    std::vector<segment_writer<Item>> details{};
    const record_layout<context>& trailer;
    std::function<void(const Item&)> check{};
    std::function<Currency(const Item&)> amount{};

    void write(const TgbCobranca& run, TStringList& lines) const
    {
        const auto& items = list_of<Item>(run);
        const int n = items.Count();
        if (n == 0) return;
        file_writer out(static_cast<std::size_t>(n) * details.size() + 2, 400);
        const Item& first = items[0];
        out.add(header, context{run, first, 0, 1});
        Currency total;
        for (int i = 0; i < n; ++i) {
            const Item& item = items[i];
            if (check) check(item);
            for (const auto& d : details)
                if (!d.when || d.when(item)) out.add(d.layout, context{run, item, i, out.count() + 1});
            if (amount) total += amount(item);
        }
        context fim{run, first, 0, out.count() + 1};
        fim.file_records = fim.sequence;
        fim.file_items = n;
        fim.file_total = total;
        out.add(trailer, fim);
        out.move_to(lines);
    }
};

// ---- reading ----

// A check of the file's first lines, made in order before anything is read: the text at From,
// Width of that line (1 the file header, 2 the line after it) must be Expected, otherwise the
// message is raised.
struct header_check {
    int line;
    int from;
    int width;
    std::string expected;
    std::function<std::string()> message{};
};

// How a reader takes a line shorter than its layout's record.
enum class short_lines {
    refused,  // bytes lost in transfer: check_bytes refuses it, naming the line
    read,     // a layout that reads short lines on purpose: padded with blanks
};

// The lines of a return as Windows-1252 bytes, each exactly the record's length. A line of plain
// ASCII of the right length, the usual one, is read where the list keeps it; others are
// converted once. Blank lines at the end of the file are not records, nor are DOS end-of-file
// bytes (0x1A) there, on lines of their own or right after the last record. Lines must outlive
// this object.
class file_lines {
public:
    file_lines(const TStringList& lines, int length, short_lines curtas = short_lines::refused);
    int count() const { return m_count; }
    // A view on the line (from 0), or a blank record past the end.
    record line(int index) const;
    // A record longer or shorter than the layout's or holding a control character: refused,
    // naming the line.
    void check_bytes() const;
    void check_headers(const std::vector<header_check>& checks) const;

private:
    int m_length;
    short_lines m_short;
    int m_count = 0;
    std::vector<std::string_view> m_lines{};  // each line's bytes, exactly the record's length
    std::vector<int> m_lengths{};             // as the file held them
    std::vector<std::string> m_own{};         // lines padded or converted
};

// A line of a layout that reads short lines on purpose (short_lines::read) may lack whole fields,
// never part of one: a field that the line ends inside lost its last bytes, and is refused
// naming the line and positions.
void campos_inteiros(const record& r, const layout_view& layout);

// A return file's bytes as text, as TStringList::LoadFromFile reads them (a byte-order mark
// chooses UTF-8 or UTF-16, otherwise Windows-1252), but for a UTF-8 mark before bytes that are
// no UTF-8: the Windows-1252 of a bank file that a transfer marked, read as such, so that the
// mark is skipped alike whatever the file holds.
std::string texto_do_retorno(std::string_view bytes);

// A return's text split into its lines as the list's Text splits it, but for CR CR LF, which
// some transfers write for a line break and which is one break here, not an empty line.
void linhas_do_retorno(std::string_view texto, TStringList& linhas);

// The return entry point of a bank: the run's titles emptied, then by the first line's length the
// CNAB 240 or the CNAB 400 reader, with the layout set first, and that reader's result; a list
// without lines or another length is refused (the layout is then laOutro).
bool ler_pelo_tamanho(TgbCobranca& run, const TStringList& lines, const std::function<bool()>& cnab240,
                      const std::function<bool()>& cnab400);

// The first record of a return, refused alike by every reader when the list is empty or the
// record is not Length long (the layout is then laOutro). Empties the run's list of Item first.
record check_first_record(TgbCobranca& run, const TStringList& lines, int length);
template <class Item>
record primeiro_registro(TgbCobranca& run, const TStringList& lines, int length)
{
    list_of<Item>(run).Clear();
    return check_first_record(run, lines, length);
}

// How the records of a batch are numbered (positions 9-13).
enum class numbering {
    runs,      // 1, 2, 3 in each batch
    per_item,  // the records of one item share its number, the next item's is one more
    rising,    // each number above the one before in its batch (bank 001's payments: two per title)
};

// How a CNAB 240 return is built, as far as its structure check needs to know.
struct layout_240 {
    std::string_view group{};  // the segments of a group, its opening one first ("TU"); "": any order
    int letter_column = 14;
    int batch_count = 18;       // where the batch trailer counts its records (6 digits); 0: nowhere
    numbering numbers = numbering::runs;
    // per_item: the details that open an item, which take the next number; only the others
    // (the item's followers) may repeat the number before. None given: any detail may.
    std::function<bool(const record&)> opens_item{};
    bool file_records = true;   // false: no file header or trailer, the file is one batch
};

// Refuses, naming the line, a CNAB 240 file whose structure is broken: the last two records not
// a batch trailer and a file trailer, the first batch without its header, a record of a batch
// outside one or of a kind a batch does not hold (2, 3 and 4 it does), segment numbers that do
// not run 1, 2, 3 in each batch (or are not blank throughout), trailer counts other than the
// records read (a count left blank or zero is not checked), a detail whose segment code is not
// a letter, or a segment of Group other than its first without that first segment before it.
void check_structure_240(const file_lines& f, const layout_240& layout);
void check_structure_240(const file_lines& f, std::string_view group, int letter_column);

// How a return without batches is built (CNAB 400 and the banks' own layouts): each record's
// kind in one column, details of the kinds read or passed over, a trailer last.
struct layout_records {
    int kind_column = 1;
    std::string_view details = "1";  // the kinds of detail the reader reads; "": any
    std::string_view passed_over{};  // kinds a detail may also have, passed over
    char trailer = '9';
    int number_from = 395;  // the record's number in the file (0: none); blank throughout is no number
    int number_width = 6;
    bool header_numbered = true;  // false: the header holds something else there, the details run 2, 3, 4
};
// Refuses, naming the line, such a file whose last record is not the trailer, a detail of
// another kind or numbers that do not run.
void check_structure(const file_lines& f, const layout_records& layout);
// CNAB 400: details of Kind, numbers at 395-400.
void check_structure_400(const file_lines& f, char kind, std::string_view passed_over,
                         bool header_numbered = true);

// The kinds a CNAB 400 reader (and bank 237's 500-position payment reader) passes over where its
// layout reads only its own: the header's and the other digits.
inline constexpr std::string_view other_digits_400 = "02345678";

// One segment of a CNAB 240 group, by its letter; null Read only passes it. With Adds, the item
// is added after this segment, made of the group's segments read so far, and the group goes on
// (a segment W after T and U adds a second item with all three); a group with such a segment
// adds nothing more when it closes, and a segment it lacks is not read again from the group
// before. A group that added nothing (a T that no U follows) is still its own item when it
// closes: no record is dropped without a word, and a T alone has no payment.
template <class Item>
struct segment_reader {
    char letter;
    std::function<void(const record&, Item&)> read{};
    bool adds = false;
};

// A CNAB 240 return: first record checked, the checks in order, the headers read, the structure
// checked, then one item per group. A group is the first segment of Group followed by any of
// the others in their order; lines of other segments, batch headers and trailers are passed.
template <class Item>
struct return_240 {
    std::vector<header_check> checks{};
    std::function<void(const record& file_header, const record& batch_header)> headers{};
    std::vector<segment_reader<Item>> group{};
    std::function<void(Item&)> close{};  // the group's item, before it goes to the list
    int letter_column = 14;

    bool read(TgbCobranca& run, const TStringList& lines) const
    {
        auto& list = list_of<Item>(run);
        primeiro_registro<Item>(run, lines, 240);
        run.LayoutArquivo = laCNAB240;
        const file_lines f(lines, 240);
        f.check_headers(checks);
        if (headers) headers(f.line(0), f.line(1));
        std::string letters;
        for (const auto& s : group) letters += s.letter;
        check_structure_240(f, letters, letter_column);

        constexpr int none = -1;
        std::vector<int> current(group.size(), none);
        int at = none;  // the group member read last in the open group
        bool added = false;  // the open group has made its item
        auto add_item = [&] {
            added = true;
            auto item = std::make_unique<Item>();
            for (std::size_t j = 0; j < group.size(); ++j)
                if (current[j] != none && group[j].read) group[j].read(f.line(current[j]), *item);
            if (close) close(*item);
            list.Append(std::move(item));
        };
        auto close_group = [&] {
            if (at == none) return;
            if (!added) add_item();
            std::fill(current.begin(), current.end(), none);
            at = none;
            added = false;
        };
        for (int i = 2; i < f.count() - 2; ++i) {
            const record r = f.line(i);
            const char kind = r.at(8);
            const char letter = r.at(letter_column);
            if (kind == '1' || kind == '5') {
                close_group();
                continue;
            }
            const auto j = letters.find(letter);
            // A segment the reader does not know is passed over, also inside a group.
            if (j == std::string::npos) continue;
            if (j == 0 || static_cast<int>(j) <= at) close_group();
            current[j] = i;
            at = static_cast<int>(j);
            if (group[j].adds) add_item();
        }
        close_group();
        return true;
    }
};

// One detail variant of a CNAB 400 return: the record kind (first character) it reads and the
// layout it sets.
template <class Item>
struct detail_reader {
    char kind;
    TLayoutArquivo layout;
    std::function<void(const record&, Item&)> read{};
};

// A CNAB 400 return: first record checked, the checks in order, the header read, the variant
// picked by the first character of line 2 (the first variant when none has it), the structure
// checked, then one item per detail; details of the kinds in passed_over are passed.
template <class Item>
struct return_400 {
    std::vector<header_check> checks{};
    std::function<void(const record& header)> header{};
    std::vector<detail_reader<Item>> variants{};
    std::string passed_over{};
    std::function<void(Item&)> close{};
    bool header_numbered = true;  // false: the header's 395-400 hold no record number

    bool read(TgbCobranca& run, const TStringList& lines) const
    {
        auto& list = list_of<Item>(run);
        primeiro_registro<Item>(run, lines, 400);
        const file_lines f(lines, 400);
        f.check_headers(checks);
        if (header) header(f.line(0));
        if (variants.empty()) throw std::logic_error("return_400 sem variantes de detalhe");
        const char second = f.line(1).at(1);
        const detail_reader<Item>* variant = &variants.front();
        for (const auto& v : variants)
            if (v.kind == second) variant = &v;
        run.LayoutArquivo = variant->layout;
        check_structure_400(f, variant->kind, passed_over, header_numbered);

        for (int i = 1; i < f.count() - 1; ++i) {
            const record r = f.line(i);
            if (passed_over.find(r.at(1)) != std::string::npos) continue;
            auto item = std::make_unique<Item>();
            variant->read(r, *item);
            if (close) close(*item);
            list.Append(std::move(item));
        }
        return true;
    }
};

// ---- the opening checks of a bank's returns ----

// "Este não é um retorno de cobrança do banco 001 - BANCO DO BRASIL"
inline std::string nao_e_retorno_do_banco(const std::string& codigo, const std::string& nome)
{
    return "Este não é um retorno de cobrança do banco " + codigo + " - " + nome;
}

// The checks of a CNAB 240 collection return's first two lines, in order: a return, of this
// bank, a file header, a collection batch.
inline std::vector<header_check> checks_240(const TgbCobranca& run, const std::string& codigo,
                                            const std::string& nome)
{
    return {{1, 143, 1, "2", [&run] {
                 return run.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240";
             }},
            {1, 1, 3, codigo, [codigo, nome] { return nao_e_retorno_do_banco(codigo, nome); }},
            {1, 8, 1, "0", [] {
                 return std::string("Este não é um registro HEADER válido para arquivo de retorno "
                                    "de cobrança com layout CNAB240");
             }},
            {2, 9, 3, "T01", [] { return std::string("Este não é um lote de retorno de cobrança"); }}};
}

// A CNAB 240 collection return read with those checks: the beneficiary of every title from the
// file header, the file's number and date from the batch header, groups of segments T and U.
inline bool ler_retorno_240_t_u(TgbCobranca& run, const TStringList& lines, const std::string& codigo,
                                const std::string& nome, const return_layout<TgbCedente>& header_arquivo,
                                const return_layout<TgbCobranca>& header_lote,
                                const return_layout<TgbTitulo>& segmento_t,
                                const return_layout<TgbTitulo>& segmento_u)
{
    TgbCedente cedente;
    return return_240<TgbTitulo>{
        .checks = checks_240(run, codigo, nome),
        .headers = [&](const record& header, const record& lote) {
            header_arquivo.read(header, cedente);
            header_lote.read(lote, run);
        },
        .group = {{'T', [&](const record& r, TgbTitulo& titulo) {
                       titulo.Cedente.Assign(cedente);
                       segmento_t.read(r, titulo);
                   }},
                  {'U', [&](const record& r, TgbTitulo& titulo) { segmento_u.read(r, titulo); }}},
    }.read(run, lines);
}

// ---- codes of letters and digits, and fields of several codes ----

// A code that a layout writes with capital letters and digits ("HA", "BD", "00", "Z0"): true when
// every one of its characters is one of them. A blank before, among or after them, a sign or any
// other byte is damage (" 0" and "0 " are no "00": a paid payment would read as refused).
bool codigo_alfanumerico(std::string_view codigo);
// A field of codes of Largura characters side by side (the five occurrences at 231-240 of a CNAB
// 240 payment detail), each all blanks where the layout gives no code, or all valid: digits
// (numero_do_codigo's test), or capital letters and digits where Letras holds. The first damaged
// one refuses the field naming its line and positions.
void codigos_conferidos(const cut& v, std::size_t largura, bool letras);
// A mark: a field a reader compares with the values its layout writes to choose what a record or
// a title is (a record mark, an operation letter, a debit/credit flag). It must be capital letters
// (and digits, unless Digitos is false), or bytes of Tambem (a blank where the layout may leave the
// field empty, lower-case letters a layout itself reads); a field all blanks is valid only where
// Tambem holds a blank. Anything else (a lower-case letter the layout does not read, a sign, a
// stray byte, a blank beside a value) refuses the field naming its line and positions. Gives the
// field's bytes.
std::string_view marca_conferida(const cut& v, std::string_view tambem = {}, bool digitos = true);

}  // namespace cnab
