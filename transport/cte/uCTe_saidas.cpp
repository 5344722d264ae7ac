// The CT-e library's outputs: XML files, DACTE PDFs and prints through the template form, and
// the e-mail of an authorised freight bill. Built with the template forms, which they use.
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>

#include "base/TkBibl.h"
#include "base/uBiblPadrao3.h"
#include "base/uEnviaEmailThread.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/strutils.h"
#include "transport/cte/uCTe.h"
#include "transport/fiscal/access_key.h"
#include "transport/fiscal/certificate.h"
#include "transport/fiscal/files.h"
#include "transport/fiscal/schema.h"
#include "transport/fiscal/signature.h"
#include "transport/forms/uFrmConfiguraTemplateDACTE.h"

namespace fs = std::filesystem;

namespace {

// Only works out the path and creates nothing. An empty text means CTe/XML below the program's
// folder.
std::string pasta_ou_padrao(const std::string& pasta)
{
    return pasta.empty() ? (runtime::program_folder() / "CTe" / "XML").string() : pasta;
}

// A folder the user named is followed as given; the default, the program's own, is reached
// without following a link below the program's folder.
fs::path escolhida(const std::string& pasta)
{
    // The empty path is the sign for the default folder, so this must be given the caller's
    // original text and not the result of pasta_ou_padrao, which is no longer empty.
    return pasta.empty() ? fs::path() : fs::path(pasta);
}

// The list as integers; an element that is not one stops before any query.
std::vector<int> sequencias_inteiras(const std::string& Sequencias)
{
    std::vector<int> r;
    for (const std::string& peca : DivideTexto(Sequencias, ',')) {
        // Blanks around a number are accepted: "12, 15" gives 12 and 15.
        const std::string t = Trim(peca);
        int v = 0;
        // from_chars stops at the first character it cannot use, so the end has to be checked as
        // well. "12a" reads 12 but stops short of the end and is refused; a number too large for
        // an int is reported in erro.
        const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || erro != std::errc() || fim != t.data() + t.size())
            throw std::runtime_error("Sequência inválida: " + peca);
        r.push_back(v);
    }
    return r;
}

// The query of the listed freight bills, each sequence bound as an integer.
std::unique_ptr<TFDQuery> consulta_lista(const std::string& colunas, const std::vector<int>& seqs)
{
    // The list must not be empty, or the statement would end in IN (); both callers test for that.
    // The sequences 10 and 25 give IN (:s0, :s1). A sequence named twice still gives one row, and
    // without an ORDER BY the rows need not follow the order of the list.
    std::string lista;
    for (std::size_t i = 0; i < seqs.size(); ++i)
        lista += (i ? ", :s" : ":s") + std::to_string(i);
    auto q = NovaQuery();
    q->SQL.Text("SELECT " + colunas + " FROM tab_tr_conhecimento_frete WHERE seq_conhecimento IN (" + lista + ")");
    for (std::size_t i = 0; i < seqs.size(); ++i)
        q->ParamByName(std::string("s").append(std::to_string(i))).AsInteger(seqs[i]);
    q->Open();
    return q;
}

// The lenient counterpart of sequencias_inteiras: " 587 " gives 587, while an empty text, "58x" or
// a number too large gives 0. A caller that must tell a real 0 from a failure has to look at the
// text itself, as EnviaEmail does for the port.
int inteiro_ou_zero(const std::string& texto)
{
    const std::string t = Trim(texto);
    int v = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
    return erro == std::errc() && fim == t.data() + t.size() ? v : 0;
}

// Every occurrence of the placeholder, scanning on after each value put in.
void substitui(std::string& texto, const std::string& de, const std::string& para)
{
    // Going on after the inserted value keeps a value that contains its own placeholder from being
    // replaced without end. de must not be empty, since an empty text is found at every position.
    for (std::size_t i = texto.find(de); i != std::string::npos; i = texto.find(de, i + para.size()))
        texto.replace(i, de.size(), para);
}

// The caller owns the form, which is destroyed with the pointer. The company is set here, before
// any of the form's methods is called.
std::unique_ptr<TFrmConfiguraTemplateDACTE> form_dacte(int CodEmpresa)
{
    std::unique_ptr<TFrmConfiguraTemplateDACTE> form(TFrmPattern::Create<TFrmConfiguraTemplateDACTE>());
    form->CodEmpresa = CodEmpresa;
    return form;
}

}  // namespace

void TCTeLib::EditarDACTe()
{
    // The temporary form lives until the end of this statement, and so for the whole of the call.
    form_dacte(Emitente.Codigo)->EditarDACTE();
}

// A bill with both a key and a stored XML is written out as it is; any other is loaded, signed,
// checked against its schema and then written. The result lists the paths of the files written. An
// exception ends the run at that bill, and files already written stay on disk.
TStringArray TCTeLib::GeraXML(const std::string& Sequencias, const std::string& Pasta)
{
    const std::vector<int> seqs = sequencias_inteiras(Sequencias);
    TStringArray r;
    if (seqs.empty())
        return r;
    const fs::path pasta = pasta_ou_padrao(Pasta);
    auto q = consulta_lista("seq_conhecimento, num_chave_cte, xml_cte", seqs);
    for (q->First(); !q->Eof(); q->Next()) {
        const std::string chave = q->FieldByName("num_chave_cte").AsString();
        const std::string xml = q->FieldByName("xml_cte").AsString();
        if (!chave.empty() && !xml.empty()) {
            const fs::path arquivo = pasta / fiscal::key_file_name("CTe", chave, ".xml");
            // The stored text goes out as it was stored: UTF-8 XML.
            fiscal::save_xml_file(arquivo, xml, true, escolhida(Pasta));
            r.push_back(arquivo.string());
            continue;
        }
        // Loads this one bill, so that item 0 below is the bill of the current row.
        Carrega(q->FieldByName("seq_conhecimento").AsString());
        const TConhecimento& cte = Conhecimentos.Items(0);
        std::string pfx;
        runtime::secret senha;
        if (!GetCertificadoImportado(Emitente.Codigo, pfx, senha))
            throw std::runtime_error("Certificado digital não encontrado");
        const fiscal::certificate certificado = fiscal::certificate::from_pfx(pfx, senha.view());
        const std::string assinado = fiscal::sign_xml(cte.XML(), "infCte", certificado);
        // Model 67 has its own root element, and the name chosen here also picks the schema to
        // check against.
        const std::string raiz = cte.Modelo() == 67 ? "CTeOS" : "CTe";
        // The signed text is what gets checked, and before the save, so a document the schema
        // refuses leaves no file.
        const std::string falha = fiscal::validate_xml(
            assinado, runtime::program_folder() / "CTe" / "Schemas" / fiscal::schemas::document_schema(raiz, fiscal::ve400));
        if (!falha.empty())
            throw std::runtime_error(falha);
        const fs::path arquivo = pasta / fiscal::key_file_name("CTe", cte.Chave(), ".xml");
        fiscal::save_xml_file(arquivo, assinado, true, escolhida(Pasta));
        r.push_back(arquivo.string());
    }
    return r;
}

// Returns one entry per element of the list, in the list's order, with whatever SalvaDACTE gives
// back; EnviaEmail skips the empty ones.
TStringArray TCTeLib::GeraDACTE(const std::string& Sequencias, const std::string& Pasta)
{
    const std::string pasta = pasta_ou_padrao(Pasta);
    // The folder is made before any PDF is saved. The default one and one chosen by the user are
    // made by different functions, and base below follows the same split.
    if (Pasta.empty())
        runtime::make_program_folder(pasta);
    else
        fiscal::make_chosen_folder(pasta);
    auto form = form_dacte(Emitente.Codigo);
    TStringArray r;
    const fs::path base = Pasta.empty() ? runtime::program_folder() : fs::path(pasta);
    for (const std::string& peca : DivideTexto(Sequencias, ','))
        r.push_back(form->SalvaDACTE(inteiro_ou_zero(peca), pasta, base));
    return r;
}

// Gathers all the bills in one form and prints them with a single call. An empty list skips the
// query but still reaches ImprimirDACTE, with nothing added.
void TCTeLib::Imprime(const std::string& Sequencias)
{
    const std::vector<int> seqs = sequencias_inteiras(Sequencias);
    auto form = form_dacte(Emitente.Codigo);
    if (!seqs.empty()) {
        auto q = consulta_lista("seq_conhecimento, ind_modal", seqs);
        for (q->First(); !q->Eof(); q->Next())
            form->Add(q->FieldByName("seq_conhecimento").AsInteger(), q->FieldByName("ind_modal").AsString());
    }
    form->ImprimirDACTE();
}

// Fills the placeholders from the bill that Pesquisa opened last, so that call has to come first;
// without it the text comes back unchanged.
std::string TCTeLib::AjustaMsg(const std::string& Msg)
{
    std::string m = Msg;
    // Without a freight bill opened there is nothing to put in.
    if (!QryCTe || !QryCTe->Active() || QryCTe->IsEmpty())
        return m;
    TFDQuery& c = *QryCTe;
    const auto campo = [&](const char* nome) { return c.FieldByName(nome).AsString(); };
    // A null date becomes 0, and the table below turns 0 into an empty text, so the message does
    // not show the calendar's zero date.
    const TDateTime emissao = c.FieldByName("dta_emissao").IsNull() ? 0 : c.FieldByName("dta_emissao").AsDateTime();
    const std::pair<const char*, std::string> tabela[] = {
        {"[numero_conhecimento]", campo("num_conhecimento")},
        {"[numero_notas]", NumNotas},
        {"[data_emissao]", emissao > 0 ? FormatDateTime("dd/mm/yyyy", emissao) : ""},
        {"[hora_emissao]", campo("hra_emissao")},
        {"[cidade_origem]", campo("nom_cidade_ini")},
        {"[uf_origem]", campo("sgl_uf_ini")},
        {"[cidade_destino]", campo("nom_cidade_fim")},
        {"[uf_destino]", campo("sgl_uf_fim")},
        {"[nome_emitente]", campo("nom_emitente")},
        {"[nome_tomador]", campo("nom_tomador")},
        {"[nome_remetente]", campo("nom_remetente")},
        {"[nome_destinatario]", campo("nom_destinatario")},
        {"[nome_expedidor]", campo("nom_expeditor")},
        {"[nome_recebedor]", campo("nom_recebedor")},
        {"[protocolo_autorizacao]", campo("num_protocolo_aut")},
        {"[chave_cte]", campo("num_chave_cte")},
    };
    // A mark in square brackets that is not in the table stays in the text as it was typed.
    for (const auto& [marca, valor] : tabela)
        substitui(m, marca, valor);
    return m;
}

// For each bill it makes the files, opens the queries, collects the addresses, moves the files to
// a folder of their own and hands the message over.
void TCTeLib::EnviaEmail(const std::string& Sequencias)
{
    // Shared by all calls in the process and atomic, so two messages get different folder names
    // even if they read the same clock value.
    static std::atomic<unsigned> mensagens{0};
    for (const std::string& peca : DivideTexto(Sequencias, ',')) {
        const int seq = inteiro_ou_zero(peca);
        TStringArray anexos = GeraXML(std::to_string(seq), "");
        for (const std::string& pdf : GeraDACTE(std::to_string(seq), ""))
            anexos.push_back(pdf);
        // QryCTe must stand on this bill from here on, as the company, the people and the texts of
        // the message are all read from it.
        Pesquisa(seq);

        const int empresa = QryCTe->FieldByName("cod_emitente").AsInteger();
        TStringList enderecos;
        // Pairs a company parameter with the column of the person it governs; only the value "S"
        // adds that person's addresses.
        const std::pair<int, const char*> partes[] = {{99, "cod_tomador"},   {100, "cod_remetente"},
                                                      {101, "cod_destinatario"}, {102, "cod_expeditor"},
                                                      {103, "cod_recebedor"}, {104, "cod_prop_veic"}};
        for (const auto& [parametro, coluna] : partes) {
            // A missing column or a null code counts as person 0, which the test below leaves out.
            const auto* f = QryCTe->FindField(coluna);
            const int pessoa = f && !f->IsNull() ? f->AsInteger() : 0;
            if (ObtemParametroEmpresa(parametro, empresa, "") == "S" && pessoa > 0)
                ObtemEmailsPessoa(pessoa, enderecos);
        }
        // Without an address the bill is passed over, and its files stay in the default folder.
        if (enderecos.Count() == 0)
            continue;
        // The first address is the recipient and the rest go along as one text: a, b and c give
        // recipient a and outros "b;c".
        std::string outros;
        for (int i = 1; i < enderecos.Count(); ++i)
            outros += (i > 1 ? ";" : "") + enderecos[i];

        // The mail's own copy of its files, so that a later bill of the same number cannot
        // overwrite or delete them before this sender has sent them.
        const fs::path pasta = runtime::program_folder() / "CTe" / "XML" / "Email" /
                               (std::to_string(seq) + "_" +
                                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
                                std::to_string(++mensagens));
        runtime::make_program_folder(pasta);
        TStringList arquivos;
        for (const std::string& a : anexos) {
            if (a.empty() || !fs::exists(a))
                continue;
            const fs::path copia = pasta / fs::path(a).filename();
            // The file is moved, not copied, so after this it is found only in the message's
            // folder, under the same name.
            fs::rename(a, copia);
            arquivos.Add(copia.string());
        }
        TStringList corpo;
        corpo.Text(AjustaMsg(ObtemParametroEmpresa(98, empresa, "")));
        const std::string porta = Trim(EmailPortaSMTP);
        // "587" gives port 587 and an explicit "0" is passed on as 0, while an empty, unreadable
        // or negative value falls back to 465 in the call below.
        const int numero = inteiro_ou_zero(porta);
        const bool seguro = ObtemTipoAutenticacaoEmail() == "1";
        TEnviaEmailThread::EnviaEmail(EmailRemetente, enderecos[0], corpo, AjustaMsg(ObtemParametroEmpresa(97, empresa, "")),
                                      EmailUsuario, EmailSenha, EmailHostSMTP, &arquivos, outros,
                                      numero > 0 || porta == "0" ? numero : 465, seguro, seguro, true, false, true);
    }
}
