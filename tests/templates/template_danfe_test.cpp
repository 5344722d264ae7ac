/*
 * Checks the stored layout of the DANFE, the printed form of a Brazilian electronic invoice, as
 * the template provider delivers it. The provider's lines are joined and parsed once into a
 * component tree, and the tests read that shared constant tree. Expected values sit in tables, one
 * per band or region, and small helpers compare a part of the tree with its table and a context of
 * layer, pipeline and band. The tests go from the report's settings to its bands, nested
 * sub-reports, footer, fonts, data fields and finally the Pascal source of its event handlers.
 */
#include "templates/default_templates.h"
#include "templates/uScriptTemplatePadrao.h"

#include <gtest/gtest.h>

#include "tests/templates/template_tables.h"

using namespace templates;
using namespace tabela;

namespace {

// The DANFE as a report engine would read it: the provider's lines without their marks.
const component& danfe()
{
    // The lambda runs on the first call and its result stays for the rest of the process, so the
    // tests share one parsed tree and pay for parsing once. Being const, the tree cannot be
    // changed by one test for the next. If the provider or the parser throws, the static stays
    // uninitialised and the next call tries again, so each test that needs the report fails by
    // itself.
    static const component report = [] {
        const auto list = TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDanfe();
        // The length comes from the string itself because the mark is more than one byte in UTF-8,
        // where it takes two. Cutting a single character would leave half of it at the end of the
        // line.
        const std::string marca = "\u00A7";
        std::string texto;
        // The cut is by length: the last bytes of a line are dropped without comparing them with
        // the mark, so each line has to end in it. With a two-byte mark, a line holding "end" is
        // five bytes long and substr(0, 3) gives back "end". The CRLF is added here because the
        // list holds the lines separately and the parser takes one text.
        for (const auto& item : *list)
            texto += item.substr(0, item.size() - marca.size()) + "\r\n";
        // The parser sees the joined text, not single lines, since a component spans many lines
        // from its opening to its end.
        return read_report_text(texto);
    }();
    // Callers may keep references and pointers into this tree, because the static object outlives
    // every test.
    return report;
}

// The component tables of the invoice printout, row by row as they read.
const std::vector<linha> titulo = {
    {"Shape4", "Shape", "rounded box", 150019, 1852, 37835, 14817, "", "", ""},
    {"Shape2", "Shape", "rounded box", 2117, 7938, 28310, 8467, "", "", ""},
    {"Shape3", "Shape", "rounded box", 30163, 7938, 119856, 8467, "", "", ""},
    {"Shape1", "Shape", "rounded box", 2117, 1852, 147902, 6350, "", "", ""},
    {"Label36", "Label", "\"RECEBEMOS DE (RAZAO SOCIAL DO EMITENTE), OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO\"", 3440, 3969, 145257, 2498, "6", "", "fixed size"},
    {"Label37", "Label", "\"DATA DE RECEBIMENTO\"", 3440, 8202, 48260, 4233, "5", "", ""},
    {"Label38", "Label", "\"IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR\"", 31221, 8202, 99060, 4233, "5", "", ""},
    {"Label39", "Label", "\"NF-e\"", 150548, 2910, 36513, 4233, "8 bold", "C", "fixed size"},
    {"Label40", "Label", "\"Nº. 000001\"", 150548, 7408, 36513, 4233, "8 bold", "C", "fixed size"},
    {"Label41", "Label", "\"SÉRIE 001\"", 150548, 11642, 36513, 4233, "8 bold", "C", "fixed size"},
};

// The numbers are left, top, width and height, and neighbouring boxes share edges: Shape10 starts
// at 33338 and is 44979 wide, which gives 78317, the left of Shape11, and that one ends at 112184,
// where Shape12 begins. Moving one box therefore means changing its neighbours' rows too. A row
// names a pipeline after the field only where it differs from the one in the context. lblProtocolo
// and dbtCodBarraDadosNFe lie over each other at top 43127, which is why one of them is stored
// hidden.
const std::vector<linha> cabecalho = {
    {"Shape12", "Shape", "rounded box", 112184, 16404, 74613, 7408, "", "", ""},
    {"Shape11", "Shape", "rounded box", 78317, 39952, 33867, 7408, "", "", ""},
    {"Shape10", "Shape", "rounded box", 33338, 39952, 44979, 7408, "", "", ""},
    {"Shape5", "Shape", "box", 2117, 265, 85196, 32015, "", "", ""},
    {"Shape6", "Shape", "box", 112184, 265, 74613, 16404, "", "", ""},
    {"DBBarCode1", "DBBarCode", "`num_chave`", 114300, 2117, 70379, 12700, "8 Courier New", "", ""},
    {"DBText1", "DBText", "`des_logradouro` / `ppBDEPipelineDadosEmitente`", 28046, 11650, 57679, 2540, "6 Verdana", "C", ""},
    {"DBText5", "DBText", "`nom_bairro` / `ppBDEPipelineDadosEmitente`", 28840, 15354, 24077, 4233, "6 Verdana", "R", ""},
    {"DBText2", "DBText", "`nom_razao_social` / `ppBDEPipelineDadosEmitente`", 5556, 2381, 80963, 8202, "7 bold Verdana", "C", "word wrap"},
    {"DBText3", "DBText", "`nom_cidade` / `ppBDEPipelineDadosEmitente`", 54769, 15354, 30956, 2540, "6 Verdana", "", ""},
    {"DBText4", "DBText", "`sgl_estado` / `ppBDEPipelineDadosEmitente`", 65617, 15354, 6879, 2910, "6 Verdana", "", ""},
    {"Label1", "Label", "\"Telefone/Fax:\"", 40746, 18529, 15346, 4233, "6 Verdana", "", ""},
    {"DBText6", "DBText", "`num_telefone` / `ppBDEPipelineDadosEmitente`", 58208, 18529, 17198, 2646, "6 Verdana", "R", ""},
    {"Label3", "Label", "\"CEP:\"", 45244, 21968, 10054, 4233, "6 Verdana", "", ""},
    {"DBText7", "DBText", "`num_cep` / `ppBDEPipelineDadosEmitente`", 51858, 21968, 17198, 4233, "6 Verdana", "", ""},
    {"Label4", "Label", "\"DANFE\"", 88371, 0, 23283, 4233, "10 bold Verdana", "C", "fixed size"},
    {"Label5", "Label", "\"Documento Auxiliar da\"", 88106, 4498, 23548, 4233, "5 Verdana", "C", "fixed size"},
    {"Label6", "Label", "\"Nota Fiscal Eletrônica\"", 88106, 7144, 23548, 3440, "5 Verdana", "C", "fixed size"},
    {"Label7", "Label", "\"SAIDA\"", 88106, 12435, 23548, 4233, "10 bold Verdana", "C", "fixed size"},
    {"Label9", "Label", "\"N.º: 000001\"", 88106, 18521, 23283, 4233, "7 bold Verdana", "C", "fixed size"},
    {"Label10", "Label", "\"SÉRIE: 001\"", 88106, 22490, 23283, 4233, "7 bold Verdana", "C", "fixed size"},
    {"SystemVariable1", "SystemVariable", "page set description", 87842, 27517, 24342, 4233, "7 Verdana", "C", ""},
    {"Shape8", "Shape", "rounded box", 1852, 32544, 110331, 7408, "", "", ""},
    {"Label11", "Label", "\"NATUREZA DA OPERAÇÃO\"", 3175, 32808, 24871, 4233, "4", "", "fixed size"},
    {"Shape9", "Shape", "rounded box", 1852, 39952, 31485, 7408, "", "", ""},
    {"Label12", "Label", "\"INSCRIÇÃO ESTADUAL\"", 3175, 40217, 24871, 4233, "4", "", "fixed size"},
    {"Label13", "Label", "\"INS. ESTADUAL DO SUBSTITUTO TRIBUTÁRIO\"", 34396, 40217, 43656, 4233, "4", "", "fixed size"},
    {"Label14", "Label", "\"CNPJ\"", 79375, 40217, 24871, 4233, "4", "", "fixed size"},
    {"Label15", "Label", "\"CHAVE DE ACESSO DA NF-e P/ CONSULTA DE AUTENTICIDADE NO SITE \" and the host name of the national NF-e portal in capitals", 113506, 16933, 69850, 4233, "4", "", "fixed size"},
    {"DBText8", "DBText", "`num_chave`", 113242, 20108, 72231, 4233, "7 bold", "C", "format \"9999 9999 9999 9999 9999 9999 9999 9999 9999 9999 9999;0; \""},
    {"Region1", "Region", "region", 0, 47096, 190000, 84931, "", "", "stretches; band width"},
    {"DBText24", "DBText", "`des_natureza_operacao`", 3175, 36777, 106627, 4233, "7", "", ""},
    {"DBText25", "DBText", "`num_insc_estadual` / `ppBDEPipelineDadosEmitente`", 2910, 44186, 29369, 4233, "7", "", ""},
    {"DBText26", "DBText", "`num_cnpj` / `ppBDEPipelineDadosEmitente`", 79375, 44186, 29369, 4233, "7", "", "format \"00.000.000/0000-00;0;\""},
    {"DBText69", "DBText", "`num_insc_substituto_trib` / `ppBDEPipelineDadosEmitente`", 34396, 44186, 43127, 4233, "7", "", ""},
    {"Shape7", "Shape", "box", 112184, 23548, 74613, 16404, "", "", ""},
    {"Shape61", "Shape", "rounded box", 112184, 39952, 74613, 7408, "", "", ""},
    {"Label2", "Label", "\"DADOS DA NF-e\"", 113506, 40217, 47096, 4233, "4", "", "fixed size"},
    {"dbtCodBarraDadosNFe", "DBText", "`num_cod_dados_nfe`", 112448, 43127, 74083, 4233, "7 bold Device Font 17cpi", "C", "format \"9999 9999 9999 9999 9999 9999 9999 9999 9999;0; \"; hidden"},
    {"CodBarraDadosNFe", "DBBarCode", "`num_cod_dados_nfe`", 114300, 25400, 70379, 12700, "8 Courier New", "", "hidden"},
    {"lblProtocolo", "Label", "\"lblProtocolo\"", 113506, 43127, 72231, 2910, "7 bold Device Font 17cpi", "C", "fixed size"},
    {"lblMensagem", "Label", "\"Consulta de autenticidade no portal nacional da NF-e \", the web address of the national NF-e portal and \" ou no site da Sefaz Autorizadora\"", 114300, 25665, 69586, 12435, "8", "C", "fixed size; word wrap"},
    {"Image1", "Image", "larger logo picture", 5556, 10589, 17992, 15610, "", "", "stretches; no aspect ratio"},
};

// The contents of Region1 have a table of their own because they are children of the region, not
// of the band. Their positions still count from the top of the band: the region starts at 47096
// and its first caption, Label16, is at 47890. The rows of boxes follow one another by their
// height of 7408, as in 51065, 58473 and 65881. SubReport3 has to stay within the frame of
// Shape25, which ends at 87842; it ends at 87577.
const std::vector<linha> regiao_cabecalho = {
    {"Shape48", "Shape", "rounded box", 2117, 123825, 21167, 7408, "", "", ""},
    {"Label16", "Label", "\"DESTINATÁRIO/REMETENTE\"", 2117, 47890, 55827, 2910, "6 bold Verdana", "", ""},
    {"Shape13", "Shape", "rounded box", 1852, 51065, 117475, 7408, "", "", ""},
    {"Label17", "Label", "\"NOME/RAZÃO SOCIAL\"", 3175, 51329, 24871, 4233, "4", "", "fixed size"},
    {"Shape14", "Shape", "rounded box", 119327, 51065, 37835, 7408, "", "", ""},
    {"Label18", "Label", "\"CNPJ/CPF\"", 120650, 51329, 24871, 4233, "4", "", "fixed size"},
    {"Shape15", "Shape", "rounded box", 160073, 51065, 26723, 7408, "", "", ""},
    {"Label19", "Label", "\"DATA DA EMISSÃO\"", 161132, 51329, 24871, 4233, "4", "", "fixed size"},
    {"Shape16", "Shape", "rounded box", 1852, 58473, 94456, 7408, "", "", ""},
    {"Label20", "Label", "\"ENDEREÇO\"", 3175, 58738, 24871, 4233, "4", "", "fixed size"},
    {"Shape17", "Shape", "rounded box", 96309, 58473, 35190, 7408, "", "", ""},
    {"Label21", "Label", "\"BAIRRO/DESTRITO\"", 97631, 58738, 24871, 4233, "4", "", "fixed size"},
    {"Shape18", "Shape", "rounded box", 131498, 58473, 25665, 7408, "", "", ""},
    {"Label22", "Label", "\"CEP\"", 132821, 58738, 22490, 4233, "4", "", "fixed size"},
    {"Shape19", "Shape", "rounded box", 160073, 58473, 26723, 7408, "", "", ""},
    {"Label23", "Label", "\"DATA DA ENTRADA\"", 161132, 58738, 24871, 4233, "4", "", "fixed size"},
    {"Shape20", "Shape", "rounded box", 1852, 65881, 44450, 7408, "", "", ""},
    {"Label24", "Label", "\"MUNICÍPIO\"", 3175, 66146, 24871, 4233, "4", "", "fixed size"},
    {"Shape201", "Shape", "rounded box", 46302, 65881, 44450, 7408, "", "", ""},
    {"Label25", "Label", "\"FONE/FAX\"", 47625, 66146, 24871, 4233, "4", "", "fixed size"},
    {"Shape202", "Shape", "rounded box", 90752, 65881, 11113, 7408, "", "", ""},
    {"Label26", "Label", "\"UF\"", 92075, 66146, 9260, 4233, "4", "", "fixed size"},
    {"Shape203", "Shape", "rounded box", 101865, 65881, 55298, 7408, "", "", ""},
    {"Label27", "Label", "\"INSCRIÇÃO ESTADUAL\"", 103188, 66146, 24871, 4233, "4", "", "fixed size"},
    {"Shape24", "Shape", "rounded box", 160073, 65881, 26723, 7408, "", "", ""},
    {"Label28", "Label", "\"DATA DE SAÍDA\"", 161132, 66146, 24871, 4233, "4", "", "fixed size"},
    {"Label29", "Label", "\"FATURA/DUPLICATA\"", 2117, 73290, 40640, 2910, "6 bold Verdana", "", "fixed size"},
    {"Shape25", "Shape", "rounded box", 1852, 76465, 184415, 11377, "", "", ""},
    {"Label30", "Label", "\"CÁLCULO DO IMPOSTO\"", 2117, 87842, 45720, 2910, "6 bold Verdana", "", "fixed size"},
    {"Shape204", "Shape", "rounded box", 1852, 91017, 31485, 7408, "", "", ""},
    {"Label31", "Label", "\"BASE DE CÁLCULO DO ICMS\"", 3175, 91281, 26988, 4233, "4", "", "fixed size"},
    {"Shape27", "Shape", "rounded box", 33338, 91017, 34131, 7408, "", "", ""},
    {"Label32", "Label", "\"VALOR DO ICMS\"", 34660, 91281, 26988, 4233, "4", "", "fixed size"},
    {"Shape28", "Shape", "rounded box", 67469, 91017, 45773, 7408, "", "", ""},
    {"Label33", "Label", "\"BASE DE CÁLCULO DO ICMS SUBSTITUIÇÃO\"", 68792, 91281, 43392, 4233, "4", "", "fixed size"},
    {"Shape29", "Shape", "rounded box", 113242, 91017, 34131, 7408, "", "", ""},
    {"Label34", "Label", "\"VALOR DO ICMS SUBSTITUIÇÃO\"", 114565, 91281, 32015, 4233, "4", "", "fixed size"},
    {"Shape30", "Shape", "rounded box", 147373, 91017, 38894, 7408, "", "", ""},
    {"Label35", "Label", "\"VALOR TOTAL DOS PRODUTOS\"", 148696, 91281, 32015, 4233, "4", "", "fixed size"},
    {"Shape31", "Shape", "rounded box", 1852, 98425, 24342, 7408, "", "", ""},
    {"Label42", "Label", "\"VALOR DO FRETE\"", 3175, 98690, 19315, 4233, "4", "", "fixed size"},
    {"Shape32", "Shape", "rounded box", 26194, 98425, 24342, 7408, "", "", ""},
    {"Label43", "Label", "\"VALOR DO SEGURO\"", 27517, 98690, 19315, 4233, "4", "", "fixed size"},
    {"Shape33", "Shape", "rounded box", 50536, 98425, 28840, 7408, "", "", ""},
    {"Label44", "Label", "\"DESCONTO\"", 51858, 98690, 19315, 4233, "4", "", "fixed size"},
    {"Shape34", "Shape", "rounded box", 79375, 98425, 36777, 7408, "", "", ""},
    {"Label45", "Label", "\"OUTRAS DESPESAS ACESSÓRIAS\"", 80698, 98690, 35190, 4233, "4", "", "fixed size"},
    {"Shape35", "Shape", "rounded box", 116152, 98425, 31221, 7408, "", "", ""},
    {"Label46", "Label", "\"VALOR DO IPI\"", 117475, 98690, 19315, 4233, "4", "", "fixed size"},
    {"Shape301", "Shape", "rounded box", 147373, 98425, 38894, 7408, "", "", ""},
    {"Label47", "Label", "\"VALOR TOTAL DA NOTA\"", 148696, 98690, 32015, 4233, "4", "", "fixed size"},
    {"Label301", "Label", "\"TRANSPORTADOR/VOLUMES TRANSPORTADOS\"", 2117, 105834, 60325, 2910, "6 bold Verdana", "", "fixed size"},
    {"Shape37", "Shape", "rounded box", 2117, 109009, 75142, 7408, "", "", ""},
    {"Label49", "Label", "\"RAZÃO SOCIAL\"", 3440, 109273, 35190, 4233, "4", "", "fixed size"},
    {"Shape38", "Shape", "rounded box", 77258, 109009, 20638, 7408, "", "", ""},
    {"Label50", "Label", "\"FRETE POR CONTA\"", 78581, 109273, 19315, 4233, "4", "", "fixed size"},
    {"Label501", "Label", "\"0 - EMITENTE\"", 78052, 111654, 12965, 2117, "4", "", "fixed size"},
    {"Label52", "Label", "\"1 - DESTINATÁRIO\"", 78052, 113771, 12700, 2381, "4", "", "fixed size"},
    {"Shape21", "Shape", "box", 92075, 111654, 4498, 3969, "", "", ""},
    {"Shape40", "Shape", "rounded box", 97896, 109009, 20638, 7408, "", "", ""},
    {"Label502", "Label", "\"CÓDIGO ANTT\"", 99219, 109273, 18785, 4233, "4", "", "fixed size"},
    {"Shape41", "Shape", "rounded box", 118534, 109009, 22225, 7408, "", "", ""},
    {"Label503", "Label", "\"PLACA DO VEÍCULO\"", 119856, 109273, 19315, 4233, "4", "", "fixed size"},
    {"Shape42", "Shape", "rounded box", 140759, 109009, 11113, 7408, "", "", ""},
    {"Label55", "Label", "\"UF\"", 142082, 109273, 9260, 4233, "4", "", "fixed size"},
    {"Shape43", "Shape", "rounded box", 151871, 109009, 34396, 7408, "", "", ""},
    {"Label56", "Label", "\"CNPJ/CPF\"", 153194, 109273, 13229, 4233, "4", "", "fixed size"},
    {"Shape44", "Shape", "rounded box", 2117, 116417, 75142, 7408, "", "", ""},
    {"Label57", "Label", "\"ENDEREÇO\"", 3440, 116681, 35190, 4233, "4", "", "fixed size"},
    {"Shape205", "Shape", "rounded box", 77258, 116417, 57944, 7408, "", "", ""},
    {"Label58", "Label", "\"MUNICÍPIO\"", 78581, 116681, 24871, 4233, "4", "", "fixed size"},
    {"Shape46", "Shape", "rounded box", 135202, 116417, 11113, 7408, "", "", ""},
    {"Label59", "Label", "\"UF\"", 136525, 116681, 9260, 4233, "4", "", "fixed size"},
    {"Shape47", "Shape", "rounded box", 146315, 116417, 39952, 7408, "", "", ""},
    {"Label60", "Label", "\"INSCRIÇÃO ESTADUAL\"", 147638, 116681, 29369, 4233, "4", "", "fixed size"},
    {"Label61", "Label", "\"QUANTIDADE\"", 3440, 124090, 19315, 4233, "4", "", "fixed size"},
    {"Shape49", "Shape", "rounded box", 23283, 123825, 29898, 7408, "", "", ""},
    {"Label62", "Label", "\"ESPÉCIE\"", 24606, 124090, 19315, 4233, "4", "", "fixed size"},
    {"Shape50", "Shape", "rounded box", 53181, 123825, 29898, 7408, "", "", ""},
    {"Label63", "Label", "\"MARCA\"", 54504, 124090, 19315, 4233, "4", "", "fixed size"},
    {"Shape51", "Shape", "rounded box", 83079, 123825, 34396, 7408, "", "", ""},
    {"Label64", "Label", "\"NUMERAÇÃO\"", 84402, 124090, 19315, 4233, "4", "", "fixed size"},
    {"Shape52", "Shape", "rounded box", 117475, 123825, 34396, 7408, "", "", ""},
    {"Label65", "Label", "\"PESO BRUTO\"", 118798, 124090, 19315, 4233, "4", "", "fixed size"},
    {"Shape53", "Shape", "rounded box", 151871, 123825, 34396, 7408, "", "", ""},
    {"Label66", "Label", "\"PESO LÍQUIDO\"", 153194, 124090, 19315, 4233, "4", "", "fixed size"},
    {"DBText27", "DBText", "`nom_destinatario` / `ppBDEPipelineDadosDestinatario`", 2910, 55298, 110596, 4233, "7", "", ""},
    {"DBText28", "DBText", "`num_cnpj_cpf` / `ppBDEPipelineDadosDestinatario`", 120650, 55298, 35190, 4233, "7", "", ""},
    {"DBText29", "DBText", "`des_logradouro` / `ppBDEPipelineDadosDestinatario`", 2910, 62706, 91811, 4233, "7", "", ""},
    {"DBText30", "DBText", "`nom_bairro` / `ppBDEPipelineDadosDestinatario`", 97631, 62706, 32544, 4233, "7", "", ""},
    {"DBText301", "DBText", "`num_cep` / `ppBDEPipelineDadosDestinatario`", 132821, 62706, 22754, 4233, "7", "", ""},
    {"DBText32", "DBText", "`dta_emissao`", 161132, 55298, 22754, 4233, "7", "", "format \"dd/mm/yyyy\""},
    {"DBText33", "DBText", "`dta_saida`", 161132, 70115, 22754, 4233, "7", "", "format \"dd/mm/yyyy\""},
    {"DBText34", "DBText", "`nom_cidade` / `ppBDEPipelineDadosDestinatario`", 3440, 70115, 41804, 4233, "7", "", ""},
    {"DBText35", "DBText", "`num_telefone` / `ppBDEPipelineDadosDestinatario`", 47890, 70115, 41804, 4233, "7", "", ""},
    {"DBText36", "DBText", "`sgl_estado` / `ppBDEPipelineDadosDestinatario`", 92075, 70115, 7938, 4233, "7", "C", ""},
    {"DBText37", "DBText", "`num_ie` / `ppBDEPipelineDadosDestinatario`", 103188, 70115, 38629, 4233, "7", "", ""},
    {"DBText38", "DBText", "`val_base_icms`", 3175, 95250, 28310, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText39", "DBText", "`val_icms`", 34925, 95250, 30427, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText40", "DBText", "`val_base_icms_st`", 69056, 95250, 42863, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText41", "DBText", "`val_icms_st`", 114565, 95250, 31485, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText42", "DBText", "`val_total_produtos`", 148961, 95250, 35190, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText43", "DBText", "`val_frete`", 3704, 102659, 20638, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText44", "DBText", "`val_seguro`", 27781, 102659, 21167, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText45", "DBText", "`val_desconto`", 52123, 102659, 25400, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText46", "DBText", "`val_despesa_acessoria`", 80963, 102659, 33073, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText47", "DBText", "`val_ipi`", 118534, 102659, 27517, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText48", "DBText", "`val_total_nota`", 149490, 102659, 34660, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText49", "DBText", "`nom_transportador`", 3440, 113242, 73025, 4233, "7", "", ""},
    {"DBText50", "DBText", "`num_placa_veiculo`", 119856, 113242, 20373, 2667, "7", "", ""},
    {"DBText501", "DBText", "`sgl_uf_veiculo`", 142082, 113242, 9260, 2667, "7", "C", ""},
    {"DBText52", "DBText", "`num_cnpj_cpf`", 153194, 113242, 31221, 4233, "7", "", ""},
    {"DBText53", "DBText", "`des_logradouro`", 3440, 120650, 73025, 4233, "7", "", ""},
    {"DBText54", "DBText", "`nom_cidade`", 78846, 120650, 55033, 4233, "7", "", ""},
    {"DBText55", "DBText", "`sgl_estado`", 136525, 120650, 9260, 4233, "7", "C", ""},
    {"DBText56", "DBText", "`num_ie_rg_transportadora`", 147638, 120650, 31221, 2667, "7", "", ""},
    {"DBText57", "DBText", "`qtd_volume`", 3440, 127793, 19315, 4233, "7", "C", ""},
    {"DBText58", "DBText", "`des_especie`", 24606, 128059, 27517, 2667, "7", "", ""},
    {"DBText59", "DBText", "`des_marca`", 54504, 128059, 27517, 2667, "7", "", ""},
    {"DBText60", "DBText", "`qtd_peso_bruto`", 118798, 128059, 31485, 4233, "7", "R", "format \"#,0.000;-#,0.000\""},
    {"DBText601", "DBText", "`qtd_peso_liquido`", 153194, 128059, 31221, 4233, "7", "R", "format \"#,0.000;-#,0.000\""},
    {"SubReport3", "SubReport", "sub-report on `ppBDEPipelineDadosDuplicata`", 3175, 76729, 182034, 10848, "", "", ""},
    {"DBText23", "DBText", "`dta_entrada`", 161132, 62706, 22754, 4233, "7", "", "format \"dd/mm/yyyy\""},
    {"DBText71", "DBText", "`ind_tipo_frete`", 93134, 112184, 2910, 2910, "5", "C", ""},
    {"DBText72", "DBText", "`des_numeracao`", 84402, 128059, 31485, 2646, "7", "", ""},
};

// One instalment fills one column of its report. The last field ends at 30692 + 14817 = 45509,
// inside the column width of 46500, and 265 + 3175 = 3440 is exactly the height of the band that
// holds the three fields. A wider or taller field would need the column or the band changed with
// it.
const std::vector<linha> duplicatas = {
    {"DBText66", "DBText", "`num_duplicata`", 0, 265, 15346, 3175, "7", "", ""},
    {"DBText67", "DBText", "`dta_vencimento`", 16140, 265, 12435, 3175, "7", "", "format \"dd/mm/yyyy\""},
    {"DBText68", "DBText", "`val_duplicata`", 30692, 265, 14817, 3175, "7", "", "format \"#,0.00;-#,0.00\""},
};

// The main detail band prints nothing by itself; the item table hangs entirely from this
// sub-report. Its height of 40217 fits the band's stored 40746.
const std::vector<linha> detalhe = {
    {"SubReport1", "SubReport", "sub-report on `ppBDEPipelineDadosNota`", 0, 0, 190000, 40217, "", "", ""},
};

// The vertical rules of the item table, drawn behind the rows by the band that holds the items'
// sub-report. They carry the stretch and reprint settings so that they follow the band as the item
// list grows or runs on to another page. Their height of 52388 equals the stored height of the
// band. Line31 lies on the same left edge as Line4 but has none of these settings, so its last
// column is empty.
const std::vector<linha> tabela_itens = {
    {"SubReport2", "SubReport", "sub-report on `ppBDEPipelineDadosItem`", 0, 0, 190000, 52388, "", "", ""},
    {"Line12", "Line", "line (bottom)", 2117, 0, 184150, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line3", "Line", "line (left)", 12435, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line4", "Line", "line (left)", 2117, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line6", "Line", "line (left)", 69321, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line8", "Line", "line (left)", 84667, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line101", "Line", "line (right)", 184944, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line10", "Line", "line (left)", 90752, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line102", "Line", "line (left)", 98425, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line15", "Line", "line (left)", 106627, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line17", "Line", "line (left)", 117740, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line20", "Line", "line (left)", 128059, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line201", "Line", "line (left)", 139965, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line23", "Line", "line (left)", 151871, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line25", "Line", "line (left)", 162984, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line27", "Line", "line (left)", 172244, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line29", "Line", "line (left)", 179388, 0, 1588, 52388, "", "", "band height; stretches with band; reprinted on overflow"},
    {"Line31", "Line", "line (left)", 2117, 0, 1588, 52388, "", "", ""},
};

// The captions above the item columns. The thirteen lines here use the same left positions as the
// rules in tabela_itens, for instance 12435, 69321 and 179388, so a column has to be moved in both
// tables or the heading no longer meets its rule. The frame, Shape60, ends at 2117 + 184415 =
// 186532, which is also where the right-hand rule Line101 ends: 184944 + 1588. The two rate
// columns stack two short labels, at 3969 and 6085, to fit their narrow width.
const std::vector<linha> cabecalho_grupo = {
    {"Label303", "Label", "\"DADOS DO PRODUTO/SERVIÇO\"", 2117, 0, 45773, 2910, "6 bold Verdana", "", "fixed size"},
    {"Shape60", "Shape", "rounded box", 2117, 2910, 184415, 5556, "", "", ""},
    {"Label74", "Label", "\"CÓD.PROD.\"", 2646, 3969, 9525, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line2", "Line", "line (left)", 12435, 3175, 1588, 5821, "", "", ""},
    {"Label75", "Label", "\"DESCRIÇÃO DO PRODUTO / SERVIÇO\"", 13229, 3969, 55033, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line5", "Line", "line (left)", 69321, 3175, 1588, 5821, "", "", ""},
    {"Label76", "Label", "\"NCM\"", 69850, 3969, 12965, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line7", "Line", "line (left)", 84667, 2910, 1588, 5821, "", "", ""},
    {"Label77", "Label", "\"CST\"", 85196, 3969, 5292, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line9", "Line", "line (left)", 90752, 3175, 1588, 5821, "", "", ""},
    {"Label78", "Label", "\"CFOP\"", 91281, 3969, 6879, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line13", "Line", "line (left)", 98425, 2910, 1588, 5821, "", "", ""},
    {"Label79", "Label", "\"UNIDADE\"", 98954, 3969, 7408, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line16", "Line", "line (left)", 106627, 2910, 1588, 5821, "", "", ""},
    {"Label80", "Label", "\"QUANTIDADE\"", 106892, 3969, 10583, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line18", "Line", "line (left)", 117740, 3175, 1588, 5821, "", "", ""},
    {"Label801", "Label", "\"V.UNITÁRIO\"", 118269, 3969, 9790, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line19", "Line", "line (left)", 128059, 3175, 1588, 5821, "", "", ""},
    {"Label82", "Label", "\"V.TOTAL\"", 128588, 3969, 10583, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line22", "Line", "line (left)", 139965, 2910, 1588, 5821, "", "", ""},
    {"Label83", "Label", "\"BC ICMS\"", 140494, 3969, 10583, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line24", "Line", "line (left)", 151871, 2910, 1588, 5821, "", "", ""},
    {"Label84", "Label", "\"V. ICMS\"", 152400, 3969, 8467, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line26", "Line", "line (left)", 162984, 3175, 1588, 5821, "", "", ""},
    {"Label85", "Label", "\"V. IPI\"", 163513, 3969, 5556, 4233, "4 bold Verdana", "", "fixed size"},
    {"Line28", "Line", "line (left)", 172244, 3175, 1588, 5821, "", "", ""},
    {"Line30", "Line", "line (left)", 179388, 3175, 1588, 5821, "", "", ""},
    {"Label8", "Label", "\"ALIQ.\"", 173038, 3969, 5821, 2117, "4 bold Verdana", "C", "fixed size"},
    {"Label86", "Label", "\"ICMS\"", 173038, 6085, 5821, 2117, "4 bold Verdana", "C", "fixed size"},
    {"Label87", "Label", "\"ALIQ.\"", 180182, 3969, 5821, 2117, "4 bold Verdana", "C", "fixed size"},
    {"Label89", "Label", "\"IPI\"", 180182, 6085, 5821, 2117, "4 bold Verdana", "C", "fixed size"},
};

// The fields of one item, placed between the rules of tabela_itens: the description runs from
// 13494 to 68527, short of the rule at 69321. DBMemo2 sits under the description with the same
// left and width, and 3175 + 6350 = 9525 is the band's stored height. Totals and taxes use
// "#0.00", which has no thousands separator, so 1234.5 prints as 1234.50, whereas the "#,0.00"
// used elsewhere groups the digits.
const std::vector<linha> itens = {
    {"DBText9", "DBText", "`cod_item`", 2646, 0, 10054, 2910, "5 Verdana", "", ""},
    {"DBText10", "DBText", "`des_item`", 13494, 0, 55033, 2910, "5 Verdana", "", ""},
    {"DBText11", "DBText", "`cod_ncm`", 69586, 0, 12965, 2910, "5 Verdana", "", ""},
    {"DBText12", "DBText", "`cod_cst`", 84931, 0, 5292, 2910, "5 Verdana", "", ""},
    {"DBText13", "DBText", "`num_cfop`", 91017, 0, 8202, 2910, "5 Verdana", "", ""},
    {"DBText14", "DBText", "`sgl_unidade`", 98954, 0, 7408, 2910, "5 Verdana", "", ""},
    {"DBText15", "DBText", "`qtd_item`", 107421, 0, 10054, 2910, "5 Verdana", "R", ""},
    {"DBText16", "DBText", "`val_unitario`", 118269, 0, 9790, 2910, "5 Verdana", "R", "format \"#,0.000;-#,0.000\""},
    {"DBText17", "DBText", "`val_total_item`", 129117, 0, 10583, 2910, "5 Verdana", "R", "format \"#0.00;-#0.00\""},
    {"DBText18", "DBText", "`val_base_icms`", 140759, 0, 10583, 2910, "5 Verdana", "R", "format \"#0.00;-#0.00\""},
    {"DBText19", "DBText", "`val_icms`", 151871, 0, 11113, 2910, "5 Verdana", "R", "format \"#0.00;-#0.00\""},
    {"DBText20", "DBText", "`val_ipi`", 163777, 0, 8202, 2910, "5 Verdana", "R", "format \"#0.00;-#0.00\""},
    {"DBText201", "DBText", "`per_aliquota_icms`", 172773, 0, 6085, 2910, "5 Verdana", "C", ""},
    {"DBText22", "DBText", "`per_aliquota_ipi`", 180182, 0, 5821, 2910, "5 Verdana", "C", ""},
    {"DBMemo2", "DBMemo", "`des_observacao`", 13494, 3175, 55033, 6350, "5 Device Font 17cpi", "", "stretches"},
};

// As with Region1, these are children of a region and not of the footer band. The two large boxes
// end near 45244, where lblContingencia begins, and the lowest text ends at 49477 + 9790 = 59267,
// within the band height of 59796. Shape22 is stored at 14816 and Shape59 at 14817; the table
// keeps such one-unit differences as they are, since rounding them would no longer match the
// template.
const std::vector<linha> regiao_rodape = {
    {"Shape57", "Shape", "rounded box", 114036, 3969, 72231, 7408, "", "", ""},
    {"Label302", "Label", "\"CÁLCULO DO ISSQN\"", 2117, 794, 45773, 2910, "6 bold Verdana", "", "fixed size"},
    {"Shape54", "Shape", "rounded box", 2117, 3969, 37306, 7408, "", "", ""},
    {"Label68", "Label", "\"INSCRIÇÃO MUNICIPAL\"", 3440, 4233, 26988, 4233, "4", "", "fixed size"},
    {"Shape55", "Shape", "rounded box", 39423, 3969, 37306, 7408, "", "", ""},
    {"Label69", "Label", "\"VALOR TOTAL DOS SERVIÇOS\"", 40746, 4233, 30956, 4233, "4", "", "fixed size"},
    {"Shape56", "Shape", "rounded box", 76729, 3969, 37306, 7408, "", "", ""},
    {"Label70", "Label", "\"BASE DE CÁLCULO DO ISSQN\"", 78052, 4233, 30427, 4233, "4", "", "fixed size"},
    {"Label701", "Label", "\"VALOR DO ISSQN\"", 115359, 4233, 30427, 4233, "4", "", "fixed size"},
    {"Label72", "Label", "\"DADOS ADICIONAIS\"", 2117, 11377, 45773, 2910, "6 bold Verdana", "", "fixed size"},
    {"Shape22", "Shape", "rounded box", 1852, 14816, 98161, 30427, "", "", ""},
    {"Shape59", "Shape", "rounded box", 100806, 14817, 86254, 30427, "", "", ""},
    {"Label88", "Label", "\"INFORMAÇÕES COMPLEMENTARES\"", 5556, 15081, 26988, 4233, "4", "", "fixed size"},
    {"DBText62", "DBText", "`num_insc_municipal` / `ppBDEPipelineDadosEmitente`", 3440, 8202, 33602, 2667, "7", "", ""},
    {"DBText63", "DBText", "`val_total_servico`", 40746, 8202, 33602, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText64", "DBText", "`val_base_iss`", 78052, 8202, 33602, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText65", "DBText", "`val_iss`", 115359, 8202, 68792, 4233, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"DBMemo1", "DBMemo", "`des_observacao`", 2910, 17198, 97102, 25135, "7 Device Font 17cpi", "", "stretches; char wrap"},
    {"lblContingencia", "Label", "\"DANFE em Contingência - impresso em decorrência de problemas técnicos\"", 0, 45244, 152929, 4498, "9 bold Device Font 17cpi", "C", "fixed size"},
    {"lblContingencia1", "Label", "issued-by caption", 1852, 49477, 81227, 9790, "8 Device Font 17cpi", "", "fixed size; vertically centred"},
    {"Image2", "Image", "smaller logo picture", 79375, 50535, 8731, 5821, "", "", "no aspect ratio"},
};

// The fields are listed per pipeline in the order in which a walk through the tree first meets
// them, entering a region or sub-report at its own place. That is why des_natureza_operacao comes
// after the fields of Region1: its component follows the region in the header. A repeated field
// appears once, as num_chave does although both a barcode and a text use it. Fields read by the
// event handlers alone, such as num_nota and num_serie, are not listed.
const std::vector<pipeline_fields> pipelines = {
    {"ppBDEPipelineDadosNota",
     {"num_chave", "dta_emissao", "dta_saida", "val_base_icms", "val_icms", "val_base_icms_st", "val_icms_st", "val_total_produtos", "val_frete", "val_seguro", "val_desconto", "val_despesa_acessoria", "val_ipi", "val_total_nota", "nom_transportador", "num_placa_veiculo", "sgl_uf_veiculo", "num_cnpj_cpf", "des_logradouro", "nom_cidade", "sgl_estado", "num_ie_rg_transportadora", "qtd_volume", "des_especie", "des_marca", "qtd_peso_bruto", "qtd_peso_liquido", "dta_entrada", "ind_tipo_frete", "des_numeracao", "des_natureza_operacao", "num_cod_dados_nfe", "val_total_servico", "val_base_iss", "val_iss", "des_observacao"},
     {}},
    {"ppBDEPipelineDadosEmitente",
     {"des_logradouro", "nom_bairro", "nom_razao_social", "nom_cidade", "sgl_estado", "num_telefone", "num_cep", "num_insc_estadual", "num_cnpj", "num_insc_substituto_trib", "num_insc_municipal"},
     {}},
    {"ppBDEPipelineDadosDestinatario",
     {"nom_destinatario", "num_cnpj_cpf", "des_logradouro", "nom_bairro", "num_cep", "nom_cidade", "num_telefone", "sgl_estado", "num_ie"},
     {}},
    {"ppBDEPipelineDadosDuplicata",
     {"num_duplicata", "dta_vencimento", "val_duplicata"},
     {}},
    {"ppBDEPipelineDadosItem",
     {"cod_item", "des_item", "cod_ncm", "cod_cst", "num_cfop", "sgl_unidade", "qtd_item", "val_unitario", "val_total_item", "val_base_icms", "val_icms", "val_ipi", "per_aliquota_icms", "per_aliquota_ipi", "des_observacao"},
     {}},
};

// Verdana faces, lblMensagem and the footer memo print in clWindowText, every other text in
// clBlack; the footer memo alone has the ANSI charset.
contexto em(const char* layer, const char* layer_name, const char* pipeline, int band_type,
            int group_no = -1)
{
    // The values are matched by position, so their order must follow the fields of contexto. The
    // first name list holds the exceptions to the text colour and the second the exceptions to the
    // charset. The group number stays at -1 except for the group header, which passes 0.
    return {true, layer, layer_name, pipeline, band_type, group_no, {"lblMensagem", "DBMemo1"},
            {"DBMemo1"}};
}
// Context for components that belong directly to the main report. The band types used with it are
// 1 for the title, 0 for the header, 4 for the detail and 8 for the footer. The layer names must
// agree with those that confere_camada checks on the same report.
contexto principal(int band_type)
{
    // The pipeline given here is the default for a row that names none, so transporter fields such
    // as `nom_transportador` are expected on the invoice pipeline.
    return em("ppDesignLayer8", "BandLayer8", "ppBDEPipelineDadosNota", band_type);
}

// Flattens the direct children into "name: class" strings in stored order; grandchildren are left
// out. Comparing the whole vector catches a missing, extra, renamed or reordered child in one
// assertion and prints both lists when it fails.
std::vector<std::string> filhos(const component& c)
{
    std::vector<std::string> out;
    for (const auto& f : c.children)
        out.push_back(f.name + ": " + f.class_name);
    return out;
}

// Goes from a sub-report, looked up by the name the tables use, to the report nested inside it.
// Callers then reach the bands through component names.
const component& filho_de(const char* sub_report)
{
    const component& sub = por_nome(danfe(), sub_report);
    // Throws instead of asserting because a gtest ASSERT can only be used in a function returning
    // void, and this one has to return a reference. GoogleTest reports the exception as a failure
    // of the running test, and the check keeps children[0] from being read when there is none.
    if (sub.children.size() != 1)
        throw std::runtime_error(std::string(sub_report) + " should own one child report");
    return sub.children[0];
}

// What is expected of one band. The name is the component name, such as ppTitleBand5, because
// bands are found with child(). The two flags stand for properties that are present in the text
// only when they are set, so false means that the property must be absent.
struct banda_esperada {
    const char* nome;
    const char* classe;
    std::int64_t altura;
    bool dinamica;
    bool oculta;
};

// Checks just the bands in the list and would not notice an additional one; the callers compare
// filhos() first, which covers that. The trace adds the band's name to each failure, as the
// assertions are the same for all of them.
void confere_bandas(const component& dono, const std::vector<banda_esperada>& bandas)
{
    for (const auto& b : bandas) {
        SCOPED_TRACE(b.nome);
        const component* c = dono.child(b.nome);
        // A missing band ends this helper, so the bands after it go unchecked, but the calling
        // test carries on with its next statement.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->class_name, b.classe);
        EXPECT_EQ(get(*c, "mmHeight"), num(b.altura));
        // Presence is compared in both directions. A band marked false fails as soon as it stores
        // a PrintHeight at all, whatever the value, and one marked true fails when the property is
        // missing. Its value is then compared separately.
        EXPECT_EQ(c->find("PrintHeight") != nullptr, b.dinamica);
        if (b.dinamica) {
            EXPECT_EQ(get(*c, "PrintHeight"), id("phDynamic"));
        }
        // Delphi writes a property to the stream only when it differs from its default, so a
        // visible band has no Visible entry and a hidden one stores False.
        EXPECT_EQ(c->find("Visible") != nullptr, b.oculta);
        if (b.oculta) {
            EXPECT_EQ(get(*c, "Visible"), value(false));
        }
    }
}

// The number builds two names: "8" gives the container ppDesignLayers8 and the layer
// ppDesignLayer8 inside it. The given name is the layer's UserName, which the components in the
// tables are also expected to refer to, so a renamed layer has to be changed here and in the
// matching call of em() or principal().
void confere_camada(const component& dono, const std::string& numero, const char* nome)
{
    const component* camadas = dono.child("ppDesignLayers" + numero);
    ASSERT_NE(camadas, nullptr);
    // Exactly one layer is allowed, which also makes the access to children[0] below valid. The
    // braces hold a single element without a comma, so the macro still sees two arguments.
    ASSERT_EQ(filhos(*camadas), std::vector<std::string>{"ppDesignLayer" + numero + ": TppDesignLayer"});
    EXPECT_EQ(get(camadas->children[0], "UserName"), str(nome));
    EXPECT_EQ(get(camadas->children[0], "LayerType"), id("ltBanded"));
}

}  // namespace

// The invoice pipeline feeds the report, while ppBDEPipeline is where the template itself is
// stored; the two settings are easy to confuse. The bottom margin of 15000 differs from the other
// three, which are 10000.
TEST(TemplateDanfe, ReportCarriesItsOwnSettingsOverTheCommonOnes)
{
    const component& r = danfe();
    EXPECT_EQ(r.name, "ppReport");
    // A dotted name addresses a property inside a nested object as it is written in the report
    // text. The pipeline is checked twice because it is stored twice, once as an identifier and
    // once as a quoted name, and the two must agree.
    const std::pair<const char*, value> casos[] = {
        {"DataPipeline", id("ppBDEPipelineDadosNota")},
        {"DataPipelineName", str("ppBDEPipelineDadosNota")},
        {"PrinterSetup.mmMarginTop", num(10000)},
        {"PrinterSetup.mmMarginLeft", num(10000)},
        {"PrinterSetup.mmMarginRight", num(10000)},
        {"PrinterSetup.mmMarginBottom", num(15000)},
        {"Template.DatabaseSettings.DataPipeline", id("ppBDEPipeline")},
        {"Template.DatabaseSettings.Name", str("DANFE")},
        {"Template.DatabaseSettings.TemplateField", str("def_template")},
        {"Units", id("utMillimeters")},
        {"Left", num(152)},
        {"Top", num(313)},
    };
    for (const auto& [nome, valor] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(get(r, nome), valor);
    }
}

// The component numbers are not consecutive, for example ppTitleBand5 beside ppHeaderBand1, and
// they are part of what is checked.
TEST(TemplateDanfe, HoldsItsBandsCodeModuleLayersAndParametersInOrder)
{
    const component& r = danfe();
    const std::vector<std::string> esperados = {
        "ppTitleBand5: TppTitleBand",       "ppHeaderBand1: TppHeaderBand",
        "ppDetailBand9: TppDetailBand",     "ppFooterBand5: TppFooterBand",
        "raCodeModule11: TraCodeModule",    "ppDesignLayers8: TppDesignLayers",
        "ppParameterList1: TppParameterList"};
    ASSERT_EQ(filhos(r), esperados);
    // The heights tie in with the tables. The title band's 16669 is the lower edge of Shape4, 1852
    // + 14817, and the header's 132027 is the end of Region1, 47096 + 84931. A taller box or
    // region therefore needs a new band height as well.
    confere_bandas(r, {{"ppTitleBand5", "TppTitleBand", 16669, false, false},
                       {"ppHeaderBand1", "TppHeaderBand", 132027, true, false},
                       {"ppDetailBand9", "TppDetailBand", 40746, true, false},
                       {"ppFooterBand5", "TppFooterBand", 59796, false, false}});
    confere_camada(r, "8", "BandLayer8");
}

// Each part has its own trace because the same helper runs three times and its messages would not
// tell which table failed.
TEST(TemplateDanfe, TitleAndHeaderHoldTheTableRowsInDrawingOrder)
{
    const component& r = danfe();
    {
        SCOPED_TRACE("title");
        confere(*r.child("ppTitleBand5"), titulo, principal(1));
    }
    {
        SCOPED_TRACE("header");
        confere(*r.child("ppHeaderBand1"), cabecalho, principal(0));
    }
    {
        SCOPED_TRACE("header region");
        // The region is not a direct child of the report, so it is searched for by its user name,
        // whereas the bands above are taken by component name.
        const component& regiao = por_nome(danfe(), "Region1");
        // The region's contents use the header's context unchanged: being inside a region does not
        // alter their band type, layer or default pipeline.
        confere(regiao, regiao_cabecalho, principal(0));
        // This region is told apart from the page by its pen colour, the window colour, while the
        // footer's region uses a clear pen style instead.
        EXPECT_EQ(get(regiao, "Pen.Color"), id("clWindow"));
    }
}

// The sub-report turns off both inherited settings because the instalments are laid out on their
// own small page with zero margins and several columns. With the parent's setup they would take
// its margins of 10000 again.
TEST(TemplateDanfe, InstalmentsPrintInFourColumnsOfTheirChildReport)
{
    const component& sub = por_nome(danfe(), "SubReport3");
    EXPECT_EQ(get(sub, "ParentPrinterSetup"), value(false));
    EXPECT_EQ(get(sub, "ParentWidth"), value(false));
    EXPECT_EQ(get(sub, "PrintBehavior"), id("pbFixed"));

    const component& filho = filho_de("SubReport3");
    EXPECT_EQ(filho.name, "ppChildReport6");
    // The column positions are multiples of the column width, 0, 46500, 93000 and 139500, and are
    // stored as text, so a new width means rewriting the list as well. The template field is in
    // capitals here and in lower case on the main report; both spellings are expected exactly as
    // stored.
    const std::pair<const char*, value> casos[] = {
        {"Columns", num(4)},
        {"mmColumnWidth", num(46500)},
        {"ColumnPositions.Strings", list_value{{str("0"), str("46500"), str("93000"), str("139500")}}},
        {"PrinterSetup.mmMarginTop", num(0)},
        {"PrinterSetup.mmMarginLeft", num(0)},
        {"PrinterSetup.mmMarginRight", num(0)},
        {"PrinterSetup.mmMarginBottom", num(0)},
        {"Units", id("utMillimeters")},
        {"Template.DatabaseSettings.DataPipeline", id("ppBDEPipeline")},
        {"Template.DatabaseSettings.TemplateField", str("DEF_TEMPLATE")},
    };
    for (const auto& [nome, valor] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(get(filho, nome), valor);
    }
    const std::vector<std::string> esperados = {
        "ppColumnHeaderBand1: TppColumnHeaderBand", "ppDetailBand1: TppDetailBand",
        "ppColumnFooterBand1: TppColumnFooterBand", "raCodeModule8: TraCodeModule",
        "ppDesignLayers9: TppDesignLayers"};
    // This assertion comes before the dereferences below. Once the exact list of children has
    // matched, child() finds the column footer, the code module and the detail band by these same
    // names.
    ASSERT_EQ(filhos(filho), esperados);
    confere_bandas(filho, {{"ppColumnHeaderBand1", "TppColumnHeaderBand", 0, false, false},
                           {"ppDetailBand1", "TppDetailBand", 3440, false, false},
                           {"ppColumnFooterBand1", "TppColumnFooterBand", 0, false, false}});
    EXPECT_EQ(get(*filho.child("ppColumnFooterBand1"), "AlignToBottom"), value(true));
    // The child report has an empty code module; the handlers checked in this test suite belong to
    // the module of the main report.
    EXPECT_TRUE(filho.child("raCodeModule8")->children.empty());
    confere_camada(filho, "9", "Foreground7");
    // The instalments need a context of their own because this report has its own layer and reads
    // another pipeline. Band type 4 again means a detail band.
    confere(*filho.child("ppDetailBand1"), duplicatas,
            em("ppDesignLayer9", "Foreground7", "ppBDEPipelineDadosDuplicata", 4));
}

// Follows the nesting from the outside in. The main detail band holds SubReport1, whose child
// report draws the table frame and its headings, and the detail band of that report holds
// SubReport2, whose child report prints the items. Each level has its own layer, and the innermost
// one changes to the item pipeline.
TEST(TemplateDanfe, ItemTableNestsTheItemsUnderAGroupThatNeverBreaks)
{
    const component& r = danfe();
    confere(*r.child("ppDetailBand9"), detalhe, principal(4));
    // A component has two names. SubReport1 is the user name used in the tables, and ppSubReport7
    // is the component name; both have to stay paired.
    EXPECT_EQ(por_nome(r, "SubReport1").name, "ppSubReport7");

    const component& tabela = filho_de("SubReport1");
    EXPECT_EQ(tabela.name, "ppChildReport7");
    EXPECT_EQ(get(tabela, "PrinterSetup.mmMarginBottom"), num(15000));
    EXPECT_EQ(get(tabela, "Units"), id("utMillimeters"));
    const std::vector<std::string> esperados = {
        "ppHeaderBand5: TppHeaderBand", "ppDetailBand10: TppDetailBand",
        "ppGroup1: TppGroup", "raCodeModule10: TraCodeModule",
        "ppDesignLayers11: TppDesignLayers"};
    // Stops the test on a mismatch before the detail band and the group are dereferenced further
    // down.
    ASSERT_EQ(filhos(tabela), esperados);
    // The header band is kept with height 0 and stored invisible, so the column captions come from
    // the group header and not from here.
    confere_bandas(tabela, {{"ppHeaderBand5", "TppHeaderBand", 0, false, true},
                            {"ppDetailBand10", "TppDetailBand", 52388, true, false}});
    confere_camada(tabela, "11", "Foreground9");
    // The table report reads the same pipeline as the main report, so the context differs from
    // principal(4) just in its layer.
    confere(*tabela.child("ppDetailBand10"), tabela_itens,
            em("ppDesignLayer11", "Foreground9", "ppBDEPipelineDadosNota", 4));
    EXPECT_EQ(por_nome(r, "SubReport2").name, "ppSubReport8");

    // The group breaks on a label of the main header, whose value never changes.
    const component& grupo = *tabela.child("ppGroup1");
    // BreakName refers to a component name, while the tables know this label by its user name. If
    // the label were given another component name, the group would refer to something else, so the
    // pairing is checked before the name is used below.
    EXPECT_EQ(por_nome(r, "Label11").name, "ppLabel73");
    // With both thresholds at 0 and the new-page and new-file settings off, the group adds no
    // breaks of its own. Its pipeline name is expected to be present and empty, which is different
    // from being absent.
    const std::pair<const char*, value> casos[] = {
        {"BreakName", str("ppLabel73")},
        {"BreakType", id("btCustomField")},
        {"GroupFileSettings.NewFile", false},
        {"GroupFileSettings.EmailFile", false},
        {"OutlineSettings.CreateNode", true},
        {"StartOnOddPage", false},
        {"mmNewColumnThreshold", num(0)},
        {"mmNewPageThreshold", num(0)},
        {"DataPipelineName", str("")},
        {"NewFile", false},
    };
    for (const auto& [nome, valor] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(get(grupo, nome), valor);
    }
    // The property has to be absent, not False: Delphi leaves out values equal to the default, so
    // its absence means the group keeps the default behaviour on later pages.
    EXPECT_EQ(grupo.find("ReprintOnSubsequentPage"), nullptr);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping;
    // the comma between the two strings would otherwise split the macro's arguments.
    ASSERT_EQ(filhos(grupo), (std::vector<std::string>{"ppGroupHeaderBand1: TppGroupHeaderBand",
                                                       "ppGroupFooterBand1: TppGroupFooterBand"}));
    // The group header is as high as its contents need: Shape60 ends at 2910 + 5556 = 8466, just
    // inside 8467. The group footer has height 0 yet is not hidden, unlike the empty header bands
    // of the two nested reports.
    confere_bandas(grupo, {{"ppGroupHeaderBand1", "TppGroupHeaderBand", 8467, false, false},
                           {"ppGroupFooterBand1", "TppGroupFooterBand", 0, false, false}});
    EXPECT_EQ(get(*grupo.child("ppGroupFooterBand1"), "HideWhenOneDetail"), value(false));
    // The one place that passes a group number. The captions lie in band type 3 of group 0, on the
    // same layer as the detail band of this report.
    confere(*grupo.child("ppGroupHeaderBand1"), cabecalho_grupo,
            em("ppDesignLayer11", "Foreground9", "ppBDEPipelineDadosNota", 3, 0));

    const component& itens_rel = filho_de("SubReport2");
    EXPECT_EQ(itens_rel.name, "ppChildReport8");
    // From here down the unqualified fields come from the item pipeline, so `val_icms` in the item
    // row is another field than `val_icms` in the main header.
    EXPECT_EQ(get(itens_rel, "DataPipeline"), id("ppBDEPipelineDadosItem"));
    EXPECT_EQ(get(itens_rel, "Units"), id("utMillimeters"));
    ASSERT_EQ(filhos(itens_rel), (std::vector<std::string>{
                                     "ppHeaderBand6: TppHeaderBand", "ppDetailBand11: TppDetailBand",
                                     "ppFooterBand1: TppFooterBand", "raCodeModule9: TraCodeModule",
                                     "ppDesignLayers10: TppDesignLayers"}));
    // The header and footer bands are empty and hidden, which leaves the detail band to set the
    // space an item takes. It is dynamic because DBMemo2 stretches with the length of the item's
    // note.
    confere_bandas(itens_rel, {{"ppHeaderBand6", "TppHeaderBand", 0, false, true},
                               {"ppDetailBand11", "TppDetailBand", 9525, true, false},
                               {"ppFooterBand1", "TppFooterBand", 0, false, true}});
    confere_camada(itens_rel, "10", "Foreground8");
    confere(*itens_rel.child("ppDetailBand11"), itens,
            em("ppDesignLayer10", "Foreground8", "ppBDEPipelineDadosItem", 4));
}

// The whole footer sits in one region so that a handler can switch it with a single Visible
// setting, the same way Region1 is switched in the header. A component placed directly in the band
// would stay outside that switch, hence the demand for exactly one child.
TEST(TemplateDanfe, FooterHoldsOnlyItsFirstPageRegion)
{
    const component& rodape = *danfe().child("ppFooterBand5");
    // Guards the access to the first child; a failure here ends the test before it.
    ASSERT_EQ(rodape.children.size(), 1u);
    const component& regiao = rodape.children[0];
    EXPECT_EQ(regiao.class_name, "TppRegion");
    EXPECT_EQ(get(regiao, "UserName"), str("Region2"));
    // The caption is a single space and not an empty string, and the comparison keeps the two
    // apart.
    EXPECT_EQ(get(regiao, "Caption"), str(" "));
    EXPECT_EQ(get(regiao, "Pen.Style"), id("psClear"));
    EXPECT_EQ(get(regiao, "Transparent"), value(true));
    EXPECT_EQ(get(regiao, "ParentWidth"), value(true));
    EXPECT_EQ(get(regiao, "Stretch"), value(true));
    // The region's own band type has to match the one that principal(8) expects of the components
    // inside it.
    EXPECT_EQ(get(regiao, "BandType"), num(8));
    confere(regiao, regiao_rodape, principal(8));
}

// States the rule over the tree itself instead of row by row. Label11, which has no Verdana face,
// must be clBlack; Label1 in Verdana must be clWindowText; DBMemo2, in a device font and not among
// the named exceptions, must be clBlack.
TEST(TemplateDanfe, FontsFollowTheColourAndCharsetRules)
{
    for (const component* c : todos(danfe())) {
        // Shapes, lines, bands and other components without a font have nothing to compare and are
        // passed over.
        if (!c->find("Font.Name"))
            continue;
        // The user name has to be stored as text, and it serves twice: as the trace for failures
        // and as the key for the two named exceptions.
        const auto nome = std::get<std::string>(get(*c, "UserName"));
        SCOPED_TRACE(nome);
        // Barcodes are a case of their own: they print in Courier New, so the Verdana rule does
        // not reach them, yet they are expected in the window text colour.
        const bool janela = c->class_name == "TppDBBarCode" || nome == "lblMensagem" ||
                            nome == "DBMemo1" || get(*c, "Font.Name") == str("Verdana");
        EXPECT_EQ(get(*c, "Font.Color"), id(janela ? "clWindowText" : "clBlack"));
        EXPECT_EQ(get(*c, "Font.Charset"), id(nome == "DBMemo1" ? "ANSI_CHARSET" : "DEFAULT_CHARSET"));
    }
}

TEST(TemplateDanfe, DataComponentsBindThePipelinesFieldsInOrder)
{
    // The whole report is passed because the fields of one pipeline are spread over it: those of
    // the invoice come from the header, Region1 and the footer.
    confere_pipelines(danfe(), pipelines);
    confere_nomes(danfe());
}

// Checks the programs twice, first their stored data one by one and then chosen pieces of their
// source. Whole sources are not compared, so a handler may change outside those pieces without
// failing here.
TEST(TemplateDanfe, CodeModuleHoldsTheFunctionAndElevenHandlers)
{
    const component& modulo = *danfe().child("raCodeModule11");
    // An empty component marks the function, which belongs to no event. For the others the program
    // name is the component followed by the event, as in Label40 and OnGetText, and the event
    // number goes with the event: 53 stands beside each OnGetText and 26 beside both
    // BeforeGenerate rows. The order matters, since the snippets further down refer to these rows
    // by index.
    const struct { const char* programa; const char* componente; const char* evento; int ident; } casos[] = {
        {"CalculaModulo11", "", "", 0},
        {"Label40OnGetText", "Label40", "OnGetText", 53},
        {"Label9OnGetText", "Label9", "OnGetText", 53},
        {"Label41OnGetText", "Label41", "OnGetText", 53},
        {"Label10OnGetText", "Label10", "OnGetText", 53},
        {"Label36OnGetText", "Label36", "OnGetText", 53},
        {"Label7OnGetText", "Label7", "OnGetText", 53},
        {"HeaderBeforeGenerate", "Header", "BeforeGenerate", 26},
        {"FooterBeforeGenerate", "Footer", "BeforeGenerate", 26},
        {"ReportOnPreviewFormCreate", "Report", "OnPreviewFormCreate", 5},
        {"lblContingenciaOnGetText", "lblContingencia", "OnGetText", 53},
        {"DBMemo1OnGetMemo", "DBMemo1", "OnGetMemo", 86},
    };
    // The sizes must match before the loop, which uses one index for both the table and the
    // module's children.
    ASSERT_EQ(modulo.children.size(), std::size(casos));
    // These handlers are attached to the report or one of its bands, not to a component with such
    // a user name, so the lookup at the end of the loop leaves them out.
    const std::set<std::string> da_banda = {"Header", "Footer", "Report"};
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const auto& e = casos[i];
        const component& p = modulo.children[i];
        SCOPED_TRACE(e.programa);
        EXPECT_EQ(p.class_name, "TraProgramInfo");
        EXPECT_EQ(get(p, "raProgram.ProgramName"), str(e.programa));
        const auto fonte = std::get<std::string>(get(p, "raProgram.Source"));
        // Demands a CRLF right before the closing "end;" and nothing after it, so a lost line
        // break or a cut-off source shows up here.
        EXPECT_TRUE(fonte.ends_with("\r\nend;")) << fonte;
        // Tests the first character, which is the terminating zero for an empty string. The
        // function is expected to have no ComponentName at all, and the continue keeps it from the
        // event checks that follow.
        if (!*e.componente) {
            EXPECT_EQ(get(p, "raClassName"), str("TraProgram"));
            EXPECT_EQ(get(p, "raProgram.ProgramType"), id("ttFunction"));
            EXPECT_EQ(p.find("raProgram.ComponentName"), nullptr);
            EXPECT_TRUE(fonte.starts_with("function CalculaModulo11(")) << fonte;
            continue;
        }
        EXPECT_EQ(get(p, "raClassName"), str("TraEventHandler"));
        EXPECT_EQ(get(p, "raProgram.ProgramType"), id("ttProcedure"));
        EXPECT_EQ(get(p, "raProgram.ComponentName"), str(e.componente));
        EXPECT_EQ(get(p, "raProgram.EventName"), str(e.evento));
        EXPECT_EQ(get(p, "raProgram.EventID"), num(e.ident));
        EXPECT_TRUE(fonte.starts_with(std::string("procedure ") + e.programa)) << fonte;
        // A handler bound to a component that the report does not contain could not run, so the
        // target is looked up by user name and must be found without an exception.
        if (!da_banda.contains(e.componente)) {
            EXPECT_NO_THROW(por_nome(danfe(), e.componente));
        }
    }

    // Returns the source as a copy by its position in the module. The size assertion above has
    // already made the indexes 0 to 11 valid.
    const auto fonte = [&](std::size_t i) {
        return std::get<std::string>(get(modulo.children[i], "raProgram.Source"));
    };
    // Each snippet is paired with the index of its program in casos, so 1 is Label40OnGetText and
    // 11 is DBMemo1OnGetMemo. The captions in the tables are placeholders that these handlers
    // replace: '#000000000' pads to nine digits, so number 123 prints as N.º: 000000123, and
    // '#000' turns series 1 into 001. Snippets that span lines include the CRLF and the
    // indentation, so reformatting the Pascal source breaks the match.
    const struct { std::size_t programa; const char* trecho; } trechos[] = {
        {1, "Text := 'N.º: ' + FormatFloat('#000000000', ppBDEPipelineDadosNota['num_nota']);"},
        {2, "Text := 'N.º: ' + FormatFloat('#000000000', ppBDEPipelineDadosNota['num_nota']);"},
        {3, "Text := 'SÉRIE: ' + FormatFloat('#000', ppBDEPipelineDadosNota['num_serie']);"},
        {4, "Text := 'SÉRIE: ' + FormatFloat('#000', ppBDEPipelineDadosNota['num_serie']);"},
        {5, "'RECEBEMOS DE ' + ppBDEPipelineDadosEmitente['nom_razao_social']"},
        {5, "', OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO'"},
        {6, "if ppBDEPipelineDadosNota['ind_entrada_saida'] = 0 then\r\n    Text := 'ENTRADA'\r\n"
            "  else\r\n    Text := 'SAÍDA';"},
        {7, "Region1.Visible := Report.PageNo = 1;"},
        {7, "Label2.Caption := 'DADOS DA NF-e';"},
        {7, "Label2.Caption := 'PROTOCOLO DE AUTORIZAÇÃO DE USO';"},
        {7, "Label2.Caption := 'NÚMERO DE REGISTRO DPEC';"},
        {7, "ppBDEPipelineDadosNota['num_protocolo_nfe'] + '  ' + FormatDateTime('DD/MM/YYYY', "
            "ppBDEPipelineDadosNota['dta_recebimento_nfe']) + ' ' + "
            "ppBDEPipelineDadosNota['hra_recebimento_nfe'];"},
        {8, "Region2.Visible := Report.PageNo = 1;"},
        {9, "Report.ShowPrintDialog := True;"},
        {10, "'DANFE em Contingência - impresso em decorrência de problemas técnicos'"},
        {10, "'DANFE impresso em Contingência - DPEC regularmente recebida pela Receita Federal do Brasil'"},
        {11, "Lines.Clear;"},
        {11, "ObtemValorCampo('tab_pessoa', 'nom_pessoa',\r\n"
             "    'cod_pessoa = ' + IntToStr(ppBDEPipelineDadosNota['cod_pessoa_vendedor']), '')"},
        {11, "Lines.Add(ppBDEPipelineDadosNota['des_observacao']);"},
    };
    for (const auto& t : trechos) {
        SCOPED_TRACE(t.trecho);
        // A plain substring search, sensitive to case, accents and spaces. The full source is
        // printed on failure, since the snippet alone would not show what stands there instead.
        EXPECT_NE(fonte(t.programa).find(t.trecho), std::string::npos) << fonte(t.programa);
    }
    // The contingency components the header handler switches exist, stored hidden.
    for (const char* nome : {"CodBarraDadosNFe", "dbtCodBarraDadosNFe"}) {
        // The table rows of both components say hidden too, so a change to their stored visibility
        // has to be made in cabecalho as well.
        EXPECT_EQ(get(por_nome(danfe(), nome), "Visible"), value(false)) << nome;
    }
}
