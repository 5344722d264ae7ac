#include "transport/reinf/uReinf.h"

#include "runtime/program.h"

namespace {

const char* const arquivos[] = {
    "xmldsig-core-schema.xsd", "envioLoteEventos-v1_05_01.xsd",
    "evtAquisicaoProdRural-v1_05_01.xsd", "evtEspDesportivo-v1_05_01.xsd",
    "evtExclusao-v1_05_01.xsd", "evtFechamento-v1_05_01.xsd", "evtInfoContribuinte-v1_05_01.xsd",
    "evtInfoCPRB-v1_05_01.xsd", "evtInfoProdRural-v1_05_01.xsd",
    "evtPrestadorServicos-v1_05_01.xsd", "evtReabreEvPer-v1_05_01.xsd",
    "evtRecursoRecebidoAssociacao-v1_05_01.xsd", "evtRecursoRepassadoAssociacao-v1_05_01.xsd",
    "evtTabProcesso-v1_05_01.xsd", "evtTomadorServicos-v1_05_01.xsd",
    "retornoLoteEventos-v1_05_01.xsd", "retornoRecibosChaveEvento-v1_05_01.xsd",
    "retornoTotalizadorContribuinte-v1_05_01.xsd", "retornoTotalizadorEvento-v1_05_01.xsd",
    "R-1000-evtInfoContribuinte-v2_01_01.xsd", "R-1050-evt1050TabLig-v2_01_01.xsd",
    "R-1070-evtTabProcesso-v2_01_01.xsd", "R-2010-evtTomadorServicos-v2_01_01.xsd",
    "R-2020-evtPrestadorServicos-v2_01_01.xsd",
    "R-2030-evtRecursoRecebidoAssociacao-v2_01_01.xsd",
    "R-2040-evtRecursoRepassadoAssociacao-v2_01_01.xsd", "R-2050-evtInfoProdRural-v2_01_01.xsd",
    "R-2055-evt2055AquisicaoProdRural-v2_01_01.xsd", "R-2060-evtInfoCPRB-v2_01_01.xsd",
    "R-2098-evtReabreEvPer-v2_01_01.xsd", "R-2099-evtFechamento-v2_01_01.xsd",
    "R-3010-evtEspDesportivo-v2_01_01.xsd", "R-4010-evt4010PagtoBeneficiarioPF-v2_01_01.xsd",
    "R-4020-evt4020PagtoBeneficiarioPJ-v2_01_01.xsd",
    "R-4040-evt4040PagtoBenefNaoIdentificado-v2_01_01.xsd",
    "R-4080-evt4080RetencaoRecebimento-v2_01_01.xsd", "R-4099-evt4099FechamentoDirf-v2_01_01.xsd",
    "R-9000-evtExclusao-v2_01_01.xsd", "R-1000-evtInfoContribuinte-v2_01_02_B.xsd",
    "R-1050-evt1050TabLig-v2_01_02_B.xsd", "R-1070-evtTabProcesso-v2_01_02_B.xsd",
    "R-2010-evtTomadorServicos-v2_01_02_B.xsd", "R-2020-evtPrestadorServicos-v2_01_02_B.xsd",
    "R-2030-evtRecursoRecebidoAssociacao-v2_01_02_B.xsd",
    "R-2040-evtRecursoRepassadoAssociacao-v2_01_02_B.xsd",
    "R-2050-evtInfoProdRural-v2_01_02_B.xsd", "R-2055-evt2055AquisicaoProdRural-v2_01_02_B.xsd",
    "R-2060-evtInfoCPRB-v2_01_02_B.xsd", "R-2098-evtReabreEvPer-v2_01_02_B.xsd",
    "R-2099-evtFechamento-v2_01_02_B.xsd", "R-3010-evtEspDesportivo-v2_01_02_B.xsd",
    "R-4010-evt4010PagtoBeneficiarioPF-v2_01_02_B.xsd",
    "R-4020-evt4020PagtoBeneficiarioPJ-v2_01_02_B.xsd",
    "R-4040-evt4040PagtoBenefNaoIdentificado-v2_01_02_B.xsd",
    "R-4080-evt4080RetencaoRecebimento-v2_01_02_B.xsd",
    "R-4099-evt4099FechamentoDirf-v2_01_02_B.xsd", "R-9000-evtExclusao-v2_01_02_B.xsd",
    "R-9001-evtTotal-v2_01_02_B.xsd", "R-9005-evtRet-v2_01_02_B.xsd",
    "R-9011-evtTotalContrib-v2_01_02_B.xsd", "R-9015-evtRetCons-v2_01_02_B.xsd",
    "R-4010-evt4010PagtoBeneficiarioPF-v2_01_02_C.xsd", "evt1050TabLig-v2_01_02.xsd",
    "evt4010PagtoBeneficiarioPF-v2_01_02.xsd", "evt4020PagtoBeneficiarioPJ-v2_01_02.xsd",
    "evt4040PagtoBenefNaoIdentificado-v2_01_02.xsd", "evt4080RetencaoRecebimento-v2_01_02.xsd",
    "evt4099FechamentoDirf-v2_01_02.xsd", "evtAquisicaoProdRural-v2_01_01.xsd",
    "evtAquisicaoProdRural-v2_01_02.xsd", "evtEspDesportivo-v2_01_02.xsd",
    "evtExclusao-v2_01_02.xsd", "evtFechamento-v2_01_02.xsd", "evtInfoContribuinte-v2_01_02.xsd",
    "evtInfoCPRB-v2_01_02.xsd", "evtInfoProdRural-v2_01_02.xsd",
    "evtPrestadorServicos-v2_01_02.xsd", "evtReabreEvPer-v2_01_02.xsd",
    "evtRecursoRecebidoAssociacao-v2_01_02.xsd", "evtRecursoRepassadoAssociacao-v2_01_02.xsd",
    "evtTabProcesso-v2_01_02.xsd", "evtTomadorServicos-v2_01_02.xsd",
    "retornoTotalizadorContribuinte-v2_01_02.xsd", "retornoTotalizadorEvento-v2_01_02.xsd",
};

// The resource name is the file name without ".xsd", "-" made "_", with two old exceptions.
std::vector<TSchemaRecurso> monta_tabela()
{
    std::vector<TSchemaRecurso> tabela;
    for (const std::string arquivo : arquivos) {
        std::string recurso = "reinf_" + arquivo.substr(0, arquivo.size() - 4);
        for (char& c : recurso)
            if (c == '-')
                c = '_';
        if (arquivo == "xmldsig-core-schema.xsd")
            recurso = "reinf_xmldsig";
        else if (arquivo == "R-1000-evtInfoContribuinte-v2_01_01.xsd")
            recurso = "reinf_R_1000evtInfoContribuinte_v2_01_01";
        tabela.push_back({recurso, arquivo});
    }
    return tabela;
}

}  // namespace

const std::vector<TSchemaRecurso>& TabelaSchemasReinf()
{
    static const std::vector<TSchemaRecurso> tabela = monta_tabela();
    return tabela;
}

void ExtraiSchemasReinf()
{
    GravaSchemas(runtime::program_path("Reinf\\Schemas"), SchemasEmbutidos(TabelaSchemasReinf()));
}
