/*
 * Builds the MDF-e library object. Configure runs the private constructor, which sets up the
 * component, unpacks the schemas and reads the system version, so a failed extraction means no
 * object. The layout version is set apart, by ConfiguraACBrMDFe, which the constructor does not
 * call.
 */
#include "transport/mdfe/uMDFe.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "base/TkBibl.h"
#include "runtime/program.h"
#include "runtime/resources.h"
#include "transport/fiscal/schema.h"

TMDFeLib* MDFeLib = nullptr;

void ExtraiResource(const std::string& Recurso, const std::string& Destino)
{
    try {
        runtime::save_resource_to_file(Recurso, "RCDATA", Destino);
    } catch (const std::exception& e) {
        // The original error text is kept on a second line, below the resource and the
        // destination.
        throw std::runtime_error("Erro ao extrair resource[" + Recurso + "]. Destino: " + Destino
                                 + "\r\n" + e.what());
    }
}

void ExtraiSchemasMDFe()
{
    const std::filesystem::path pasta = runtime::program_path("MDFe\\Schemas");
    const std::filesystem::path arquivo = pasta / "SchemasMDFe.zip";
    try {
        // The folder is made as the archive is written into it.
        ExtraiResource(fiscal::schemas::mdfe_archive_resource, arquivo.string());
        DescompactaArquivo(arquivo.string(), pasta.string());
    } catch (const std::exception& e) {
        throw std::runtime_error(
            std::string("Erro ao extrair arquivo schema xml para validação da MDF-e. Erro: ") + e.what());
    }
}

std::unique_ptr<TMDFeLib> TMDFeLib::Configure()
{
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TMDFeLib>(new TMDFeLib());
}

TMDFeLib::TMDFeLib() : TBibliotecaFiscal(ACBrMDFe, false)
{
    // A test company's manifests go to homologation too, as its freight bills do: in production
    // they would be legal documents.
    ConfiguraComponente("MDFe");
    ACBrMDFe.Configuracoes.SSLLib = fiscal::libWinCrypt;
    ACBrMDFe.Configuracoes.Modelo = 58;
    ExtraiSchemasMDFe();
    SoftVersion = ObtemVersaoSistema();
}

void TMDFeLib::ConfiguraACBrMDFe()
{
    // Level 19 gives layout 1.00 and level 20 gives 3.00.
    ACBrMDFe.Configuracoes.VersaoDF = ObtemVersaoBanco() >= 20 ? fiscal::ve300 : fiscal::ve100;
    ACBrMDFe.Configuracoes.ValidarDigest = false;
}
