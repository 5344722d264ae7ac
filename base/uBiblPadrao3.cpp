/*
 * Pads and splits text, checks address lines and list membership, and looks up e-mail addresses
 * and a freight bill's numbering column in the database. The address check rests on the same split
 * that callers can use directly. The e-mail lookup adds to the caller's list without clearing it.
 */
#include "base/uBiblPadrao3.h"

#include "base/TkBibl_parametros.h"
#include "base/TkBibl_sql.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

std::string CompletaTexto(std::string_view texto, std::string_view preenchimento, std::string_view lado,
                          int tamanho)
{
    std::string r(texto);
    // An empty fill would never lengthen the text, so the loop below would not end.
    if (preenchimento.empty())
        return r;
    const bool direita = lado == "D";
    // The length is tested before each whole copy, so a longer fill can overshoot: "7" filled with
    // "ab" on the left to 4 gives "abab7".
    while (Length(r) < tamanho) {
        if (direita)
            r += preenchimento;
        else
            r.insert(0, preenchimento);
    }
    return r;
}

namespace {

std::string email_da_pessoa(int cod_pessoa, const std::string& coluna)
{
    return Trim(ObtemValorCampo("tab_pessoa", coluna, "cod_pessoa = " + IntToStr(cod_pessoa)).AsString());
}

void acrescenta(TStringList& lista, const std::string& email)
{
    if (!email.empty() && lista.IndexOf(email) < 0)
        lista.Add(email);
}

}  // namespace

void ObtemEmailsPessoa(int cod_pessoa, TStringList& lista)
{
    // Loading documents go to the loading address only; the general ones are for the rest.
    const std::string carregamento = email_da_pessoa(cod_pessoa, "des_email_carregamento");
    if (!carregamento.empty()) {
        acrescenta(lista, carregamento);
        // The return happens even when the list already held the loading address, so the general
        // ones stay out then too.
        return;
    }
    acrescenta(lista, email_da_pessoa(cod_pessoa, "des_email_1"));
    acrescenta(lista, email_da_pessoa(cod_pessoa, "des_email_2"));
}

void SeparaEndereco(std::string_view endereco, std::string& parte1, std::string& parte2, std::string& parte3)
{
    // The outputs are cleared before the address is read, so endereco must not be a view of one of
    // them.
    parte1.clear();
    parte2.clear();
    parte3.clear();
    if (Trim(endereco).empty())
        return;

    const std::size_t branco = endereco.find(' ');
    if (branco == std::string_view::npos) {
        parte1 = Trim(endereco);
        return;
    }
    parte1 = Trim(endereco.substr(0, branco));

    const std::string_view resto = endereco.substr(branco);
    const std::size_t virgula = resto.find(',');
    parte2 = Trim(resto.substr(0, virgula));
    if (virgula == std::string_view::npos)
        return;
    // Further commas are removed, not treated as separators: "AV BRASIL, 10, SALA 2" gives "AV",
    // "BRASIL" and "10 SALA 2".
    parte3 = Trim(StringReplace(resto.substr(virgula + 1), ",", "", rfReplaceAll));
}

bool EnderecoValido(std::string_view endereco)
{
    std::string p1, p2, p3;
    SeparaEndereco(endereco, p1, p2, p3);
    return !p1.empty() && !p2.empty() && !p3.empty();
}

bool ExisteNaLista(std::string_view texto, const std::vector<std::string>& lista)
{
    for (const auto& item : lista)
        if (SameText(texto, item))
            return true;
    return false;
}

TStringArray DivideTexto(std::string_view texto, char separador)
{
    TStringArray pecas;
    // Each round cuts off a piece and its separator, so the search restarts at the front: "a;;b; "
    // gives "a", "" and "b". Pieces are not trimmed.
    for (std::size_t p = texto.find(separador); p != std::string_view::npos; p = texto.find(separador)) {
        pecas.emplace_back(texto.substr(0, p));
        texto.remove_prefix(p + 1);
    }
    if (!Trim(texto).empty())
        pecas.emplace_back(texto);
    return pecas;
}

std::string ObtemCampoNumeracao(int seq_conhecimento)
{
    const std::string padrao = "num_inicial_doc_fiscal";
    const int empresa = ObtemInteiroSQL(
        "SELECT cod_empresa FROM tab_tr_conhecimento_frete WHERE seq_conhecimento = " + IntToStr(seq_conhecimento), 0);
    if (ObtemParametroEmpresa(137, empresa, "") != "S")
        return padrao;
    // The state of the company's own city is compared with that of the bill's origin city. A null
    // state on either side fails the comparison and selects the second column.
    return ObtemTextoSQL(
        "SELECT CAST(COALESCE(CASE WHEN (c.cod_estado = d.cod_estado) THEN 'num_inicial_doc_fiscal' ELSE "
        "'num_inicial_doc_fiscal_2' END, '') as VARCHAR(40)) as nom_campo FROM tab_tr_conhecimento_frete a "
        "INNER JOIN tab_empresa b ON(b.cod_empresa = a.cod_empresa) INNER JOIN tab_cidade c ON(c.cod_cidade = "
        "b.cod_cidade) INNER JOIN tab_cidade d ON(d.cod_cidade = a.cod_cidade_origem) LEFT JOIN "
        "tab_modelo_documento_fiscal f ON(f.cod_modelo_documento = a.cod_modelo_documento) WHERE "
        "a.seq_conhecimento = " + IntToStr(seq_conhecimento),
        padrao);
}
