/*
 * Checks the DAMDFE report template by reading its text back into a tree of components and
 * comparing that tree with expected tables. The tests work on one parsed report, built at first
 * use and then shared as const, so they can run in any order. The rows for the header, detail and
 * footer bands are compared by position, and a small word list turns a row's last column into
 * expected properties. Further tests cover the report's own settings, its list of children,
 * naming, the barcode and memo settings, the footer caption and the embedded logos.
 */
#include "templates/default_templates.h"
#include "templates/uScriptTemplatePadrao.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>

using namespace templates;

namespace {

// The DAMDFE as its users load it: the provider's lines, read back.
const component& damdfe()
{
    // A function-local static runs the lambda once, on the first call, and later calls return the
    // same object. The references and pointers the tests take into the tree therefore stay valid
    // until the program ends. If building it throws, the static stays uninitialised, the calling
    // test fails and the next call tries again.
    static const component report = [] {
        auto list = TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDamdfe();
        // The template passes through the report reader before anything is compared, so the tests
        // check component names, classes and property values rather than the raw lines.
        return read_report_text(list->Text());
    }();
    return report;
}

// Looks a property up by its full name, dots included, such as "Font.Size", and returns a copy of
// its value. A missing property throws, which googletest reports as a failure and which ends the
// running test. Where a property is expected to be absent, the tests call find and compare with
// nullptr instead.
value get(const component& c, const std::string& name)
{
    const value* v = c.find(name);
    // The message names both component and property, since the exception leaves the loop and no
    // later check adds that detail.
    if (!v)
        throw std::runtime_error(c.name + " has no " + name);
    return *v;
}

// These three helpers fix the kind of an expected value as well as its content. An identifier and
// a string with the same letters are different values, so id("PipeMDFe") does not equal
// str("PipeMDFe"). The string helper builds a std::string first, so that the literal is not stored
// as a bare pointer or converted to something else.
value id(const char* s) { return identifier{s}; }
value str(const char* s) { return std::string(s); }
value num(std::int64_t n) { return n; }

// One expected component of a band. Empty strings and a zero font size have set meanings that
// confere_banda acts on: some skip a check, some select a default and some demand that a property
// be absent.
struct esperado {
    const char* nome;
    const char* classe;
    // Which property this is compared with depends on classe: Caption for a label, DataField for
    // the data-bound kinds, Position for a line. An empty text on a label skips the caption check.
    const char* mostra;    // caption, field, line edge or logo
    const char* pipeline;  // empty: PipeMDFe
    // Thousandths of a millimetre: the report expects an A4 paper width of 210000 for 210 mm. A
    // left of 1588 is therefore 1.588 mm. Taking the two side margins of 6350 from the paper width
    // leaves 197300, the width of the lines marked "band width".
    std::int64_t left, top, width, height;
    // Zero marks a component without text, such as a shape, line or picture. The font checks are
    // then skipped, and negrito and face are not read.
    int fonte;
    bool negrito;
    const char* face;
    // For the text kinds, "C" means centred, another non-empty value means right-justified, and
    // empty means that TextAlignment must not appear in the report text. Barcode rows do not use
    // this column; the linear barcode has its own Alignment check.
    const char* align;
    // Extra properties in words, separated by semicolons, which outros translates. A display
    // format has to come first, in single quotes. Size words also decide whether AutoSize may be
    // present, as confere_banda shows at its end.
    const char* outro;
};

// The component tables of the cargo-manifest printout, row by row.
const esperado cabecalho[] = {
        {"Shape5", "TppShape", "", "", 12700, 51594, 10848, 8467, 0, false, "", "", ""},
        {"Shape7", "TppShape", "", "", 23283, 51594, 16933, 8467, 0, false, "", "", ""},
        {"Shape6", "TppShape", "", "", 39952, 51594, 9525, 8467, 0, false, "", "", ""},
        {"Shape8", "TppShape", "", "", 49213, 51594, 27517, 8467, 0, false, "", "", ""},
        {"Shape4", "TppShape", "", "", 265, 51594, 12700, 8467, 0, false, "", "", ""},
        {"Shape1", "TppShape", "", "", 0, 0, 115808, 42881, 0, false, "", "", ""},
        {"DBText4", "TppDBText", "des_logradouro_emi", "", 55291, 24344, 58930, 3175, 7, false, "Arial", "", ""},
        {"DBText5", "TppDBText", "nom_bairro_emi", "", 49211, 32295, 65010, 3175, 7, false, "Arial", "", ""},
        {"Label2", "TppLabel", "DAMDFE", "", 1588, 44979, 15081, 4233, 10, true, "Arial", "", "word wrap"},
        {"Label4", "TppLabel", "CNPJ:", "", 41008, 16407, 7409, 3175, 7, false, "Arial", "", ""},
        {"DBText10", "TppDBText", "num_cnpj_emi", "", 49476, 16407, 22476, 3175, 7, false, "Arial", "", "format '00\\.000\\.000\\/0000\\-00;0; '"},
        {"Label5", "TppLabel", "IE:", "", 73811, 16407, 3175, 3175, 7, false, "Arial", "R", ""},
        {"DBText101", "TppDBText", "num_ie_emi", "", 77771, 16407, 12935, 3175, 7, false, "Arial", "", ""},
        {"Label7", "TppLabel", "MODELO", "", 1588, 52917, 9790, 2646, 6, false, "Arial", "C", "fixed size"},
        {"Label8", "TppLabel", "SÉRIE", "", 13494, 52917, 8996, 2646, 6, false, "Arial", "C", "fixed size"},
        {"DBText14", "TppDBText", "num_serie", "", 13494, 55563, 8996, 3440, 8, false, "Arial", "C", ""},
        {"Label9", "TppLabel", "NÚMERO", "", 24077, 52917, 14817, 2646, 6, false, "Arial", "", "fixed size"},
        {"DBText15", "TppDBText", "num_mdfe", "", 24077, 55563, 14817, 3440, 8, false, "Arial", "C", ""},
        {"Label10", "TppLabel", "Data e Hora de Emissão", "", 50271, 52917, 24871, 2646, 6, false, "Arial", "", "fixed size"},
        {"DBText16", "TppDBText", "dta_emissao", "", 50271, 55563, 15346, 3440, 8, false, "Arial", "", ""},
        {"Label11", "TppLabel", "FL", "", 41275, 52917, 7144, 2646, 6, false, "Arial", "", "fixed size"},
        {"SystemVariable1", "TppSystemVariable", "", "", 41275, 55563, 7144, 3704, 8, false, "Arial", "C", "fixed size"},
        {"Shape9", "TppShape", "", "", 116417, 51594, 80963, 8345, 0, false, "", "", ""},
        {"Label12", "TppLabel", "Controle do Fisco", "", 116946, 51594, 80698, 2910, 7, false, "Arial", "C", ""},
        {"Shape10", "TppShape", "", "", 116417, 60854, 80963, 9525, 0, false, "", "", ""},
        {"Label13", "TppLabel", "CHAVE DE ACESSO", "", 118534, 62177, 77787, 2117, 5, false, "Arial", "C", "word wrap"},
        {"DBText17", "TppDBText", "num_chave_mdfe", "", 116681, 66411, 80963, 3440, 8, false, "Arial", "C", "format '0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000;0; '"},
        {"DBBarCode1", "TppDBBarCode", "num_chave_mdfe", "", 122502, 54240, 76994, 5088, 8, false, "Courier New", "C", ""},
        {"DBText2", "TppDBText", "nom_emitente", "", 41007, 1058, 73276, 12977, 16, true, "Arial", "", "word wrap"},
        {"Label3", "TppLabel", "Documento Auxiliar do Manifesto Eletrônico de Documentos Fiscais", "", 18521, 45244, 87048, 3175, 7, false, "Arial", "", "word wrap"},
        {"DBText32", "TppDBText", "nom_emitente", "", 57676, 20375, 56545, 3175, 7, false, "Arial", "", ""},
        {"Label39", "TppLabel", "RNTRC:", "", 92060, 16407, 9525, 3175, 7, false, "Arial", "", ""},
        {"DBText7", "TppDBText", "num_rntrc_emi", "", 102608, 16407, 11613, 3175, 7, false, "Arial", "", ""},
        {"Label40", "TppLabel", "Razão Social:", "", 41008, 20375, 15082, 3175, 7, false, "Arial", "", ""},
        {"Label401", "TppLabel", "Logradouro:", "", 41008, 24344, 12965, 3175, 7, false, "Arial", "", ""},
        {"Label42", "TppLabel", "Complemento:", "", 41008, 28313, 16140, 3175, 7, false, "Arial", "", ""},
        {"DBText34", "TppDBText", "des_complemento_emi", "", 58206, 28326, 56015, 3175, 7, false, "Arial", "", ""},
        {"Label43", "TppLabel", "Bairro:", "", 41008, 32282, 7144, 3175, 7, false, "Arial", "", ""},
        {"Label44", "TppLabel", "UF:", "", 41008, 36250, 4234, 3175, 7, false, "Arial", "", ""},
        {"DBText38", "TppDBText", "sgl_uf_emi", "", 46038, 36264, 6615, 3175, 7, false, "Arial", "", ""},
        {"Label45", "TppLabel", "Município:", "", 54233, 36250, 11113, 3175, 7, false, "Arial", "", ""},
        {"DBText40", "TppDBText", "nom_cidade_emi", "", 66403, 36264, 27717, 3175, 7, false, "Arial", "", ""},
        {"Label46", "TppLabel", "CEP:", "", 95769, 36250, 5820, 3175, 7, false, "Arial", "", ""},
        {"DBText401", "TppDBText", "num_cep_emi", "", 102850, 36264, 11371, 3175, 7, false, "Arial", "", ""},
        {"Shape3", "TppShape", "", "", 265, 60854, 115623, 9525, 0, false, "", "", ""},
        {"DBText3", "TppDBText", "num_protocolo_aut", "", 2117, 65617, 30956, 4233, 8, false, "Arial", "", "format '0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000\\ 0000;0; '"},
        {"Label14", "TppLabel", "PROTOCOLO DE AUTORIZAÇÃO DE USO", "", 2117, 62177, 77788, 3440, 6, false, "Arial", "", "word wrap"},
        {"DBText18", "TppDBText", "dta_autorizacao", "", 33602, 65617, 26723, 4233, 8, false, "Arial", "", ""},
        {"DBText13", "TppDBText", "hra_emissao", "", 66411, 55563, 8467, 3440, 8, false, "Arial", "", ""},
        {"Shape11", "TppShape", "", "", 76200, 51594, 20108, 8467, 0, false, "", "", ""},
        {"Label15", "TppLabel", "UF Carregamento", "", 76994, 52917, 17727, 2646, 6, false, "Arial", "C", "fixed size"},
        {"DBText20", "TppDBText", "sgl_uf_ini", "", 76994, 55563, 17727, 3440, 8, false, "Arial", "C", ""},
        {"Label16", "TppLabel", "58", "", 1588, 55563, 9790, 3175, 8, false, "Arial", "C", ""},
        {"Shape23", "TppShape", "", "", 96044, 51594, 19579, 8467, 0, false, "", "", ""},
        {"Label32", "TppLabel", "UF Descarreg", "", 96838, 52917, 17727, 2646, 6, false, "Arial", "C", "fixed size"},
        {"DBText201", "TppDBText", "sgl_uf_fim", "", 96838, 55563, 17727, 3440, 8, false, "Arial", "C", ""},
        {"DB2DBarCode1", "TppDB2DBarCode", "qr_cod_mdfe", "", 134144, 0, 49773, 49773, 10, true, "Arial", "", ""},
        {"ImgLogo", "TppImage", "maior", "", 6085, 11642, 26988, 15875, 0, false, "", "", "auto-size; stretches; no aspect ratio"},
};

// Keep the rows in the order of the report text, because they are matched by index and not by
// name. That order is not always numeric: the CPF fields run 1 to 4, and further down 8, 7, 6, 5.
// Sorting them or inserting a row in a tidier place would make the following rows compare with the
// wrong components. Line2 and Line7 are 147109 high, the same as the detail band, so a change to
// the band height also touches these rows.
const esperado detalhe[] = {
        {"DBMemo1", "TppDBMemo", "des_obs_compl", "", 1588, 120197, 194230, 25385, 7, false, "Arial", "C", ""},
        {"Label98", "TppLabel", "OBSERVACÕES", "", 1588, 114906, 194230, 2910, 6, false, "Arial", "", "fixed size"},
        {"DBText162", "TppDBText", "num_placa_veic", "", 1588, 29103, 37023, 3429, 8, false, "Tahoma", "", "format 'LLL\\-0000;0; '"},
        {"DBText164", "TppDBText", "num_rntrc_prop_veic", "", 41275, 29103, 29336, 3440, 8, false, "Tahoma", "", ""},
        {"DBText166", "TppDBText", "num_placa_re1", "", 1588, 33337, 37023, 3429, 8, false, "Tahoma", "", "format 'LLL\\-0000;0; '"},
        {"DBText168", "TppDBText", "num_rntrc_prop_re1", "", 41275, 33337, 29336, 3440, 8, false, "Tahoma", "", ""},
        {"DBText170", "TppDBText", "num_placa_re2", "", 1588, 37570, 37023, 3429, 8, false, "Tahoma", "", "format 'LLL\\-0000;0; '"},
        {"DBText172", "TppDBText", "num_rntrc_prop_re2", "", 41275, 37570, 29336, 3440, 8, false, "Tahoma", "", ""},
        {"DBText1701", "TppDBText", "num_placa_re3", "", 1588, 41803, 37023, 3429, 8, false, "Tahoma", "", "format 'LLL\\-0000;0; '"},
        {"DBText176", "TppDBText", "num_rntrc_prop_re3", "", 41275, 41803, 29336, 3440, 8, false, "Tahoma", "", ""},
        {"Label1", "TppLabel", "Modal", "", 1467, 1058, 80478, 3175, 7, true, "Arial", "R", "fixed size"},
        {"DBText1", "TppDBText", "des_modal", "", 82743, 1056, 13494, 3175, 7, true, "Arial", "", ""},
        {"Label101", "TppLabel", "CIOT", "", 1588, 5820, 37023, 2910, 6, false, "Arial", "", ""},
        {"Label6", "TppLabel", "Qtd. CT-e", "", 41275, 5820, 29369, 2910, 6, false, "Arial", "", ""},
        {"DBText8", "TppDBText", "qtd_cte", "", 41256, 9260, 29369, 3440, 8, false, "Arial", "", ""},
        {"Label19", "TppLabel", "Qtd. NF-e", "", 73154, 5820, 29369, 2910, 6, false, "Arial", "", ""},
        {"Label20", "TppLabel", "Qtd. NF", "", 105156, 5820, 29369, 2910, 6, false, "Arial", "", ""},
        {"Label21", "TppLabel", "Peso Total (KG)", "", 137424, 5820, 58761, 2910, 6, false, "Arial", "", ""},
        {"DBText25", "TppDBText", "qtd_peso_bruto", "", 137424, 9260, 58761, 3440, 8, false, "Arial", "", "format '#,0.0000'"},
        {"Label18", "TppLabel", "Veículo", "", 1588, 18785, 69004, 3175, 6, false, "Arial", "", ""},
        {"Label22", "TppLabel", "Condutor", "", 72971, 18785, 122683, 3175, 6, false, "Arial", "", ""},
        {"Label23", "TppLabel", "Placa", "", 1588, 24076, 37023, 2910, 6, false, "Arial", "", "fixed size"},
        {"Label24", "TppLabel", "RNTRC", "", 41275, 24076, 29336, 2910, 6, false, "Arial", "", "fixed size"},
        {"DBText6", "TppDBText", "num_cpf_1", "PipeCondutorUni", 72971, 29103, 29337, 3440, 8, false, "Tahoma", "", ""},
        {"DBText9", "TppDBText", "num_cpf_2", "PipeCondutorUni", 72971, 33337, 29337, 3440, 8, false, "Tahoma", "", ""},
        {"DBText12", "TppDBText", "num_cpf_3", "PipeCondutorUni", 72971, 37570, 29337, 3440, 8, false, "Tahoma", "", ""},
        {"DBText21", "TppDBText", "num_cpf_4", "PipeCondutorUni", 72971, 41803, 29337, 3440, 8, false, "Tahoma", "", ""},
        {"Label27", "TppLabel", "CPF", "", 72971, 24076, 29337, 2910, 6, false, "Arial", "", ""},
        {"Label28", "TppLabel", "Nome", "", 105483, 24076, 90171, 2910, 6, false, "Arial", "", ""},
        {"Label30", "TppLabel", "Vale Pedágio", "", 1588, 47624, 69004, 2910, 6, false, "Arial", "", ""},
        {"Label25", "TppLabel", "Responsável CNPJ", "", 1588, 52122, 20090, 3175, 6, false, "Arial", "", ""},
        {"Label26", "TppLabel", "Fornecedor CNPJ", "", 24587, 52122, 20090, 3175, 6, false, "Arial", "", ""},
        {"Label29", "TppLabel", "Nº", "", 47322, 52122, 23270, 3175, 6, false, "Arial", "", ""},
        {"DBText22", "TppDBText", "nom_condutor_1", "PipeCondutorUni", 105483, 29103, 90171, 3440, 8, false, "Tahoma", "", ""},
        {"DBText23", "TppDBText", "nom_condutor_2", "PipeCondutorUni", 105483, 33337, 90171, 3440, 8, false, "Tahoma", "", ""},
        {"DBText19", "TppDBText", "nom_condutor_3", "PipeCondutorUni", 105483, 37570, 90171, 3440, 8, false, "Tahoma", "", ""},
        {"DBText26", "TppDBText", "nom_condutor_4", "PipeCondutorUni", 105483, 41803, 90171, 3440, 8, false, "Tahoma", "", ""},
        {"DBText27", "TppDBText", "qtd_nfe", "", 72897, 9258, 29369, 3440, 8, false, "Arial", "", ""},
        {"DBText28", "TppDBText", "qtd_nf", "", 105152, 9258, 29369, 3440, 8, false, "Arial", "", ""},
        {"Label31", "TppLabel", "de Carga", "", 97367, 1058, 98690, 3175, 7, true, "Arial", "", ""},
        {"DBText11", "TppDBText", "num_cpf_8", "PipeCondutorUni", 72968, 58760, 29337, 3440, 8, false, "Tahoma", "", ""},
        {"DBText24", "TppDBText", "num_cpf_7", "PipeCondutorUni", 72968, 54527, 29337, 3440, 8, false, "Tahoma", "", ""},
        {"DBText33", "TppDBText", "num_cpf_6", "PipeCondutorUni", 72968, 50293, 29337, 3440, 8, false, "Tahoma", "", ""},
        {"DBText35", "TppDBText", "num_cpf_5", "PipeCondutorUni", 72968, 46060, 29337, 3440, 8, false, "Tahoma", "", ""},
        {"DBText36", "TppDBText", "nom_condutor_5", "PipeCondutorUni", 105480, 46060, 90171, 3440, 8, false, "Tahoma", "", ""},
        {"DBText37", "TppDBText", "nom_condutor_6", "PipeCondutorUni", 105480, 50293, 90171, 3440, 8, false, "Tahoma", "", ""},
        {"DBText39", "TppDBText", "nom_condutor_7", "PipeCondutorUni", 105480, 54527, 90171, 3440, 8, false, "Tahoma", "", ""},
        {"DBText41", "TppDBText", "nom_condutor_8", "PipeCondutorUni", 105480, 58760, 90171, 3440, 8, false, "Tahoma", "", ""},
        {"DBText42", "TppDBText", "num_cnpj_sac_1", "PipeValePedUni", 1588, 56110, 20090, 3429, 8, false, "Tahoma", "", ""},
        {"DBText44", "TppDBText", "num_cnpj_for_1", "PipeValePedUni", 24587, 56110, 20090, 3440, 8, false, "Tahoma", "", ""},
        {"DBText45", "TppDBText", "num_comprovante_1", "PipeValePedUni", 47322, 56091, 23270, 3440, 8, false, "Tahoma", "", ""},
        {"DBText46", "TppDBText", "num_cnpj_sac_2", "PipeValePedUni", 1584, 60328, 20090, 3429, 8, false, "Tahoma", "", ""},
        {"DBText47", "TppDBText", "num_cnpj_for_2", "PipeValePedUni", 24584, 60328, 20090, 3440, 8, false, "Tahoma", "", ""},
        {"DBText48", "TppDBText", "num_comprovante_2", "PipeValePedUni", 47318, 60328, 23270, 3440, 8, false, "Tahoma", "", ""},
        {"Line1", "TppLine", "top", "", 0, 118595, 197300, 259, 0, false, "", "", "band width"},
        {"Line2", "TppLine", "left", "", 0, 0, 244, 147109, 0, false, "", "", "band height"},
        {"Line3", "TppLine", "left", "", 39747, 23279, 244, 23314, 0, false, "", "", ""},
        {"Line4", "TppLine", "top", "", 0, 27782, 197300, 259, 0, false, "", "", "band width"},
        {"Line5", "TppLine", "left", "", 71750, 23279, 244, 42129, 0, false, "", "", ""},
        {"Line6", "TppLine", "left", "", 103764, 23279, 244, 42129, 0, false, "", "", ""},
        {"Line7", "TppLine", "right", "", 197300, 0, 265, 147109, 0, false, "", "", "band height"},
        {"Line8", "TppLine", "left", "", 22989, 51634, 244, 13774, 0, false, "", "", ""},
        {"Line9", "TppLine", "left", "", 45805, 51590, 244, 13774, 0, false, "", "", ""},
        {"Line10", "TppLine", "top", "", 0, 46302, 72059, 259, 0, false, "", "", ""},
        {"Line101", "TppLine", "top", "", 0, 51333, 72059, 259, 0, false, "", "", ""},
        {"Line11", "TppLine", "top", "", 0, 23020, 197300, 259, 0, false, "", "", "band width"},
        {"Line12", "TppLine", "top", "", 0, 146850, 197404, 259, 0, false, "", "", ""},
        {"Line14", "TppLine", "top", "", 0, 65076, 197300, 259, 0, false, "", "", "band width"},
        {"Line15", "TppLine", "top", "", 0, 17715, 197300, 259, 0, false, "", "", "band width"},
        {"Line16", "TppLine", "left", "", 39684, 4994, 244, 12714, 0, false, "", "", ""},
        {"Line17", "TppLine", "left", "", 71749, 5288, 244, 12714, 0, false, "", "", ""},
        {"Line18", "TppLine", "left", "", 103764, 5288, 244, 12714, 0, false, "", "", ""},
        {"Line19", "TppLine", "left", "", 135779, 5288, 244, 12714, 0, false, "", "", ""},
        {"Line13", "TppLine", "top", "", 0, 0, 197300, 265, 0, false, "", "", "band width"},
        {"Line21", "TppLine", "top", "", 0, 5032, 197300, 259, 0, false, "", "", "band width"},
        {"Label17", "TppLabel", "Informações da Composição da Carga", "", 1588, 66146, 194205, 3176, 7, false, "Arial", "C", "fixed size"},
        {"Line22", "TppLine", "top", "", 0, 70119, 197300, 259, 0, false, "", "", "band width"},
        {"Label34", "TppLabel", "Informações dos Documentos Fiscais", "", 1588, 71173, 69107, 2910, 6, false, "Arial", "C", "fixed size"},
        {"Label35", "TppLabel", "Identificação de Unidade de Transporte", "", 73043, 71173, 60063, 2910, 6, false, "Arial", "C", "fixed size"},
        {"Label36", "TppLabel", "Identificação de Unidade de Carga", "", 135719, 71173, 60063, 2910, 6, false, "Arial", "C", "fixed size"},
        {"Line23", "TppLine", "top", "", 0, 113836, 197300, 259, 0, false, "", "", "band width"},
        {"Line20", "TppLine", "left", "", 71713, 70104, 244, 43719, 0, false, "", "", ""},
        {"Line201", "TppLine", "left", "", 134149, 70115, 244, 43701, 0, false, "", "", ""},
        {"Line24", "TppLine", "top", "", 0, 74876, 197300, 259, 0, false, "", "", "band width"},
        {"DBText49", "TppDBText", "des_tipo_doc_1", "PipeDocUni", 1588, 75936, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText50", "TppDBText", "num_doc_1", "PipeDocUni", 9538, 75936, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText51", "TppDBText", "des_tipo_doc_2", "PipeDocUni", 1588, 79911, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText501", "TppDBText", "num_doc_2", "PipeDocUni", 9525, 79911, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText53", "TppDBText", "des_tipo_doc_3", "PipeDocUni", 1584, 83611, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText54", "TppDBText", "num_doc_3", "PipeDocUni", 9522, 83611, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText55", "TppDBText", "des_tipo_doc_4", "PipeDocUni", 1584, 87315, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText56", "TppDBText", "num_doc_4", "PipeDocUni", 9522, 87315, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText57", "TppDBText", "des_tipo_doc_5", "PipeDocUni", 1584, 91019, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText58", "TppDBText", "num_doc_5", "PipeDocUni", 9522, 91019, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText59", "TppDBText", "des_tipo_doc_6", "PipeDocUni", 1584, 94724, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText60", "TppDBText", "num_doc_6", "PipeDocUni", 9522, 94724, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText61", "TppDBText", "des_tipo_doc_7", "PipeDocUni", 1588, 98448, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText62", "TppDBText", "num_doc_7", "PipeDocUni", 9525, 98448, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText63", "TppDBText", "des_tipo_doc_8", "PipeDocUni", 1588, 102153, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText64", "TppDBText", "num_doc_8", "PipeDocUni", 9525, 102153, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText65", "TppDBText", "des_tipo_doc_9", "PipeDocUni", 1588, 105857, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText66", "TppDBText", "num_doc_9", "PipeDocUni", 9525, 105857, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText67", "TppDBText", "des_tipo_doc_10", "PipeDocUni", 1588, 109561, 6610, 3440, 7, false, "Tahoma", "", ""},
        {"DBText601", "TppDBText", "num_doc_10", "PipeDocUni", 9525, 109561, 61200, 3440, 7, false, "Tahoma", "", ""},
        {"DBText69", "TppDBText", "des_peso", "", 73024, 75936, 60063, 3440, 8, false, "Arial", "", ""},
        {"DBText70", "TppDBText", "des_peso", "", 135830, 75936, 60063, 3440, 8, false, "Arial", "", ""},
        {"DBText30", "TppDBText", "num_ciot", "PipeCIOT", 1588, 9260, 37042, 3234, 7, false, "Arial", "", ""},
};

// The label's caption is left empty here, which turns off the caption check in confere_banda; the
// footer test examines that text itself. The label must stay first, since that test fetches it as
// child 0. Its height, 10054, is also the height expected of the footer band.
const esperado rodape[] = {
        {"Label152", "TppLabel", "", "", 1852, 0, 157427, 10054, 8, false, "Device Font 17cpi", "", "fixed size; vertically centred"},
        {"Image3", "TppImage", "menor", "", 78846, 0, 11906, 7144, 0, false, "", "", "no aspect ratio"},
};

// What the Other column's words stand for in the text.
std::vector<property> outros(std::string outro)
{
    // Collects the expected properties in a fixed order: the display format first, then the words
    // in table order, whatever order the row uses. An empty column gives an empty list, so the
    // caller checks nothing extra.
    std::vector<property> out;
    // The prefix, with its opening quote, is 8 characters long, so the mask starts at index 8. For
    // "format '#,0.0000'" the closing quote is at index 16, and substr(8, 8) gives "#,0.0000".
    if (outro.starts_with("format '")) {
        // The search runs from the end because the opening quote at index 7 would be found first
        // from the front. It also means that no words after the mask may contain a single quote.
        const auto end = outro.rfind('\'');
        out.push_back({"DisplayFormat", outro.substr(8, end - 8)});
        // Removes the mask so that the word search below sees just the remaining text. When the
        // closing quote is the last character, end + 1 equals the length, and substr returns an
        // empty string without throwing.
        outro = outro.substr(end + 1);
    }
    // Maps each wording to the property it stands for. For "auto-size; stretches; no aspect ratio"
    // the result is AutoSize true, Stretch true and MaintainAspectRatio false. "fixed size" and
    // "auto-size" set the same property to opposite values, so a row should use one of them at
    // most. A wording that is not listed here adds no check, so a new one in the tables needs an
    // entry as well.
    const std::pair<const char*, property> words[] = {
        {"fixed size", {"AutoSize", false}},
        {"auto-size", {"AutoSize", true}},
        {"word wrap", {"WordWrap", true}},
        {"stretches", {"Stretch", true}},
        {"band width", {"ParentWidth", true}},
        {"band height", {"ParentHeight", true}},
        {"vertically centred", {"VerticalAlignment", identifier{"avCenter"}}},
        {"no aspect ratio", {"MaintainAspectRatio", false}},
    };
    // Matching is by substring, so the separators do not matter. No wording may be contained in
    // another one, or a row would pick up both properties.
    for (const auto& [word, p] : words)
        if (outro.find(word) != std::string::npos)
            out.push_back(p);
    return out;
}

// Compares a band's children with a table, row i against child i, which checks the drawing order
// along with the properties. Mismatched values are recorded and the loop goes on, while a missing
// property throws from get and ends the whole test. The function returns void because googletest's
// ASSERT macros require it.
void confere_banda(const component& banda, const esperado* linhas, std::size_t n, int band_type)
{
    // The counts must agree before the loop indexes both sides with the same i. A failure here
    // returns from this function alone, so the caller still goes on to the next band.
    ASSERT_EQ(banda.children.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const esperado& e = linhas[i];
        const component& c = banda.children[i];
        // Adds the row's name to each failure reported in this pass of the loop; without it, a
        // wrong number would not say which component it belongs to.
        SCOPED_TRACE(e.nome);
        EXPECT_EQ(c.class_name, e.classe);
        // The table's first column is the UserName property. The component's own name is a
        // separate value with a "pp" prefix, which the naming test covers.
        EXPECT_EQ(get(c, "UserName"), str(e.nome));
        // Both values refer to the single design layer: the first is its component name, the
        // second its UserName. The layer itself is checked in the test of the report's children.
        EXPECT_EQ(get(c, "DesignLayer"), id("ppDesignLayer1"));
        EXPECT_EQ(get(c, "LayerName"), id("Foreground"));
        // The caller passes the number that belongs to the band: 0 for the header, 4 for the
        // detail and 8 for the footer.
        EXPECT_EQ(get(c, "BandType"), num(band_type));
        EXPECT_EQ(get(c, "mmLeft"), num(e.left));
        EXPECT_EQ(get(c, "mmTop"), num(e.top));
        EXPECT_EQ(get(c, "mmWidth"), num(e.width));
        EXPECT_EQ(get(c, "mmHeight"), num(e.height));
        // Copied into a std::string so that == compares the characters; between two const char
        // pointers it would compare addresses. The alignment and the line edge are copied further
        // down for the same reason.
        const std::string classe = e.classe;
        // Barcodes are left out although they have fonts, so the transparency and text alignment
        // checks do not apply to them here. The barcode test checks their Transparent setting.
        const bool texto = classe == "TppLabel" || classe == "TppDBText" ||
                           classe == "TppDBMemo" || classe == "TppSystemVariable";
        // The second condition tests the first character, so a label row with an empty mostra
        // makes no statement about its caption.
        if (classe == "TppLabel" && *e.mostra) {
            EXPECT_EQ(get(c, "Caption"), str(e.mostra));
        }
        if (classe == "TppDBText" || classe == "TppDBMemo" || classe == "TppDBBarCode" ||
            classe == "TppDB2DBarCode") {
            // An empty pipeline column stands for the main pipeline. DBText6 names PipeCondutorUni
            // and is checked against that, while DBText4 leaves the column empty and gets
            // PipeMDFe. The same text is then expected twice, once as an identifier and once as a
            // string.
            const char* pipe = *e.pipeline ? e.pipeline : "PipeMDFe";
            EXPECT_EQ(get(c, "DataField"), str(e.mostra));
            EXPECT_EQ(get(c, "DataPipeline"), id(pipe));
            EXPECT_EQ(get(c, "DataPipelineName"), str(pipe));
        }
        if (e.fonte > 0) {
            EXPECT_EQ(get(c, "Font.Size"), num(e.fonte));
            EXPECT_EQ(get(c, "Font.Name"), str(e.face));
            EXPECT_EQ(get(c, "Font.Charset"), id("DEFAULT_CHARSET"));
            // The whole set is compared, so a bold row must have fsBold and nothing else, and a
            // plain row must have an empty set. An additional style such as italic fails in both
            // cases.
            EXPECT_EQ(get(c, "Font.Style"),
                      value(e.negrito ? set_value{{"fsBold"}} : set_value{}));
            // The linear barcode is the exception with clWindowText; the QR code, which also has a
            // font size in its row, takes clBlack like the text.
            EXPECT_EQ(get(c, "Font.Color"),
                      id(classe == "TppDBBarCode" ? "clWindowText" : "clBlack"));
        }
        if (texto) {
            EXPECT_EQ(get(c, "Transparent"), value(true));
            const std::string a = e.align;
            if (a.empty()) {
                // A row without alignment requires the property to be missing, not set to some
                // left value. Writing the default out explicitly in the template would fail here.
                EXPECT_EQ(c.find("TextAlignment"), nullptr);
            } else {
                EXPECT_EQ(get(c, "TextAlignment"),
                          id(a == "C" ? "taCentered" : "taRightJustified"));
            }
        }
        // The linear barcode is centred through Alignment and taCenter, a different property and
        // identifier from the TextAlignment and taCentered used for text.
        if (classe == "TppDBBarCode") {
            EXPECT_EQ(get(c, "Alignment"), id("taCenter"));
        }
        if (classe == "TppLine") {
            const std::string borda = e.mostra;
            if (borda == "top") {
                // The top edge is expressed by leaving Position out; left and right edges must
                // name it.
                EXPECT_EQ(c.find("Position"), nullptr);
            } else {
                EXPECT_EQ(get(c, "Position"), id(borda == "left" ? "lpLeft" : "lpRight"));
            }
            // 0.75 has an exact binary representation, so comparing for equality needs no
            // tolerance.
            EXPECT_EQ(get(c, "Weight"), value(0.75));
        }
        for (const auto& p : outros(e.outro)) {
            EXPECT_EQ(get(c, p.name), p.val) << p.name;
        }
        // AutoSize may be present only where the row speaks of it. Label2, for instance, says just
        // "word wrap", so an AutoSize in its text is a failure. The linear barcode is exempt
        // because its AutoSize of false is expected in the barcode test instead of its row.
        if (std::string(e.outro).find("fixed size") == std::string::npos &&
            std::string(e.outro).find("auto-size") == std::string::npos &&
            classe != "TppDBBarCode") {
            EXPECT_EQ(c.find("AutoSize"), nullptr);
        }
    }
}

}  // namespace

// Checks the properties held directly by the report component. Nested settings are not children in
// the tree: "PrinterSetup.Duplex" is one property with a dotted name, looked up on the report
// itself.
TEST(TemplateDamdfe, ReportCarriesTheCommonAndItsOwnSettings)
{
    const component& r = damdfe();
    EXPECT_EQ(r.name, "Report");
    EXPECT_EQ(r.class_name, "TppReport");
    // The kind matters in each row: bare true and false are booleans, while the helpers produce
    // identifiers, strings and integers. DataPipeline and DataPipelineName show the same word once
    // as an identifier and once as a string, and swapping the helpers would fail.
    const std::pair<const char*, value> casos[] = {
        {"AutoStop", false},
        {"PassSetting", id("psTwoPass")},
        {"PrinterSetup.BinName", str("Default")},
        {"PrinterSetup.PrinterName", str("Default")},
        {"PrinterSetup.DocumentName", str("Report")},
        {"PrinterSetup.Duplex", id("dpNone")},
        {"PrinterSetup.PaperName", str("A4")},
        {"PrinterSetup.PaperSize", num(9)},
        {"PrinterSetup.SaveDeviceSettings", false},
        {"PrinterSetup.mmPaperHeight", num(297000)},
        {"PrinterSetup.mmPaperWidth", num(210000)},
        {"PrinterSetup.mmMarginTop", num(6350)},
        {"PrinterSetup.mmMarginLeft", num(6350)},
        {"PrinterSetup.mmMarginRight", num(6350)},
        {"PrinterSetup.mmMarginBottom", num(6350)},
        {"DataPipeline", id("PipeMDFe")},
        {"DataPipelineName", str("PipeMDFe")},
        {"Template.DatabaseSettings.DataPipeline", id("PipeTemplate")},
        {"Template.DatabaseSettings.Name", str("Rodoviário")},
        {"Template.DatabaseSettings.NameField", str("NOM_TEMPLATE")},
        {"Template.DatabaseSettings.TemplateField", str("DEF_TEMPLATE")},
        {"Template.SaveTo", id("stDatabase")},
        {"Template.Format", id("ftASCII")},
        {"ArchiveFileName", str("($MyDocuments)\\ReportArchive.raf")},
        {"CachePages", true},
        {"DeviceType", str("Screen")},
        {"DefaultFileDeviceType", str("PDF")},
        {"EmailSettings.ReportFormat", str("PDF")},
        {"LanguageID", str("Default")},
        {"OpenFile", false},
        {"OutlineSettings.CreateNode", true},
        {"OutlineSettings.CreatePageNodes", true},
        {"OutlineSettings.Enabled", false},
        {"OutlineSettings.Visible", false},
        {"ThumbnailSettings.Enabled", true},
        {"ThumbnailSettings.Visible", true},
        {"ThumbnailSettings.DeadSpace", num(30)},
        {"PDFSettings.EmbedFontOptions", set_value{{"efUseSubset"}}},
        {"PDFSettings.FontEncoding", id("feAnsi")},
        {"PDFSettings.ImageCompressionLevel", num(25)},
        {"PDFSettings.EncryptSettings.Enabled", false},
        {"PDFSettings.EncryptSettings.KeyLength", id("kl40Bit")},
        {"PDFSettings.EncryptSettings.EncryptionType", id("etRC4")},
        {"PDFSettings.EncryptSettings.AllowCopy", true},
        {"PDFSettings.EncryptSettings.AllowInteract", true},
        {"PDFSettings.EncryptSettings.AllowModify", true},
        {"PDFSettings.EncryptSettings.AllowPrint", true},
        {"PDFSettings.EncryptSettings.AllowExtract", true},
        {"PDFSettings.EncryptSettings.AllowAssemble", true},
        {"PDFSettings.EncryptSettings.AllowQualityPrint", true},
        {"RTFSettings.DefaultFont.Charset", id("DEFAULT_CHARSET")},
        {"RTFSettings.DefaultFont.Color", id("clWindowText")},
        {"RTFSettings.DefaultFont.Height", num(-13)},
        {"RTFSettings.DefaultFont.Name", str("Arial")},
        {"RTFSettings.DefaultFont.Style", set_value{}},
        {"ShowPrintDialog", false},
        {"TextFileName", str("($MyDocuments)\\Report.pdf")},
        {"TextSearchSettings.DefaultString", str("<FindText>")},
        {"TextSearchSettings.Enabled", false},
        {"XLSSettings.AppName", str("ReportBuilder")},
        {"XLSSettings.Author", str("ReportBuilder")},
        {"XLSSettings.Subject", str("Report")},
        {"XLSSettings.Title", str("Report")},
        {"XLSSettings.WorksheetName", str("Report")},
        {"Version", str("18.03")},
        {"mmColumnWidth", num(0)},
        {"Left", num(77)},
        {"Top", num(79)},
    };
    // A wrong value is recorded and the loop continues, but a property that is missing throws and
    // the rows after it are not reached in that run.
    for (const auto& [nome, valor] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(get(r, nome), valor);
    }
    // Units must not be written at all, which is why find is used here; get would throw on the
    // very result the test wants.
    EXPECT_EQ(r.find("Units"), nullptr);
    // Comparing values cannot reveal a property that appears twice, since a lookup yields one
    // value per name. This walks the raw property list instead; insert returns false in second
    // when a name is already in the set. It covers the report's own properties, not those of its
    // children.
    std::set<std::string> nomes;
    for (const auto& p : r.properties)
        EXPECT_TRUE(nomes.insert(p.name).second) << p.name << " written twice";
}

// Fixes the report's direct children by name, class and order, then looks inside the bands, the
// layer list and the parameter list.
TEST(TemplateDamdfe, HoldsItsBandsThenTheLayerAndParameterLists)
{
    const component& r = damdfe();
    std::vector<std::pair<std::string, std::string>> filhos;
    for (const auto& c : r.children)
        filhos.emplace_back(c.name, c.class_name);
    const std::vector<std::pair<std::string, std::string>> esperados = {
        {"ppHeaderBand1", "TppHeaderBand"}, {"ppDetailBand1", "TppDetailBand"},
        {"ppFooterBand1", "TppFooterBand"}, {"ppDesignLayers1", "TppDesignLayers"},
        {"ppParameterList1", "TppParameterList"}};
    // Has to be an ASSERT: the code below dereferences the results of child() without testing
    // them, which relies on the five names having been confirmed here.
    ASSERT_EQ(filhos, esperados);

    // The flag marks the detail band, the one band with a dynamic print height. The heights tie in
    // with the tables: 147109 is also the height of the detail's full-height side lines.
    const struct { const char* banda; std::int64_t altura; bool dinamica; } bandas[] = {
        {"ppHeaderBand1", 71173, false}, {"ppDetailBand1", 147109, true},
        {"ppFooterBand1", 10054, false}};
    for (const auto& b : bandas) {
        SCOPED_TRACE(b.banda);
        const component& c = *r.child(b.banda);
        EXPECT_EQ(get(c, "mmHeight"), num(b.altura));
        EXPECT_EQ(get(c, "mmBottomOffset"), num(0));
        EXPECT_EQ(get(c, "mmPrintPosition"), num(0));
        // The dynamic band must have two numbered backgrounds, while the static ones have a single
        // Background and no PrintHeight property.
        if (b.dinamica) {
            EXPECT_EQ(get(c, "PrintHeight"), id("phDynamic"));
            EXPECT_EQ(get(c, "Background1.Brush.Style"), id("bsClear"));
            EXPECT_EQ(get(c, "Background2.Brush.Style"), id("bsClear"));
        } else {
            EXPECT_EQ(c.find("PrintHeight"), nullptr);
            EXPECT_EQ(get(c, "Background.Brush.Style"), id("bsClear"));
        }
    }

    const component& camadas = *r.child("ppDesignLayers1");
    // Guards the access to children[0] below, which would be undefined on an empty vector.
    ASSERT_EQ(camadas.children.size(), 1u);
    const component& camada = camadas.children[0];
    // The components in the bands refer to this layer by its name and by its UserName, so renaming
    // it here means changing the two layer checks in confere_banda as well.
    EXPECT_EQ(camada.name, "ppDesignLayer1");
    EXPECT_EQ(camada.class_name, "TppDesignLayer");
    EXPECT_EQ(get(camada, "UserName"), str("Foreground"));
    EXPECT_EQ(get(camada, "LayerType"), id("ltBanded"));
    EXPECT_EQ(get(camada, "Index"), num(0));
    // The parameter list must be present but empty, with neither children nor properties.
    EXPECT_TRUE(r.child("ppParameterList1")->children.empty());
    EXPECT_TRUE(r.child("ppParameterList1")->properties.empty());
}

// Runs the row comparison for the three bands. Each block limits its trace to one band, so a
// failure shows the band and the row's name together. A wrong child count in one band does not
// prevent the others from being compared, but a missing property throws and stops the test.
TEST(TemplateDamdfe, BandsHoldTheTableRowsInDrawingOrder)
{
    const component& r = damdfe();
    {
        SCOPED_TRACE("header");
        confere_banda(*r.child("ppHeaderBand1"), cabecalho, std::size(cabecalho), 0);
    }
    {
        SCOPED_TRACE("detail");
        confere_banda(*r.child("ppDetailBand1"), detalhe, std::size(detalhe), 4);
    }
    {
        SCOPED_TRACE("footer");
        confere_banda(*r.child("ppFooterBand1"), rodape, std::size(rodape), 8);
    }
}

// Two rules on component names: no name occurs twice anywhere in the tree, and a component placed
// in a band is named after its class.
TEST(TemplateDamdfe, ObjectNamesAreUniqueAndFollowTheirKind)
{
    std::set<std::string> nomes;
    // A lambda cannot refer to itself by name, so it receives itself as the first argument. The
    // explicit void return type is needed because the recursive call comes before a return type
    // could be deduced.
    const auto visita = [&](const auto& self, const component& c) -> void {
        EXPECT_TRUE(nomes.insert(c.name).second) << c.name;
        for (const auto& filho : c.children)
            self(self, filho);
    };
    // Starts at the report, so its own name counts too and no band or component may reuse it.
    visita(visita, damdfe());
    // Looks two levels down, at the children of the report's children. That level also includes
    // the design layer, so the tests for UserName and BandType pick out the components that belong
    // to a band.
    for (const auto& banda : damdfe().children)
        for (const auto& c : banda.children)
            if (c.class_name.starts_with("Tpp") && c.find("UserName") && c.find("BandType")) {
                // Dropping the three characters "Tpp" and putting "pp" in front gives the required
                // prefix: TppDBText leads to names starting with "ppDBText". What follows the
                // prefix is free, as long as the name is unique.
                EXPECT_TRUE(c.name.starts_with("pp" + c.class_name.substr(3))) << c.name;
            }
}

// Covers settings that belong to particular kinds and have no column in the tables: the two
// barcodes, the page number, the logo's alignment, the memo and a few text flags.
TEST(TemplateDamdfe, CodesAndMemoCarryTheirKindsSettings)
{
    const component& cab = *damdfe().child("ppHeaderBand1");
    const component& det = *damdfe().child("ppDetailBand1");
    // Finds a component by its UserName and returns the first match. The find call comes first
    // because get would throw on a child without that property. The declared return type keeps the
    // result a reference into the shared report; plain deduction would copy the component. An
    // unknown name throws, so a misspelt row cannot pass unnoticed.
    const auto por_nome = [](const component& banda, const char* nome) -> const component& {
        for (const auto& c : banda.children)
            if (c.find("UserName") && get(c, "UserName") == str(nome))
                return c;
        throw std::runtime_error(std::string("no ") + nome);
    };
    // The banda member is a reference, bound to cab or det, so no band is copied for a row.
    // Property names are given as the report text spells them: the linear barcode has AlignBarCode
    // and the two-dimensional one AlignBarcode, so do not unify them.
    const struct { const component& banda; const char* nome; const char* prop; value valor; } casos[] = {
        {cab, "DBBarCode1", "BarCodeType", id("bcCode128")},
        {cab, "DBBarCode1", "AutoEncode", true},
        {cab, "DBBarCode1", "PrintHumanReadable", false},
        {cab, "DBBarCode1", "BarColor", id("clWindowText")},
        {cab, "DBBarCode1", "AlignBarCode", id("ahLeft")},
        {cab, "DBBarCode1", "AutoSize", false},
        {cab, "DBBarCode1", "mmBarWidth", num(254)},
        {cab, "DBBarCode1", "mmWideBarRatio", num(76200)},
        {cab, "DBBarCode1", "Transparent", true},
        {cab, "DB2DBarCode1", "BarCodeType", id("bcQRCode")},
        {cab, "DB2DBarCode1", "QRCodeSettings.CharEncoding", id("bceUTF8")},
        {cab, "DB2DBarCode1", "QRCodeSettings.mmModuleSize", num(1059)},
        {cab, "DB2DBarCode1", "QRCodeSettings.mmQuietZone", num(1059)},
        {cab, "DB2DBarCode1", "PrintHumanReadable", false},
        {cab, "DB2DBarCode1", "Color", id("clBlack")},
        {cab, "DB2DBarCode1", "AlignBarcode", id("ahLeft")},
        {cab, "DB2DBarCode1", "Transparent", true},
        {cab, "DB2DBarCode1", "MaxiCodeSettings.CarrierPostalCode", str("000000000")},
        {cab, "DB2DBarCode1", "MaxiCodeSettings.HorPixelsPerMM", num(4)},
        {cab, "DB2DBarCode1", "MaxiCodeSettings.VerPixelsPerMM", num(4)},
        {cab, "DB2DBarCode1", "MaxiCodeSettings.mmBarHeight", num(1059)},
        {cab, "DB2DBarCode1", "MaxiCodeSettings.mmBarWidth", num(1059)},
        {cab, "DB2DBarCode1", "MaxiCodeSettings.mmQuietZone", num(2118)},
        {cab, "DB2DBarCode1", "PDF417Settings.mmBarHeight", num(2118)},
        {cab, "DB2DBarCode1", "PDF417Settings.mmBarWidth", num(530)},
        {cab, "DB2DBarCode1", "PDF417Settings.mmQuietZone", num(2118)},
        {cab, "DB2DBarCode1", "DataMatrixSettings.mmModuleSize", num(1059)},
        {cab, "DB2DBarCode1", "DataMatrixSettings.mmQuietZone", num(1059)},
        {cab, "SystemVariable1", "VarType", id("vtPageNo")},
        {cab, "ImgLogo", "AlignHorizontal", id("ahCenter")},
        {cab, "ImgLogo", "AlignVertical", id("avCenter")},
        {det, "DBMemo1", "CharWrap", false},
        {det, "DBMemo1", "RemoveEmptyLines", false},
        {det, "DBMemo1", "mmLeading", num(0)},
        {det, "DBMemo1", "mmBottomOffset", num(0)},
        {det, "DBMemo1", "mmOverFlowOffset", num(0)},
        {det, "DBMemo1", "mmStopPosition", num(0)},
        {det, "DBMemo1", "mmMinHeight", num(0)},
        {det, "DBText1", "ParentDataPipeline", false},
        {det, "Label1", "HyperlinkEnabled", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + " " + c.prop);
        EXPECT_EQ(get(por_nome(c.banda, c.nome), c.prop), c.valor);
    }
    // These three settings must stay out of the report text, so the lookup has to return null.
    EXPECT_EQ(por_nome(cab, "DB2DBarCode1").find("AutoScale"), nullptr);
    EXPECT_EQ(por_nome(cab, "DB2DBarCode1").find("PDF417Settings.RelativeBarHeight"), nullptr);
    EXPECT_EQ(por_nome(cab, "DBBarCode1").find("CalcCheckDigit"), nullptr);
}

// The table leaves this label's caption empty, so its text is checked here: a fixed opening, then
// an address after the vertical bar whose exact content the test does not fix.
TEST(TemplateDamdfe, FooterPrintsTheIssuedByLineUnderTheSmallLogo)
{
    const component& rod = *damdfe().child("ppFooterBand1");
    // Child 0 is the label because the footer table lists it first; at() throws if the band is
    // empty, and std::get throws if the caption is not a string. The result is stored by value
    // because get returns a temporary.
    const auto caption = std::get<std::string>(get(rod.children.at(0), "Caption"));
    // The caption opens with a line break, which moves the text to the label's second line. The
    // bar is part of the expected opening, so whatever follows it is the address.
    const std::string inicio = "\r\nDocumento emitido por Velmora Torvik|";
    // Must stop the test on a mismatch: substr below throws when the caption is shorter than the
    // expected opening.
    ASSERT_TRUE(caption.starts_with(inicio)) << caption;
    const std::string endereco = caption.substr(inicio.size());
    EXPECT_FALSE(endereco.empty());
    // With no space or line break allowed, the address is one unbroken word that runs to the end
    // of the caption. Text added after it, or a trailing line break, would fail.
    EXPECT_EQ(endereco.find_first_of(" \r\n"), std::string::npos);
}

// Unpacks the picture data of both logos and decodes it, so a damaged or exchanged image is
// noticed, not just a missing one.
TEST(TemplateDamdfe, LogosAreJpegPicturesOfTheirSizes)
{
    // Sizes are in pixels of the stored image, separate from the boxes in the tables. For the
    // header logo the two agree at 96 pixels per inch: 102 by 60 pixels are 26.988 by 15.875 mm,
    // the 26988 by 15875 of its row. The footer logo's box, 11906 by 7144, does not follow from
    // its 41 by 24 pixels in this way.
    const struct { const char* banda; const char* nome; int largura, altura; } casos[] = {
        {"ppHeaderBand1", "ImgLogo", 102, 60}, {"ppFooterBand1", "Image3", 41, 24}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const component* img = nullptr;
        for (const auto& comp : damdfe().child(c.banda)->children)
            if (get(comp, "UserName") == str(c.nome))
                img = &comp;
        // Stops before the pointer is dereferenced; it is still null when no child of the band has
        // the expected UserName.
        ASSERT_NE(img, nullptr);
        const std::string data = std::get<binary_value>(get(*img, "Picture.Data")).bytes;
        // The data begins with the name of the picture class, preceded by one byte giving its
        // length. The name has 13 characters, so byte 0 holds 13, bytes 1 to 13 hold the name and
        // the image starts at offset 14.
        const std::string classe = "TdxSmartImage";
        // Requires more than 14 bytes, so that the reads below stay in range and at least one byte
        // of image remains.
        ASSERT_GT(data.size(), 1 + classe.size());
        // char may be signed, so the byte is converted to unsigned before it is compared with a
        // size.
        EXPECT_EQ(static_cast<unsigned char>(data[0]), classe.size());
        EXPECT_EQ(data.substr(1, classe.size()), classe);
        const std::string jpeg = data.substr(1 + classe.size());
        // A JPEG stream starts with the bytes FF D8, followed by the FF that opens the next
        // marker. This shows that the image begins directly after the class name.
        EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
        QImage imagem;
        // The format is named so that the bytes have to decode as JPEG, not as some other type Qt
        // recognises. A failed load leaves a null image whose width and height are 0, so the test
        // stops here instead of reporting misleading sizes.
        ASSERT_TRUE(imagem.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()),
                                        static_cast<int>(jpeg.size()), "JPEG"));
        EXPECT_EQ(imagem.width(), c.largura);
        EXPECT_EQ(imagem.height(), c.altura);
    }
}
