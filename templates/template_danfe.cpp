/*
 * Builds the report template for the DANFE, the printed form of a Brazilian electronic invoice, as
 * a tree of ReportBuilder components. Small functions return lists of rows with fixed positions
 * for one band, region or child report, and danfe_template turns them into components and nests
 * them. Bands, child reports, group and regions are joined by object and user names, so a name
 * often has to agree in several places. The Pascal event handlers from programas are stored as
 * text in the report's code module; they fill in captions and switch components on and off while
 * the report prints.
 */
#include "templates/default_templates.h"
#include "templates/template_settings.h"

namespace templates {

namespace {

// Passed to report_object, to child_report and into the placements, so the main report, the child
// reports and their rows are all built for the same document kind.
constexpr auto doc = documento::DANFE;
// The two address strings are built when the program starts and are read when the row functions
// run. Code that runs during static initialisation in another source file must therefore not call
// danfe_template, because the order between source files is not fixed. This one goes into the
// caption above the access key, portal_nfe into the message shown in place of the second bar code.
const std::string host_nfe = "WWW.NFE.FAZENDA.GOV.BR";
const std::string portal_nfe = "www.nfe.fazenda.gov.br/portal";

// Components of the main report and of the three child reports, each on its own layer.
const placement principal{doc, "", "ppDesignLayer8", "BandLayer8", "ppBDEPipelineDadosNota"};
// Takes the placement by value, so principal itself keeps its empty band class and can serve the
// title, header, detail and footer bands in turn. Layer and pipeline are carried over unchanged.
placement em(placement where, std::string band_class)
{
    where.band_class = std::move(band_class);
    return where;
}

// The receipt stub, printed once at the start. Rows in drawing order: a later row is drawn over
// an earlier one.
std::vector<row> titulo()
{
    // Positions are left, top, width and height in thousandths of a millimetre, so Shape4 is about
    // 37.8 mm wide. It ends at 1852 + 14817 = 16669, which is the title band height set in
    // danfe_template; a taller box needs a taller band. Shape1 ends at 2117 + 147902 = 150019,
    // exactly where Shape4 begins. The captions of Label36, Label40 and Label41 are design-time
    // samples, replaced at print time by their OnGetText handlers.
    return {
        rounded_shape("Shape4", 150019, 1852, 37835, 14817),
        rounded_shape("Shape2", 2117, 7938, 28310, 8467),
        rounded_shape("Shape3", 30163, 7938, 119856, 8467),
        rounded_shape("Shape1", 2117, 1852, 147902, 6350),
        label("Label36", "RECEBEMOS DE (RAZAO SOCIAL DO EMITENTE), OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO", 3440, 3969, 145257, 2498, pt(6), align::left, fixed_size),
        label("Label37", "DATA DE RECEBIMENTO", 3440, 8202, 48260, 4233, pt(5)),
        label("Label38", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 31221, 8202, 99060, 4233, pt(5)),
        label("Label39", "NF-e", 150548, 2910, 36513, 4233, pt(8).bold(), align::center, fixed_size),
        label("Label40", "Nº. 000001", 150548, 7408, 36513, 4233, pt(8).bold(), align::center, fixed_size),
        label("Label41", "SÉRIE 001", 150548, 11642, 36513, 4233, pt(8).bold(), align::center, fixed_size),
    };
}

// Issuer, DANFE box, access key and the protocol or contingency box above Region1.
std::vector<row> cabecalho()
{
    // Two pairs share the same space: CodBarraDadosNFe lies over lblMensagem, and
    // dbtCodBarraDadosNFe over lblProtocolo. The bar code pair starts hidden and
    // HeaderBeforeGenerate shows one pair or the other, so the user names here must match that
    // script. Label11 gets the object name ppLabel73 because the item table's group breaks on it.
    // Region1 is an empty frame that danfe_template fills; it ends at 47096 + 84931 = 132027, the
    // header band's height. The access key mask has 11 groups of 4, for 44 digits, and its 0 means
    // the data holds no spaces.
    return {
        rounded_shape("Shape12", 112184, 16404, 74613, 7408),
        rounded_shape("Shape11", 78317, 39952, 33867, 7408),
        rounded_shape("Shape10", 33338, 39952, 44979, 7408),
        shape("Shape5", 2117, 265, 85196, 32015),
        shape("Shape6", 112184, 265, 74613, 16404),
        db_bar_code("DBBarCode1", "num_chave", 114300, 2117, 70379, 12700, pt(8).in("Courier New")),
        db_text("DBText1", "des_logradouro", 28046, 11650, 57679, 2540, pt(6).in("Verdana").colored("clWindowText"), align::center).from("ppBDEPipelineDadosEmitente"),
        db_text("DBText5", "nom_bairro", 28840, 15354, 24077, 4233, pt(6).in("Verdana").colored("clWindowText"), align::right).from("ppBDEPipelineDadosEmitente"),
        db_text("DBText2", "nom_razao_social", 5556, 2381, 80963, 8202, pt(7).bold().in("Verdana").colored("clWindowText"), align::center, word_wrap).from("ppBDEPipelineDadosEmitente"),
        db_text("DBText3", "nom_cidade", 54769, 15354, 30956, 2540, pt(6).in("Verdana").colored("clWindowText")).from("ppBDEPipelineDadosEmitente"),
        db_text("DBText4", "sgl_estado", 65617, 15354, 6879, 2910, pt(6).in("Verdana").colored("clWindowText")).from("ppBDEPipelineDadosEmitente"),
        label("Label1", "Telefone/Fax:", 40746, 18529, 15346, 4233, pt(6).in("Verdana").colored("clWindowText")),
        db_text("DBText6", "num_telefone", 58208, 18529, 17198, 2646, pt(6).in("Verdana").colored("clWindowText"), align::right).from("ppBDEPipelineDadosEmitente"),
        label("Label3", "CEP:", 45244, 21968, 10054, 4233, pt(6).in("Verdana").colored("clWindowText")),
        db_text("DBText7", "num_cep", 51858, 21968, 17198, 4233, pt(6).in("Verdana").colored("clWindowText")).from("ppBDEPipelineDadosEmitente"),
        label("Label4", "DANFE", 88371, 0, 23283, 4233, pt(10).bold().in("Verdana").colored("clWindowText"), align::center, fixed_size),
        label("Label5", "Documento Auxiliar da", 88106, 4498, 23548, 4233, pt(5).in("Verdana").colored("clWindowText"), align::center, fixed_size),
        label("Label6", "Nota Fiscal Eletrônica", 88106, 7144, 23548, 3440, pt(5).in("Verdana").colored("clWindowText"), align::center, fixed_size),
        label("Label7", "SAIDA", 88106, 12435, 23548, 4233, pt(10).bold().in("Verdana").colored("clWindowText"), align::center, fixed_size),
        label("Label9", "N.º: 000001", 88106, 18521, 23283, 4233, pt(7).bold().in("Verdana").colored("clWindowText"), align::center, fixed_size),
        label("Label10", "SÉRIE: 001", 88106, 22490, 23283, 4233, pt(7).bold().in("Verdana").colored("clWindowText"), align::center, fixed_size),
        system_variable("SystemVariable1", "vtPageSetDesc", 87842, 27517, 24342, 4233, pt(7).in("Verdana").colored("clWindowText"), align::center),
        rounded_shape("Shape8", 1852, 32544, 110331, 7408),
        label("Label11", "NATUREZA DA OPERAÇÃO", 3175, 32808, 24871, 4233, pt(4), align::left, fixed_size)
            .as("ppLabel73"),
        rounded_shape("Shape9", 1852, 39952, 31485, 7408),
        label("Label12", "INSCRIÇÃO ESTADUAL", 3175, 40217, 24871, 4233, pt(4), align::left, fixed_size),
        label("Label13", "INS. ESTADUAL DO SUBSTITUTO TRIBUTÁRIO", 34396, 40217, 43656, 4233, pt(4), align::left, fixed_size),
        label("Label14", "CNPJ", 79375, 40217, 24871, 4233, pt(4), align::left, fixed_size),
        label("Label15", ("CHAVE DE ACESSO DA NF-e P/ CONSULTA DE AUTENTICIDADE NO SITE " + host_nfe), 113506, 16933, 69850, 4233, pt(4), align::left, fixed_size),
        db_text("DBText8", "num_chave", 113242, 20108, 72231, 4233, pt(7).bold(), align::center).formatted("9999 9999 9999 9999 9999 9999 9999 9999 9999 9999 9999;0; "),
        region("Region1", " ", 0, 47096, 190000, 84931, stretches | band_width)
            .with({"Pen.Color", identifier{"clWindow"}})
            .with({"Pen.Style", identifier{"psClear"}})
            .with({"Transparent", true}),
        db_text("DBText24", "des_natureza_operacao", 3175, 36777, 106627, 4233, pt(7)),
        db_text("DBText25", "num_insc_estadual", 2910, 44186, 29369, 4233, pt(7)).from("ppBDEPipelineDadosEmitente"),
        db_text("DBText26", "num_cnpj", 79375, 44186, 29369, 4233, pt(7)).from("ppBDEPipelineDadosEmitente").formatted("00.000.000/0000-00;0;"),
        db_text("DBText69", "num_insc_substituto_trib", 34396, 44186, 43127, 4233, pt(7)).from("ppBDEPipelineDadosEmitente"),
        shape("Shape7", 112184, 23548, 74613, 16404),
        rounded_shape("Shape61", 112184, 39952, 74613, 7408),
        label("Label2", "DADOS DA NF-e", 113506, 40217, 47096, 4233, pt(4), align::left, fixed_size),
        db_text("dbtCodBarraDadosNFe", "num_cod_dados_nfe", 112448, 43127, 74083, 4233, pt(7).bold().in("Device Font 17cpi"), align::center, hidden).formatted("9999 9999 9999 9999 9999 9999 9999 9999 9999;0; "),
        db_bar_code("CodBarraDadosNFe", "num_cod_dados_nfe", 114300, 25400, 70379, 12700, pt(8).in("Courier New"), align::left, hidden),
        label("lblProtocolo", "lblProtocolo", 113506, 43127, 72231, 2910, pt(7).bold().in("Device Font 17cpi"), align::center, fixed_size),
        label("lblMensagem", ("Consulta de autenticidade no portal nacional da NF-e " + portal_nfe + " ou no site da Sefaz Autorizadora"), 114300, 25665, 69586, 12435, pt(8).colored("clWindowText"), align::center, fixed_size | word_wrap),
        image("Image1", logo::maior, 5556, 10589, 17992, 15610, stretches | no_aspect_ratio),
    };
}

// Addressee, instalments, tax totals and carrier: printed on the first page only.
std::vector<row> regiao_cabecalho()
{
    // Tops are measured from the header band, not from Region1: the region starts at 47096 and its
    // first label sits at 47890. Rows with from() read the addressee; the others rely on the
    // invoice pipeline in the placement. This matters for fields such as num_cnpj_cpf, which
    // occurs once for the addressee in DBText28 and once for the carrier in DBText52. SubReport3
    // is a placeholder that danfe_template looks up by user name to attach the instalments. Its
    // fixed height of 10848 has room for three instalment rows of 3440, so twelve instalments in
    // four columns.
    return {
        rounded_shape("Shape48", 2117, 123825, 21167, 7408),
        label("Label16", "DESTINATÁRIO/REMETENTE", 2117, 47890, 55827, 2910, pt(6).bold().in("Verdana").colored("clWindowText")),
        rounded_shape("Shape13", 1852, 51065, 117475, 7408),
        label("Label17", "NOME/RAZÃO SOCIAL", 3175, 51329, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape14", 119327, 51065, 37835, 7408),
        label("Label18", "CNPJ/CPF", 120650, 51329, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape15", 160073, 51065, 26723, 7408),
        label("Label19", "DATA DA EMISSÃO", 161132, 51329, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape16", 1852, 58473, 94456, 7408),
        label("Label20", "ENDEREÇO", 3175, 58738, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape17", 96309, 58473, 35190, 7408),
        label("Label21", "BAIRRO/DESTRITO", 97631, 58738, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape18", 131498, 58473, 25665, 7408),
        label("Label22", "CEP", 132821, 58738, 22490, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape19", 160073, 58473, 26723, 7408),
        label("Label23", "DATA DA ENTRADA", 161132, 58738, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape20", 1852, 65881, 44450, 7408),
        label("Label24", "MUNICÍPIO", 3175, 66146, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape201", 46302, 65881, 44450, 7408),
        label("Label25", "FONE/FAX", 47625, 66146, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape202", 90752, 65881, 11113, 7408),
        label("Label26", "UF", 92075, 66146, 9260, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape203", 101865, 65881, 55298, 7408),
        label("Label27", "INSCRIÇÃO ESTADUAL", 103188, 66146, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape24", 160073, 65881, 26723, 7408),
        label("Label28", "DATA DE SAÍDA", 161132, 66146, 24871, 4233, pt(4), align::left, fixed_size),
        label("Label29", "FATURA/DUPLICATA", 2117, 73290, 40640, 2910, pt(6).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        rounded_shape("Shape25", 1852, 76465, 184415, 11377),
        label("Label30", "CÁLCULO DO IMPOSTO", 2117, 87842, 45720, 2910, pt(6).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        rounded_shape("Shape204", 1852, 91017, 31485, 7408),
        label("Label31", "BASE DE CÁLCULO DO ICMS", 3175, 91281, 26988, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape27", 33338, 91017, 34131, 7408),
        label("Label32", "VALOR DO ICMS", 34660, 91281, 26988, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape28", 67469, 91017, 45773, 7408),
        label("Label33", "BASE DE CÁLCULO DO ICMS SUBSTITUIÇÃO", 68792, 91281, 43392, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape29", 113242, 91017, 34131, 7408),
        label("Label34", "VALOR DO ICMS SUBSTITUIÇÃO", 114565, 91281, 32015, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape30", 147373, 91017, 38894, 7408),
        label("Label35", "VALOR TOTAL DOS PRODUTOS", 148696, 91281, 32015, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape31", 1852, 98425, 24342, 7408),
        label("Label42", "VALOR DO FRETE", 3175, 98690, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape32", 26194, 98425, 24342, 7408),
        label("Label43", "VALOR DO SEGURO", 27517, 98690, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape33", 50536, 98425, 28840, 7408),
        label("Label44", "DESCONTO", 51858, 98690, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape34", 79375, 98425, 36777, 7408),
        label("Label45", "OUTRAS DESPESAS ACESSÓRIAS", 80698, 98690, 35190, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape35", 116152, 98425, 31221, 7408),
        label("Label46", "VALOR DO IPI", 117475, 98690, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape301", 147373, 98425, 38894, 7408),
        label("Label47", "VALOR TOTAL DA NOTA", 148696, 98690, 32015, 4233, pt(4), align::left, fixed_size),
        label("Label301", "TRANSPORTADOR/VOLUMES TRANSPORTADOS", 2117, 105834, 60325, 2910, pt(6).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        rounded_shape("Shape37", 2117, 109009, 75142, 7408),
        label("Label49", "RAZÃO SOCIAL", 3440, 109273, 35190, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape38", 77258, 109009, 20638, 7408),
        label("Label50", "FRETE POR CONTA", 78581, 109273, 19315, 4233, pt(4), align::left, fixed_size),
        label("Label501", "0 - EMITENTE", 78052, 111654, 12965, 2117, pt(4), align::left, fixed_size),
        label("Label52", "1 - DESTINATÁRIO", 78052, 113771, 12700, 2381, pt(4), align::left, fixed_size),
        shape("Shape21", 92075, 111654, 4498, 3969),
        rounded_shape("Shape40", 97896, 109009, 20638, 7408),
        label("Label502", "CÓDIGO ANTT", 99219, 109273, 18785, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape41", 118534, 109009, 22225, 7408),
        label("Label503", "PLACA DO VEÍCULO", 119856, 109273, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape42", 140759, 109009, 11113, 7408),
        label("Label55", "UF", 142082, 109273, 9260, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape43", 151871, 109009, 34396, 7408),
        label("Label56", "CNPJ/CPF", 153194, 109273, 13229, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape44", 2117, 116417, 75142, 7408),
        label("Label57", "ENDEREÇO", 3440, 116681, 35190, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape205", 77258, 116417, 57944, 7408),
        label("Label58", "MUNICÍPIO", 78581, 116681, 24871, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape46", 135202, 116417, 11113, 7408),
        label("Label59", "UF", 136525, 116681, 9260, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape47", 146315, 116417, 39952, 7408),
        label("Label60", "INSCRIÇÃO ESTADUAL", 147638, 116681, 29369, 4233, pt(4), align::left, fixed_size),
        label("Label61", "QUANTIDADE", 3440, 124090, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape49", 23283, 123825, 29898, 7408),
        label("Label62", "ESPÉCIE", 24606, 124090, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape50", 53181, 123825, 29898, 7408),
        label("Label63", "MARCA", 54504, 124090, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape51", 83079, 123825, 34396, 7408),
        label("Label64", "NUMERAÇÃO", 84402, 124090, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape52", 117475, 123825, 34396, 7408),
        label("Label65", "PESO BRUTO", 118798, 124090, 19315, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape53", 151871, 123825, 34396, 7408),
        label("Label66", "PESO LÍQUIDO", 153194, 124090, 19315, 4233, pt(4), align::left, fixed_size),
        db_text("DBText27", "nom_destinatario", 2910, 55298, 110596, 4233, pt(7)).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText28", "num_cnpj_cpf", 120650, 55298, 35190, 4233, pt(7)).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText29", "des_logradouro", 2910, 62706, 91811, 4233, pt(7)).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText30", "nom_bairro", 97631, 62706, 32544, 4233, pt(7)).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText301", "num_cep", 132821, 62706, 22754, 4233, pt(7)).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText32", "dta_emissao", 161132, 55298, 22754, 4233, pt(7)).formatted("dd/mm/yyyy"),
        db_text("DBText33", "dta_saida", 161132, 70115, 22754, 4233, pt(7)).formatted("dd/mm/yyyy"),
        db_text("DBText34", "nom_cidade", 3440, 70115, 41804, 4233, pt(7)).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText35", "num_telefone", 47890, 70115, 41804, 4233, pt(7)).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText36", "sgl_estado", 92075, 70115, 7938, 4233, pt(7), align::center).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText37", "num_ie", 103188, 70115, 38629, 4233, pt(7)).from("ppBDEPipelineDadosDestinatario"),
        db_text("DBText38", "val_base_icms", 3175, 95250, 28310, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText39", "val_icms", 34925, 95250, 30427, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText40", "val_base_icms_st", 69056, 95250, 42863, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText41", "val_icms_st", 114565, 95250, 31485, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText42", "val_total_produtos", 148961, 95250, 35190, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText43", "val_frete", 3704, 102659, 20638, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText44", "val_seguro", 27781, 102659, 21167, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText45", "val_desconto", 52123, 102659, 25400, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText46", "val_despesa_acessoria", 80963, 102659, 33073, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText47", "val_ipi", 118534, 102659, 27517, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText48", "val_total_nota", 149490, 102659, 34660, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText49", "nom_transportador", 3440, 113242, 73025, 4233, pt(7)),
        db_text("DBText50", "num_placa_veiculo", 119856, 113242, 20373, 2667, pt(7)),
        db_text("DBText501", "sgl_uf_veiculo", 142082, 113242, 9260, 2667, pt(7), align::center),
        db_text("DBText52", "num_cnpj_cpf", 153194, 113242, 31221, 4233, pt(7)),
        db_text("DBText53", "des_logradouro", 3440, 120650, 73025, 4233, pt(7)),
        db_text("DBText54", "nom_cidade", 78846, 120650, 55033, 4233, pt(7)),
        db_text("DBText55", "sgl_estado", 136525, 120650, 9260, 4233, pt(7), align::center),
        db_text("DBText56", "num_ie_rg_transportadora", 147638, 120650, 31221, 2667, pt(7)),
        db_text("DBText57", "qtd_volume", 3440, 127793, 19315, 4233, pt(7), align::center),
        db_text("DBText58", "des_especie", 24606, 128059, 27517, 2667, pt(7)),
        db_text("DBText59", "des_marca", 54504, 128059, 27517, 2667, pt(7)),
        db_text("DBText60", "qtd_peso_bruto", 118798, 128059, 31485, 4233, pt(7), align::right).formatted("#,0.000;-#,0.000"),
        db_text("DBText601", "qtd_peso_liquido", 153194, 128059, 31221, 4233, pt(7), align::right).formatted("#,0.000;-#,0.000"),
        sub_report("SubReport3", "ppBDEPipelineDadosDuplicata", 3175, 76729, 182034, 10848)
            .with({"ParentPrinterSetup", false})
            .with({"ParentWidth", false})
            .with({"PrintBehavior", identifier{"pbFixed"}}),
        db_text("DBText23", "dta_entrada", 161132, 62706, 22754, 4233, pt(7)).formatted("dd/mm/yyyy"),
        db_text("DBText71", "ind_tipo_frete", 93134, 112184, 2910, 2910, pt(5), align::center),
        db_text("DBText72", "des_numeracao", 84402, 128059, 31485, 2646, pt(7)),
    };
}

// One instalment per column, four columns.
std::vector<row> duplicatas()
{
    // Lefts count from the edge of a column, not of the page. The last field ends at 30692 + 14817
    // = 45509, inside the column width of 46500 set in danfe_template; anything wider would run
    // into the next instalment.
    return {
        db_text("DBText66", "num_duplicata", 0, 265, 15346, 3175, pt(7)),
        db_text("DBText67", "dta_vencimento", 16140, 265, 12435, 3175, pt(7)).formatted("dd/mm/yyyy"),
        db_text("DBText68", "val_duplicata", 30692, 265, 14817, 3175, pt(7)).formatted("#,0.00;-#,0.00"),
    };
}

// Returns the single placeholder that carries the whole item table. The object name is set with
// as(), while danfe_template finds the row again by its user name SubReport1, so the two can
// change independently but the user name must stay in step with that lookup.
std::vector<row> detalhe()
{
    return {
        sub_report("SubReport1", "ppBDEPipelineDadosNota", 0, 0, 190000, 40217).as("ppSubReport7"),
    };
}

// The items with the column rules, which stretch with the items and come back on every page.
std::vector<row> tabela_itens()
{
    // The sub-report and its lines share the height 52388 with the detail band that danfe_template
    // creates for them. Thirteen inner rules, from 12435 to 179388, stand at the same lefts as the
    // short lines in cabecalho_grupo, which makes them look continuous; moving a column means
    // changing both lists and the fields in itens. Line101 draws its right edge at 184944 + 1588 =
    // 186532, where the heading box Shape60 also ends. SubReport2 is filled later through its user
    // name.
    return {
        sub_report("SubReport2", "ppBDEPipelineDadosItem", 0, 0, 190000, 52388).as("ppSubReport8"),
        line("Line12", edge::bottom, 2117, 0, 184150, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line3", edge::left, 12435, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line4", edge::left, 2117, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line6", edge::left, 69321, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line8", edge::left, 84667, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line101", edge::right, 184944, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line10", edge::left, 90752, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line102", edge::left, 98425, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line15", edge::left, 106627, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line17", edge::left, 117740, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line20", edge::left, 128059, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line201", edge::left, 139965, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line23", edge::left, 151871, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line25", edge::left, 162984, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line27", edge::left, 172244, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line29", edge::left, 179388, 0, 1588, 52388, band_height | stretches_with_band | reprinted_on_overflow),
        line("Line31", edge::left, 2117, 0, 1588, 52388),
    };
}

// The column headings, reprinted on each page the item table runs onto.
std::vector<row> cabecalho_grupo()
{
    // Each short line repeats the left of a rule in tabela_itens, for example Line5 and Line6 at
    // 69321 on either side of the description and NCM columns. The last two columns have headings
    // on two lines, made of separate labels with tops 3969 and 6085. The rows belong to the group
    // header, so their placement carries a group number, unlike those of the other bands.
    return {
        label("Label303", "DADOS DO PRODUTO/SERVIÇO", 2117, 0, 45773, 2910, pt(6).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        rounded_shape("Shape60", 2117, 2910, 184415, 5556),
        label("Label74", "CÓD.PROD.", 2646, 3969, 9525, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line2", edge::left, 12435, 3175, 1588, 5821),
        label("Label75", "DESCRIÇÃO DO PRODUTO / SERVIÇO", 13229, 3969, 55033, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line5", edge::left, 69321, 3175, 1588, 5821),
        label("Label76", "NCM", 69850, 3969, 12965, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line7", edge::left, 84667, 2910, 1588, 5821),
        label("Label77", "CST", 85196, 3969, 5292, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line9", edge::left, 90752, 3175, 1588, 5821),
        label("Label78", "CFOP", 91281, 3969, 6879, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line13", edge::left, 98425, 2910, 1588, 5821),
        label("Label79", "UNIDADE", 98954, 3969, 7408, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line16", edge::left, 106627, 2910, 1588, 5821),
        label("Label80", "QUANTIDADE", 106892, 3969, 10583, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line18", edge::left, 117740, 3175, 1588, 5821),
        label("Label801", "V.UNITÁRIO", 118269, 3969, 9790, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line19", edge::left, 128059, 3175, 1588, 5821),
        label("Label82", "V.TOTAL", 128588, 3969, 10583, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line22", edge::left, 139965, 2910, 1588, 5821),
        label("Label83", "BC ICMS", 140494, 3969, 10583, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line24", edge::left, 151871, 2910, 1588, 5821),
        label("Label84", "V. ICMS", 152400, 3969, 8467, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line26", edge::left, 162984, 3175, 1588, 5821),
        label("Label85", "V. IPI", 163513, 3969, 5556, 4233, pt(4).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        line("Line28", edge::left, 172244, 3175, 1588, 5821),
        line("Line30", edge::left, 179388, 3175, 1588, 5821),
        label("Label8", "ALIQ.", 173038, 3969, 5821, 2117, pt(4).bold().in("Verdana").colored("clWindowText"), align::center, fixed_size),
        label("Label86", "ICMS", 173038, 6085, 5821, 2117, pt(4).bold().in("Verdana").colored("clWindowText"), align::center, fixed_size),
        label("Label87", "ALIQ.", 180182, 3969, 5821, 2117, pt(4).bold().in("Verdana").colored("clWindowText"), align::center, fixed_size),
        label("Label89", "IPI", 180182, 6085, 5821, 2117, pt(4).bold().in("Verdana").colored("clWindowText"), align::center, fixed_size),
    };
}

// One item per record, under the column headings.
std::vector<row> itens()
{
    // Fields sit between the rules of tabela_itens: DBText15 ends at 107421 + 10054 = 117475, just
    // before the rule at 117740. The unit price keeps a thousands separator and three decimals,
    // while the other amounts drop the separator to fit narrow columns, so 1234.5 prints with two
    // decimals and no grouping. DBMemo2 lies under the description with the same left and width,
    // and ends at 3175 + 6350 = 9525, the height of the detail band; it stretches when the remark
    // is longer.
    return {
        db_text("DBText9", "cod_item", 2646, 0, 10054, 2910, pt(5).in("Verdana").colored("clWindowText")),
        db_text("DBText10", "des_item", 13494, 0, 55033, 2910, pt(5).in("Verdana").colored("clWindowText")),
        db_text("DBText11", "cod_ncm", 69586, 0, 12965, 2910, pt(5).in("Verdana").colored("clWindowText")),
        db_text("DBText12", "cod_cst", 84931, 0, 5292, 2910, pt(5).in("Verdana").colored("clWindowText")),
        db_text("DBText13", "num_cfop", 91017, 0, 8202, 2910, pt(5).in("Verdana").colored("clWindowText")),
        db_text("DBText14", "sgl_unidade", 98954, 0, 7408, 2910, pt(5).in("Verdana").colored("clWindowText")),
        db_text("DBText15", "qtd_item", 107421, 0, 10054, 2910, pt(5).in("Verdana").colored("clWindowText"), align::right),
        db_text("DBText16", "val_unitario", 118269, 0, 9790, 2910, pt(5).in("Verdana").colored("clWindowText"), align::right).formatted("#,0.000;-#,0.000"),
        db_text("DBText17", "val_total_item", 129117, 0, 10583, 2910, pt(5).in("Verdana").colored("clWindowText"), align::right).formatted("#0.00;-#0.00"),
        db_text("DBText18", "val_base_icms", 140759, 0, 10583, 2910, pt(5).in("Verdana").colored("clWindowText"), align::right).formatted("#0.00;-#0.00"),
        db_text("DBText19", "val_icms", 151871, 0, 11113, 2910, pt(5).in("Verdana").colored("clWindowText"), align::right).formatted("#0.00;-#0.00"),
        db_text("DBText20", "val_ipi", 163777, 0, 8202, 2910, pt(5).in("Verdana").colored("clWindowText"), align::right).formatted("#0.00;-#0.00"),
        db_text("DBText201", "per_aliquota_icms", 172773, 0, 6085, 2910, pt(5).in("Verdana").colored("clWindowText"), align::center),
        db_text("DBText22", "per_aliquota_ipi", 180182, 0, 5821, 2910, pt(5).in("Verdana").colored("clWindowText"), align::center),
        db_memo("DBMemo2", "des_observacao", 13494, 3175, 55033, 6350, pt(5).in("Device Font 17cpi"), align::left, stretches),
    };
}

// ISSQN totals, additional information and the contingency notice: first page only.
std::vector<row> regiao_rodape()
{
    // Region2 starts at the top of the footer band, so region and band positions coincide here,
    // unlike in Region1. The lowest row ends at 49477 + 9790 = 59267, inside the height of 59796.
    // The caption of lblContingencia is a sample: its handler picks a contingency notice by issue
    // type, or blanks it. DBMemo1 names des_observacao, but DBMemo1OnGetMemo clears the lines and
    // writes the salesperson first and that field second, so a change to the memo's text belongs
    // in the script.
    return {
        rounded_shape("Shape57", 114036, 3969, 72231, 7408),
        label("Label302", "CÁLCULO DO ISSQN", 2117, 794, 45773, 2910, pt(6).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        rounded_shape("Shape54", 2117, 3969, 37306, 7408),
        label("Label68", "INSCRIÇÃO MUNICIPAL", 3440, 4233, 26988, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape55", 39423, 3969, 37306, 7408),
        label("Label69", "VALOR TOTAL DOS SERVIÇOS", 40746, 4233, 30956, 4233, pt(4), align::left, fixed_size),
        rounded_shape("Shape56", 76729, 3969, 37306, 7408),
        label("Label70", "BASE DE CÁLCULO DO ISSQN", 78052, 4233, 30427, 4233, pt(4), align::left, fixed_size),
        label("Label701", "VALOR DO ISSQN", 115359, 4233, 30427, 4233, pt(4), align::left, fixed_size),
        label("Label72", "DADOS ADICIONAIS", 2117, 11377, 45773, 2910, pt(6).bold().in("Verdana").colored("clWindowText"), align::left, fixed_size),
        rounded_shape("Shape22", 1852, 14816, 98161, 30427),
        rounded_shape("Shape59", 100806, 14817, 86254, 30427),
        label("Label88", "INFORMAÇÕES COMPLEMENTARES", 5556, 15081, 26988, 4233, pt(4), align::left, fixed_size),
        db_text("DBText62", "num_insc_municipal", 3440, 8202, 33602, 2667, pt(7)).from("ppBDEPipelineDadosEmitente"),
        db_text("DBText63", "val_total_servico", 40746, 8202, 33602, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText64", "val_base_iss", 78052, 8202, 33602, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_text("DBText65", "val_iss", 115359, 8202, 68792, 4233, pt(7), align::right).formatted("#,0.00;-#,0.00"),
        db_memo("DBMemo1", "des_observacao", 2910, 17198, 97102, 25135, pt(7).in("Device Font 17cpi").colored("clWindowText").with_charset("ANSI_CHARSET"), align::left, stretches | char_wrap),
        label("lblContingencia", "DANFE em Contingência - impresso em decorrência de problemas técnicos", 0, 45244, 152929, 4498, pt(9).bold().in("Device Font 17cpi"), align::center, fixed_size),
        label("lblContingencia1", issued_by_caption(documento::DANFE), 1852, 49477, 81227, 9790, pt(8).in("Device Font 17cpi"), align::left, fixed_size | vertically_centred),
        image("Image2", logo::menor, 79375, 50535, 8731, 5821, no_aspect_ratio),
    };
}

// The protocol line of an authorised invoice, also used for a DPEC one already authorised.
constexpr std::string_view linha_protocolo =
    "ppBDEPipelineDadosNota['num_protocolo_nfe'] + '  ' + "
    "FormatDateTime('DD/MM/YYYY', ppBDEPipelineDadosNota['dta_recebimento_nfe']) + ' ' + "
    "ppBDEPipelineDadosNota['hra_recebimento_nfe'];";

// Wraps body lines into a complete OnGetText handler, whose Text parameter is the string that gets
// printed. For Label40 the result is a procedure Label40OnGetText with begin, the body and end on
// separate lines. The body lines are passed as views, so their strings need to live only until the
// call returns. The componente argument must be the user name of a row, since it forms both the
// procedure name and the link to the component.
program_info ao_obter_texto(std::string object_name, const std::string& componente,
                            std::initializer_list<std::string_view> corpo)
{
    std::vector<std::string> linhas{"procedure " + componente + "OnGetText(var Text: String);",
                                    "begin"};
    // Copies the viewed text into owned strings, so nothing in the result refers back to the
    // caller's arguments.
    linhas.insert(linhas.end(), corpo.begin(), corpo.end());
    linhas.push_back("end;");
    // Joins the lines with CR LF between them. The separator goes in front of each line except the
    // first, so the source neither starts nor ends with a line break.
    std::string source;
    for (std::size_t i = 0; i < linhas.size(); ++i)
        source += (i ? "\r\n" : "") + linhas[i];
    // The third field repeats the procedure name written in the source, and the two after the
    // source name the component and its event. All of them come from componente, which keeps
    // script and binding in agreement.
    return {std::move(object_name), "TraEventHandler", componente + "OnGetText", "ttProcedure",
            std::move(source), componente, "OnGetText", 53};
}

// The scripts reach components by user name, so renaming Region1, Region2, Label2, lblProtocolo,
// lblMensagem or a bar code row means changing the Pascal text as well; the C++ compiler cannot
// notice a mismatch. HeaderBeforeGenerate and FooterBeforeGenerate compare the page number with 1
// and assign the result to the visibility of the two regions. HeaderBeforeGenerate then arranges
// the box above Region1 by tipo_emissao: 2 and 5 show the second bar code, 1 and 3 the
// authorisation protocol, 4 the DPEC registration or the protocol.
std::vector<program_info> programas()
{
    // Used for both the receipt stub and the DANFE box, so the two numbers cannot differ. The nine
    // zeros pad, so invoice 123 prints as 000000123, and the leading # lets a longer number
    // through uncut.
    const std::string numero =
        "  Text := 'N.º: ' + FormatFloat('#000000000', ppBDEPipelineDadosNota['num_nota']);";
    // Shared by Label41 and Label10 in the same way; series 1 prints as 001.
    const std::string serie =
        "  Text := 'SÉRIE: ' + FormatFloat('#000', ppBDEPipelineDadosNota['num_serie']);";
    // The statement for issue types 1 and 3, the last one before the end of that branch. Each
    // branch sets the visibility of all four overlapping components and the caption of Label2, so
    // nothing carries over from an invoice handled earlier in the same run. A value outside 1 to 5
    // matches no branch and leaves the components as they were.
    const std::string protocolo = "    lblProtocolo.Caption := " + std::string(linha_protocolo);
    // Same statement for issue type 4, differing only in indentation. That branch first tests for
    // a registration date together with a blank protocol and prints the DPEC registration;
    // otherwise, if a receipt date exists, it prints the protocol and changes Label2 back to the
    // authorisation title; with neither, the line is blank. The shared expression ends in a
    // semicolon, which Pascal does not accept directly before else, so here it has to stay inside
    // its own begin and end.
    const std::string protocolo_dpec =
        "        lblProtocolo.Caption := " + std::string(linha_protocolo);
    // CalculaModulo11 weights the digits from the right with 2 to 9, starting again at 2. For 123
    // the sum is 3*2 + 2*3 + 1*4 = 16, the remainder by 11 is 5 and the result is 6. Remainders 0
    // and 1 give 0, because 11 minus them would have two digits. StrToInt raises an error on a
    // character that is not a digit, so the argument must hold digits alone. It is a plain
    // function, hence the blank component and event, while the handlers name both.
    return {
        // Kept for templates derived from this one; no handler here calls it.
        {"raProgramInfo1", "TraProgram", "CalculaModulo11", "ttFunction",
         program_source({
             "function CalculaModulo11(Valor: String): String;",
             "var",
             "  I, Peso, Soma, Resto: Integer;",
             "begin",
             "  Soma := 0;",
             "  Peso := 2;",
             "  for I := Length(Valor) downto 1 do",
             "  begin",
             "    Soma := Soma + StrToInt(Copy(Valor, I, 1)) * Peso;",
             "    Peso := Peso + 1;",
             "    if Peso > 9 then",
             "      Peso := 2;",
             "  end;",
             "  Resto := Soma mod 11;",
             "  if (Resto = 0) or (Resto = 1) then",
             "    Result := '0'",
             "  else",
             "    Result := IntToStr(11 - Resto);",
             "end;",
         }),
         "", "", 0},
        ao_obter_texto("raProgramInfo2", "Label40", {numero}),
        ao_obter_texto("raProgramInfo3", "Label9", {numero}),
        ao_obter_texto("raProgramInfo4", "Label41", {serie}),
        ao_obter_texto("raProgramInfo5", "Label10", {serie}),
        ao_obter_texto("raProgramInfo6", "Label36",
                       {"  Text := 'RECEBEMOS DE ' + ppBDEPipelineDadosEmitente['nom_razao_social'] +",
                        "    ', OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO';"}),
        ao_obter_texto("raProgramInfo7", "Label7",
                       {"  if ppBDEPipelineDadosNota['ind_entrada_saida'] = 0 then",
                        "    Text := 'ENTRADA'",
                        "  else",
                        "    Text := 'SAÍDA';"}),
        {"raProgramInfo8", "TraEventHandler", "HeaderBeforeGenerate", "ttProcedure",
         program_source({
             "procedure HeaderBeforeGenerate;",
             "var",
             "  TipoEmissao: Integer;",
             "begin",
             "  Region1.Visible := Report.PageNo = 1;",
             "  TipoEmissao := ppBDEPipelineDadosNota['tipo_emissao'];",
             "  if (TipoEmissao = 2) or (TipoEmissao = 5) then",
             "  begin",
             "    CodBarraDadosNFe.Visible := True;",
             "    dbtCodBarraDadosNFe.Visible := True;",
             "    lblProtocolo.Visible := False;",
             "    lblMensagem.Visible := False;",
             "    Label2.Caption := 'DADOS DA NF-e';",
             "  end",
             "  else if (TipoEmissao = 1) or (TipoEmissao = 3) then",
             "  begin",
             "    CodBarraDadosNFe.Visible := False;",
             "    dbtCodBarraDadosNFe.Visible := False;",
             "    lblProtocolo.Visible := True;",
             "    lblMensagem.Visible := True;",
             "    Label2.Caption := 'PROTOCOLO DE AUTORIZAÇÃO DE USO';",
             protocolo,
             "  end",
             "  else if TipoEmissao = 4 then",
             "  begin",
             "    CodBarraDadosNFe.Visible := False;",
             "    dbtCodBarraDadosNFe.Visible := False;",
             "    lblProtocolo.Visible := True;",
             "    lblMensagem.Visible := True;",
             "    Label2.Caption := 'NÚMERO DE REGISTRO DPEC';",
             "    if (ppBDEPipelineDadosNota['dta_registro_dpec'] > 0) and",
             "       (Trim(ppBDEPipelineDadosNota['num_protocolo_nfe']) = '') then",
             "      lblProtocolo.Caption := ppBDEPipelineDadosNota['num_registro_dpec'] + '  ' +",
             "        FormatDateTime('DD/MM/YYYY', ppBDEPipelineDadosNota['dta_registro_dpec']) + ' ' +",
             "        ppBDEPipelineDadosNota['hra_registro_dpec']",
             "    else if ppBDEPipelineDadosNota['dta_recebimento_nfe'] > 0 then",
             "    begin",
             protocolo_dpec,
             "      Label2.Caption := 'PROTOCOLO DE AUTORIZAÇÃO DE USO';",
             "    end",
             "    else",
             "      lblProtocolo.Caption := '';",
             "  end;",
             "end;",
         }),
         "Header", "BeforeGenerate", 26},
        {"raProgramInfo9", "TraEventHandler", "FooterBeforeGenerate", "ttProcedure",
         program_source({
             "procedure FooterBeforeGenerate;",
             "begin",
             "  Region2.Visible := Report.PageNo = 1;",
             "end;",
         }),
         "Footer", "BeforeGenerate", 26},
        // Printing from the preview asks for the printer.
        {"raProgramInfo10", "TraEventHandler", "ReportOnPreviewFormCreate", "ttProcedure",
         program_source({
             "procedure ReportOnPreviewFormCreate;",
             "begin",
             "  Report.ShowPrintDialog := True;",
             "end;",
         }),
         "Report", "OnPreviewFormCreate", 5},
        ao_obter_texto(
            "raProgramInfo11", "lblContingencia",
            {"  if (ppBDEPipelineDadosNota['tipo_emissao'] = 2) or (ppBDEPipelineDadosNota['tipo_emissao'] = 5) then",
             "    Text := 'DANFE em Contingência - impresso em decorrência de problemas técnicos'",
             "  else if (ppBDEPipelineDadosNota['tipo_emissao'] = 4) and",
             "          (Trim(ppBDEPipelineDadosNota['num_protocolo_nfe']) = '') then",
             "    Text := 'DANFE impresso em Contingência - DPEC regularmente recebida pela Receita Federal do Brasil'",
             "  else",
             "    Text := '';"}),
        {"raProgramInfo12", "TraEventHandler", "DBMemo1OnGetMemo", "ttProcedure",
         program_source({
             "procedure DBMemo1OnGetMemo(Lines: TStrings);",
             "begin",
             "  Lines.Clear;",
             "  Lines.Add('Vendedor: ' + ObtemValorCampo('tab_pessoa', 'nom_pessoa',",
             "    'cod_pessoa = ' + IntToStr(ppBDEPipelineDadosNota['cod_pessoa_vendedor']), ''));",
             "  Lines.Add(ppBDEPipelineDadosNota['des_observacao']);",
             "end;",
         }),
         "DBMemo1", "OnGetMemo", 86},
    };
}

// A child report with its bands, an empty code module and its own layer.
component filho(const std::string& object_name, const std::string& pipeline,
                std::vector<component> bands, const std::string& code_module_name, int layer,
                const std::string& layer_user_name)
{
    // The bands come first, in the order the caller lists them, and the code module and layers
    // follow. The vector is the function's own copy, so its elements can be moved out.
    component c = child_report(doc, object_name, pipeline);
    for (auto& b : bands)
        c.children.push_back(std::move(b));
    c.children.push_back(code_module(code_module_name, {}));
    // The number forms both layer names: 9 gives ppDesignLayers9 and ppDesignLayer9. Rows refer to
    // their layer by text, so the placement used to build the bands must name the same layer and
    // user name as this call, for example ppDesignLayer9 with Foreground7 for the instalments.
    const std::string n = std::to_string(layer);
    c.children.push_back(design_layers("ppDesignLayers" + n, "ppDesignLayer" + n, layer_user_name));
    return c;
}

// Replaces the children of the band instead of adding to them, so sub-report contents and region
// rows have to be attached after this call. The names object is passed by reference and shared by
// all bands and child reports, which lets the building of one band take account of names used in
// another.
component with_rows(component b, const std::vector<row>& rows, const placement& where,
                    object_names& names)
{
    b.children = build_components(rows, where, names);
    return b;
}

}  // namespace

// Assembles the tree from the inside out: a nested report is finished before it is moved into its
// sub-report, and a band before it is moved into the report. After such a move the local variable
// must not be used again. The children of the report end up as title, header, detail, footer, code
// module, layers and parameter list. The by_user_name lookups depend on the row functions having
// been built already, so their order cannot be swapped freely.
component danfe_template()
{
    component report = report_object(doc);
    // One registry for the whole report, since the rows of the child reports live in the same
    // template as those of the main bands.
    object_names names;
    // Reserves the object names written by hand for bands, group, child reports and layers before
    // the first rows are built, so that row naming takes them into account. A new band, child
    // report or layer with a fixed name belongs in this list too.
    for (const char* own :
         {"ppTitleBand5", "ppHeaderBand1", "ppDetailBand9", "ppFooterBand5", "ppDesignLayers8",
          "ppDesignLayer8", "ppParameterList1", "ppChildReport6", "ppColumnHeaderBand1",
          "ppDetailBand1", "ppColumnFooterBand1", "ppDesignLayers9", "ppDesignLayer9",
          "ppChildReport7", "ppHeaderBand5", "ppDetailBand10", "ppGroup1",
          "ppGroupHeaderBand1", "ppGroupFooterBand1", "ppDesignLayers11", "ppDesignLayer11",
          "ppChildReport8", "ppHeaderBand6", "ppDetailBand11", "ppFooterBand1",
          "ppDesignLayers10", "ppDesignLayer10"})
        names.claim(own);

    // The title band takes its height, 16669, from the bottom of the boxes in titulo, and its rows
    // go on the main layer held in principal.
    report.children.push_back(with_rows(band({"ppTitleBand5", "TppTitleBand", 16669}), titulo(),
                                        em(principal, "TppTitleBand"), names));

    // Header: the region and, inside it, the instalments in four columns.
    component header = with_rows(band({"ppHeaderBand1", "TppHeaderBand", 132027, true}),
                                 cabecalho(), em(principal, "TppHeaderBand"), names);
    // A reference into header.children, used until the instalments are attached. Adding rows to
    // the header in between could move the elements and leave it dangling.
    component& region1 = by_user_name(header.children, "Region1");
    // Uses the same placement as the header's own rows, because rows in a region still belong to
    // the band and the layer around it. Done before SubReport3 is looked up, since that row comes
    // into being here.
    region1.children = build_components(regiao_cabecalho(), em(principal, "TppHeaderBand"), names);
    // The column header and footer have no height, so the sub-report's space goes to the
    // instalment rows. Layer 9 and Foreground7 appear twice, once in the placement of the rows and
    // once in the arguments of filho, and must stay equal.
    component parcelas = filho(
        "ppChildReport6", "ppBDEPipelineDadosDuplicata",
        {band({"ppColumnHeaderBand1", "TppColumnHeaderBand", 0}),
         with_rows(band({"ppDetailBand1", "TppDetailBand", 3440}), duplicatas(),
                   {doc, "TppDetailBand", "ppDesignLayer9", "Foreground7",
                    "ppBDEPipelineDadosDuplicata"},
                   names),
         band({"ppColumnFooterBand1", "TppColumnFooterBand", 0}, {{"AlignToBottom", true}})},
        "raCodeModule8", 9, "Foreground7");
    // SubReport3 has ParentPrinterSetup off, so the child report keeps its own page settings; zero
    // margins let the first column start at the edge of the sub-report instead of being pushed
    // inwards.
    for (const char* margem : {"PrinterSetup.mmMarginBottom", "PrinterSetup.mmMarginLeft",
                               "PrinterSetup.mmMarginRight", "PrinterSetup.mmMarginTop"})
        set_property(parcelas, margem, std::int64_t{0});
    // The width is also the step between the column positions set next: 0, 46500, 93000 and
    // 139500. Changing the width or the number of columns means changing the positions, this
    // property and Columns together.
    set_property(parcelas, "mmColumnWidth", std::int64_t{46500});
    // Inserted right after the first property instead of at the end, so that property keeps its
    // leading place. This relies on child_report having set at least one property; with an empty
    // list begin() + 1 would be out of range.
    parcelas.properties.insert(
        parcelas.properties.begin() + 1,
        {{"ColumnPositions.Strings", list_value{{std::string("0"), std::string("46500"),
                                                 std::string("93000"), std::string("139500")}}},
         {"Columns", std::int64_t{4}}});
    // Looks inside region1, not in the header, because SubReport3 is a child of the region. The
    // instalment report is complete by now, with margins and columns set, and parcelas is empty
    // afterwards.
    by_user_name(region1.children, "SubReport3").children.push_back(std::move(parcelas));
    // Comes last for the header, since its region and instalments are reached through references
    // and lookups in the local object.
    report.children.push_back(std::move(header));

    // Detail: once per invoice, the item table as a sub-report holding the items' sub-report.
    component detail = with_rows(band({"ppDetailBand9", "TppDetailBand", 40746, true}), detalhe(),
                                 em(principal, "TppDetailBand"), names);
    // Shared by the table's detail band and, with another band class, by its group header. The
    // layer and user name match the 11 and Foreground9 given to filho for ppChildReport7. The
    // pipeline is that of the invoice, not of the items, as the items have their own report one
    // level down.
    const placement tabela{doc, "TppDetailBand", "ppDesignLayer11", "Foreground9",
                           "ppBDEPipelineDadosNota"};
    // The height equals that of the lines and of SubReport2 in tabela_itens, so the rules cover
    // the whole band at design size.
    component detail10 = with_rows(band({"ppDetailBand10", "TppDetailBand", 52388, true}),
                                   tabela_itens(), tabela, names);

    placement grupo_where = em(tabela, "TppGroupHeaderBand");
    // Ties the heading rows to the first group of the child report, which is ppGroup1, the one
    // group it has.
    grupo_where.group_no = 0;
    // Label11 of the main header never changes, so the group never breaks and its header is
    // the heading of every page the item table runs onto.
    component grupo{"ppGroup1", "TppGroup",
                    {{"BreakName", std::string("ppLabel73")},
                     {"BreakType", identifier{"btCustomField"}},
                     {"GroupFileSettings.NewFile", false},
                     {"GroupFileSettings.EmailFile", false},
                     {"OutlineSettings.CreateNode", true},
                     {"StartOnOddPage", false},
                     {"UserName", std::string("Group1")},
                     {"mmNewColumnThreshold", std::int64_t{0}},
                     {"mmNewPageThreshold", std::int64_t{0}},
                     {"DataPipelineName", std::string()},
                     {"NewFile", false}},
                    {}};
    // Group header and footer are children of the group, not of the child report, so they travel
    // with it when it is moved. The height of 8467 matches the heading box, which ends at 2910 +
    // 5556 = 8466.
    grupo.children.push_back(with_rows(band({"ppGroupHeaderBand1", "TppGroupHeaderBand", 8467}),
                                       cabecalho_grupo(), grupo_where, names));
    // The group footer has no rows and no height, so it takes no room under the items.
    grupo.children.push_back(band({"ppGroupFooterBand1", "TppGroupFooterBand", 0},
                                  {{"HideWhenOneDetail", false}}));

    // Innermost level: one detail band per record of the item pipeline, with header and footer
    // bands of no height. Its rows sit on layer 10 with Foreground8, again named both in the
    // placement and in the arguments of filho.
    component item_report = filho(
        "ppChildReport8", "ppBDEPipelineDadosItem",
        {band({"ppHeaderBand6", "TppHeaderBand", 0, false, true}),
         with_rows(band({"ppDetailBand11", "TppDetailBand", 9525, true}), itens(),
                   {doc, "TppDetailBand", "ppDesignLayer10", "Foreground8",
                    "ppBDEPipelineDadosItem"},
                   names),
         band({"ppFooterBand1", "TppFooterBand", 0, false, true})},
        "raCodeModule9", 10, "Foreground8");
    // Has to happen while detail10 is still a local object; the next step moves it into the table
    // report, and a lookup in it would then find nothing.
    by_user_name(detail10.children, "SubReport2").children.push_back(std::move(item_report));

    // Takes over the finished detail band and the group, so both must be complete here. The empty
    // header band comes first, then the detail, then the group with its heading.
    component table_report =
        filho("ppChildReport7", "ppBDEPipelineDadosNota",
              {band({"ppHeaderBand5", "TppHeaderBand", 0, false, true}), std::move(detail10),
               std::move(grupo)},
              "raCodeModule10", 11, "Foreground9");
    // Closes the chain of detail band, SubReport1, table report, SubReport2 and item report.
    by_user_name(detail.children, "SubReport1").children.push_back(std::move(table_report));
    report.children.push_back(std::move(detail));

    // Footer: only the first-page region.
    component footer = band({"ppFooterBand5", "TppFooterBand", 59796});
    // Region2 and the rows inside it share this placement, as they belong to the same band and
    // layer.
    const placement rodape = em(principal, "TppFooterBand");
    // The region fills the footer band exactly, with height 59796 in both places. Its border is
    // made invisible, so it serves purely as a container that FooterBeforeGenerate can hide as a
    // whole.
    footer.children = build_components(
        {region("Region2", " ", 0, 0, 190000, 59796, stretches | band_width)
             .with({"Pen.Style", identifier{"psClear"}})
             .with({"Transparent", true})},
        rodape, names);
    // Index 0 is Region2 because it is the single row built just above. A row added in front of it
    // would receive these children instead; a lookup by user name, as for Region1, would not
    // depend on the position.
    footer.children[0].children = build_components(regiao_rodape(), rodape, names);
    report.children.push_back(std::move(footer));

    // The handlers sit in the main report's module, while the child reports get empty ones. They
    // refer to components of the main report's own bands and regions.
    report.children.push_back(code_module("raCodeModule11", programas()));
    // The layer name and user name repeat those in principal, which the rows of the four main
    // bands refer to; a change has to be made in both.
    report.children.push_back(design_layers("ppDesignLayers8", "ppDesignLayer8", "BandLayer8"));
    report.children.push_back(parameter_list());
    return report;
}

}  // namespace templates
