/*
 * Gives banks without file support the same set of calls as the others, by a template that takes
 * the bank as its own parameter. The shared methods read codigo and nome from the derived class at
 * build time, so no virtual call or object is needed. registrar then enters the inherited and the
 * bank's own methods together under one class name. A new bank of this sort declares the two
 * constants and its three slip methods, and adds a register function.
 */
#pragma once
// Bank 038, Banestado, and the base of the banks that give bank slips but no files (038, 151,
// 244): their remittance and return always refuse.
#include <stdexcept>
#include <string>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/class_registry.h"
#include "runtime/stringlist.h"
#include "runtime/text_format.h"

// Banco gives codigo, nome, CalcularDigitoNossoNumero, GetCampoLivreCodigoBarra and
// FormatarBoleto.
template <class Banco>
class gb_banco_sem_arquivo : public gb_plugin {
public:
    static std::string GetNomeBanco() { return Banco::nome; }
    // Keeps the bool result of the banks that do read files, but no value ever comes back: callers
    // must expect the exception, not false.
    static bool LerRetorno(TgbCobranca&, const TStringList&)
    {
        throw std::runtime_error(Format("Processamento de arquivo retorno não está disponível para o banco %s - %s",
                                        {Banco::codigo, Banco::nome}));
    }
    static bool GerarRemessa(TgbCobranca&, TStringList&)
    {
        throw std::runtime_error(Format("Geração de arquivo remessa não está disponível para o banco %s - %s",
                                        {Banco::codigo, Banco::nome}));
    }

    // Takes every address through Banco, so a bank that declares its own LerRetorno or
    // GerarRemessa hides the refusing one and has its own registered, with no change here.
    static void registrar(const char* classe)
    {
        runtime::RegisterClass<Banco>(
            classe, {{"GetNomeBanco", &Banco::GetNomeBanco},
                     {"GetCampoLivreCodigoBarra", &Banco::GetCampoLivreCodigoBarra},
                     {"CalcularDigitoNossoNumero", &Banco::CalcularDigitoNossoNumero},
                     {"FormatarBoleto", &Banco::FormatarBoleto},
                     {"LerRetorno", &Banco::LerRetorno},
                     {"GerarRemessa", &Banco::GerarRemessa}});
    }
};

class TgbBanco038 : public gb_banco_sem_arquivo<TgbBanco038> {
public:
    // Static and constexpr because the base reads them as Banco::codigo and Banco::nome with no
    // object at hand; both appear in the refusal messages.
    static constexpr const char* codigo = "038";
    static constexpr const char* nome = "BANESTADO";
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
};

// Bank 151, Nossa Caixa: no bar code.
class TgbBanco151 : public gb_banco_sem_arquivo<TgbBanco151> {
public:
    static constexpr const char* codigo = "151";
    static constexpr const char* nome = "Nossa Caixa";
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
};

// Bank 244, Banco Cidade.
class TgbBanco244 : public gb_banco_sem_arquivo<TgbBanco244> {
public:
    static constexpr const char* codigo = "244";
    static constexpr const char* nome = "Banco Cidade";
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
};

// Registration happens only when these functions are called; defining a bank class does not
// register it by itself.
void register_TgbBanco038();
void register_TgbBanco151();
void register_TgbBanco244();
