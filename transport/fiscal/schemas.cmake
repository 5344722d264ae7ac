# The schema files of the fiscal documents, by the names the installers write them under, and
# the check of an official package folder (FISCAL_SCHEMAS_DIR with the subfolders CTe, MDFe and
# Reinf). Also run in script mode by the tests: cmake -DFISCAL_SCHEMAS_DIR=... -P schemas.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# CT-e: the signature schema, then the bases of layouts 2.00, 3.00 and 4.00 in write order.
set(FISCAL_CTE_BASES_V2
  tiposGeralCTe retInutCTe retEventoCTe retEnviCTe
  retConsStatServCTe retConsSitCTe retConsReciCTe procInutCTe
  procEventoCTe procCTe inutCTeTiposBasico inutCTe
  evRegMultimodal evEPECCTe eventoCTeTiposBasico eventoCTe
  evCCeCTe evCancCTe enviCTe cteTiposBasico
  cteMultiModal cteModalRodoviario cteModalFerroviario cteModalDutoviario
  cteModalAquaviario cteModalAereo cte consStatServTiposBasico
  consStatServCTe consSitCTeTiposBasico consSitCTe consReciCTeTiposBasico
  consReciCTe cancCTeTiposBasico)
set(FISCAL_CTE_BASES_V3 ${FISCAL_CTE_BASES_V2}
  cteModalRodoviarioOS cteOS evGTV evPrestDesacordo
  procCTeOS retCTeOS retCTe evCECTe
  evCancCECTe GTVe procGTVe retGTVe)
set(FISCAL_CTE_BASES_V4 ${FISCAL_CTE_BASES_V3})
list(REMOVE_ITEM FISCAL_CTE_BASES_V4
  retEnviCTe retConsReciCTe enviCTe consReciCTeTiposBasico consReciCTe cancCTeTiposBasico)
list(APPEND FISCAL_CTE_BASES_V4 evIECTe evCancPrestDesacordo evCancIECTe)

# Parallel lists: resource name (type XSD) and file name.
set(FISCAL_CTE_RESOURCES CTe_xmldsig)
set(FISCAL_CTE_FILES xmldsig-core-schema_v1.01.xsd)
foreach(major 2 3 4)
  foreach(base IN LISTS FISCAL_CTE_BASES_V${major})
    if(major EQUAL 4 AND base STREQUAL "evCancPrestDesacordo")
      list(APPEND FISCAL_CTE_RESOURCES evCancPrestDesacordo)
      list(APPEND FISCAL_CTE_FILES evCancPrestDesacordo.xsd)
    elseif(major EQUAL 4 AND base STREQUAL "cteModalDutoviario")
      list(APPEND FISCAL_CTE_RESOURCES Te_cteModalDutoviario_v4)
      list(APPEND FISCAL_CTE_FILES cteModalDutoviario_v4.00.xsd)
    else()
      list(APPEND FISCAL_CTE_RESOURCES CTe_${base}_v${major})
      list(APPEND FISCAL_CTE_FILES ${base}_v${major}.00.xsd)
    endif()
  endforeach()
endforeach()

# MDF-e: the files of the packed archive, in archive order. "SchemasMDFe.RES" is a Windows
# resource file that nothing reads; a package without it gets an empty one.
set(FISCAL_MDFE_FILES
  "consMDFeNaoEnc_v1.00.xsd"
  "consMDFeNaoEnc_v3.00.xsd"
  "consMDFeNaoEncTiposBasico_v1.00.xsd"
  "consMDFeNaoEncTiposBasico_v3.00.xsd"
  "consReciMDFe_v1.00.xsd"
  "consReciMDFe_v3.00.xsd"
  "consReciMDFeTiposBasico_v1.00.xsd"
  "consReciMDFeTiposBasico_v3.00.xsd"
  "consSitMDFe_v1.00.xsd"
  "consSitMDFe_v3.00.xsd"
  "consSitMDFeTiposBasico_v1.00.xsd"
  "consSitMDFeTiposBasico_v3.00.xsd"
  "consStatServMDFe_v1.00.xsd"
  "consStatServMDFe_v3.00.xsd"
  "consStatServTiposBasico_v1.00.xsd"
  "consStatServTiposBasico_v3.00.xsd"
  "distDFeInt_v1.00.xsd"
  "distMDFe_v1.00.xsd"
  "distMDFe_v3.00.xsd"
  "enviMDFe_v1.00.xsd"
  "enviMDFe_v3.00.xsd"
  "evAlteracaoPagtoServMDFe_v3.00.xsd"
  "evCancMDFe_v1.00.xsd"
  "evCancMDFe_v3.00.xsd"
  "evConfirmaServMDFe_v3.00.xsd"
  "evEncMDFe_v1.00.xsd"
  "evEncMDFe_v3.00.xsd"
  "eventoMDFe_v1.00.xsd"
  "eventoMDFe_v3.00.xsd"
  "eventoMDFeTiposBasico_v1.00.xsd"
  "eventoMDFeTiposBasico_v3.00.xsd"
  "evIncCondutorMDFe_v1.00.xsd"
  "evIncCondutorMDFe_v3.00.xsd"
  "evInclusaoDFeMDFe_v3.00.xsd"
  "evPagtoOperMDFe_v3.00.xsd"
  "leiauteDistMDFe_v1.00.xsd"
  "leiauteDistMDFe_v3.00.xsd"
  "leiauteManCadTranspMDFe_v1.00.xsd"
  "mdfe_v1.00.xsd"
  "mdfe_v3.00.xsd"
  "mdfeConsultaDFe_v1.00.xsd"
  "mdfeConsultaDFe_v3.00.xsd"
  "mdfeConsultaDFeTiposBasico_v1.00.xsd"
  "mdfeConsultaDFeTiposBasico_v3.00.xsd"
  "mdfeConsultaPorPlaca_v3.00.xsd"
  "mdfeConsultaPorPlacaTiposBasico_v3.00.xsd"
  "mdfeManCadFrota_v1.00.xsd"
  "mdfeManCadTransp_v1.00.xsd"
  "mdfeModalAereo_v1.00.xsd"
  "mdfeModalAereo_v3.00.xsd"
  "mdfeModalAquaviario_v1.00.xsd"
  "mdfeModalAquaviario_v3.00.xsd"
  "mdfeModalFerroviario_v1.00.xsd"
  "mdfeModalFerroviario_v3.00.xsd"
  "mdfeModalRodoviario_v1.00.xsd"
  "mdfeModalRodoviario_v3.00.xsd"
  "mdfeTiposBasico_v1.00.xsd"
  "mdfeTiposBasico_v3.00.xsd"
  "procEventoMDFe_v1.00.xsd"
  "procEventoMDFe_v3.00.xsd"
  "procMDFe_v1.00.xsd"
  "procMDFe_v3.00.xsd"
  "retConsMDFeNaoEnc_v1.00.xsd"
  "retConsMDFeNaoEnc_v3.00.xsd"
  "retConsReciMDFe_v1.00.xsd"
  "retConsReciMDFe_v3.00.xsd"
  "retConsSitMDFe_v1.00.xsd"
  "retConsSitMDFe_v3.00.xsd"
  "retConsStatServMDFe_v1.00.xsd"
  "retConsStatServMDFe_v3.00.xsd"
  "retDistDFeInt_v1.00.xsd"
  "retDistMDFe_v1.00.xsd"
  "retDistMDFe_v3.00.xsd"
  "retEnviMDFe_v1.00.xsd"
  "retEnviMDFe_v3.00.xsd"
  "retEventoMDFe_v1.00.xsd"
  "retEventoMDFe_v3.00.xsd"
  "retMDFe_v3.00.xsd"
  "retMDFeConsultaDFe_v1.00.xsd"
  "retMDFeConsultaDFe_v3.00.xsd"
  "retMDFeConsultaPorPlaca_v3.00.xsd"
  "retMdfeManCadFrota_v1.00.xsd"
  "retMdfeManCadTransp_v1.00.xsd"
  "SchemasMDFe.RES"
  "tiposDistDFe_v1.00.xsd"
  "tiposGeralMDFe_v1.00.xsd"
  "tiposGeralMDFe_v1.00-OPENSSL.xsd"
  "tiposGeralMDFe_v3.00.xsd"
  "xmldsig-core-schema_v1.01.xsd")
set(FISCAL_MDFE_OPTIONAL_FILES SchemasMDFe.RES)

# EFD-REINF, in write order; the resource name is derived from the file name below.
set(FISCAL_REINF_FILES
  "xmldsig-core-schema.xsd"
  "envioLoteEventos-v1_05_01.xsd"
  "evtAquisicaoProdRural-v1_05_01.xsd"
  "evtEspDesportivo-v1_05_01.xsd"
  "evtExclusao-v1_05_01.xsd"
  "evtFechamento-v1_05_01.xsd"
  "evtInfoContribuinte-v1_05_01.xsd"
  "evtInfoCPRB-v1_05_01.xsd"
  "evtInfoProdRural-v1_05_01.xsd"
  "evtPrestadorServicos-v1_05_01.xsd"
  "evtReabreEvPer-v1_05_01.xsd"
  "evtRecursoRecebidoAssociacao-v1_05_01.xsd"
  "evtRecursoRepassadoAssociacao-v1_05_01.xsd"
  "evtTabProcesso-v1_05_01.xsd"
  "evtTomadorServicos-v1_05_01.xsd"
  "retornoLoteEventos-v1_05_01.xsd"
  "retornoRecibosChaveEvento-v1_05_01.xsd"
  "retornoTotalizadorContribuinte-v1_05_01.xsd"
  "retornoTotalizadorEvento-v1_05_01.xsd"
  "R-1000-evtInfoContribuinte-v2_01_01.xsd"
  "R-1050-evt1050TabLig-v2_01_01.xsd"
  "R-1070-evtTabProcesso-v2_01_01.xsd"
  "R-2010-evtTomadorServicos-v2_01_01.xsd"
  "R-2020-evtPrestadorServicos-v2_01_01.xsd"
  "R-2030-evtRecursoRecebidoAssociacao-v2_01_01.xsd"
  "R-2040-evtRecursoRepassadoAssociacao-v2_01_01.xsd"
  "R-2050-evtInfoProdRural-v2_01_01.xsd"
  "R-2055-evt2055AquisicaoProdRural-v2_01_01.xsd"
  "R-2060-evtInfoCPRB-v2_01_01.xsd"
  "R-2098-evtReabreEvPer-v2_01_01.xsd"
  "R-2099-evtFechamento-v2_01_01.xsd"
  "R-3010-evtEspDesportivo-v2_01_01.xsd"
  "R-4010-evt4010PagtoBeneficiarioPF-v2_01_01.xsd"
  "R-4020-evt4020PagtoBeneficiarioPJ-v2_01_01.xsd"
  "R-4040-evt4040PagtoBenefNaoIdentificado-v2_01_01.xsd"
  "R-4080-evt4080RetencaoRecebimento-v2_01_01.xsd"
  "R-4099-evt4099FechamentoDirf-v2_01_01.xsd"
  "R-9000-evtExclusao-v2_01_01.xsd"
  "R-1000-evtInfoContribuinte-v2_01_02_B.xsd"
  "R-1050-evt1050TabLig-v2_01_02_B.xsd"
  "R-1070-evtTabProcesso-v2_01_02_B.xsd"
  "R-2010-evtTomadorServicos-v2_01_02_B.xsd"
  "R-2020-evtPrestadorServicos-v2_01_02_B.xsd"
  "R-2030-evtRecursoRecebidoAssociacao-v2_01_02_B.xsd"
  "R-2040-evtRecursoRepassadoAssociacao-v2_01_02_B.xsd"
  "R-2050-evtInfoProdRural-v2_01_02_B.xsd"
  "R-2055-evt2055AquisicaoProdRural-v2_01_02_B.xsd"
  "R-2060-evtInfoCPRB-v2_01_02_B.xsd"
  "R-2098-evtReabreEvPer-v2_01_02_B.xsd"
  "R-2099-evtFechamento-v2_01_02_B.xsd"
  "R-3010-evtEspDesportivo-v2_01_02_B.xsd"
  "R-4010-evt4010PagtoBeneficiarioPF-v2_01_02_B.xsd"
  "R-4020-evt4020PagtoBeneficiarioPJ-v2_01_02_B.xsd"
  "R-4040-evt4040PagtoBenefNaoIdentificado-v2_01_02_B.xsd"
  "R-4080-evt4080RetencaoRecebimento-v2_01_02_B.xsd"
  "R-4099-evt4099FechamentoDirf-v2_01_02_B.xsd"
  "R-9000-evtExclusao-v2_01_02_B.xsd"
  "R-9001-evtTotal-v2_01_02_B.xsd"
  "R-9005-evtRet-v2_01_02_B.xsd"
  "R-9011-evtTotalContrib-v2_01_02_B.xsd"
  "R-9015-evtRetCons-v2_01_02_B.xsd"
  "R-4010-evt4010PagtoBeneficiarioPF-v2_01_02_C.xsd"
  "evt1050TabLig-v2_01_02.xsd"
  "evt4010PagtoBeneficiarioPF-v2_01_02.xsd"
  "evt4020PagtoBeneficiarioPJ-v2_01_02.xsd"
  "evt4040PagtoBenefNaoIdentificado-v2_01_02.xsd"
  "evt4080RetencaoRecebimento-v2_01_02.xsd"
  "evt4099FechamentoDirf-v2_01_02.xsd"
  "evtAquisicaoProdRural-v2_01_01.xsd"
  "evtAquisicaoProdRural-v2_01_02.xsd"
  "evtEspDesportivo-v2_01_02.xsd"
  "evtExclusao-v2_01_02.xsd"
  "evtFechamento-v2_01_02.xsd"
  "evtInfoContribuinte-v2_01_02.xsd"
  "evtInfoCPRB-v2_01_02.xsd"
  "evtInfoProdRural-v2_01_02.xsd"
  "evtPrestadorServicos-v2_01_02.xsd"
  "evtReabreEvPer-v2_01_02.xsd"
  "evtRecursoRecebidoAssociacao-v2_01_02.xsd"
  "evtRecursoRepassadoAssociacao-v2_01_02.xsd"
  "evtTabProcesso-v2_01_02.xsd"
  "evtTomadorServicos-v2_01_02.xsd"
  "retornoTotalizadorContribuinte-v2_01_02.xsd"
  "retornoTotalizadorEvento-v2_01_02.xsd")
set(FISCAL_REINF_RESOURCES)
foreach(file IN LISTS FISCAL_REINF_FILES)
  if(file STREQUAL "xmldsig-core-schema.xsd")
    set(resource reinf_xmldsig)
  elseif(file STREQUAL "R-1000-evtInfoContribuinte-v2_01_01.xsd")
    set(resource reinf_R_1000evtInfoContribuinte_v2_01_01)
  else()
    string(REGEX REPLACE "\\.xsd$" "" resource "${file}")
    string(REPLACE "-" "_" resource "reinf_${resource}")
  endif()
  list(APPEND FISCAL_REINF_RESOURCES ${resource})
endforeach()

# Fails naming every listed file the package folder lacks.
function(fiscal_check_schemas dir)
  set(missing)
  foreach(file IN LISTS FISCAL_CTE_FILES)
    if(NOT EXISTS "${dir}/CTe/${file}")
      list(APPEND missing "CTe/${file}")
    endif()
  endforeach()
  foreach(file IN LISTS FISCAL_MDFE_FILES)
    if(NOT EXISTS "${dir}/MDFe/${file}" AND NOT file IN_LIST FISCAL_MDFE_OPTIONAL_FILES)
      list(APPEND missing "MDFe/${file}")
    endif()
  endforeach()
  foreach(file IN LISTS FISCAL_REINF_FILES)
    if(NOT EXISTS "${dir}/Reinf/${file}")
      list(APPEND missing "Reinf/${file}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "FISCAL_SCHEMAS_DIR (${dir}) lacks these schema files:\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND FISCAL_SCHEMAS_DIR)
  fiscal_check_schemas("${FISCAL_SCHEMAS_DIR}")
endif()
