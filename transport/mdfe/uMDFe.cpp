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
        throw std::runtime_error("Erro ao extrair resource[" + Recurso + "]. Destino: " + Destino
                                 + "\r\n" + e.what());
    }
}

void ExtraiSchemasMDFe()
{
    const std::filesystem::path pasta = runtime::program_path("MDFe\\Schemas");
    const std::filesystem::path arquivo = pasta / "SchemasMDFe.zip";
    try {
        // A folder that cannot be made shows when the archive cannot be written into it.
        std::error_code ec;
        std::filesystem::create_directories(pasta, ec);
        ExtraiResource(fiscal::schemas::mdfe_archive_resource, arquivo.string());
        DescompactaArquivo(arquivo.string(), pasta.string());
    } catch (const std::exception& e) {
        throw std::runtime_error(
            std::string("Erro ao extrair arquivo schema xml para validação da MDF-e. Erro: ") + e.what());
    }
}

std::unique_ptr<TMDFeLib> TMDFeLib::Configure()
{
    return std::unique_ptr<TMDFeLib>(new TMDFeLib());
}

TMDFeLib::TMDFeLib() : TBibliotecaFiscal(ACBrMDFe, false)
{
    fiscal::settings& c = ACBrMDFe.Configuracoes;
    c.SSLLib = fiscal::libWinCrypt;
    c.FormaEmissao = fiscal::teNormal;
    c.Modelo = 58;
    c.PathSalvar = runtime::program_path("MDFe\\XML");
    c.PathSchemas = runtime::program_path("MDFe\\Schemas");
    // A test company's manifests go to homologation, as its freight bills do: in production
    // they would be legal documents.
    c.Ambiente = EmpresaHomologacao(DadosEmpresa.CNPJ) ? fiscal::taHomologacao : fiscal::taProducao;
    c.Visualizar = false;
    ExtraiSchemasMDFe();
    SoftVersion = ObtemVersaoSistema();
}

void TMDFeLib::ConfiguraACBrMDFe()
{
    ACBrMDFe.Configuracoes.VersaoDF = ObtemVersaoBanco() >= 20 ? fiscal::ve300 : fiscal::ve100;
    ACBrMDFe.Configuracoes.ValidarDigest = false;
}
