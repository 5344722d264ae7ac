#pragma once
// The ERP library's utility unit: message boxes and small conversions of texts, digits, dates
// and numbers.
#include "runtime/datetime.h"
#include "base/TkBibl_arquivos.h"  // files, versions, switches, XML tags, archives
#include "base/TkBibl_login.h"     // the current company and the logged user
#include "base/TkBibl_sql.h"       // parameters, server clock, keys, SQL text and lookups
#include "base/TkBibl_email.h"     // the one-call e-mail

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Modal message boxes through the dialog service.
void MostraInformacao(const std::string& mensagem);
void MostraAviso(const std::string& mensagem);
void MostraErro(const std::string& mensagem);
// Yes/No question; true only when Yes was chosen.
bool MostraConfirmacao(const std::string& mensagem);

std::string RemoveZerosEsquerda(std::string_view texto);
std::string ExtraiNumeros(std::string_view texto);
// Area code and number of a phone text: digits 1-2 and 3-11.
std::string ObtemDDD(std::string_view telefone);
std::string ObtemNumeroTelefone(std::string_view telefone);
// Whole copies of the fill go in front until the length is reached (so it may overshoot).
std::string CompletaEsquerda(std::string_view texto, std::string_view preenchimento, int tamanho);
std::string TextoOuPadrao(std::string_view texto, std::string_view padrao);

template <class T>
T ValorOuPadrao(const std::optional<T>& valor, const T& padrao)
{
    return valor ? *valor : padrao;
}

template <class T>
T EscolheValor(bool condicao, const T& verdadeiro, const T& falso)
{
    return condicao ? verdadeiro : falso;
}

// The value paired with the first key equal to the text (case counts); empty when none.
std::string ObtemValorCorrespondente(std::string_view texto, const std::vector<std::string>& chaves,
                                     const std::vector<std::string>& valores);

// "05 de Março de 2019". Leaves the Portuguese long month names in FormatSettings.
std::string FormataDataExtenso(TDateTime data);
// Day 1 of the same month, same time of day.
TDateTime PrimeiroDiaMes(TDateTime data);

// Throws runtime::EConvertError on a character that is not a digit.
std::string CalculaDigitoModulo11(std::string_view digitos);
bool ValidaChaveAcesso(std::string_view chave);

// The fixed-width field formatter: upper case, accents to plain letters, other characters
// outside the allowed set to blanks, then padded or cut to the width.
std::string Formatar(std::string_view texto, int tamanho, bool acrescentar_a_direita,
                     char32_t preenchimento);
