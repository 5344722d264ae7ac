/*
 * Turns the lines of bank return files into checked records and field values, and collects the
 * records of a remittance for a string list. For reading, file_lines holds each line as
 * Windows-1252 bytes cut or padded to the record's length, but remembers the length it came with.
 * The structure checks run check_bytes on it first, then walk the records in order and throw at
 * the first one that breaks a rule, while sequence_check carries the expected number from record
 * to record. The field helpers take either a cut, whose refusal names its place in the file, or
 * bare bytes, where failure is a code_error, false or a default. For writing, file_writer keeps
 * one byte buffer and the end of each record, and splits them only in move_to.
 */
#include "collection/host/gbCnab.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "runtime/text_format.h"

namespace cnab {

namespace {

// Index counts from 0, as file_lines does; the message counts from 1.
[[noreturn]] void na_linha(int index, const std::string& texto)
{
    throw std::runtime_error("Linha " + std::to_string(index + 1) + " do retorno: " + texto);
}

// Zeros right-aligned, or blanks throughout: a zero after a blank is no zero, but a digit lost.
bool blank_or_zeros(std::string_view v)
{
    // "  000" and "   " pass, and so does an empty view; "0 0" fails because the search from its
    // first zero meets a blank.
    const auto digits = v.find_first_not_of(' ');
    return digits == std::string_view::npos || v.find_first_not_of('0', digits) == std::string_view::npos;
}

// A count of a trailer against what was read; one left blank or zero is not checked.
void check_count(const record& r, int index, int from, int width, int counted, const char* what)
{
    // The comparison is of text, not of numbers: 12 records in a field of 6 must read "000012", so
    // "    12" is refused although it holds the same number.
    const std::string_view v = r.field(from, width).bytes();
    if (blank_or_zeros(v)) return;
    if (v != std::string_view(PreencherCampo(IntToStr(counted), width, false, '0')))
        na_linha(index, "o trailer conta " + std::string(v) + " " + what + ", mas o retorno tem " +
                            std::to_string(counted));
}

// Record numbers run 1, 2, 3 from the first record that has one; a file whose first record has
// none has none at all. The records of a batch may also number otherwise (numbering).
class sequence_check {
public:
    sequence_check(int from, int width, int first = 1, numbering mode = numbering::runs)
        : m_from(from), m_width(width), m_first(first), m_next(first), m_mode(mode)
    {
    }
    // m_numbered is left alone: whether records carry numbers is settled once for the whole file,
    // not again in each batch.
    void restart() { m_next = m_first; m_last = -1; }
    // Follows: the record may share the number of the one before (numbering::per_item).
    void next(const record& r, int index, bool follows = true)
    {
        const std::string_view v = r.field(m_from, m_width).bytes();
        const bool blank = v.find_first_not_of(' ') == std::string_view::npos;
        // The first record seen decides for all later ones. In a numbered file a blank number then
        // fails the comparisons below like any wrong number.
        if (m_numbered < 0) m_numbered = blank ? 0 : 1;
        if (m_numbered == 0) {
            if (!blank) na_linha(index, "número sequencial " + std::string(v) + " num retorno sem números");
            return;
        }
        if (m_mode == numbering::rising) {
            const bool digits = v.find_first_not_of("0123456789") == std::string_view::npos;
            // Anything but digits becomes -1, which is not above any m_last, so a blank or damaged
            // number is refused by the same test as a repeated one. Gaps are allowed: 1, 3, 7
            // passes, 1, 3, 3 does not.
            const long n = digits ? std::stol(std::string(v)) : -1;
            if (n <= m_last)
                na_linha(index, "número sequencial " + std::string(v) + " depois de " +
                                    PreencherCampo(IntToStr(m_last), m_width, false, '0'));
            m_last = n;
            return;
        }
        // m_next > m_first means that the batch already has a number to share. After 00001, m_next
        // is 2: a follower with 00001 returns here without advancing, while 00002 goes on to the
        // test below and moves m_next to 3. An opening record (follows false) cannot repeat the
        // number.
        if (m_mode == numbering::per_item && follows && m_next > m_first &&
            v == std::string_view(PreencherCampo(IntToStr(m_next - 1), m_width, false, '0')))
            return;
        const std::string expected = PreencherCampo(IntToStr(m_next), m_width, false, '0');
        if (v != std::string_view(expected))
            na_linha(index, "número sequencial " + std::string(v) + " onde se esperava " + expected);
        ++m_next;
    }

private:
    int m_from, m_width, m_first;
    // -1 until the first record is seen, then 0 for a file without numbers or 1 for one with them.
    int m_numbered = -1;
    int m_next;
    // Starts below zero so that a batch in rising mode may open with number 0.
    long m_last = -1;
    numbering m_mode;
};

}  // namespace

// ---- helpers ----

TTipoInscricao inscricao_lida(std::string_view codigo, std::string_view fisica,
                              std::string_view juridica)
{
    if (codigo == fisica) return tiPessoaFisica;
    if (codigo == juridica) return tiPessoaJuridica;
    return tiOutro;
}

TTipoInscricao inscricao_lida(const cut& v, std::string_view fisica, std::string_view juridica)
{
    // Called only for its refusal; the number is dropped. Without it a damaged code would match
    // neither text below and come back as tiOutro.
    numero_do_codigo(v);
    return inscricao_lida(v.bytes(), fisica, juridica);
}

bool zeros_ou_brancos(const cut& v)
{
    return blank_or_zeros(v.bytes());
}

Currency valor_ou_zero(const cut& v)
{
    // The test comes first because a blank field has no amount to convert; a damaged one such as
    // "0 0" is not taken for zero and goes on to the conversion.
    return zeros_ou_brancos(v) ? Currency() : v.cents();
}

Currency valor_aparado_ou_zero(const cut& v)
{
    return zeros_ou_brancos(v) ? Currency() : v.cents_trimmed();
}

TDateTime data_ddmmyyyy_ou_zero(const cut& v)
{
    return zeros_ou_brancos(v) ? 0 : v.date_ddmmyyyy();
}

bool numero_do_codigo(std::string_view codigo, int& numero)
{
    // Banks write codes zero-filled: a blank over a code's first digit would read another code.
    if (codigo.empty()) return false;
    // 64 bits leave room for one more digit after the largest int, and the limit is tested at each
    // digit, so a long run of digits cannot overflow. "2147483648" gives false, and numero keeps
    // its old value on each false return.
    std::int64_t n = 0;
    for (const char c : codigo) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<int>::max()) return false;
    }
    numero = static_cast<int>(n);
    return true;
}

int numero_do_codigo(std::string_view codigo)
{
    int n = 0;
    if (!numero_do_codigo(codigo, n))
        throw code_error(std::string(codigo), "'" + std::string(codigo) + "' is not a valid integer value");
    return n;
}

int numero_do_codigo(const cut& v)
{
    int n = 0;
    if (!numero_do_codigo(v.bytes(), n)) v.refuse("'" + v.text() + "' is not a valid integer value");
    return n;
}

bool codigo_numerico(std::string_view codigo, int& numero)
{
    while (!codigo.empty() && codigo.back() == ' ') codigo.remove_suffix(1);
    if (codigo.empty()) return false;
    // Blanks are let through on purpose. "A4" stops here with false, but " 6" goes on to
    // numero_do_codigo, which raises; "6 " has already lost its trailing blank and gives 6.
    if (codigo.find_first_not_of("0123456789 ") != std::string_view::npos) return false;
    numero = numero_do_codigo(codigo);
    return true;
}

std::string codigo_aparado(const cut& v)
{
    int n = 0;
    try {
        // The result is ignored, since letters and blanks are acceptable here. What matters is the
        // code_error for digits with a blank before or among them, or for a number too large for
        // int, which is caught to be raised again with the field's place.
        codigo_numerico(v.bytes(), n);
    } catch (const code_error&) {
        v.refuse("'" + v.text() + "' is not a valid integer value");
    }
    return v.trimmed();
}

int numero_do_codigo_ou(std::string_view codigo, int def)
{
    int n = 0;
    return numero_do_codigo(codigo, n) ? n : def;
}

int numero_do_codigo_ou_brancos(const cut& v, int brancos)
{
    if (v.bytes().find_first_not_of(' ') == std::string_view::npos) return brancos;
    return numero_do_codigo(v);
}

int inteiro_aparado(const cut& v)
{
    // Control bytes are trimmed along with blanks. The cast to unsigned char keeps accented bytes,
    // negative where char is signed, from being trimmed too.
    std::string_view b = v.bytes();
    while (!b.empty() && static_cast<unsigned char>(b.front()) <= ' ') b.remove_prefix(1);
    while (!b.empty() && static_cast<unsigned char>(b.back()) <= ' ') b.remove_suffix(1);
    return static_cast<int>(v.number(b, std::numeric_limits<int>::max(), "is not a valid integer value"));
}

int inteiro_ou_zero(const cut& v)
{
    // Blanks must be caught here, as inteiro_aparado takes them for no number.
    return zeros_ou_brancos(v) ? 0 : inteiro_aparado(v);
}

void data_so_digitos(const cut& v)
{
    if (zeros_ou_brancos(v)) return;
    if (v.bytes().find_first_not_of("0123456789") != std::string_view::npos)
        v.refuse("'" + v.text() + "' is not a valid date");
}

TDateTime data_ou_zero(const cut& v)
{
    // Blank and zero dates are common in returns: no date. Digits that make no date are no
    // date either; any other byte is damage.
    data_so_digitos(v);
    TDateTime d = 0;
    // 31022024 passes the digit test above but is no day of the calendar, so it gives 0; "3102
    // 024" was already refused there.
    return v.try_date_ddmmyyyy(d) ? d : 0;
}

std::string dias_de_protesto(std::int64_t dias, int width)
{
    const std::string texto = IntToStr(dias);
    // With a width of 2, 5 becomes "05" and 100 is refused as more than 99. The test must come
    // before the padding, which is given the same width.
    if (static_cast<int>(texto.size()) > width)
        throw std::runtime_error("Quantidade de dias para protesto maior que " + std::string(width, '9'));
    return PreencherCampo(texto, width, false, '0');
}

std::string emissao_boleto(const TgbTitulo& t, const char* banco, const char* cliente)
{
    switch (t.EmissaoBoleto) {
    case ebBancoEmite: return banco;
    case ebClienteEmite: return cliente;
    default:
        throw std::runtime_error(Format(
            "Identificação inválida de emissão de boleto em remessa - Nosso número: %s / Seu número: %s",
            {t.NossoNumero, t.SeuNumero}));
    }
}

// ---- writing ----

file_writer::file_writer(std::size_t records, int length)
{
    // Only a reservation. The 240 writer asks for its details plus four records, enough for one
    // batch; each further batch adds a header and a trailer, and the buffers grow as needed.
    m_bytes.reserve(records * static_cast<std::size_t>(length));
    m_ends.reserve(records);
}

void file_writer::move_to(TStringList& lines)
{
    // ASCII bytes are the same in Windows-1252 and UTF-8, so one test of the whole buffer spares a
    // conversion for each record.
    const bool plain = SomenteAscii(m_bytes);
    std::size_t start = 0;
    for (const std::size_t end : m_ends) {
        // The records are cut apart before conversion because m_ends counts Windows-1252 bytes; an
        // accented letter takes more than one byte in UTF-8 and would shift each later boundary.
        const std::string_view r(m_bytes.data() + start, end - start);
        if (plain)
            lines.Add(r);
        else
            lines.Add(runtime::cp1252_to_utf8(r));
        start = end;
    }
    m_bytes.clear();
    m_ends.clear();
}

// ---- reading ----

bool ler_pelo_tamanho(TgbCobranca& run, const TStringList& lines, const std::function<bool()>& cnab240,
                      const std::function<bool()>& cnab400)
{
    // Emptied before any test, so a refused file does not leave the titles of the previous one in
    // the run.
    run.Titulos.Clear();
    if (lines.Count() == 0) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    const int tamanho = record(lines[0]).length();
    if (tamanho == 240) {
        run.LayoutArquivo = laCNAB240;
        return cnab240();
    }
    if (tamanho == 400) {
        run.LayoutArquivo = laCNAB400;
        return cnab400();
    }
    run.LayoutArquivo = laOutro;
    throw std::runtime_error(Format("Tamanho de registro inválido: %d", {tamanho}));
}

std::string texto_do_retorno(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        const std::string_view resto = bytes.substr(3);
        // Decoding that gives back other bytes shows that they were not UTF-8. "ção" in
        // Windows-1252 is E7 E3 6F: E7 announces a three-byte sequence, but E3 cannot continue it.
        if (runtime::from_utf8(resto, runtime::code_page::utf8) != resto) return runtime::cp1252_to_utf8(resto);
    }
    return runtime::decode_text_bytes(bytes);
}

void linhas_do_retorno(std::string_view texto, TStringList& linhas)
{
    // Text without such a break goes straight to the list, with no copy.
    if (texto.find("\r\r\n") == std::string_view::npos) {
        linhas.Text(texto);
        return;
    }
    std::string uma_quebra;
    uma_quebra.reserve(texto.size());
    // Drops the first CR of the three bytes and keeps the rest: in "A\r\r\nB" the byte at 1
    // matches and is left out, the CR at 2 is followed by LF and stays, giving "A\r\nB".
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (!(texto[i] == '\r' && texto.substr(i, 3) == "\r\r\n")) uma_quebra += texto[i];
    linhas.Text(uma_quebra);
}

record check_first_record(TgbCobranca& run, const TStringList& lines, int length)
{
    if (lines.Count() == 0) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    record header(lines[0], 1);
    // This must look at the line as the list holds it: file_lines pads and cuts, after which all
    // lines have the right length.
    if (header.length() != length) {
        run.LayoutArquivo = laOutro;
        throw std::runtime_error(Format("Tamanho de registro diferente de %d bytes. Tamanho = %d bytes",
                                        {length, header.length()}));
    }
    return header;
}

file_lines::file_lines(const TStringList& lines, int length, short_lines curtas)
    : m_length(length), m_short(curtas)
{
    const std::size_t w = static_cast<std::size_t>(length);
    m_lines.reserve(static_cast<std::size_t>(lines.Count()));
    m_lengths.reserve(static_cast<std::size_t>(lines.Count()));
    m_own.reserve(static_cast<std::size_t>(lines.Count()));  // never moved: the views stay valid
    // DOS end-of-file bytes (0x1A) at the end of the file end it, one or several, on lines of
    // their own or right after the last record: Tail is the first of the lines after the last
    // one that may hold a record.
    const int n = lines.Count();
    // True for an empty line as well, so empty lines at the end also fall into the tail.
    const auto made_of = [](std::string_view l, char c) { return l.find_first_not_of(c) == std::string_view::npos; };
    int tail = n;
    while (tail > 0 && (made_of(lines[tail - 1], ' ') || made_of(lines[tail - 1], '\x1A'))) --tail;
    // count runs over all lines; m_count is set to it only at a line that holds something. Blank
    // lines at the end are thus left out of count(), while one between records still has its place
    // and its number.
    int count = 0;
    for (int i = 0; i < n; ++i) {
        std::string_view l = lines[i];
        if (i >= tail && made_of(l, '\x1A')) l = {};
        // A 240-byte record followed by 0x1A comes in as 241 bytes; without this it would be
        // refused as too long.
        if (i == tail - 1)
            while (!l.empty() && l.back() == '\x1A') l.remove_suffix(1);
        const bool plain = SomenteAscii(l);
        ++count;
        if (plain && l.size() == w) {
            // The usual line: read where the list keeps it.
            m_lines.emplace_back(l);
            m_lengths.push_back(length);
        } else {
            // A line with accents must be converted before it is measured, as its UTF-8 form has
            // more bytes than the record has positions.
            std::string b = plain ? std::string(l.substr(0, std::min(l.size(), w))) : runtime::utf8_to_cp1252(l);
            // Taken before the resize below. An ASCII line of 238 bytes is stored as 240 but
            // remembered as 238, which is what check_bytes tests.
            m_lengths.push_back(static_cast<int>(plain ? l.size() : b.size()));
            b.resize(w, ' ');
            m_own.push_back(std::move(b));
            m_lines.emplace_back(m_own.back());
        }
        // A line that is too long counts even if the part kept is all blank; otherwise, at the end
        // of the file, it would fall outside m_count and escape check_bytes.
        if (m_lengths.back() > length || m_lines.back().find_first_not_of(' ') != std::string_view::npos)
            m_count = count;
    }
}

void campos_inteiros(const record& r, const layout_view& layout)
{
    // The record must still have the length of the line it came from. One given by
    // file_lines::line is already padded to the layout, so no field of the layout can run past its
    // end.
    const int fim = r.length();
    // For a field at 10 of width 5, a line of 9 bytes lacks it whole and passes, one of 12 ends
    // inside it and is refused, and one of 14 holds it all.
    for (const span& s : layout.spans)
        if (s.has_value && s.from <= fim && s.from + s.width - 1 > fim)
            r.field(s.from, s.width).refuse("o registro termina no meio do campo");
}

record file_lines::line(int index) const
{
    // Static because the returned record is only a view on it. Its size bounds the layouts: a
    // record longer than 1000 bytes would get a shorter blank one past the end.
    static const std::string blanks(1000, ' ');
    if (index < 0 || index >= static_cast<int>(m_lines.size()))
        return record::view(std::string_view(blanks).substr(0, static_cast<std::size_t>(m_length)));
    return record::view(m_lines[static_cast<std::size_t>(index)], index + 1);
}

void file_lines::check_bytes() const
{
    for (int i = 0; i < m_count; ++i) {
        // The length the line came with; the line itself has been made exactly m_length long by
        // now.
        const int tem = m_lengths[static_cast<std::size_t>(i)];
        if (tem > m_length)
            na_linha(i, "o registro tem " + std::to_string(tem) + " posições, mais que as " +
                            std::to_string(m_length) + " do layout");
        // Padded, a record that lost bytes would read its fields moved or zeroed.
        if (tem < m_length && m_short == short_lines::refused)
            na_linha(i, "o registro tem " + std::to_string(tem) + " posições, menos que as " +
                            std::to_string(m_length) + " do layout");
        const std::string_view b = line(i).bytes();
        // Eight bytes at a time: the test is exact for a byte below 32.
        std::size_t p = 0;
        for (; p + 8 <= b.size(); p += 8) {
            std::uint64_t w;
            std::memcpy(&w, b.data() + p, 8);
            // Subtracting 32 sets the high bit of a byte below it, and ~w discards bytes that had
            // that bit already: 0x1A is caught, an accented 0xE7 is not. A borrow may also mark
            // the byte next to a low one, so the test says only that this block holds one.
            if (((w - 0x2020202020202020ULL) & ~w & 0x8080808080808080ULL) != 0) break;
        }
        // Starts at the marked block, or at the last bytes when fewer than eight remain, and finds
        // the exact position for the message.
        for (; p < b.size(); ++p)
            if (static_cast<unsigned char>(b[p]) < 32)
                na_linha(i, "caractere de controle na posição " + std::to_string(p + 1));
    }
}

void file_lines::check_headers(const std::vector<header_check>& checks) const
{
    // The first check that fails raises, so their order chooses the message. A file without the
    // line reads as blanks and fails with the check's own message. Each check needs its message
    // set, since calling an empty one raises std::bad_function_call.
    for (const auto& c : checks)
        if (line(c.line - 1).text(c.from, c.width) != c.expected) throw std::runtime_error(c.message());
}

void check_structure_240(const file_lines& f, const layout_240& layout)
{
    // Comes first because the lines are padded: the tests below would otherwise read kinds and
    // numbers from blanks added to a short record.
    f.check_bytes();
    const int n = f.count();
    const std::string_view group = layout.group;
    // The records of the batches: between the file header and trailer, or the whole file.
    int end = n;
    if (layout.file_records) {
        // Four records is the least: file header, batch header, batch trailer, file trailer.
        if (n < 4 || f.line(n - 1).at(8) != '9')
            na_linha(std::max(n - 1, 0), "o retorno termina sem o trailer de arquivo (registro tipo 9)");
        if (f.line(n - 2).at(8) != '5')
            na_linha(n - 2, "falta o trailer de lote (registro tipo 5) antes do trailer de arquivo");
        // The file trailer stays out of the loop. Without file records end remains n, so that the
        // loop also reads the last batch trailer and checks its count.
        end = n - 1;
    } else if (n < 2 || f.line(n - 1).at(8) != '5') {
        na_linha(std::max(n - 1, 0), "o retorno termina sem o trailer de lote (registro tipo 5)");
    }

    sequence_check numbers(9, 5, 1, layout.numbers);
    const int first = layout.file_records ? 1 : 0;
    if (f.line(first).at(8) != '1') na_linha(first, "falta o header de lote (registro tipo 1)");
    int batch_start = first;  // the line after the file header opens the first batch
    int batches = 0;
    int at = -1;              // the group member read last in the open group
    for (int i = first + 1; i < end; ++i) {
        const record r = f.line(i);
        const char kind = r.at(8);
        if (kind == '1') {
            // batch_start is the index of the open batch's header, or -1 between batches; a header
            // is accepted only in the second state.
            if (batch_start >= 0) na_linha(i, "header de lote sem o trailer do lote anterior");
            batch_start = i;
            numbers.restart();
            at = -1;
            continue;
        }
        if (batch_start < 0) na_linha(i, "registro fora de lote");
        if (kind == '5') {
            if (layout.batch_count > 0)
                check_count(r, i, layout.batch_count, 6, i - batch_start + 1, "registros");
            batch_start = -1;
            ++batches;
            at = -1;
            continue;
        }
        if (kind == '0' || kind == '9') na_linha(i, "header ou trailer de arquivo no meio do retorno");
        if (kind != '2' && kind != '3' && kind != '4')
            na_linha(i, std::string("registro tipo ") + kind + " num lote");
        // Only a type 3 record that opens_item recognises is barred from repeating the number
        // before it; when no opens_item is given, all records count as followers. The argument
        // matters only in per_item mode.
        numbers.next(r, i, !(kind == '3' && layout.opens_item && layout.opens_item(r)));
        if (kind != '3') continue;
        const char letter = r.at(layout.letter_column);
        if (letter < 'A' || letter > 'Z')
            na_linha(i, std::string("segmento \"") + letter + "\" não é uma letra");
        // With group "TU", T U and T Y U pass, the unknown Y leaving at as it was; a second U is
        // refused, because its place is not after the one read last. An empty group finds no
        // letter, so any order passes.
        const auto j = group.find(letter);
        if (j == std::string_view::npos) {
            // a segment the readers do not know: passed over, also inside a group
        } else if (j == 0) {
            at = 0;
        } else if (at < 0 || static_cast<int>(j) <= at) {
            na_linha(i, std::string("segmento ") + letter + " sem o segmento " + group[0] +
                            " que abre o grupo");
        } else {
            at = static_cast<int>(j);
        }
    }
    if (!layout.file_records) return;
    const record trailer = f.line(n - 1);
    // These two counts need the whole file read: the batches closed in the loop, and all n
    // records, headers and trailers included.
    check_count(trailer, n - 1, 18, 6, batches, "lotes");
    check_count(trailer, n - 1, 24, 6, n, "registros");
}

void check_structure_240(const file_lines& f, std::string_view group, int letter_column)
{
    check_structure_240(f, layout_240{.group = group, .letter_column = letter_column});
}

void check_structure(const file_lines& f, const layout_records& layout)
{
    f.check_bytes();
    const int n = f.count();
    const int c = layout.kind_column;
    if (n < 2 || f.line(n - 1).at(c) != layout.trailer)
        na_linha(std::max(n - 1, 0), std::string("o retorno termina sem o trailer (registro tipo ") +
                                         layout.trailer + ")");
    // The header takes number 1 even when it holds something else there, so the first detail is
    // then expected to be 2.
    sequence_check numbers(layout.number_from, layout.number_width, layout.header_numbered ? 1 : 2);
    for (int i = 0; i < n; ++i) {
        const record r = f.line(i);
        if (layout.number_from > 0 && (i > 0 || layout.header_numbered)) numbers.next(r, i);
        // The first record and the trailer are not details. A trailer's kind in between is refused
        // unless the layout lists it, so two files joined together do not pass as one when it is
        // not listed.
        if (i == 0 || i == n - 1) continue;
        const char k = r.at(c);
        if (!layout.details.empty() && layout.details.find(k) == std::string_view::npos &&
            layout.passed_over.find(k) == std::string_view::npos)
            na_linha(i, std::string("registro tipo ") + k + " onde o layout lê registros tipo " +
                            std::string(layout.details.substr(0, 1)));
    }
}

void check_structure_400(const file_lines& f, char kind, std::string_view passed_over,
                         bool header_numbered)
{
    // The layout only views this array, which is enough because check_structure finishes before it
    // goes out of scope.
    const char kinds[1] = {kind};
    check_structure(f, layout_records{.details = std::string_view(kinds, 1),
                                      .passed_over = passed_over,
                                      .header_numbered = header_numbered});
}

// ---- codes of letters and digits, and fields of several codes ----

bool codigo_alfanumerico(std::string_view codigo)
{
    if (codigo.empty()) return false;
    for (const char c : codigo)
        if ((c < '0' || c > '9') && (c < 'A' || c > 'Z')) return false;
    return true;
}

void codigos_conferidos(const cut& v, std::size_t largura, bool letras)
{
    const std::string_view b = v.bytes();
    // A width of 0 would not advance, hence the guard; the field then passes untested.
    for (std::size_t i = 0; largura > 0 && i < b.size(); i += largura) {
        const std::string_view codigo = b.substr(i, largura);
        // With a width of 2, "00BD  " holds two codes and an empty place. The blanks are skipped,
        // and BD passes only where letras is true.
        if (codigo.find_first_not_of(' ') == std::string_view::npos) continue;
        int n = 0;
        if (letras ? codigo_alfanumerico(codigo) : numero_do_codigo(codigo, n)) continue;
        const std::string texto = cut(codigo).text();
        v.refuse("'" + texto + "' is not a valid code");
    }
}

std::string_view marca_conferida(const cut& v, std::string_view tambem, bool digitos)
{
    const std::string_view b = v.bytes();
    const bool blank = b.find_first_not_of(' ') == std::string_view::npos;
    // A field all blank is settled here, and the loop below runs only for the others.
    bool valida = blank ? tambem.find(' ') != std::string_view::npos : true;
    for (std::size_t i = 0; valida && !blank && i < b.size(); ++i) {
        const char c = b[i];
        // The test for ' ' keeps a blank in tambem from excusing one beside a value: with tambem "
        // ", the field "  " passes but " D" is refused.
        valida = (digitos && c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                 (c != ' ' && tambem.find(c) != std::string_view::npos);
    }
    // An empty field is refused separately, since it counts as blank and would pass where tambem
    // holds a blank.
    if (!valida || b.empty()) v.refuse("'" + v.text() + "' is not a valid code");
    return b;
}

}  // namespace cnab
