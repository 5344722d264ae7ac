#pragma once
// Records and small routines shared by the fiscal-document libraries (CT-e, MDF-e): the issuing
// company, a service-status answer, padding, a person's e-mail addresses, address lines, list
// membership, text splitting and the numbering column of a freight bill.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/stringlist.h"

struct TEmitente {
    int Codigo = 0;  // company code
    std::string CNPJ;
    std::string UF;
    int DifHorario = 0;  // hours from the server's time zone
};

struct TStatusServico {
    int Codigo = 0;
    std::string Descricao;
    std::string Detalhes;
};

using TStringArray = std::vector<std::string>;

// Whole copies of the fill go on the left, or on the right when lado is exactly "D", until the
// text is at least tamanho characters long. An empty fill leaves the text as it is.
std::string CompletaTexto(std::string_view texto, std::string_view preenchimento, std::string_view lado,
                          int tamanho);

// The loading address alone when the person has one, otherwise the two general ones; blank
// addresses and addresses already in the list are not added.
void ObtemEmailsPessoa(int cod_pessoa, TStringList& lista);

// "RUA DAS FLORES, 120" gives "RUA", "DAS FLORES" and "120": up to the first blank, then up to
// the next comma, then the rest without commas; each trimmed.
void SeparaEndereco(std::string_view endereco, std::string& parte1, std::string& parte2, std::string& parte3);
bool EnderecoValido(std::string_view endereco);

// Letter case of A to Z ignored.
bool ExisteNaLista(std::string_view texto, const std::vector<std::string>& lista);

// Empty pieces between two separators stay; a blank remainder after the last one is dropped.
TStringArray DivideTexto(std::string_view texto, char separador);

// "num_inicial_doc_fiscal", or "num_inicial_doc_fiscal_2" for a freight bill that starts outside
// its company's state when the company numbers those apart (company parameter 137).
std::string ObtemCampoNumeracao(int seq_conhecimento);
