// The generic FEBRABAN CNAB 240 statement reader, and the engine of every bank reader.
#include "cheques/statements/uExtratoBanco000.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "collection/host/gbCnab.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace uExtratoBancario;

namespace extrato {

namespace {

// Lines are decoded from the ANSI code page: one character is one position.
std::string campo(const std::string& linha, faixa f)
{
    return Copy(linha, f.de, f.tamanho);
}

std::string campo(const std::string& linha, int de, int tamanho)
{
    return Copy(linha, de, tamanho);
}

// A field that is no number or no date: its positions, for the reader to name its line.
class campo_invalido : public std::runtime_error {
public:
    campo_invalido(int de, int tamanho, const std::string& texto)
        : std::runtime_error("posições " + std::to_string(de) + "-" + std::to_string(de + tamanho - 1) + ": " +
                             texto)
    {
    }
};

// The number a field holds: digits only, as the bank writes them (blanks before them have always
// been read, and after them where Aparado). A sign, a comma or any other character is damage:
// false.
bool ler_numero(const std::string& t, bool aparado, std::int64_t& n)
{
    std::string_view v = t;
    while (!v.empty() && (aparado ? static_cast<unsigned char>(v.front()) <= ' ' : v.front() == ' '))
        v.remove_prefix(1);
    while (aparado && !v.empty() && static_cast<unsigned char>(v.back()) <= ' ') v.remove_suffix(1);
    constexpr std::int64_t maior = std::numeric_limits<std::int64_t>::max();
    n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9' || n > (maior - (c - '0')) / 10) return false;
        n = n * 10 + (c - '0');
    }
    return !v.empty();
}

std::int64_t numero(const std::string& linha, int de, int tamanho, bool aparado = false)
{
    const std::string t = campo(linha, de, tamanho);
    std::int64_t n = 0;
    if (!ler_numero(t, aparado, n))
        throw campo_invalido(de, tamanho, "'" + (aparado ? Trim(t) : t) + "' is not a valid integer value");
    return n;
}

std::string preenchido(std::int64_t numero, int largura)
{
    return largura == 0 ? IntToStr(numero)
                        : FormatarCampoExtrato(IntToStr(numero), largura, false, '0');
}

std::string agencia(const std::string& linha, faixa f)
{
    return preenchido(numero(linha, f.de, f.tamanho, true), 4);
}

// Twelve digits do not fit 32 bits.
std::string numero_conta(const std::string& linha, const conta& c)
{
    return preenchido(numero(linha, c.posicoes.de, c.posicoes.tamanho, true), c.largura);
}

std::string dv_agencia(const std::string& linha, const perfil_extrato& p)
{
    const std::string dv = campo(linha, 58, 1);
    return p.dv_agencia_zero && Trim(dv).empty() ? "0" : dv;
}

// ddmmyyyy, eight digits: a blank in a part is a digit lost, never a smaller day or year.
TDateTime data(const std::string& linha, int de)
{
    const std::string t = campo(linha, de, 8);
    std::int64_t dia = 0, mes = 0, ano = 0;
    TDateTime d = 0;
    if (t.size() != 8 || t.find_first_not_of("0123456789") != std::string::npos ||
        !ler_numero(Copy(t, 1, 2), false, dia) || !ler_numero(Copy(t, 3, 2), false, mes) ||
        !ler_numero(Copy(t, 5, 4), false, ano) ||
        !TryEncodeDate(static_cast<int>(ano), static_cast<int>(mes), static_cast<int>(dia), d))
        throw campo_invalido(de, 8, "'" + t + "' is not a valid date");
    return d;
}

// Eighteen digits of cents, exact; Currency holds fifteen digits of units and never wraps.
Currency valor(const std::string& linha)
{
    const std::int64_t centavos = numero(linha, 151, 18);
    try {
        return Currency::from_raw(centavos) * 100;
    } catch (const std::overflow_error&) {
        throw campo_invalido(151, 18, "'" + campo(linha, 151, 18) + "' is not a valid amount: above 922337203685477,58");
    }
}

// A letter, or a blank where the bank gives no debit or credit: a lower-case "d" is any other
// letter, a credit, but a digit, a sign or a stray byte is a "D" or a "C" damaged.
TTipoLancamento tipo(const cnab::record& r)
{
    const cnab::cut v = r.field(169, 1);
    const char c = cnab::marca_conferida(v, " abcdefghijklmnopqrstuvwxyz", false).front();
    if (c == ' ') return tlNaoInformado;
    return c == 'D' ? tlDebito : tlCredito;
}

std::string sem_zeros_a_esquerda(const std::string& t)
{
    const auto i = t.find_first_not_of('0');
    return i == std::string::npos ? std::string() : t.substr(i);
}

std::string so_digitos(const std::string& t)
{
    std::string r;
    std::copy_if(t.begin(), t.end(), std::back_inserter(r),
                 [](char c) { return c >= '0' && c <= '9'; });
    return r;
}

std::string numero_documento(const std::string& linha, const perfil_extrato& p, int categoria)
{
    const auto row = std::find_if(p.documentos.begin(), p.documentos.end(),
                                  [&](const documento& d) { return d.categoria == categoria; });
    const auto geral = std::find_if(p.documentos.begin(), p.documentos.end(),
                                    [](const documento& d) { return d.categoria == 0; });
    if (row == p.documentos.end() && geral == p.documentos.end())
        throw std::logic_error("a statement profile without a document row for every category");
    const documento& d = row != p.documentos.end() ? *row : *geral;
    const std::string t = Trim(campo(linha, d.posicoes));
    switch (d.regra) {
    case regra_documento::cheque:
        return so_digitos(sem_zeros_a_esquerda(t));
    case regra_documento::digitos:
        return so_digitos(t);
    case regra_documento::aparado:
        break;
    }
    return t;
}

bool contem(const std::vector<int>& v, int x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

// The mark is read trimmed: capital letters and digits among blanks. A lower-case letter, a sign,
// a stray byte or a blank among them is a mark damaged, which would read the detail it should
// leave out, or leave out one it should read.
bool ignorado(const cnab::record& r, const perfil_extrato& p)
{
    if (p.ignorar.vazia()) return false;
    const cnab::cut v = r.field(p.ignorar.de, p.ignorar.tamanho);
    std::string_view t = v.bytes();
    t.remove_prefix(std::min(t.size(), t.find_first_not_of(' ')));
    t = t.substr(0, t.find_last_not_of(' ') + 1);
    if (!t.empty() && !cnab::codigo_alfanumerico(t)) v.refuse("'" + v.text() + "' is not a valid code");
    return std::find(p.ignorar_valores.begin(), p.ignorar_valores.end(), t) !=
           p.ignorar_valores.end();
}

// A detail record, in the order its fields lie in the record.
void ler_detalhe(const std::string& l, const cnab::record& r, const perfil_extrato& p,
                 const std::string& versao, TMovimento& m)
{
    m.CodBanco = static_cast<int>(numero(l, 1, 3));
    m.NumRegistroLote = static_cast<int>(numero(l, 9, 5));
    m.CodConvenio = Trim(campo(l, p.convenio));
    m.Agencia = agencia(l, p.agencia);
    m.DvAgencia = dv_agencia(l, p);
    m.Conta = numero_conta(l, p.conta_detalhe);
    m.DvConta = Trim(campo(l, 71, 2));
    m.CodigoNaturezaLancamento = campo(l, 109, 3);
    if (!p.origem.vazia()) m.AgenciaContaOrigemLancamento = campo(l, p.origem);
    switch (p.datas_detalhe) {
    case datas::lancamento:
        m.DataLancamento = m.DataConciliacao = data(l, 143);
        break;
    case datas::por_versao:
        m.DataLancamento = m.DataConciliacao = data(l, versao == "030" ? 143 : 135);
        break;
    case datas::conciliacao:
        m.DataLancamento = data(l, 143);
        m.DataConciliacao = data(l, 135);
        break;
    }
    m.ValorMovimento = valor(l);
    m.TipoLancamento = tipo(r);
    const std::string codigo_categoria = campo(l, 170, 3);
    // A code: " 01" is a digit lost, never category 1.
    const int categoria = cnab::numero_do_codigo(r.field(170, 3));
    m.CategoriaLancamento = MapearCategoriaLancamento(categoria);
    m.CodCategoriaLancamento = codigo_categoria;
    m.CodigoHistorico = campo(l, 173, 4);
    if (contem(p.historico_para, categoria)) {
        const std::string& origem = m.AgenciaContaOrigemLancamento;
        m.HistoricoLancamento = Trim(campo(l, 177, 6)) + "PARA: " + Copy(origem, 1, 4) + "." +
                                Copy(origem, 5, 8);
    } else {
        m.HistoricoLancamento = Trim(campo(l, 177, 25));
    }
    m.NumeroDocumento = numero_documento(l, p, categoria);
    if (p.categoria_historico_extra != 0 && categoria == p.categoria_historico_extra)
        m.HistoricoLancamento =
            Trim(campo(l, 177, 25)) + " " + Trim(campo(l, p.historico_extra));
    if (!p.segunda_linha.vazia()) m.SegundaLinhaExtrato = Trim(campo(l, p.segunda_linha));
    if (p.documento_complementar && sem_zeros_a_esquerda(Trim(campo(l, 202, 7))).empty())
        m.NumeroDocumento = sem_zeros_a_esquerda(Trim(campo(l, 202, 20)));
}

// A batch trailer: the balance the batch ends with.
void ler_saldo(const std::string& l, const cnab::record& r, const perfil_extrato& p, TMovimento& m)
{
    m.CodBanco = static_cast<int>(numero(l, 1, 3));
    m.NumRegistroLote = static_cast<int>(numero(l, 172, 5));
    m.CodConvenio = Trim(campo(l, 33, 20));
    m.Agencia = agencia(l, {53, 5});
    m.DvAgencia = dv_agencia(l, p);
    m.Conta = numero_conta(l, p.conta_saldo);
    m.DvConta = Trim(campo(l, 71, 2));
    m.CodigoNaturezaLancamento = "000";
    m.DataLancamento = m.DataConciliacao = data(l, 143);
    m.ValorMovimento = valor(l);
    m.TipoLancamento = tipo(r);
    m.CategoriaLancamento = clSaldo;
    m.CodCategoriaLancamento = "000";
    m.CodigoHistorico = "0000";
    m.HistoricoLancamento = "SALDO";
    m.NumeroDocumento = "SALDO_ARQUIVO";
}

void ler_cnab240(const perfil_extrato& p, TExtratoBancario& extrato, const TStringList& Retorno,
                 const cnab::file_lines& f, TMovimentoCollection& lidos)
{
    // A field that is no number names its line.
    const auto na_linha = [](int i, const auto& ler) {
        try {
            ler();
        } catch (const campo_invalido& e) {
            throw runtime::EConvertError("Linha " + std::to_string(i + 1) + " do retorno, " + e.what());
        }
    };
    const std::string& header = Retorno[0];
    na_linha(0, [&] { extrato.DataGeracaoArquivo = data(header, 144); });
    extrato.HoraGeracaoArquivo = p.hora_zerada ? "00:00:00"
                                               : campo(header, 152, 2) + ":" +
                                                     campo(header, 154, 2) + ":" +
                                                     campo(header, 156, 2);
    const std::string versao = campo(header, 164, 3);
    // The version chooses the dates: blanks, or a code whole ("03 " is no "030").
    if (p.datas_detalhe == datas::por_versao) cnab::marca_conferida(f.line(0).field(164, 3), " ");
    const int ultima = p.le_ultima_linha ? Retorno.Count() - 1 : Retorno.Count() - 2;
    for (int i = 2; i <= ultima; ++i) {
        const std::string& linha = Retorno[i];
        const cnab::record r = f.line(i);
        const std::string registro = campo(linha, 8, 1);
        if (registro == "3") {
            if (ignorado(r, p)) continue;
            na_linha(i, [&] { ler_detalhe(linha, r, p, versao, lidos.Add().Movimento); });
        } else if (registro == "5") {
            na_linha(i, [&] { ler_saldo(linha, r, p, lidos.Add().Movimento); });
        }
    }
}

}  // namespace

perfil_extrato perfil_generico()
{
    return {};
}

perfil_extrato perfil_banco()
{
    perfil_extrato p;
    p.dv_agencia_zero = false;
    p.conta_detalhe.largura = 7;
    p.conta_saldo.largura = 7;
    return p;
}

bool ler_extrato(const perfil_extrato& perfil, TExtratoBancario& AExtratoBancario,
                 const TStringList& Retorno)
{
    if (AExtratoBancario.LayoutArquivo != uExtratoBancario::laCNAB240)
        throw std::runtime_error("Layout não implementado para o Banco: " +
                                 IntToStr(AExtratoBancario.CodBanco));
    // A statement batch counts its records at 171-176 of its trailer.
    const cnab::file_lines f(Retorno, 240);
    cnab::check_structure_240(f, {.batch_count = 171});
    // Read apart and handed over whole: a file that fails leaves no movement of its own behind.
    TMovimentoCollection lidos;
    try {
        ler_cnab240(perfil, AExtratoBancario, Retorno, f, lidos);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Erro ao processar o arquivo.\r\n") + e.what());
    }
    AExtratoBancario.Movimentos.Append(std::move(lidos));
    return true;
}

}  // namespace extrato
