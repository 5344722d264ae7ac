/*
 * Checks the DACTE report template, the printed form of a Brazilian electronic freight bill, by
 * parsing its text into a component tree and comparing that tree with tables written out here.
 * dacte() builds the tree once and the tests share it read-only, so none depends on another having
 * run. The tables hold the header band, the detail band, the dangerous-goods child report and the
 * bound data fields; the confere helpers compare them with the tree, and a contexto supplies what
 * the rows leave unsaid. The last test reads the event handlers' Pascal source as text and ties it
 * to labels in the detail band.
 */
#include "templates/default_templates.h"
#include "templates/uScriptTemplatePadrao.h"

#include <gtest/gtest.h>

#include "tests/templates/template_tables.h"

using namespace templates;
using namespace tabela;

namespace {

// The DACTE as its users load it: the provider's lines, read back.
const component& dacte()
{
    // A function-local static is initialised on the first call and kept until the program ends, so
    // the template is fetched and parsed once however many tests ask for it. The lambda is called
    // on the spot, which lets list remain a local that is gone once the tree is built. If fetching
    // or parsing throws, the static stays uninitialised and the next call tries again, so a load
    // failure shows up in the later tests too and not just in the first.
    static const component report = [] {
        auto list = TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDacte();
        return read_report_text(list->Text());
    }();
    // Returned by reference because the tests keep references to nodes deep inside the tree, such
    // as a band or the child report. They stay valid because the static outlives the test bodies,
    // and const keeps one test from changing what the next one sees.
    return report;
}

// The component tables of the freight-bill printout, row by row as they read.
const std::vector<linha> cabecalho = {
    {"Shape17", "Shape", "box", 241, 67990, 53755, 6655, "", "", ""},
    {"Shape59", "Shape", "box", 156898, 6575, 40217, 14833, "", "", ""},
    {"Shape66", "Shape", "box", 148961, 21968, 48154, 52676, "", "", ""},
    {"Shape1", "Shape", "box", 265, 21960, 53652, 32808, "", "", ""},
    {"Shape16", "Shape", "box", 120793, 29369, 27649, 6879, "", "", ""},
    {"Shape15", "Shape", "box", 54504, 61383, 93854, 13229, "", "", ""},
    {"Shape14", "Shape", "box", 28310, 61344, 25669, 6952, "", "", ""},
    {"Shape13", "Shape", "box", 265, 61383, 28222, 6952, "", "", ""},
    {"Shape12", "Shape", "box", 28310, 54520, 25576, 7056, "", "", ""},
    {"Shape11", "Shape", "box", 265, 54504, 28222, 7144, "", "", ""},
    {"DBText4", "DBText", "`des_logradouro_emi`", 7144, 37835, 41804, 3704, "7 bold", "", ""},
    {"DBText5", "DBText", "`nom_bairro_emi`", 12171, 41540, 14023, 3704, "7 bold", "", ""},
    {"Shape2", "Shape", "box", 54504, 21960, 66642, 7673, "", "", ""},
    {"Shape3", "Shape", "box", 120915, 21960, 27517, 7673, "", "", ""},
    {"Label1", "Label", "\"MODAL\"", 121179, 22490, 27781, 2646, "7", "C", ""},
    {"DBText1", "DBText", "`des_modalidade`", 121179, 25665, 27781, 3440, "7 bold", "C", ""},
    {"Label2", "Label", "\"DACTE\"", 55298, 22225, 64988, 3969, "10 bold", "C", ""},
    {"Label4", "Label", "\"CNPJ:\"", 17198, 48419, 7408, 2910, "7 bold", "", ""},
    {"DBText10", "DBText", "`num_cnpj_emi`", 25135, 48419, 25135, 2910, "7 bold", "", "format \"00\\.000\\.000\\/0000\\-00;0; \""},
    {"Label5", "Label", "\"IE:\"", 23548, 51065, 3175, 2910, "7 bold", "R", ""},
    {"DBText101", "DBText", "`num_ie_emi`", 27252, 51065, 20373, 3704, "7 bold", "", ""},
    {"Label6", "Label", "\"TELEFONE:\"", 13229, 44979, 13758, 2910, "7 bold", "", ""},
    {"DBText12", "DBText", "`num_fone_emi`", 28310, 44979, 24342, 3704, "7 bold", "", "format \"(00) 0000-0000;0; \""},
    {"Shape4", "Shape", "box", 54504, 29369, 11113, 6879, "", "", ""},
    {"Label7", "Label", "\"MODELO\"", 55298, 29633, 9790, 2381, "6", "C", ""},
    {"DBText11", "DBText", "`cod_modelo_doc_sub`", 55298, 32279, 9790, 3440, "8 bold", "C", ""},
    {"Shape5", "Shape", "box", 65352, 29369, 10583, 6879, "", "", ""},
    {"Label8", "Label", "\"SÉRIE\"", 65352, 29633, 8996, 2381, "6", "C", ""},
    {"DBText14", "DBText", "`num_serie`", 65352, 32279, 8996, 3440, "7 bold", "C", ""},
    {"Shape6", "Shape", "box", 74348, 29369, 20902, 6879, "", "", ""},
    {"Label9", "Label", "\"NÚMERO\"", 75406, 29633, 11906, 2381, "6", "C", ""},
    {"DBText15", "DBText", "`num_conhecimento`", 75406, 32279, 11906, 3440, "7 bold", "C", ""},
    {"Shape7", "Shape", "box", 95250, 29369, 25950, 6879, "", "", ""},
    {"Label10", "Label", "\"Data e Hora de Emissão\"", 96838, 29369, 24077, 2646, "6", "C", ""},
    {"DBText16", "DBText", "`dta_emissao`", 97102, 32279, 17727, 3440, "7 bold", "C", ""},
    {"DBText13", "DBText", "`hra_emissao`", 110861, 32279, 8548, 3440, "7 bold", "C", ""},
    {"Shape8", "Shape", "box", 86817, 29369, 8548, 6879, "", "", ""},
    {"Label11", "Label", "\"FOLHA\"", 87048, 29633, 7734, 2381, "6", "C", ""},
    {"SystemVariable1", "SystemVariable", "page number", 86982, 32279, 7836, 2910, "7 bold", "C", ""},
    {"Shape9", "Shape", "box", 54504, 35983, 93904, 12700, "", "", ""},
    {"Label12", "Label", "\"Controle do Fisco\"", 54504, 35983, 93762, 2910, "7", "C", ""},
    {"Shape10", "Shape", "box", 54504, 48419, 93854, 6350, "", "", ""},
    {"Label13", "Label", "\"CHAVE DE ACESSO PARA CONSULTA DE AUTENTICIDADE\"", 55827, 48683, 92340, 2646, "6", "C", "word wrap"},
    {"DBText17", "DBText", "`num_chave_cte`", 54570, 51065, 93431, 3440, "7 bold", "C", "format \"0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000;0; \""},
    {"DBBarCode1", "DBBarCode", "`num_chave_cte`", 69321, 39688, 71438, 8202, "8 Courier New", "C", ""},
    {"Label14", "Label", "\"TIPO DO CT-e\"", 1588, 55033, 12435, 1853, "5", "", ""},
    {"DBText18", "DBText", "`des_tipo`", 1588, 57679, 26988, 3440, "8", "", ""},
    {"DBText20", "DBText", "`des_servico`", 29104, 57978, 25746, 3681, "8", "", ""},
    {"Label16", "Label", "\"TOMADOR DO SERVIÇO\"", 1588, 61913, 21431, 1852, "5", "", ""},
    {"DBText201", "DBText", "`des_tomador`", 1588, 64558, 26988, 3440, "8", "", ""},
    {"Label17", "Label", "\"FORMA DE PAGAMENTO\"", 29104, 61913, 23100, 1852, "5", "C", ""},
    {"DBText22", "DBText", "`des_pagamento`", 29104, 64558, 24728, 3440, "8", "", ""},
    {"Label18", "Label", "\"PROTOCOLO DE AUTORIZAÇÃO DE USO\"", 54504, 62706, 93927, 3705, "8 bold", "C", ""},
    {"DBText23", "DBText", "`num_protocolo_aut`", 74348, 68527, 23813, 3704, "8", "R", "auto-size"},
    {"Label19", "Label", "\"INSC. SUFRAMA DEST.\"", 123031, 29633, 23019, 2646, "6", "C", ""},
    {"DBText24", "DBText", "`num_suframa_des`", 121179, 32279, 26699, 3175, "7", "", ""},
    {"Label15", "Label", "\"TIPO DO SERVIÇO\"", 29104, 55033, 16669, 1853, "5", "", ""},
    {"Label3", "Label", "\"Documento Auxiliar do Conhecimento de Transporte Eletrônico\"", 55359, 26194, 65027, 2646, "6", "C", ""},
    {"Shape67", "Shape", "box", 54504, 54504, 93854, 7154, "", "", ""},
    {"Label46", "Label", "\"Consulta de autenticidade no portal nacional do CT-e,\"", 54485, 55033, 93290, 2910, "7 bold", "C", "word wrap"},
    {"Label62", "Label", "\"no site da SEFAZ autorizadora, ou em \" and the web address of the national CT-e portal", 54485, 58473, 93584, 2910, "7 bold", "C", ""},
    {"DBText3", "DBText", "`dta_autorizacao`", 98954, 68527, 49389, 3704, "8", "", ""},
    {"Label20", "Label", "\"CFOP - NATUREZA DE OPERAÇÃO\"", 1588, 68527, 41981, 2381, "6", "", "fixed size"},
    {"DBText25", "DBText", "`num_cfop`", 1588, 70908, 6879, 3440, "8", "", ""},
    {"Label33", "Label", "\"-\"", 9525, 70908, 1058, 3440, "8", "", ""},
    {"DBText7", "DBText", "`des_cfop`", 12171, 70908, 41275, 3440, "8", "", ""},
    {"Shape31", "Shape", "box", 265, 6614, 48419, 14819, "", "", ""},
    {"Shape801", "Shape", "box", 48419, 6614, 85725, 14819, "", "", ""},
    {"Shape82", "Shape", "box", 120650, 6350, 37026, 15079, "", "", ""},
    {"Shape78", "Shape", "box", 265, 2381, 196915, 4498, "", "", ""},
    {"Label1202", "Label", "\"DECLARO QUE RECEBI OS VOLUMES DESTE CONHECIMENTO DE TRANSPORTE EM PERFEITO ESTADO PELO QUE DOU CUMPRIDO O PRESENTE CONTRATO DE TRANSPORTE\"", 1323, 3439, 195527, 2646, "6", "C", ""},
    {"Label123", "Label", "\"NOME\"", 1323, 7143, 46302, 2646, "6", "", ""},
    {"Label124", "Label", "\"RG\"", 1323, 14023, 46302, 2646, "6", "", ""},
    {"Label125", "Label", "\"ASSINATURA / CARIMBO\"", 49477, 17989, 68792, 2381, "6", "C", "fixed size"},
    {"Label126", "Label", "\"CHEGADA DATA / HORA\"", 120650, 7143, 37026, 2381, "6", "C", "fixed size"},
    {"Label127", "Label", "\"SAÍDA DATA / HORA\"", 120650, 14288, 37026, 2381, "6", "C", "fixed size"},
    {"Line5", "Line", "line (top)", 794, 13493, 47625, 265, "", "", ""},
    {"Line9", "Line", "dotted line (top)", 265, 1323, 197909, 265, "", "", ""},
    {"Label34", "Label", "\"____/_____/_________\"", 122770, 10847, 20108, 2646, "6", "C", ""},
    {"Label53", "Label", "\"____/_____/_________\"", 122502, 18255, 20108, 2646, "6", "C", ""},
    {"Label54", "Label", "\"____:_____\"", 145786, 18256, 10054, 2646, "6", "C", ""},
    {"Label111", "Label", "\"____:_____\"", 145786, 10848, 10054, 2646, "6", "C", ""},
    {"Label112", "Label", "\"Modelo\"", 161925, 10583, 10848, 2381, "6", "C", "fixed size"},
    {"Label113", "Label", "\"Série\"", 172509, 10583, 10848, 2381, "6", "C", "fixed size"},
    {"Label114", "Label", "\"Número\"", 183621, 10583, 11906, 2381, "6", "C", "fixed size"},
    {"DBText9", "DBText", "`cod_modelo_convenio`", 162190, 13494, 10319, 3440, "8 bold", "C", ""},
    {"DBText29", "DBText", "`num_serie`", 172773, 13494, 10583, 3440, "8 bold", "C", ""},
    {"DBText34", "DBText", "`num_conhecimento`", 183357, 13494, 11906, 3440, "8 bold", "C", ""},
    {"DB2DBarCode1", "DB2DBarCode", "`qr_cod_cte`", 150813, 26194, 44759, 44759, "8", "", ""},
    {"DBText2", "DBText", "`nom_cidade_emi`", 27252, 41540, 19579, 3704, "7 bold", "", ""},
    {"Image1", "Image", "larger logo picture", 13229, 22225, 30427, 14023, "", "", "no aspect ratio"},
};

// The four numbers are left, top, width and height in thousandths of a millimetre. Stacked boxes
// overlap slightly so that their borders merge: Shape21 ends at 57415 + 4233 = 61648, while
// Shape35 below it starts at 61383, which is 265 higher. A bare field such as `nom_remetente`
// belongs to the context's pipeline; `num_apolice` / `PipeSeguro` names its own. Rows follow the
// order of the components in the band, not their place on paper: DBText39, the number of document
// 1, comes after DBText156, the number of document 12.
const std::vector<linha> detalhe = {
    {"Shape77", "Shape", "box", 0, 199497, 134673, 5292, "", "", ""},
    {"Shape46", "Shape", "box, no fill", 0, 91811, 197644, 4233, "", "", ""},
    {"Label91", "Label", "\"DOCUMENTOS ORIGINÁRIOS\"", 1058, 92604, 195792, 2910, "7 bold", "C", ""},
    {"Shape22", "Shape", "box, no fill", 0, 125402, 197644, 14174, "", "", ""},
    {"DBMemo1", "DBMemo", "`des_emissor_dacte`", 1058, 125932, 195527, 9071, "7", "C", ""},
    {"Shape49", "Shape", "box, no fill", 0, 121434, 197644, 4233, "", "", ""},
    {"Label98", "Label", "\"OBSERVACÕES\"", 1058, 122227, 195263, 2646, "6", "C", ""},
    {"Shape47", "Shape", "box, no fill", 0, 95779, 98954, 25125, "", "", ""},
    {"Shape48", "Shape", "box, no fill", 98690, 95779, 98954, 25125, "", "", ""},
    {"lblCancelado", "Label", "\"CANCELADO\"", 27252, 55023, 144198, 69568, "72 Tahoma clSilver", "", "rotated 10 degrees, rotation origin left -195, top 32435"},
    {"Shape37", "Shape", "box", 97896, 61383, 49213, 16669, "", "", ""},
    {"Shape56", "Shape", "box", 0, 147627, 90223, 25400, "", "", ""},
    {"Shape65", "Shape", "box", 89959, 158211, 107686, 7673, "", "", ""},
    {"Shape35", "Shape", "box", 0, 61383, 49213, 16669, "", "", ""},
    {"Shape28", "Shape", "box", 0, 46831, 22754, 9790, "", "", ""},
    {"Shape25", "Shape", "box", 0, 38894, 73025, 7144, "", "", ""},
    {"Shape24", "Shape", "box", 0, 26988, 197644, 11113, "", "", ""},
    {"Shape18", "Shape", "box", 0, 794, 98425, 7144, "", "", ""},
    {"Label201", "Label", "\"ORIGEM DA PRESTAÇÃO\"", 1323, 1323, 95779, 2381, "6", "", "fixed size"},
    {"Shape19", "Shape", "box", 99484, 794, 97896, 7144, "", "", ""},
    {"Label21", "Label", "\"DESTINO DA PRESTAÇÃO\"", 100806, 1323, 66044, 2381, "6", "", "fixed size"},
    {"Shape20", "Shape", "box", 0, 8731, 98425, 17463, "", "", ""},
    {"DBText26", "DBText", "`nom_remetente`", 1323, 12171, 95515, 3440, "8 bold Tahoma", "", ""},
    {"Label22", "Label", "\"REMETENTE\"", 1323, 9525, 95515, 2646, "6 Tahoma", "", "fixed size"},
    {"Label27", "Label", "\"CNPJ:\"", 1323, 22225, 7144, 2910, "7 Tahoma", "", ""},
    {"DBText302", "DBText", "`num_cpf_cnpj_rem`", 9525, 22225, 24342, 2910, "7 Tahoma", "", "format \"00\\.000\\.000\\/0000\\-00;0; \""},
    {"Label28", "Label", "\"IE:\"", 37571, 22225, 3440, 2910, "7 Tahoma", "", ""},
    {"DBText33", "DBText", "`num_ie_rg_rem`", 42069, 22225, 18521, 2910, "7 Tahoma", "", ""},
    {"Label30", "Label", "\"FONE\"", 64558, 22225, 7144, 2910, "7 Tahoma", "", ""},
    {"DBText35", "DBText", "`num_fone_rem`", 72496, 22225, 24342, 2910, "7 Tahoma", "", "format \"(00) 0000-0000;0; \""},
    {"Shape201", "Shape", "box", 99219, 8731, 98425, 17463, "", "", ""},
    {"DBText36", "DBText", "`nom_destinatario`", 100542, 12171, 95515, 3440, "8 bold Tahoma", "", ""},
    {"Label31", "Label", "\"DESTINATÁRIO\"", 100542, 9525, 95515, 2646, "6 Tahoma", "", "fixed size"},
    {"Label35", "Label", "\"CNPJ:\"", 100542, 22225, 7144, 2910, "7 Tahoma", "", ""},
    {"DBText41", "DBText", "`num_cpf_cnpj_des`", 108744, 22225, 24342, 2910, "7 Tahoma", "", "format \"00\\.000\\.000\\/0000\\-00;0; \""},
    {"Label36", "Label", "\"IE:\"", 137319, 22225, 3440, 2910, "7 Tahoma", "", ""},
    {"DBText42", "DBText", "`num_ie_rg_des`", 141817, 22225, 18521, 2910, "7 Tahoma", "", ""},
    {"Label301", "Label", "\"FONE\"", 163777, 22225, 7144, 2910, "7 Tahoma", "", ""},
    {"DBText44", "DBText", "`num_fone_des`", 171715, 22225, 24342, 2910, "7 Tahoma", "", "format \"(00) 0000-0000;0; \""},
    {"Label55", "Label", "\"TOMADOR DO SERVIÇO:\"", 1323, 27781, 24871, 2910, "6", "", "fixed size"},
    {"DBText63", "DBText", "`nom_tomador`", 27253, 27781, 71172, 2910, "7 Tahoma", "", ""},
    {"Label56", "Label", "\"MUNICÍPIO:\"", 100542, 27781, 11377, 2910, "6 Tahoma", "", ""},
    {"DBText305", "DBText", "`nom_cidade_tom`", 112977, 27781, 59796, 2910, "7 Tahoma", "", ""},
    {"Label57", "Label", "\"CEP:\"", 173832, 27781, 4233, 2910, "6 Tahoma", "", ""},
    {"DBText65", "DBText", "`num_cep_tom`", 179123, 27781, 16933, 2910, "7 Tahoma", "", "format \"00000-000;0; \""},
    {"Label58", "Label", "\"ENDEREÇO:\"", 1323, 30956, 10826, 2911, "6 Tahoma", "", "fixed size"},
    {"DBText67", "DBText", "`sgl_uf_tom`", 104775, 30956, 8202, 2911, "7 Tahoma", "", ""},
    {"Label59", "Label", "\"CNPJ/CPF:\"", 1323, 34396, 10826, 2910, "6 Tahoma", "", "fixed size"},
    {"DBText68", "DBText", "`num_cpf_cnpj_tom`", 13230, 34396, 41804, 2910, "7 Tahoma", "", "format \"00\\.000\\.000\\/0000\\-00;0; \""},
    {"Label60", "Label", "\"INSC. ESTADUAL:\"", 58740, 34396, 16404, 2910, "6 Tahoma", "", ""},
    {"DBText69", "DBText", "`num_ie_rg_tom`", 76203, 34396, 22225, 2910, "7 Tahoma", "", ""},
    {"Label61", "Label", "\"PAÍS:\"", 129117, 30956, 5821, 2911, "6 Tahoma", "", "fixed size"},
    {"DBText70", "DBText", "`nom_pais_tom`", 135997, 30956, 60061, 2911, "7 Tahoma", "", ""},
    {"Label303", "Label", "\"FONE:\"", 129117, 34396, 5821, 2910, "6 Tahoma", "", "fixed size"},
    {"DBText71", "DBText", "`num_fone_tom`", 135997, 34396, 22225, 2910, "7 Tahoma", "", "format \"(00) 0000-0000;0; \""},
    {"Label63", "Label", "\"PRODUTO PREDOMINANTE\"", 1058, 39423, 71173, 2498, "6", "", "fixed size"},
    {"DBText72", "DBText", "`des_produto`", 1058, 42333, 71173, 2910, "7 Tahoma", "", ""},
    {"Shape26", "Shape", "box", 73819, 38894, 79375, 7144, "", "", ""},
    {"Label64", "Label", "\"OUTRAS CARACTESRÍTICAS DA CARGA\"", 74877, 39423, 76994, 2646, "6", "", ""},
    {"DBText73", "DBText", "`des_carac_carga`", 74877, 42333, 76994, 3175, "7", "", ""},
    {"Shape27", "Shape", "box", 153988, 38894, 43656, 7144, "", "", ""},
    {"Label65", "Label", "\"VALOR TOTAL DA MERCADORIA\"", 155046, 39423, 41275, 2498, "6", "", "fixed size"},
    {"DBText74", "DBText", "`val_total_carga`", 155046, 42333, 41275, 3175, "7", "R", "format \"#,0.00;-#,0.00\""},
    {"Label66", "Label", "\"PESO BRUTO (KG)\"", 794, 47361, 21167, 2498, "6", "C", "fixed size"},
    {"DBText75", "DBText", "`qtd_peso_bruto`", 794, 51329, 21167, 3440, "8 Tahoma", "C", "format \"#,0.000;-#,0.000\""},
    {"Shape29", "Shape", "box", 23548, 46831, 24871, 9790, "", "", ""},
    {"Label67", "Label", "\"PESO BASE CALC (KG)\"", 24342, 47361, 23548, 2498, "6", "C", "fixed size"},
    {"DBText77", "DBText", "`qtd_peso_base`", 24342, 51329, 23548, 3440, "8 Tahoma", "C", "format \"#,0.000;-#,0.000\""},
    {"Shape30", "Shape", "box", 49213, 46831, 23813, 9790, "", "", ""},
    {"Label68", "Label", "\"PESO AFERIDO (KG)\"", 50006, 47361, 22490, 2498, "6", "C", "fixed size"},
    {"DBText79", "DBText", "`qtd_peso_liquido`", 50006, 51329, 22490, 3440, "8 Tahoma", "C", "format \"#,0.000;-#,0.000\""},
    {"Shape301", "Shape", "box", 73819, 46831, 21431, 9790, "", "", ""},
    {"Label69", "Label", "\"CUBAGEM (M³)\"", 74613, 47361, 19579, 2498, "6", "C", "fixed size"},
    {"DBText81", "DBText", "`qtd_cubagem`", 74613, 51329, 19579, 3440, "8 Tahoma", "C", "format \"#,0.000;-#,0.000\""},
    {"Shape32", "Shape", "box", 96044, 46831, 26194, 9790, "", "", ""},
    {"Label70", "Label", "\"QTDE VOLUMES (UNID)\"", 97367, 47361, 24342, 2498, "6", "C", "fixed size"},
    {"DBText83", "DBText", "`qtd_item`", 97367, 51329, 24342, 3440, "8 Tahoma", "C", "format \"#,0.000;-#,0.000\""},
    {"Shape33", "Shape", "box", 123031, 46831, 74613, 9790, "", "", ""},
    {"Label701", "Label", "\"NOME DA SEGURADORA\"", 124090, 47361, 25400, 2646, "6", "C", ""},
    {"DBText87", "DBText", "`nom_seguradora`", 150284, 47096, 45508, 2910, "7 Tahoma", "", ""},
    {"Line1", "Line", "line (top)", 123296, 50271, 74083, 265, "", "", ""},
    {"Label72", "Label", "\"RESPONSAVEL\"", 124090, 50536, 17992, 2646, "6", "", ""},
    {"DBText85", "DBText", "`des_responsavel` / `PipeSeguro`", 124090, 53181, 17992, 2910, "7 Tahoma", "", ""},
    {"Line2", "Line", "line (left)", 142611, 50536, 265, 5821, "", "", ""},
    {"Line3", "Line", "line (left)", 168805, 50536, 265, 5821, "", "", ""},
    {"Label73", "Label", "\"NÚMERO DA APÓLICE\"", 143669, 50536, 24606, 2646, "6", "", ""},
    {"DBText86", "DBText", "`num_apolice` / `PipeSeguro`", 143669, 53181, 24606, 2910, "7 Tahoma", "", ""},
    {"DBText88", "DBText", "`num_averbacao` / `PipeSeguro`", 169863, 53181, 26458, 2910, "7 Tahoma", "", ""},
    {"Label74", "Label", "\"NÚMERO DA AVERBAÇÃO\"", 169863, 50536, 26458, 2646, "6", "", ""},
    {"Shape21", "Shape", "box", 0, 57415, 197644, 4233, "", "", ""},
    {"Label24", "Label", "\"COMPONENTES DO VALOR DA PRESTAÇÃO DE SERVIÇO\"", 1058, 58208, 195263, 2963, "7 bold", "C", "fixed size"},
    {"Label76", "Label", "\"NOME\"", 1058, 61913, 28575, 2646, "6", "", ""},
    {"DBText89", "DBText", "`des_componente_1`", 1058, 64823, 28575, 3440, "8 Tahoma", "", ""},
    {"Label77", "Label", "\"VALOR\"", 30692, 61913, 17198, 2646, "6", "", ""},
    {"DBText90", "DBText", "`val_componente_1`", 30692, 64823, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText91", "DBText", "`des_componente_2`", 1058, 68792, 28575, 3440, "8 Tahoma", "", ""},
    {"DBText901", "DBText", "`val_componente_2`", 30692, 68792, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText93", "DBText", "`des_componente_3`", 1058, 72761, 28575, 3440, "8 Tahoma", "", ""},
    {"DBText902", "DBText", "`val_componente_3`", 30692, 72761, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Shape36", "Shape", "box", 48948, 61383, 49213, 16669, "", "", ""},
    {"Label78", "Label", "\"NOME\"", 50006, 61913, 28575, 2646, "6", "", ""},
    {"DBText97", "DBText", "`des_componente_5`", 50006, 68792, 28575, 3440, "8 Tahoma", "", ""},
    {"Label79", "Label", "\"VALOR\"", 79640, 61913, 17198, 2646, "6", "", ""},
    {"DBText904", "DBText", "`val_componente_5`", 79640, 68792, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText99", "DBText", "`des_componente_6`", 50006, 72761, 28575, 3440, "8 Tahoma", "", ""},
    {"DBText100", "DBText", "`val_componente_6`", 79640, 72761, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText19", "DBText", "`des_componente_7`", 98954, 64823, 28575, 3440, "8 Tahoma", "", ""},
    {"DBText102", "DBText", "`val_componente_7`", 128588, 64823, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText103", "DBText", "`des_componente_8`", 98954, 68792, 28575, 3440, "8 Tahoma", "", ""},
    {"DBText104", "DBText", "`val_componente_8`", 128588, 68792, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Label80", "Label", "\"NOME\"", 98954, 61913, 28575, 2646, "6", "", ""},
    {"DBText105", "DBText", "`des_componente_9`", 98954, 72761, 28575, 3440, "8 Tahoma", "", ""},
    {"Label81", "Label", "\"VALOR\"", 128588, 61913, 17198, 2646, "6", "", ""},
    {"DBText106", "DBText", "`val_componente_9`", 128588, 72761, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Shape38", "Shape", "box", 146844, 61383, 50800, 16669, "", "", ""},
    {"Label801", "Label", "\"VALOR TOTAL DO SERVIÇO\"", 147902, 61913, 48419, 2646, "6", "", ""},
    {"Label83", "Label", "\"VALOR A RECEBER\"", 147902, 70379, 48419, 2646, "6", "", ""},
    {"DBText116", "DBText", "`val_receber`", 147902, 73554, 48419, 3895, "9 bold Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Line4", "Line", "line (top)", 146844, 69586, 50536, 265, "", "", ""},
    {"Shape39", "Shape", "box, no fill", 0, 78846, 197644, 4233, "", "", ""},
    {"Label84", "Label", "\"INFORMAÇÕES RELATIVAS AO IMPOSTO\"", 1058, 79640, 195263, 2963, "7 bold", "C", "fixed size"},
    {"Shape40", "Shape", "box, no fill", 0, 82815, 97102, 8202, "", "", ""},
    {"Label85", "Label", "\"SITUAÇÃO TRIBUTÁRIA\"", 1323, 83344, 94986, 2646, "6", "", ""},
    {"Shape401", "Shape", "box, no fill", 96838, 82815, 25929, 8202, "", "", ""},
    {"Label86", "Label", "\"BASE DE CÁLCULO\"", 97896, 83344, 23548, 2646, "6", "", ""},
    {"DBText115", "DBText", "`val_base_icms`", 97896, 86519, 23548, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Shape42", "Shape", "box, no fill", 122502, 82815, 17198, 8202, "", "", ""},
    {"Label87", "Label", "\"ALÍQ. ICMS\"", 123561, 83344, 15081, 2646, "6", "", ""},
    {"DBText117", "DBText", "`per_icms`", 123561, 86519, 15081, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Shape43", "Shape", "box, no fill", 139436, 82815, 19315, 8202, "", "", ""},
    {"Label88", "Label", "\"VALOR ICMS\"", 140494, 83344, 17198, 2646, "6", "", ""},
    {"DBText118", "DBText", "`val_icms`", 140494, 86519, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Shape44", "Shape", "box, no fill", 158486, 82815, 22754, 8202, "", "", ""},
    {"Label89", "Label", "\"% RED. BC. CALC.\"", 159544, 83344, 20638, 2646, "6", "", ""},
    {"DBText119", "DBText", "`per_reducao_bc`", 159544, 86519, 20638, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Shape45", "Shape", "box, no fill", 180975, 82815, 16669, 8202, "", "", ""},
    {"Label90", "Label", "\"ICMS ST\"", 182034, 83344, 14552, 2646, "6", "", ""},
    {"DBText120", "DBText", "`val_icms_st`", 182034, 86519, 14552, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"Label92", "Label", "\"TP. DOC.\"", 1058, 96309, 9260, 2646, "6", "", ""},
    {"Label93", "Label", "\"CNPJ/CPF EMITENTE\"", 12171, 96309, 22225, 2646, "6", "", ""},
    {"Label94", "Label", "\"SÉRIE / Nº DOCUMENTO/ CHAVE\"", 35983, 96309, 32809, 2645, "6", "", ""},
    {"DBText21", "DBText", "`des_tipo_1` / `PipeDocUni`", 1058, 99484, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText122", "DBText", "`num_cnpj_cpf_1` / `PipeDocUni`", 12171, 99484, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText124", "DBText", "`des_tipo_2` / `PipeDocUni`", 1058, 102923, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText125", "DBText", "`num_cnpj_cpf_2` / `PipeDocUni`", 12171, 102923, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText126", "DBText", "`num_documento_2` / `PipeDocUni`", 35983, 102923, 11642, 2910, "7 Tahoma", "", ""},
    {"DBText127", "DBText", "`des_tipo_3` / `PipeDocUni`", 1058, 106363, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText128", "DBText", "`num_cnpj_cpf_3` / `PipeDocUni`", 12171, 106363, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText129", "DBText", "`num_documento_3` / `PipeDocUni`", 35983, 106363, 11642, 2910, "7 Tahoma", "", ""},
    {"DBText130", "DBText", "`des_tipo_4` / `PipeDocUni`", 1058, 109802, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText131", "DBText", "`num_cnpj_cpf_4` / `PipeDocUni`", 12171, 109802, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText132", "DBText", "`num_documento_4` / `PipeDocUni`", 35983, 109802, 11642, 2910, "7 Tahoma", "", ""},
    {"DBText1301", "DBText", "`des_tipo_5` / `PipeDocUni`", 1058, 113242, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText134", "DBText", "`num_cnpj_cpf_5` / `PipeDocUni`", 12171, 113242, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText135", "DBText", "`num_documento_5` / `PipeDocUni`", 35983, 113242, 11642, 2910, "7 Tahoma", "", ""},
    {"DBText1302", "DBText", "`des_tipo_6` / `PipeDocUni`", 1058, 116681, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText137", "DBText", "`num_cnpj_cpf_6` / `PipeDocUni`", 12171, 116681, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText138", "DBText", "`num_documento_6` / `PipeDocUni`", 35983, 116681, 11642, 2910, "7 Tahoma", "", ""},
    {"Label95", "Label", "\"TP. DOC.\"", 99748, 96309, 9260, 2646, "6", "", ""},
    {"Label96", "Label", "\"CNPJ/CPF EMITENTE\"", 110861, 96309, 22225, 2646, "6", "", ""},
    {"Label97", "Label", "\"SÉRIE / Nº DOCUMENTO\"", 134673, 96309, 62442, 2381, "6", "", ""},
    {"DBText139", "DBText", "`des_tipo_7` / `PipeDocUni`", 99748, 99484, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText140", "DBText", "`num_cnpj_cpf_7` / `PipeDocUni`", 110861, 99484, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText141", "DBText", "`num_documento_7` / `PipeDocUni`", 134673, 99484, 12435, 2910, "7 Tahoma", "", ""},
    {"DBText142", "DBText", "`des_tipo_8` / `PipeDocUni`", 99748, 102923, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText143", "DBText", "`num_cnpj_cpf_8` / `PipeDocUni`", 110861, 102923, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText144", "DBText", "`num_documento_8` / `PipeDocUni`", 134673, 102923, 12435, 2910, "7 Tahoma", "", ""},
    {"DBText145", "DBText", "`des_tipo_9` / `PipeDocUni`", 99748, 106363, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText146", "DBText", "`num_cnpj_cpf_9` / `PipeDocUni`", 110861, 106363, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText147", "DBText", "`num_documento_9` / `PipeDocUni`", 134673, 106363, 12435, 2910, "7 Tahoma", "", ""},
    {"DBText1303", "DBText", "`des_tipo_10` / `PipeDocUni`", 99748, 109802, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText149", "DBText", "`num_cnpj_cpf_10` / `PipeDocUni`", 110861, 109802, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText150", "DBText", "`num_documento_10` / `PipeDocUni`", 134673, 109802, 12435, 2910, "7 Tahoma", "", ""},
    {"DBText151", "DBText", "`des_tipo_11` / `PipeDocUni`", 99748, 113242, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText152", "DBText", "`num_cnpj_cpf_11` / `PipeDocUni`", 110861, 113242, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText153", "DBText", "`num_documento_11` / `PipeDocUni`", 134673, 113242, 12435, 2910, "7 Tahoma", "", ""},
    {"DBText154", "DBText", "`des_tipo_12` / `PipeDocUni`", 99748, 116681, 9260, 2910, "7 Tahoma", "", ""},
    {"DBText155", "DBText", "`num_cnpj_cpf_12` / `PipeDocUni`", 110861, 116681, 22225, 2910, "7 Tahoma", "", ""},
    {"DBText156", "DBText", "`num_documento_12` / `PipeDocUni`", 134673, 116681, 12435, 2910, "7 Tahoma", "", ""},
    {"Shape51", "Shape", "box", 0, 134663, 197644, 4233, "", "", ""},
    {"Label99", "Label", "\"INFORMAÇÕES ESPECÍFICAS DO MODAL\"", 1058, 135457, 107156, 2646, "6", "R", ""},
    {"DBText31", "DBText", "`des_modalidade`", 109009, 135457, 87313, 2646, "6", "", ""},
    {"Shape52", "Shape", "box", 0, 138632, 28575, 9260, "", "", ""},
    {"Label100", "Label", "\"RNTRC DA EMPRESA\"", 1323, 139161, 25929, 2646, "6", "", ""},
    {"DBText158", "DBText", "`num_rntrc_emi`", 1323, 142865, 25929, 3387, "8 Tahoma", "C", ""},
    {"Shape53", "Shape", "box", 43392, 138632, 12171, 9260, "", "", ""},
    {"Label1001", "Label", "\"LOTAÇÃO\"", 44186, 139161, 10583, 2646, "6", "C", ""},
    {"Shape54", "Shape", "box", 55298, 138632, 34925, 9260, "", "", ""},
    {"Label102", "Label", "\"DATA PREVISTA DE ENTREGA\"", 56356, 139161, 32808, 2498, "6", "C", "fixed size"},
    {"DBText160", "DBText", "`dta_entrega_prev`", 56356, 142865, 32808, 3440, "8 Tahoma", "C", ""},
    {"Shape55", "Shape", "box", 89959, 138632, 107686, 9260, "", "", ""},
    {"Label103", "Label", "\"ESTE CONHECIMENTO DE TRANSPORTE ATENDE À LEGISLAÇÃO DE TRANSPORTE RODOVIÁRIO EM VIGOR\"", 91281, 139425, 104775, 7408, "8", "", "fixed size; word wrap"},
    {"Label104", "Label", "\"IDENTIFICAÇÃO DO CONJUNTO TRANSPORTADOR\"", 0, 148157, 88900, 2381, "6", "C", "fixed size"},
    {"DBText162", "DBText", "`num_placa_veic`", 23813, 155300, 23019, 3440, "8 Tahoma", "C", "format \"LLL\\-0000;0; \""},
    {"DBText163", "DBText", "`sgl_uf_lic_veic`", 48154, 155300, 9525, 3440, "8 Tahoma", "C", ""},
    {"DBText164", "DBText", "`num_rntrc_prop_veic`", 59267, 155300, 29633, 3440, "8 Tahoma", "", ""},
    {"DBText165", "DBText", "`des_tipo_re1`", 1323, 159534, 20902, 3440, "8 Tahoma", "", ""},
    {"DBText166", "DBText", "`num_placa_re1`", 23813, 159534, 23019, 3440, "8 Tahoma", "C", "format \"LLL\\-0000;0; \""},
    {"DBText167", "DBText", "`sgl_uf_lic_re1`", 48154, 159534, 9525, 3440, "8 Tahoma", "C", ""},
    {"DBText168", "DBText", "`num_rntrc_prop_re1`", 59267, 159534, 29633, 3440, "8 Tahoma", "", ""},
    {"DBText169", "DBText", "`des_tipo_re2`", 1323, 163767, 20902, 3440, "8 Tahoma", "", ""},
    {"DBText170", "DBText", "`num_placa_re2`", 23813, 163767, 23019, 3440, "8 Tahoma", "C", "format \"LLL\\-0000;0; \""},
    {"DBText171", "DBText", "`sgl_uf_lic_re2`", 48154, 163767, 9525, 3440, "8 Tahoma", "C", ""},
    {"DBText172", "DBText", "`num_rntrc_prop_re2`", 59267, 163767, 29633, 3440, "8 Tahoma", "", ""},
    {"Shape61", "Shape", "box", 0, 172763, 58473, 7938, "", "", ""},
    {"DBText1601", "DBText", "`nom_pessoa` / `PipeEquipe`", 1058, 176467, 56356, 3387, "8 Tahoma", "", ""},
    {"Label109", "Label", "\"NOME DO MOTORISTA\"", 1058, 173292, 56356, 2646, "6", "", ""},
    {"Shape62", "Shape", "box", 89959, 147627, 107686, 3704, "", "", ""},
    {"Label110", "Label", "\"INFORMAÇÕES REFERENTES AO VALE PEDÁGIO\"", 91281, 148157, 104774, 2498, "6", "C", "fixed size"},
    {"Shape63", "Shape", "box", 89959, 151067, 107686, 7408, "", "", ""},
    {"Shape64", "Shape", "box", 89959, 165619, 107686, 7408, "", "", ""},
    {"Shape74", "Shape", "box", 58208, 172763, 32015, 7938, "", "", ""},
    {"DBText178", "DBText", "`num_cnpj_cpf` / `PipeEquipe`", 59531, 176467, 27252, 3387, "8 Tahoma", "C", "format \"!999\\.999\\.999\\-99;0; \""},
    {"Label118", "Label", "\"CPF DO MOTORISTA\"", 59531, 173292, 29898, 2455, "6", "", ""},
    {"Shape75", "Shape", "box", 89959, 172763, 107686, 7938, "", "", ""},
    {"Label119", "Label", "\"IDENTIFICAÇÃO DOS LACRES EM TRÂNSITO\"", 91281, 173292, 104773, 2646, "6", "", "fixed size"},
    {"Shape76", "Shape", "box", 0, 194471, 134673, 4233, "", "", ""},
    {"Label120", "Label", "\"USO EXCLUSIVO DO EMISSOR DO CT-e\"", 1058, 195000, 132292, 2646, "6", "C", ""},
    {"DBText113", "DBText", "`des_cst`", 1323, 86519, 94986, 3440, "8 Tahoma", "", ""},
    {"Label23", "Label", "\"UF:\"", 100542, 30956, 3175, 2911, "6 Tahoma", "", ""},
    {"DBText903", "DBText", "`val_componente_4`", 79640, 64823, 17198, 3440, "8 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText95", "DBText", "`des_componente_4`", 50006, 64823, 28575, 3440, "8 Tahoma", "", ""},
    {"Shape23", "Shape", "box", 28310, 138632, 15346, 9260, "", "", ""},
    {"Label1003", "Label", "\"CIOT\"", 29633, 139161, 4826, 2455, "6", "", ""},
    {"Label26", "Label", "\"CNPJ FORNECEDOR:\"", 91281, 151596, 104773, 2455, "6", "", "fixed size"},
    {"Label29", "Label", "\"NUMERO COMPROVANTE:\"", 91281, 158740, 104773, 2455, "6", "", "fixed size"},
    {"Label32", "Label", "\"CNPJ RESPONSAVEL:\"", 91281, 166148, 104773, 2455, "6", "", "fixed size"},
    {"DBText173", "DBText", "`des_tipo_re3`", 1323, 168000, 20902, 3440, "8 Tahoma", "", ""},
    {"DBText161", "DBText", "`des_tipo_veic`", 1323, 155300, 20902, 3440, "8 Tahoma", "", ""},
    {"DBText1701", "DBText", "`num_placa_re3`", 23813, 168000, 23019, 3440, "8 Tahoma", "C", "format \"LLL\\-0000;0; \""},
    {"DBText175", "DBText", "`sgl_uf_lic_re3`", 48154, 168000, 9525, 3440, "8 Tahoma", "C", ""},
    {"DBText176", "DBText", "`num_rntrc_prop_re3`", 59267, 168000, 29633, 3440, "8 Tahoma", "", ""},
    {"Shape34", "Shape", "box", 0, 151067, 90223, 3704, "", "", ""},
    {"Label1002", "Label", "\"TIPO\"", 1323, 151596, 20902, 2646, "6", "C", ""},
    {"Label106", "Label", "\"PLACA\"", 23813, 151596, 23019, 2646, "6", "C", ""},
    {"Label107", "Label", "\"UF\"", 48154, 151596, 9525, 2646, "6", "C", ""},
    {"Label108", "Label", "\"RNTRC\"", 59267, 151596, 29633, 2646, "6", "", ""},
    {"Line6", "Line", "line (left)", 23019, 151332, 265, 21431, "", "", ""},
    {"Line7", "Line", "line (left)", 47361, 151332, 265, 21431, "", "", ""},
    {"Line8", "Line", "line (left)", 58208, 151332, 265, 21431, "", "", ""},
    {"Shape57", "Shape", "box", 134409, 194471, 63236, 4233, "", "", ""},
    {"Label1203", "Label", "\"RESERVADO AO FISCO\"", 135732, 194735, 60590, 2381, "6", "C", ""},
    {"Shape58", "Shape", "box", 134409, 199497, 63236, 5292, "", "", ""},
    {"DBText6", "DBText", "`val_servico`", 147902, 65352, 48419, 3969, "9 bold Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"lblCidadeIni", "Label", "\"Cidade - UF\"", 1323, 3969, 95780, 3704, "8", "", "fixed size"},
    {"lblCidadeFim", "Label", "\"Cidade - UF\"", 100806, 3969, 79111, 3704, "8", "", "fixed size"},
    {"lblLogradouroRem", "Label", "\"Logradouro - Bairro\"", 1323, 15875, 95515, 2910, "7 Tahoma", "", "fixed size"},
    {"lblLogradouroDes", "Label", "\"Logradouro - Bairro\"", 100542, 15875, 95515, 2910, "7 Tahoma", "", "fixed size"},
    {"lblCidadeRem", "Label", "\"CEP - Cidade - UF - País\"", 1320, 19052, 95515, 2910, "7 Tahoma", "", "fixed size"},
    {"lblCidadeDes", "Label", "\"CEP - Cidade - UF - País\"", 100539, 19052, 95515, 2910, "7 Tahoma", "", "fixed size"},
    {"lblLogradouroTom", "Label", "\"Logradouro - Bairro\"", 13245, 30956, 85180, 2911, "7 Tahoma", "", "fixed size"},
    {"DBText8", "DBText", "`num_cnpj_cpf_for` / `PipeValePed`", 91281, 154507, 104775, 3175, "8 Tahoma", "", ""},
    {"DBText27", "DBText", "`num_comprovante` / `PipeValePed`", 91279, 161923, 104775, 3175, "8 Tahoma", "", ""},
    {"DBText28", "DBText", "`num_cnpj_cpf_sac` / `PipeValePed`", 91279, 169067, 104775, 3175, "8 Tahoma", "", ""},
    {"DBText30", "DBText", "`des_lacres`", 91281, 176740, 104775, 3175, "8 Tahoma", "", ""},
    {"DBText32", "DBText", "`num_ciot`", 29633, 142865, 12414, 3440, "8 Tahoma", "C", ""},
    {"lblLotacao", "Label", "\"NÃO\"", 44450, 142864, 10315, 3440, "8 Tahoma", "C", "fixed size"},
    {"Label1201", "Label", "\"INFORMAÇÕES SOBRE PRODUTOS PERIGOSOS\"", 78581, 181240, 48419, 2646, "6", "C", ""},
    {"Shape72", "Shape", "box", 0, 183356, 23548, 12175, "", "", ""},
    {"Shape73", "Shape", "box", 23019, 183356, 64558, 12175, "", "", ""},
    {"Shape79", "Shape", "box", 137848, 183356, 30956, 12175, "", "", ""},
    {"Shape701", "Shape", "box", 168540, 183356, 29104, 12175, "", "", ""},
    {"Shape83", "Shape", "box", 86784, 183356, 51340, 12175, "", "", ""},
    {"Label115", "Label", "\"GRUPO DE EMBALAGEM\"", 139970, 183621, 26197, 2381, "6", "C", "fixed size"},
    {"Label116", "Label", "\"QTDE TOT. PROD\"", 173832, 183621, 24342, 2381, "6", "C", "fixed size"},
    {"Label25", "Label", "\"CLASSE/SUB-CLASSE E RISCO SUBSIDIÁRIO\"", 91289, 183621, 44186, 2646, "6", "C", ""},
    {"Label121", "Label", "\"NOME APROPRIADO\"", 42333, 183621, 20638, 2646, "6", "C", ""},
    {"Label128", "Label", "\"NRO.ONU\"", 6089, 183621, 10054, 2646, "6", "C", ""},
    {"SubReport1", "SubReport", "sub-report on `PipeCarga`", 0, 185735, 197300, 7408, "", "", ""},
    {"DBText39", "DBText", "`num_documento_1` / `PipeDocUni`", 35983, 99484, 11642, 2910, "7 Tahoma", "", ""},
    {"DBText40", "DBText", "`num_chave_1` / `PipeDocUni`", 48418, 99484, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText401", "DBText", "`num_chave_2` / `PipeDocUni`", 48154, 102923, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText402", "DBText", "`num_chave_3` / `PipeDocUni`", 48419, 106363, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText403", "DBText", "`num_chave_4` / `PipeDocUni`", 48419, 109802, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText404", "DBText", "`num_chave_5` / `PipeDocUni`", 48416, 113242, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText405", "DBText", "`num_chave_6` / `PipeDocUni`", 48401, 116427, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText406", "DBText", "`num_chave_7` / `PipeDocUni`", 146844, 99484, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText407", "DBText", "`num_chave_8` / `PipeDocUni`", 146844, 102923, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText408", "DBText", "`num_chave_9` / `PipeDocUni`", 146844, 106363, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText409", "DBText", "`num_chave_10` / `PipeDocUni`", 146844, 109802, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText4010", "DBText", "`num_chave_11` / `PipeDocUni`", 146844, 113242, 49742, 2910, "5 Tahoma", "", ""},
    {"DBText4011", "DBText", "`num_chave_12` / `PipeDocUni`", 146844, 116681, 49742, 2910, "5 Tahoma", "", ""},
    {"lblContingencia1", "Label", "issued-by caption", 0, 202132, 155840, 6879, "8 Device Font 17cpi", "", "fixed size; vertically centred"},
    {"Image2", "Image", "smaller logo picture", 78581, 203200, 8731, 5821, "", "", "no aspect ratio"},
};

// One printed line of the dangerous-goods child report. The rows share top 0 and height 2908, so
// they fit the 2910-high band that holds them. The fields are bare because the context passed with
// this table names PipeCarga; `qtd_item` is therefore a field of PipeCarga here, while the detail
// table's `qtd_item` belongs to PipeCTe and prints with three decimals instead of two. The last
// two rows go against reading order, with qtd_item at left 170657 followed by des_classe_risco at
// 78581, because component order decides.
const std::vector<linha> carga = {
    {"DBText43", "DBText", "`num_onu`", 2117, 0, 17198, 2908, "7 Tahoma", "", ""},
    {"DBText45", "DBText", "`des_item`", 24609, 0, 44450, 2908, "7 Tahoma", "", ""},
    {"DBText46", "DBText", "`des_grupo_embalagem`", 135732, 0, 28840, 2908, "7 Tahoma", "", ""},
    {"DBText37", "DBText", "`qtd_item`", 170657, 0, 22720, 2908, "7 Tahoma", "R", "format \"#,0.00;-#,0.00\""},
    {"DBText38", "DBText", "`des_classe_risco`", 78581, 0, 44450, 2908, "7 Tahoma", "", ""},
};

// An entry holds a pipeline's name and two lists of fields. The first list follows the order in
// which fields first turn up in the tables, header before detail, with repeats entered once:
// num_serie is bound by both DBText14 and DBText29 but stands here one time. The second holds the
// numbered families, counted up family by family, because their rows are not in that order:
// des_componente_4 comes after des_componente_9 in the detail table. Fields that only the event
// handler reads, such as nom_cidade_ini, are not listed, since no component binds them.
const std::vector<pipeline_fields> pipelines = {
    {"PipeCTe",
     {"des_logradouro_emi", "nom_bairro_emi", "des_modalidade", "num_cnpj_emi", "num_ie_emi", "num_fone_emi", "cod_modelo_doc_sub", "num_serie", "num_conhecimento", "dta_emissao", "hra_emissao", "num_chave_cte", "des_tipo", "des_servico", "des_tomador", "des_pagamento", "num_protocolo_aut", "num_suframa_des", "dta_autorizacao", "num_cfop", "des_cfop", "cod_modelo_convenio", "qr_cod_cte", "nom_cidade_emi", "des_emissor_dacte", "nom_remetente", "num_cpf_cnpj_rem", "num_ie_rg_rem", "num_fone_rem", "nom_destinatario", "num_cpf_cnpj_des", "num_ie_rg_des", "num_fone_des", "nom_tomador", "nom_cidade_tom", "num_cep_tom", "sgl_uf_tom", "num_cpf_cnpj_tom", "num_ie_rg_tom", "nom_pais_tom", "num_fone_tom", "des_produto", "des_carac_carga", "val_total_carga", "qtd_peso_bruto", "qtd_peso_base", "qtd_peso_liquido", "qtd_cubagem", "qtd_item", "nom_seguradora", "val_receber", "val_base_icms", "per_icms", "val_icms", "per_reducao_bc", "val_icms_st", "num_rntrc_emi", "dta_entrega_prev", "num_placa_veic", "sgl_uf_lic_veic", "num_rntrc_prop_veic", "des_tipo_re1", "num_placa_re1", "sgl_uf_lic_re1", "num_rntrc_prop_re1", "des_tipo_re2", "num_placa_re2", "sgl_uf_lic_re2", "num_rntrc_prop_re2", "des_cst", "des_tipo_re3", "des_tipo_veic", "num_placa_re3", "sgl_uf_lic_re3", "num_rntrc_prop_re3", "val_servico", "des_lacres", "num_ciot"},
     {"des_componente_1", "des_componente_2", "des_componente_3", "des_componente_4", "des_componente_5", "des_componente_6", "des_componente_7", "des_componente_8", "des_componente_9", "val_componente_1", "val_componente_2", "val_componente_3", "val_componente_4", "val_componente_5", "val_componente_6", "val_componente_7", "val_componente_8", "val_componente_9"}},
    {"PipeSeguro",
     {"des_responsavel", "num_apolice", "num_averbacao"},
     {}},
    {"PipeDocUni",
     {},
     {"des_tipo_1", "des_tipo_2", "des_tipo_3", "des_tipo_4", "des_tipo_5", "des_tipo_6", "des_tipo_7", "des_tipo_8", "des_tipo_9", "des_tipo_10", "des_tipo_11", "des_tipo_12", "num_cnpj_cpf_1", "num_cnpj_cpf_2", "num_cnpj_cpf_3", "num_cnpj_cpf_4", "num_cnpj_cpf_5", "num_cnpj_cpf_6", "num_cnpj_cpf_7", "num_cnpj_cpf_8", "num_cnpj_cpf_9", "num_cnpj_cpf_10", "num_cnpj_cpf_11", "num_cnpj_cpf_12", "num_documento_1", "num_documento_2", "num_documento_3", "num_documento_4", "num_documento_5", "num_documento_6", "num_documento_7", "num_documento_8", "num_documento_9", "num_documento_10", "num_documento_11", "num_documento_12", "num_chave_1", "num_chave_2", "num_chave_3", "num_chave_4", "num_chave_5", "num_chave_6", "num_chave_7", "num_chave_8", "num_chave_9", "num_chave_10", "num_chave_11", "num_chave_12"}},
    {"PipeEquipe",
     {"nom_pessoa", "num_cnpj_cpf"},
     {}},
    {"PipeValePed",
     {"num_cnpj_cpf_for", "num_comprovante", "num_cnpj_cpf_sac"},
     {}},
    {"PipeCarga",
     {"num_onu", "des_item", "des_grupo_embalagem", "qtd_item", "des_classe_risco"},
     {}},
};

// Context for a band of the main report: its design layer and PipeCTe as the pipeline for rows
// that name none. Only the band type differs between the callers, 0 for the header and 4 for the
// detail. The child report has another layer and another pipeline, so its test spells out a
// contexto of its own instead of calling this.
contexto principal(int band_type)
{
    // The values are matched by position, so they must keep the order contexto expects. The two
    // layer names have to agree with what the skeleton test finds under ppDesignLayers2, a
    // component ppDesignLayer2 whose UserName is Foreground1; renaming the layer in the template
    // means changing both places.
    return {false, "ppDesignLayer2", "Foreground1", "PipeCTe", band_type, -1, {}, {}};
}

// Turns the direct children of a component into "name: class" strings, in their order. Comparing
// the whole list in one assertion checks names, classes, order and count together, and a failure
// prints lines that can be read. Grandchildren are not visited, so for the report root the result
// names the bands but nothing inside them. A component without children gives an empty list.
std::vector<std::string> filhos(const component& c)
{
    std::vector<std::string> out;
    // Taken by const reference because a child carries its whole subtree; copying ppDetailBand1
    // here would copy the components of the entire detail table just to read two strings.
    for (const auto& f : c.children)
        out.push_back(f.name + ": " + f.class_name);
    return out;
}

}  // namespace

// Settings kept on the report root itself. The paper is A4 in thousandths of a millimetre, and the
// sizes hang together with the layout tables: a width of 210000 less the left and right margins of
// 6350 leaves 197300, which is the width of SubReport1 in the detail table. A change of paper or
// margins therefore concerns that row as well.
TEST(TemplateDacte, ReportCarriesItsOwnSettingsOverTheCommonOnes)
{
    const component& r = dacte();
    EXPECT_EQ(r.name, "Report");
    // Expected values are built by kind: id() for a bare identifier, str() for quoted text and
    // num() for a number. DataPipeline and DataPipelineName show why the kind counts, since the
    // first refers to the component PipeCTe and the second holds the same name as a string.
    // Version is text too, so 18.03 must not be written as a number.
    const std::pair<const char*, value> casos[] = {
        {"DataPipeline", id("PipeCTe")},
        {"DataPipelineName", str("PipeCTe")},
        {"PrinterSetup.mmMarginTop", num(6350)},
        {"PrinterSetup.mmMarginLeft", num(6350)},
        {"PrinterSetup.mmMarginRight", num(6350)},
        {"PrinterSetup.mmMarginBottom", num(6350)},
        {"PrinterSetup.mmPaperHeight", num(297000)},
        {"PrinterSetup.mmPaperWidth", num(210000)},
        {"Template.DatabaseSettings.DataPipeline", id("PipeTemplate")},
        {"Template.DatabaseSettings.Name", str("Rodoviário")},
        {"Template.DatabaseSettings.NameField", str("NOM_TEMPLATE")},
        {"Template.DatabaseSettings.TemplateField", str("DEF_TEMPLATE")},
        {"PassSetting", id("psTwoPass")},
        {"Version", str("18.03")},
        {"Left", num(77)},
        {"Top", num(79)},
    };
    for (const auto& [nome, valor] : casos) {
        // Adds the property name to a failure message. Without it, a mismatch would point only to
        // the assertion line that the whole table shares.
        SCOPED_TRACE(nome);
        EXPECT_EQ(get(r, nome), valor);
    }
    // find gives null for a property that is absent, which is how the test states that the report
    // text carries no Units entry. get is kept for properties whose value is to be compared.
    EXPECT_EQ(r.find("Units"), nullptr);
}

// Pins down the top-level skeleton: the three bands, then the code module, the design layers and
// the parameter list. The tests that follow reach into this skeleton by component name, so a
// renamed or missing part is best diagnosed here first.
TEST(TemplateDacte, HoldsItsBandsCodeModuleLayersAndParametersInOrder)
{
    const component& r = dacte();
    const std::vector<std::string> esperados = {
        "ppHeaderBand1: TppHeaderBand",     "ppDetailBand1: TppDetailBand",
        "ppFooterBand1: TppFooterBand",     "raCodeModule1: TraCodeModule",
        "ppDesignLayers2: TppDesignLayers", "ppParameterList1: TppParameterList"};
    // Fatal on purpose. The statements below dereference the result of child() without testing it
    // for null, and ASSERT leaves the test before that can happen. Once the six entries match, the
    // children looked up afterwards are known to exist.
    ASSERT_EQ(filhos(r), esperados);

    // Heights are in thousandths of a millimetre and leave room for the rows of the tables. In the
    // header, Shape17 reaches lowest and ends at 67990 + 6655 = 74645, inside 75142. In the detail
    // it is Image2, ending at 203200 + 5821 = 209021, inside 213519. Adding a row below these
    // points means checking the band height too. The flag dinamica says whether the band carries a
    // PrintHeight property.
    const struct { const char* banda; std::int64_t altura; bool dinamica; } bandas[] = {
        {"ppHeaderBand1", 75142, true}, {"ppDetailBand1", 213519, true}, {"ppFooterBand1", 0, false}};
    for (const auto& b : bandas) {
        SCOPED_TRACE(b.banda);
        const component& c = *r.child(b.banda);
        EXPECT_EQ(get(c, "mmHeight"), num(b.altura));
        // Compares presence with the flag in both directions: the footer fails if a PrintHeight
        // appears, and the header and detail fail if theirs is gone.
        EXPECT_EQ(c.find("PrintHeight") != nullptr, b.dinamica);
        // The value is read only for bands expected to have the property, since the footer has
        // nothing to compare.
        if (b.dinamica) {
            EXPECT_EQ(get(c, "PrintHeight"), id("phDynamic"));
        }
    }
    // With height 0 and no components the footer draws nothing, so the header and detail tables
    // together describe what the main report's own bands put on the page.
    EXPECT_TRUE(r.child("ppFooterBand1")->children.empty());

    const component& camadas = *r.child("ppDesignLayers2");
    // Fatal because the next line reads children[0], which would be out of range on an empty list.
    // Since filhos compares the whole list, a second layer fails here as well. Rows checked
    // through principal() rely on this being the only layer of the main report.
    ASSERT_EQ(filhos(camadas), std::vector<std::string>{"ppDesignLayer2: TppDesignLayer"});
    EXPECT_EQ(get(camadas.children[0], "UserName"), str("Foreground1"));
    EXPECT_TRUE(r.child("ppParameterList1")->children.empty());
}

// Runs the two large tables against the bands. Order counts as much as content, because components
// are drawn in sequence and a later one lies on top where two overlap. lblCancelado, 144198 wide
// and 69568 high, stands before Shape37 and the boxes that cross its area; moving its row among
// them would describe a page on which the large word covers different parts of the form.
TEST(TemplateDacte, BandsHoldTheTableRowsInDrawingOrder)
{
    const component& r = dacte();
    {
        // The braces around each part end the trace together with its block. Without them the word
        // header would still be attached to failures found in the detail.
        SCOPED_TRACE("header");
        // Masks in the rows show doubled backslashes because C++ takes one away; the mask itself
        // has a single one before a character that is printed as it stands. With the CNPJ mask of
        // DBText10, the fourteen digits 12345678000195 come out as 12.345.678/0001-95. The mask
        // for num_chave_cte breaks 44 digits into eleven groups of four.
        confere(*r.child("ppHeaderBand1"), cabecalho, principal(0));
    }
    {
        SCOPED_TRACE("detail");
        // Type 4 stands for a detail band, here and in the child report. The twelve documents of
        // PipeDocUni are laid out in two halves: 1 to 6 have their type column at left 1058 and 7
        // to 12 at 99748, both starting at top 99484 and going down in steps of about 3440.
        // SubReport1 is just one row of this table, with its place and pipeline; its contents are
        // checked by the next test.
        confere(*r.child("ppDetailBand1"), detalhe, principal(4));
    }
}

// Follows the sub-report down to the report nested in it. Having PipeCarga as its pipeline, the
// child prints its detail band once for each cargo record. The column headings are not part of it:
// NRO.ONU, NOME APROPRIADO and their neighbours are labels of the main detail band at top 183621,
// just above the sub-report at 185735, so the columns of the two reports have to be kept in step
// by hand.
TEST(TemplateDacte, DangerousGoodsPrintFromTheirOwnChildReport)
{
    // The search starts at the report root although SubReport1 lies deeper, inside ppDetailBand1.
    // child(), used elsewhere in these tests, is given names of direct children.
    const component& sub = por_nome(dacte(), "SubReport1");
    // Has to come before children[0], which would be out of range if the sub-report were empty.
    // Asking for exactly one also keeps a second nested report from passing unnoticed.
    ASSERT_EQ(sub.children.size(), 1u);
    const component& filho = sub.children[0];
    EXPECT_EQ(filho.name, "ppChildReport1");
    // The child report carries settings of its own instead of leaning on its parent's. The top and
    // bottom margins repeat the parent's 6350 and the template settings name the same
    // PipeTemplate, NOM_TEMPLATE and DEF_TEMPLATE, but the data pipeline is PipeCarga. AutoStop is
    // given as a plain bool, which converts to a value without one of the helpers.
    const std::pair<const char*, value> casos[] = {
        {"AutoStop", false},
        {"DataPipeline", id("PipeCarga")},
        {"DataPipelineName", str("PipeCarga")},
        {"PrinterSetup.mmMarginTop", num(6350)},
        {"PrinterSetup.mmMarginBottom", num(6350)},
        {"PrinterSetup.PaperName", str("A4")},
        {"Template.DatabaseSettings.DataPipeline", id("PipeTemplate")},
        {"Template.DatabaseSettings.NameField", str("NOM_TEMPLATE")},
        {"Template.DatabaseSettings.TemplateField", str("DEF_TEMPLATE")},
        {"Template.SaveTo", id("stDatabase")},
        {"Template.Format", id("ftASCII")},
        {"Version", str("18.03")},
        {"mmColumnWidth", num(0)},
    };
    for (const auto& [nome, valor] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(get(filho, nome), valor);
    }
    // The main report has Rodoviário under this property. The child shares the template pipeline
    // and its field names but has no template name, so absence is what gets checked, through the
    // null that find returns.
    EXPECT_EQ(filho.find("Template.DatabaseSettings.Name"), nullptr);

    const std::vector<std::string> esperados = {
        "ppTitleBand1: TppTitleBand", "ppDetailBand2: TppDetailBand",
        "ppSummaryBand1: TppSummaryBand", "raCodeModule2: TraCodeModule",
        "ppDesignLayers1: TppDesignLayers"};
    // Fatal for the same reason as in the main report: the child() results below are dereferenced
    // at once. The nested report is built differently, with a title and a summary band in place of
    // header and footer, and without a parameter list.
    ASSERT_EQ(filhos(filho), esperados);
    // The title here and the summary further down both have height 0, which leaves the cargo lines
    // as the only thing in the child report that takes up space. Their band is 2910 high, two
    // thousandths of a millimetre more than the components in it.
    EXPECT_EQ(get(*filho.child("ppTitleBand1"), "mmHeight"), num(0));
    EXPECT_EQ(get(*filho.child("ppDetailBand2"), "mmHeight"), num(2910));
    // Absence is the expected state here, in contrast to the main detail band, whose PrintHeight
    // is phDynamic.
    EXPECT_EQ(filho.child("ppDetailBand2")->find("PrintHeight"), nullptr);
    EXPECT_EQ(get(*filho.child("ppSummaryBand1"), "mmHeight"), num(0));
    // The child has a code module but no handlers in it. The two event programs of the template
    // both sit in raCodeModule1 of the main report, so code added for the cargo lines would show
    // up here.
    EXPECT_TRUE(filho.child("raCodeModule2")->children.empty());
    const component& camadas = *filho.child("ppDesignLayers1");
    // Guards children[0] on the next line. The names differ from the main report's by their last
    // character only, ppDesignLayer1 and Foreground against ppDesignLayer2 and Foreground1, so
    // they are easily mixed up when a contexto is edited.
    ASSERT_EQ(filhos(camadas), std::vector<std::string>{"ppDesignLayer1: TppDesignLayer"});
    EXPECT_EQ(get(camadas.children[0], "UserName"), str("Foreground"));

    // Written out because principal() is tied to the main report's layer and to PipeCTe. PipeCarga
    // in fourth place is what gives the bare field names in carga their pipeline; with PipeCTe
    // there, qtd_item would even name a field which that pipeline also has, and the mistake would
    // be harder to see.
    confere(*filho.child("ppDetailBand2"), carga,
            {false, "ppDesignLayer1", "Foreground", "PipeCarga", 4, -1, {}, {}});
}

// Looks at the same bindings from the data's side: the layout tables list fields by band, the
// pipelines table by source. A field added to a component therefore needs an entry in two places,
// its layout row and its pipeline's list, unless that pipeline already has it.
TEST(TemplateDacte, DataComponentsBindThePipelinesFieldsInOrder)
{
    // Given the report root, not a band, because the bindings are spread over the tree: PipeCTe is
    // used in both the header and the detail, and the fields of PipeCarga are bound only inside
    // the nested child report.
    confere_pipelines(dacte(), pipelines);
    confere_nomes(dacte());
}

// The handlers are stored in the template as Pascal source, so they are checked as text and not
// run. The test first compares how the two programs are registered, then looks for the statements
// that fill the detail labels, and finally for the sentence that the second handler puts into the
// receipt.
TEST(TemplateDacte, CodeModuleSetsTheDetailLabelsAndTheReceiptDeclaration)
{
    const component& modulo = *dacte().child("raCodeModule1");
    // The parentheses around the vector are needed: the comma between its two strings would
    // otherwise split the macro's arguments, since braces do not shield commas from the
    // preprocessor. The one-string lists in the other tests can do without. The assertion also
    // vouches for children[0] and children[1], which are read below.
    ASSERT_EQ(filhos(modulo), (std::vector<std::string>{"raProgramInfo2: TraProgramInfo",
                                                         "raProgramInfo3: TraProgramInfo"}));
    // Rows must stand in the order of the module's children, because the loop pairs the two by
    // index. A program is named after its component and event: Detail and AfterGenerate give
    // DetailAfterGenerate, Label1202 and OnGetText give Label1202OnGetText. The band goes by the
    // name Detail here, not by its component name ppDetailBand1.
    const struct { const char* programa; const char* componente; const char* evento; int ident; } casos[] = {
        {"DetailAfterGenerate", "Detail", "AfterGenerate", 25},
        {"Label1202OnGetText", "Label1202", "OnGetText", 53},
    };
    // Counts by index because the table and the children advance together. The bound comes from
    // the table, which has two rows, and the assertion above has fixed the module at two children,
    // so i stays in range for both.
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const component& p = modulo.children[i];
        SCOPED_TRACE(casos[i].programa);
        EXPECT_EQ(get(p, "raClassName"), str("TraEventHandler"));
        EXPECT_EQ(get(p, "raProgram.ProgramName"), str(casos[i].programa));
        EXPECT_EQ(get(p, "raProgram.ProgramType"), id("ttProcedure"));
        EXPECT_EQ(get(p, "raProgram.ComponentName"), str(casos[i].componente));
        EXPECT_EQ(get(p, "raProgram.EventName"), str(casos[i].evento));
        EXPECT_EQ(get(p, "raProgram.EventID"), num(casos[i].ident));
        // std::get takes the string out of the value and throws if the source was read as some
        // other kind, which GoogleTest reports as a failure of this test. Plain auto makes a copy,
        // so the text does not depend on how long the result of get lives.
        const auto fonte = std::get<std::string>(get(p, "raProgram.Source"));
        // The stored source has to open with the procedure heading itself, without a blank line or
        // comment ahead of it. The std::string is needed because two C strings cannot be added;
        // the source is appended to the message so a mismatch can be read in full.
        EXPECT_TRUE(fonte.starts_with(std::string("procedure ") + casos[i].programa)) << fonte;
        // Source lines are separated by CR LF and the last one has no line break after it.
        // Matching the separator together with the final end; requires that word to stand
        // unindented on its own line, and a trailing line break would fail.
        EXPECT_TRUE(fonte.ends_with("\r\nend;")) << fonte;
    }

    // Each label the detail handler fills exists in the detail band, with the values it joins.
    const auto detalhe_fonte = std::get<std::string>(get(modulo.children[0], "raProgram.Source"));
    // The label search starts at this band and not at the report root, so a label that had been
    // moved to the header would not count as found.
    const component& banda = *dacte().child("ppDetailBand1");
    // The right-hand sides are copied character for character from the Pascal source. Address
    // parts are joined with ' - ', so the city Santos and the state SP give "Santos - SP", the
    // pattern that the design-time caption "Cidade - UF" stands for. The two longest expressions
    // run over a line end, and the expected text must contain that CR LF and the four spaces after
    // it. The last two rows belong to labels that are set conditionally; their conditions and
    // opposite values are looked for after the loop.
    const struct { const char* label; const char* atribui; } atribuicoes[] = {
        {"lblCidadeIni", "PipeCTe['nom_cidade_ini'] + ' - ' + PipeCTe['sgl_uf_ini'];"},
        {"lblCidadeFim", "PipeCTe['nom_cidade_fim'] + ' - ' + PipeCTe['sgl_uf_fim'];"},
        {"lblLogradouroTom", "PipeCTe['des_logradouro_tom'] + ' - ' + PipeCTe['nom_bairro_tom'];"},
        {"lblLogradouroRem", "PipeCTe['des_logradouro_rem'] + ' - ' + PipeCTe['nom_bairro_rem'];"},
        {"lblLogradouroDes", "PipeCTe['des_logradouro_des'] + ' - ' + PipeCTe['nom_bairro_des'];"},
        {"lblCidadeRem", "PipeCTe['num_cep_rem'] + ' - ' + PipeCTe['nom_cidade_rem'] + ' - ' +\r\n"
                         "    PipeCTe['sgl_uf_rem'] + ' - ' + PipeCTe['nom_pais_rem'];"},
        {"lblCidadeDes", "PipeCTe['num_cep_des'] + ' - ' + PipeCTe['nom_cidade_des'] + ' - ' +\r\n"
                         "    PipeCTe['sgl_uf_des'] + ' - ' + PipeCTe['nom_pais_des'];"},
        {"lblCancelado", "'CANCELADO'"},
        {"lblLotacao", "'SIM'"},
    };
    for (const auto& a : atribuicoes) {
        SCOPED_TRACE(a.label);
        // The call itself is the check: a label missing from the band is expected to surface as an
        // exception, and the component returned is not needed. This covers what a text search
        // cannot, namely that the name the handler writes to exists in the layout.
        EXPECT_NO_THROW(por_nome(banda, a.label));
        // Puts the statement together, for example lblLotacao.Caption := 'SIM', and looks for it
        // anywhere in the handler. Label, operator and expression are searched as one piece, so a
        // correct expression assigned to the wrong label does not match. find returns npos when
        // nothing is found.
        EXPECT_NE(detalhe_fonte.find(std::string(a.label) + ".Caption := " + a.atribui),
                  std::string::npos);
    }
    // Completes the two conditional labels with their conditions, ind_status equal to C and
    // ind_lotacao equal to S, and with the values opposite to those in the table, an empty caption
    // and NÃO. The fragments are searched one at a time, so the message can name the one that is
    // missing. find compares bytes, which means the Ã must be encoded the same way in this source
    // file and in the text the parser returns.
    for (const char* trecho : {"if PipeCTe['ind_status'] = 'C' then", "lblCancelado.Caption := '';",
                               "if PipeCTe['ind_lotacao'] = 'S' then", "lblLotacao.Caption := 'NÃO';"})
        EXPECT_NE(detalhe_fonte.find(trecho), std::string::npos) << trecho;

    // The second child is Label1202OnGetText, as the loop above has checked. A handler for
    // OnGetText supplies the text at print time, so the caption beginning DECLARO QUE RECEBI in
    // the header table is only what the label holds in the design.
    const auto declaracao = std::get<std::string>(get(modulo.children[1], "raProgram.Source"));
    // The company name is put in when the report runs, through the call to ObtemNomeEmpresa, so
    // the test can fix only the words around it. The expected piece spans a CR LF and a four-space
    // indent exactly as stored; wrapping the Pascal line elsewhere would break the match even
    // though the printed sentence stayed the same.
    EXPECT_NE(declaracao.find("Text := 'Declaramos que recebemos da ' + ObtemNomeEmpresa + ' ' +\r\n"
                              "    'em perfeita ordem as mercadorias descritas neste conhecimento.';"),
              std::string::npos) << declaracao;
}
