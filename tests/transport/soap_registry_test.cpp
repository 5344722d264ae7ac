// The SOAP declarations registered at start-up.
#include <gtest/gtest.h>

#include <algorithm>

#include "transport/soap/uRegistroSOAP.h"

namespace {

TEST(RegistroSOAP, InterfacesWithTheirGuidsAndExternalNames)
{
    // The second call must leave the registry as the first one filled it. A repeat that registered
    // again would change the count below and the per-unit counts further down.
    RegistraInterfacesSOAP();
    RegistraInterfacesSOAP();  // once per process
    const auto& r = soap::registry::instance();
    // The number is the 15 interfaces listed next plus the two named nfse, which are looked up
    // with their unit below. A newly registered interface has to raise it.
    EXPECT_EQ(r.interfaces().size(), 17u);
    const std::vector<std::pair<std::string, std::string>> guids = {
        {"ServicoSolucaoErro", "{9C888CF6-6275-DD0E-792B-B08C4D8C5A48}"},
        {"ServicosDiversos", "{EF2AF3BD-4F0E-D25C-0492-45459ACC85F8}"},
        {"BnConexao", "{14151A0D-8F76-2EED-3504-10134C3D0B00}"},
        {"NfeRecepcao2", "{939396EF-74EB-2E16-5594-B5005DE7CCB9}"},
        {"Servicos", "{2A7BD3ED-F011-795A-854D-3968DF57C2AA}"},
        {"ServicoSubway", "{7B9B8B82-119F-BC55-0A0C-F3627A5F59A4}"},
        {"dgrp_ws_IntegracaoSeller7Soap", "{54A3D22C-175D-C565-2A48-50CC4766861D}"},
        {"wsIntegracaoTorvikSoap", "{201E0146-5823-9994-4C7E-4C208B498475}"},
        {"WSIntegracaoTorvik", "{0FEF17F8-1DE6-886F-D81E-C12F9C3B4C81}"},
        {"WSRastreamento", "{080186FA-9261-0A1B-E013-23FD00F196BC}"},
        {"IServiceUseCase", "{C81AC9AC-8E17-AC97-29F8-E1FCDFDE9940}"},
        {"ValidadorDimeSoap", "{394AD3D1-B78C-B027-772A-860A660F8441}"},
        {"ConsultaProdutosSoap", "{F9065FEC-0760-C21D-BE79-AD4C0118F365}"},
        {"ConsultaProdutosHttpGet", "{3B7499E4-4314-F46B-E2E1-6960CB9A6B7E}"},
        {"ConsultaProdutosHttpPost", "{07CF767A-519E-525A-EFC7-4F3AE58AE38D}"}};
    // The assertion on the pointer ends the test before a missing name is dereferenced, and prints
    // which name was not found.
    for (const auto& [name, guid] : guids) {
        const auto* i = r.find_interface(name);
        ASSERT_TRUE(i) << name;
        EXPECT_EQ(i->guid, guid) << name;
    }
    // Two units register an interface under the same name, nfse, so the name alone does not
    // identify it. The second argument picks the unit, and the two GUIDs show that neither
    // registration replaced the other.
    EXPECT_EQ(r.find_interface("nfse", "uSOAPNfseBocaiuva")->guid, "{42E830B9-CC1D-EB58-0FB2-163927EA6EB0}");
    EXPECT_EQ(r.find_interface("nfse", "uSOAPNfseArrecadaNet")->guid, "{DFCCC8BB-9EFE-EAD5-3C3B-D53FC7ADCC59}");

    // The remotable classes and arrays of each unit.
    const std::vector<std::pair<std::string, int>> per_unit = {
        {"WSServicoSolucaoErro", 5}, {"WSServicosDiversos", 6}, {"WSNfeRecepcao2", 5},
        {"WSServicos", 1}, {"uWSRastreamento", 3}, {"WSEquals", 1}, {"uSOAPNfseBocaiuva", 22},
        {"uSOAPNfseArrecadaNet", 6}, {"wsValidadorDime", 3}, {"WSConsultaProdutoXML", 1}};
    // The lambda takes the unit through an init capture because C++17 does not let a lambda
    // capture a structured binding directly.
    for (const auto& [unit, count] : per_unit)
        EXPECT_EQ(std::count_if(r.types().begin(), r.types().end(),
                                [&u = unit](const soap::remotable_type& t) { return t.unit == u; }),
                  count) << unit;

    const auto* resposta = r.find_type("tHttpResponse");
    ASSERT_TRUE(resposta);
    // The size is asserted, not just expected, because the next lines index the second property.
    ASSERT_EQ(resposta->properties.size(), 2u);
    // A name with a trailing underscore in the code keeps its plain form for the wire: message_
    // travels as message, and the type string_ below as string.
    EXPECT_EQ(resposta->properties[1].name, "message_");
    EXPECT_EQ(resposta->properties[1].external_name, "message");
    const auto* texto = r.find_type("string_");
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->xml_name, "string");

    const auto* seller = r.find_interface("dgrp_ws_IntegracaoSeller7Soap");
    EXPECT_EQ(seller->operations[0].return_element, "XmlIntegracaoResult");
    EXPECT_EQ(seller->options, soap::ioDocument);
    EXPECT_EQ(r.find_interface("IServiceUseCase")->soap_action,
              "RelatoriosConciliacao/IServiceUseCase/GeraRelatorioConciliacao");
    EXPECT_EQ(r.find_type("Array_Of_Rastreamento")->options, soap::xoInlineArrays);
    // As with nfse, input and output are looked up together with their unit, so the answer does
    // not depend on which unit registered such a name first.
    EXPECT_EQ(r.find_type("input", "uSOAPNfseBocaiuva")->options, soap::xoLiteralParam);
    EXPECT_EQ(r.find_type("Rastreamento")->properties[0].flags, soap::pfNillable);
    EXPECT_EQ(r.find_type("output", "uSOAPNfseArrecadaNet")->properties[0].flags, soap::pfUnqualified);
}

}  // namespace
