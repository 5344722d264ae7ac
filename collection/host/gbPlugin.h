#pragma once
// The operations a bank plug-in publishes, one signature per operation name and the same in every
// family that has it, and the registration of the plug-ins of this subsystem.
#include <string>

#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/stringlist.h"

// GetNomeBanco
using gb_op_nome = std::string();
// CalcularDigitoNossoNumero, GetCampoLivreCodigoBarra
using gb_op_titulo = std::string(const TgbTitulo& ATitulo);
// FormatarBoleto: agency/beneficiary code, our number, portfolio and document kind as printed
using gb_op_formatar_boleto = void(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                   std::string& ANossoNumero, std::string& ACarteira,
                                   std::string& AEspecieDocumento);
// GerarRemessa, GerarPagto, GerarDarf, GerarDeposito: fill the empty list, true to save it
using gb_op_gerar = bool(TgbCobranca& ACobranca, TStringList& Remessa);
// LerRetorno, LerRetpagto, LerRetDeposito: the file's lines, first line at index 0
using gb_op_ler = bool(TgbCobranca& ACobranca, const TStringList& Retorno);

// The base of every plug-in class: no fields, no state; its operations are static functions.
using gb_plugin = runtime::registered_object;

// How a bank-slip remittance is saved: bank "001" without blank lines and without a line break
// after the last line, bank "748" in 7-bit ASCII, every other bank in the ANSI code page with
// CR LF after every line.
void SalvarArquivoRemessa(const TStringList& Linhas, const std::string& NomeArquivo,
                          const std::string& CodigoBanco);

// The one registration list of the bank-slip plug-ins (collection/banks/gbRegistro.cpp). Runs
// once, whoever calls it first; the host operations call it before any look-up.
void register_collection_plugins();
