/*
 * Builds the report template of the DAMDFE as a tree of components with a header, a detail and a
 * footer band. Three functions return the rows of one band each: a name, mostly a field or
 * caption, then left, top, width and height measured from the band's own corner, and text
 * settings. damdfe_template turns the rows into components and hangs them in the report, passing
 * one registry of object names through all bands. Fields and pipelines are plain strings here, so
 * the data side has to offer them under exactly these names.
 */
#include "templates/default_templates.h"
#include "templates/template_settings.h"

namespace templates {

namespace {

// Rows in drawing order: a later row is drawn over an earlier one.
std::vector<row> cabecalho()
{
    // Boxes come before the captions and fields that stand on them, as Shape11 does before Label15
    // and DBText20; keep to that when adding one. Neighbours in the row at 51594 overlap a little:
    // Shape4 ends at 265 + 12700 = 12965, while Shape5 starts at 12700. That row ends at 51594 +
    // 8467 = 60061, above the next boxes at 60854. The CNPJ mask takes 2 + 3 + 3 + 4 + 2 = 14
    // digits and the access key mask eleven groups of four, 44. A doubled backslash is a single
    // one in the mask.
    return {
        shape("Shape5", 12700, 51594, 10848, 8467),
        shape("Shape7", 23283, 51594, 16933, 8467),
        shape("Shape6", 39952, 51594, 9525, 8467),
        shape("Shape8", 49213, 51594, 27517, 8467),
        shape("Shape4", 265, 51594, 12700, 8467),
        shape("Shape1", 0, 0, 115808, 42881),
        db_text("DBText4", "des_logradouro_emi", 55291, 24344, 58930, 3175, pt(7)),
        db_text("DBText5", "nom_bairro_emi", 49211, 32295, 65010, 3175, pt(7)),
        label("Label2", "DAMDFE", 1588, 44979, 15081, 4233, pt(10).bold(), align::left, word_wrap),
        label("Label4", "CNPJ:", 41008, 16407, 7409, 3175, pt(7)),
        db_text("DBText10", "num_cnpj_emi", 49476, 16407, 22476, 3175, pt(7)).formatted("00\\.000\\.000\\/0000\\-00;0; "),
        label("Label5", "IE:", 73811, 16407, 3175, 3175, pt(7), align::right),
        db_text("DBText101", "num_ie_emi", 77771, 16407, 12935, 3175, pt(7)),
        label("Label7", "MODELO", 1588, 52917, 9790, 2646, pt(6), align::center, fixed_size),
        label("Label8", "SÉRIE", 13494, 52917, 8996, 2646, pt(6), align::center, fixed_size),
        db_text("DBText14", "num_serie", 13494, 55563, 8996, 3440, pt(8), align::center),
        label("Label9", "NÚMERO", 24077, 52917, 14817, 2646, pt(6), align::left, fixed_size),
        db_text("DBText15", "num_mdfe", 24077, 55563, 14817, 3440, pt(8), align::center),
        label("Label10", "Data e Hora de Emissão", 50271, 52917, 24871, 2646, pt(6), align::left, fixed_size),
        db_text("DBText16", "dta_emissao", 50271, 55563, 15346, 3440, pt(8)),
        label("Label11", "FL", 41275, 52917, 7144, 2646, pt(6), align::left, fixed_size),
        system_variable("SystemVariable1", "vtPageNo", 41275, 55563, 7144, 3704, pt(8), align::center, fixed_size),
        shape("Shape9", 116417, 51594, 80963, 8345),
        label("Label12", "Controle do Fisco", 116946, 51594, 80698, 2910, pt(7), align::center),
        shape("Shape10", 116417, 60854, 80963, 9525),
        label("Label13", "CHAVE DE ACESSO", 118534, 62177, 77787, 2117, pt(5), align::center, word_wrap),
        db_text("DBText17", "num_chave_mdfe", 116681, 66411, 80963, 3440, pt(8), align::center).formatted("0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000;0; "),
        db_bar_code("DBBarCode1", "num_chave_mdfe", 122502, 54240, 76994, 5088, pt(8).in("Courier New"), align::center),
        db_text("DBText2", "nom_emitente", 41007, 1058, 73276, 12977, pt(16).bold(), align::left, word_wrap),
        label("Label3", "Documento Auxiliar do Manifesto Eletrônico de Documentos Fiscais", 18521, 45244, 87048, 3175, pt(7), align::left, word_wrap),
        db_text("DBText32", "nom_emitente", 57676, 20375, 56545, 3175, pt(7)),
        label("Label39", "RNTRC:", 92060, 16407, 9525, 3175, pt(7)),
        db_text("DBText7", "num_rntrc_emi", 102608, 16407, 11613, 3175, pt(7)),
        label("Label40", "Razão Social:", 41008, 20375, 15082, 3175, pt(7)),
        label("Label401", "Logradouro:", 41008, 24344, 12965, 3175, pt(7)),
        label("Label42", "Complemento:", 41008, 28313, 16140, 3175, pt(7)),
        db_text("DBText34", "des_complemento_emi", 58206, 28326, 56015, 3175, pt(7)),
        label("Label43", "Bairro:", 41008, 32282, 7144, 3175, pt(7)),
        label("Label44", "UF:", 41008, 36250, 4234, 3175, pt(7)),
        db_text("DBText38", "sgl_uf_emi", 46038, 36264, 6615, 3175, pt(7)),
        label("Label45", "Município:", 54233, 36250, 11113, 3175, pt(7)),
        db_text("DBText40", "nom_cidade_emi", 66403, 36264, 27717, 3175, pt(7)),
        label("Label46", "CEP:", 95769, 36250, 5820, 3175, pt(7)),
        db_text("DBText401", "num_cep_emi", 102850, 36264, 11371, 3175, pt(7)),
        shape("Shape3", 265, 60854, 115623, 9525),
        db_text("DBText3", "num_protocolo_aut", 2117, 65617, 30956, 4233, pt(8)).formatted("0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000;0; "),
        label("Label14", "PROTOCOLO DE AUTORIZAÇÃO DE USO", 2117, 62177, 77788, 3440, pt(6), align::left, word_wrap),
        db_text("DBText18", "dta_autorizacao", 33602, 65617, 26723, 4233, pt(8)),
        db_text("DBText13", "hra_emissao", 66411, 55563, 8467, 3440, pt(8)),
        shape("Shape11", 76200, 51594, 20108, 8467),
        label("Label15", "UF Carregamento", 76994, 52917, 17727, 2646, pt(6), align::center, fixed_size),
        db_text("DBText20", "sgl_uf_ini", 76994, 55563, 17727, 3440, pt(8), align::center),
        label("Label16", "58", 1588, 55563, 9790, 3175, pt(8), align::center),
        shape("Shape23", 96044, 51594, 19579, 8467),
        label("Label32", "UF Descarreg", 96838, 52917, 17727, 2646, pt(6), align::center, fixed_size),
        db_text("DBText201", "sgl_uf_fim", 96838, 55563, 17727, 3440, pt(8), align::center),
        db_2d_bar_code("DB2DBarCode1", "qr_cod_mdfe", 134144, 0, 49773, 49773, pt(10).bold()),
        image("ImgLogo", logo::maior, 6085, 11642, 26988, 15875, auto_size | stretches | no_aspect_ratio),
    };
}

// Drawn as a grid of lines; the observations memo stretches the band.
std::vector<row> detalhe()
{
    // The positions form a grid laid out by hand, so a moved row must be checked against its
    // lines. The four vehicle rows share the tops 29103 to 41803 with the first four drivers;
    // drivers five to eight continue beside the toll block. The tenth document row ends at 109561
    // + 3440 = 113001, just above Line23 at 113836. Line2 and Line7 repeat the band height 147109,
    // and Line12 ends there too, at 146850 + 259. Label1, DBText1 and Label31 read as one phrase
    // with the field in the middle.
    return {
        db_memo("DBMemo1", "des_obs_compl", 1588, 120197, 194230, 25385, pt(7), align::center),
        label("Label98", "OBSERVACÕES", 1588, 114906, 194230, 2910, pt(6), align::left, fixed_size),
        db_text("DBText162", "num_placa_veic", 1588, 29103, 37023, 3429, pt(8).in("Tahoma")).formatted("LLL\\-0000;0; "),
        db_text("DBText164", "num_rntrc_prop_veic", 41275, 29103, 29336, 3440, pt(8).in("Tahoma")),
        db_text("DBText166", "num_placa_re1", 1588, 33337, 37023, 3429, pt(8).in("Tahoma")).formatted("LLL\\-0000;0; "),
        db_text("DBText168", "num_rntrc_prop_re1", 41275, 33337, 29336, 3440, pt(8).in("Tahoma")),
        db_text("DBText170", "num_placa_re2", 1588, 37570, 37023, 3429, pt(8).in("Tahoma")).formatted("LLL\\-0000;0; "),
        db_text("DBText172", "num_rntrc_prop_re2", 41275, 37570, 29336, 3440, pt(8).in("Tahoma")),
        db_text("DBText1701", "num_placa_re3", 1588, 41803, 37023, 3429, pt(8).in("Tahoma")).formatted("LLL\\-0000;0; "),
        db_text("DBText176", "num_rntrc_prop_re3", 41275, 41803, 29336, 3440, pt(8).in("Tahoma")),
        label("Label1", "Modal", 1467, 1058, 80478, 3175, pt(7).bold(), align::right, fixed_size),
        db_text("DBText1", "des_modal", 82743, 1056, 13494, 3175, pt(7).bold()),
        label("Label101", "CIOT", 1588, 5820, 37023, 2910, pt(6)),
        label("Label6", "Qtd. CT-e", 41275, 5820, 29369, 2910, pt(6)),
        db_text("DBText8", "qtd_cte", 41256, 9260, 29369, 3440, pt(8)),
        label("Label19", "Qtd. NF-e", 73154, 5820, 29369, 2910, pt(6)),
        label("Label20", "Qtd. NF", 105156, 5820, 29369, 2910, pt(6)),
        label("Label21", "Peso Total (KG)", 137424, 5820, 58761, 2910, pt(6)),
        db_text("DBText25", "qtd_peso_bruto", 137424, 9260, 58761, 3440, pt(8)).formatted("#,0.0000"),
        label("Label18", "Veículo", 1588, 18785, 69004, 3175, pt(6)),
        label("Label22", "Condutor", 72971, 18785, 122683, 3175, pt(6)),
        label("Label23", "Placa", 1588, 24076, 37023, 2910, pt(6), align::left, fixed_size),
        label("Label24", "RNTRC", 41275, 24076, 29336, 2910, pt(6), align::left, fixed_size),
        db_text("DBText6", "num_cpf_1", 72971, 29103, 29337, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText9", "num_cpf_2", 72971, 33337, 29337, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText12", "num_cpf_3", 72971, 37570, 29337, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText21", "num_cpf_4", 72971, 41803, 29337, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        label("Label27", "CPF", 72971, 24076, 29337, 2910, pt(6)),
        label("Label28", "Nome", 105483, 24076, 90171, 2910, pt(6)),
        label("Label30", "Vale Pedágio", 1588, 47624, 69004, 2910, pt(6)),
        label("Label25", "Responsável CNPJ", 1588, 52122, 20090, 3175, pt(6)),
        label("Label26", "Fornecedor CNPJ", 24587, 52122, 20090, 3175, pt(6)),
        label("Label29", "Nº", 47322, 52122, 23270, 3175, pt(6)),
        db_text("DBText22", "nom_condutor_1", 105483, 29103, 90171, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText23", "nom_condutor_2", 105483, 33337, 90171, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText19", "nom_condutor_3", 105483, 37570, 90171, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText26", "nom_condutor_4", 105483, 41803, 90171, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText27", "qtd_nfe", 72897, 9258, 29369, 3440, pt(8)),
        db_text("DBText28", "qtd_nf", 105152, 9258, 29369, 3440, pt(8)),
        label("Label31", "de Carga", 97367, 1058, 98690, 3175, pt(7).bold()),
        db_text("DBText11", "num_cpf_8", 72968, 58760, 29337, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText24", "num_cpf_7", 72968, 54527, 29337, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText33", "num_cpf_6", 72968, 50293, 29337, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText35", "num_cpf_5", 72968, 46060, 29337, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText36", "nom_condutor_5", 105480, 46060, 90171, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText37", "nom_condutor_6", 105480, 50293, 90171, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText39", "nom_condutor_7", 105480, 54527, 90171, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText41", "nom_condutor_8", 105480, 58760, 90171, 3440, pt(8).in("Tahoma")).from("PipeCondutorUni"),
        db_text("DBText42", "num_cnpj_sac_1", 1588, 56110, 20090, 3429, pt(8).in("Tahoma")).from("PipeValePedUni"),
        db_text("DBText44", "num_cnpj_for_1", 24587, 56110, 20090, 3440, pt(8).in("Tahoma")).from("PipeValePedUni"),
        db_text("DBText45", "num_comprovante_1", 47322, 56091, 23270, 3440, pt(8).in("Tahoma")).from("PipeValePedUni"),
        db_text("DBText46", "num_cnpj_sac_2", 1584, 60328, 20090, 3429, pt(8).in("Tahoma")).from("PipeValePedUni"),
        db_text("DBText47", "num_cnpj_for_2", 24584, 60328, 20090, 3440, pt(8).in("Tahoma")).from("PipeValePedUni"),
        db_text("DBText48", "num_comprovante_2", 47318, 60328, 23270, 3440, pt(8).in("Tahoma")).from("PipeValePedUni"),
        line("Line1", edge::top, 0, 118595, 197300, 259, band_width),
        line("Line2", edge::left, 0, 0, 244, 147109, band_height),
        line("Line3", edge::left, 39747, 23279, 244, 23314),
        line("Line4", edge::top, 0, 27782, 197300, 259, band_width),
        line("Line5", edge::left, 71750, 23279, 244, 42129),
        line("Line6", edge::left, 103764, 23279, 244, 42129),
        line("Line7", edge::right, 197300, 0, 265, 147109, band_height),
        line("Line8", edge::left, 22989, 51634, 244, 13774),
        line("Line9", edge::left, 45805, 51590, 244, 13774),
        line("Line10", edge::top, 0, 46302, 72059, 259),
        line("Line101", edge::top, 0, 51333, 72059, 259),
        line("Line11", edge::top, 0, 23020, 197300, 259, band_width),
        line("Line12", edge::top, 0, 146850, 197404, 259),
        line("Line14", edge::top, 0, 65076, 197300, 259, band_width),
        line("Line15", edge::top, 0, 17715, 197300, 259, band_width),
        line("Line16", edge::left, 39684, 4994, 244, 12714),
        line("Line17", edge::left, 71749, 5288, 244, 12714),
        line("Line18", edge::left, 103764, 5288, 244, 12714),
        line("Line19", edge::left, 135779, 5288, 244, 12714),
        line("Line13", edge::top, 0, 0, 197300, 265, band_width),
        line("Line21", edge::top, 0, 5032, 197300, 259, band_width),
        label("Label17", "Informações da Composição da Carga", 1588, 66146, 194205, 3176, pt(7), align::center, fixed_size),
        line("Line22", edge::top, 0, 70119, 197300, 259, band_width),
        label("Label34", "Informações dos Documentos Fiscais", 1588, 71173, 69107, 2910, pt(6), align::center, fixed_size),
        label("Label35", "Identificação de Unidade de Transporte", 73043, 71173, 60063, 2910, pt(6), align::center, fixed_size),
        label("Label36", "Identificação de Unidade de Carga", 135719, 71173, 60063, 2910, pt(6), align::center, fixed_size),
        line("Line23", edge::top, 0, 113836, 197300, 259, band_width),
        line("Line20", edge::left, 71713, 70104, 244, 43719),
        line("Line201", edge::left, 134149, 70115, 244, 43701),
        line("Line24", edge::top, 0, 74876, 197300, 259, band_width),
        db_text("DBText49", "des_tipo_doc_1", 1588, 75936, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText50", "num_doc_1", 9538, 75936, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText51", "des_tipo_doc_2", 1588, 79911, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText501", "num_doc_2", 9525, 79911, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText53", "des_tipo_doc_3", 1584, 83611, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText54", "num_doc_3", 9522, 83611, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText55", "des_tipo_doc_4", 1584, 87315, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText56", "num_doc_4", 9522, 87315, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText57", "des_tipo_doc_5", 1584, 91019, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText58", "num_doc_5", 9522, 91019, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText59", "des_tipo_doc_6", 1584, 94724, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText60", "num_doc_6", 9522, 94724, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText61", "des_tipo_doc_7", 1588, 98448, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText62", "num_doc_7", 9525, 98448, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText63", "des_tipo_doc_8", 1588, 102153, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText64", "num_doc_8", 9525, 102153, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText65", "des_tipo_doc_9", 1588, 105857, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText66", "num_doc_9", 9525, 105857, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText67", "des_tipo_doc_10", 1588, 109561, 6610, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText601", "num_doc_10", 9525, 109561, 61200, 3440, pt(7).in("Tahoma")).from("PipeDocUni"),
        db_text("DBText69", "des_peso", 73024, 75936, 60063, 3440, pt(8)),
        db_text("DBText70", "des_peso", 135830, 75936, 60063, 3440, pt(8)),
        db_text("DBText30", "num_ciot", 1588, 9260, 37042, 3234, pt(7)).from("PipeCIOT"),
    };
}

// Both rows use the same stretch of the band. The label runs from 1852 to 1852 + 157427 = 159279
// and is as high as the band itself, 10054, while the image stands between 78846 and 90752, inside
// that width. The order of the two rows decides what is seen where they meet: the image comes
// second and is drawn over the label, and swapping them would put the label on top.
std::vector<row> rodape()
{
    // The caption's wording comes from issued_by_caption, so a change of text belongs there and
    // not in this row. Being aligned left, the text has 78846 - 1852 = 76994 units before it
    // reaches the image, a limit to check when the caption or its font changes. The image is 7144
    // high and leaves 10054 - 7144 = 2910 free below it. It uses the other logo constant than the
    // header and carries neither of the flags auto_size and stretches that are set there.
    return {
        label("Label152", issued_by_caption(documento::DAMDFE), 1852, 0, 157427, 10054, pt(8).in("Device Font 17cpi"), align::left, fixed_size | vertically_centred),
        image("Image3", logo::menor, 78846, 0, 11906, 7144, no_aspect_ratio),
    };
}

}  // namespace

// Assembles the report in a fixed order: root object, claimed names, the bands from top to bottom,
// the design layers and the parameter list. The text writer emits children as they are stored, so
// the order of calls here is the order in the written report. The third value of each band spec is
// its height. The header's 71173 leaves little room under its lowest boxes, which end at 60854 +
// 9525 = 70379, so a row placed further down needs a taller band. Each call builds a new tree that
// belongs to the caller.
component damdfe_template()
{
    // The fixed names are claimed before a single row is built, so the registry already holds them
    // when build_components receives it. One registry serves the whole report; with a new one per
    // band, a name used in both header and footer could not be noticed. The band and layer names
    // are spelled again further down, in the specs, the placement and the design_layers call, so a
    // rename has to be made in every place. The same goes for the document kind, which the root,
    // the placement and the footer caption each receive.
    component report = report_object(documento::DAMDFE);
    object_names names;
    for (const char* own : {"ppHeaderBand1", "ppDetailBand1", "ppFooterBand1", "ppDesignLayers1",
                            "ppDesignLayer1", "ppParameterList1"})
        names.claim(own);

    // Captures report and names by reference, so every call changes both and the sequence of calls
    // matters. The row vectors are temporaries that live until the call returns, which is long
    // enough because the finished components own their strings. The placement adds what the rows
    // leave out: the document, the band's class, the layer names and the pipeline PipeMDFe. A row
    // such as DBText8 names no pipeline itself, whereas DBText6 names PipeCondutorUni through
    // from().
    const auto add_band = [&](band_spec spec, const std::vector<row>& rows) {
        component b = band(spec);
        const placement where{documento::DAMDFE, spec.class_name, "ppDesignLayer1", "Foreground",
                              "PipeMDFe"};
        // This assignment replaces the whole child list, so an object that should stand in the
        // band besides its rows has to be added after it. By the time the footer gets here, names
        // has already been through the header and detail rows. The band is then moved into the
        // report, which passes on the finished subtree without copying it; b must not be read
        // after that.
        b.children = build_components(rows, where, names);
        report.children.push_back(std::move(b));
    };
    add_band({"ppHeaderBand1", "TppHeaderBand", 71173}, cabecalho());
    add_band({"ppDetailBand1", "TppDetailBand", 147109, true}, detalhe());
    add_band({"ppFooterBand1", "TppFooterBand", 10054}, rodape());
    report.children.push_back(design_layers("ppDesignLayers1", "ppDesignLayer1", "Foreground"));
    report.children.push_back(parameter_list());
    return report;
}

}  // namespace templates
