/*
 * Covers the library's work with files, switches, XML texts and packed data. Unpacking inflates a
 * whole archive in memory, walks it with leitor_pacote and passes each entry's name through
 * destino_seguro before writing its data. The access log builds one JSON line per opened form,
 * using the login globals and the database server's date, and swallows its own failures. The API
 * address and the list of test companies start from build settings, and a command-line switch can
 * replace the address.
 */
#include "base/TkBibl_arquivos.h"

#include "base/TkBibl_login.h"
#include "base/TkBibl_parametros.h"
#include "runtime/base64.h"
#include "runtime/compression.h"
#include "runtime/format.h"
#include "runtime/process.h"
#include "runtime/files.h"
#include "runtime/program.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

std::string DiretorioExecutavel;
int CodigoSoftware = 0;

namespace {

// Splits at ";" and drops blank items, so "a; ;b;" gives "a" and "b". The loop also runs with
// inicio equal to the size, which covers an empty text or a final ";", and ends once fim + 1
// passes it.
std::vector<std::string> lista_de_configuracao(std::string_view texto)
{
    std::vector<std::string> r;
    std::size_t inicio = 0;
    while (inicio <= texto.size()) {
        auto fim = texto.find(';', inicio);
        if (fim == std::string_view::npos)
            fim = texto.size();
        const std::string item = Trim(texto.substr(inicio, fim - inicio));
        if (!item.empty())
            r.push_back(item);
        inicio = fim + 1;
    }
    return r;
}

}  // namespace

std::string EnderecoApiPadrao = VARNEL_API_URL;
std::vector<std::string> EmpresasHomologacao = lista_de_configuracao(VARNEL_EMPRESAS_HOMOLOGACAO);

std::string ObtemVersaoSistema()
{
    return runtime::file_version_text();
}

bool ExisteParametroLinhaComando(std::string_view parametro)
{
    for (const auto& arg : runtime::process_arguments())
        if (SameText(arg, parametro))
            return true;
    return false;
}

std::string ValorParametroLinhaComando(std::string_view parametro)
{
    const auto args = runtime::process_arguments();
    std::string valor;
    // The loop doesn't stop at the first match, so a repeated switch takes its last value: "-x 1
    // -x 2" gives "2".
    for (std::size_t i = 0; i < args.size(); ++i)
        if (SameText(args[i], parametro))
            valor = i + 1 < args.size() ? args[i + 1] : std::string();
    return valor;
}

std::string ObtemEnderecoApi()
{
    const std::string url = Trim(ValorParametroLinhaComando("-url_api"));
    // A switch given with a blank value counts as not given.
    return url.empty() ? EnderecoApiPadrao : url;
}

bool EmpresaHomologacao(std::string_view cnpj)
{
    for (const auto& item : EmpresasHomologacao)
        if (item == cnpj)
            return true;
    return false;
}

// Searches the text without parsing it: for tag "b", "<a><b id='1'> 5 </b></a>" gives "5".
// Attributes are skipped up to the first ">". When no closing tag follows, the result runs to the
// end of the text.
std::string ObtemValorTag(std::string_view xml, std::string_view tag)
{
    const auto inicio = xml.find(std::string("<").append(tag));
    if (inicio == std::string_view::npos)
        return {};
    std::string_view resto = xml.substr(inicio + 1);
    // The first "/>" may belong to a later element, so everything before it must be exactly the
    // tag name and a blank to count as this element being empty.
    const auto fecha_vazio = resto.find("/>");
    if (fecha_vazio != std::string_view::npos
        && resto.substr(0, fecha_vazio + 2) == std::string(tag) + " />")
        return {};
    const auto fim_abertura = resto.find('>');
    if (fim_abertura != std::string_view::npos)
        resto.remove_prefix(fim_abertura + 1);
    const auto fechamento = resto.find("</" + std::string(tag));
    if (fechamento != std::string_view::npos)
        resto = resto.substr(0, fechamento);
    return Trim(resto);
}

TDateTime ConverteDataTag(std::string_view data, std::string_view tag)
{
    // Copy counts from 1, so "2019-03-05T14:30:00" becomes "05/03/2019"; whatever follows the
    // tenth character is ignored.
    const std::string texto = Copy(data, 9, 2) + "/" + Copy(data, 6, 2) + "/" + Copy(data, 1, 4);
    if (Trim(tag).empty())
        return StrToDate(texto);
    try {
        return StrToDate(texto);
    } catch (const std::exception&) {
        throw std::runtime_error("Erro ao converter tag " + std::string(tag));
    }
}

std::string ObtemHoraTag(std::string_view data_hora)
{
    // Ten characters of date and the "T" come first, so the time starts at position 12:
    // "2019-03-05T14:30:00" gives "14:30".
    return Copy(data_hora, 12, 5);
}

std::string DescompactaBase64(std::string_view texto)
{
    const std::string compactado = runtime::base64_decode(runtime::utf8_to_cp1252(texto));
    return runtime::cp1252_to_utf8(runtime::gzip_decompress(compactado));
}

namespace {

// A cursor over the inflated archive, which it owns. The views it hands out point into that buffer
// and are valid only while the reader lives.
class leitor_pacote {
public:
    explicit leitor_pacote(std::string dados) : m_dados(std::move(dados)) {}

    std::int32_t inteiro()
    {
        const std::string_view b = bytes(4);
        // Each byte passes through unsigned char so that values above 127 don't spread their sign
        // into the higher bits. Bytes 2C 01 00 00 give 300.
        const std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(b[0]))
                                | static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8
                                | static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16
                                | static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24;
        return static_cast<std::int32_t>(v);
    }

    std::string_view bytes(std::int64_t quantidade)
    {
        // The request is compared with what is left, not added to the position, so a huge length
        // can't overflow. The position never passes the size, which keeps the subtraction from
        // wrapping. Negative lengths are refused before the cast would turn them into large ones.
        if (quantidade < 0 || static_cast<std::uint64_t>(quantidade) > m_dados.size() - m_posicao)
            throw std::runtime_error("Stream read error");
        const std::string_view r(m_dados.data() + m_posicao, static_cast<std::size_t>(quantidade));
        m_posicao += static_cast<std::size_t>(quantidade);
        return r;
    }

private:
    std::string m_dados;
    std::size_t m_posicao = 0;
};

// What one archive may hold: the packages the system ships have a few hundred files.
constexpr std::int32_t maximo_entradas = 10000;
// 256 MiB, handed to the inflater as its limit.
constexpr std::size_t maximo_descompactado = 256u << 20;

[[noreturn]] void fora_da_pasta(const std::string& nome)
{
    throw std::runtime_error("Nome de arquivo inválido no pacote: \"" + nome
                             + "\". O arquivo ficaria fora da pasta de destino.");
}

// Only plain names below the target folder: an archive must never write elsewhere, also not
// through a link that is already in the folder.
std::filesystem::path destino_seguro(const std::filesystem::path& pasta, const std::string& nome)
{
    const std::string unix_nome = runtime::to_unix_path(nome);
    // Refuses an empty name, an absolute one, one with a NUL inside and one with a drive letter
    // such as "C:x".
    bool seguro = !unix_nome.empty() && unix_nome.front() != '/'
                  && unix_nome.find('\0') == std::string::npos
                  && !(unix_nome.size() >= 2 && unix_nome[1] == ':');
    // Compares whole path parts: "a/../b" is refused although it would end inside the folder,
    // while "a..b" passes.
    for (const auto& parte : std::filesystem::path(unix_nome))
        if (parte == "..")
            seguro = false;
    if (!seguro)
        fora_da_pasta(nome);
    const std::filesystem::path destino = pasta / unix_nome;
    std::error_code ec;
    // Resolving both paths follows the links that exist on disk; the weak form accepts a tail not
    // yet created. If the first call fails, the second is skipped and ec stays set for the test
    // below.
    const auto raiz = std::filesystem::weakly_canonical(pasta, ec);
    const auto real = ec ? std::filesystem::path() : std::filesystem::weakly_canonical(destino, ec);
    if (ec)
        fora_da_pasta(nome);
    // The resolved root must be used up completely, with something left over in the target. Going
    // part by part matters: "/d/pasta2/x" starts with the text "/d/pasta" but is not below it. A
    // name that resolves to the folder itself, such as ".", is refused too.
    const auto [fim_raiz, fim_real] = std::mismatch(raiz.begin(), raiz.end(), real.begin(), real.end());
    if (fim_raiz != raiz.end() || fim_real == real.end())
        fora_da_pasta(nome);
    return destino;
}

}  // namespace

// The whole archive is inflated before the folder is touched, so a corrupt stream writes nothing.
// The folder must exist before the entries, because each destination is resolved against it.
void DescompactaArquivo(const std::string& arquivo, const std::string& pasta)
{
    // The inflate limit also bounds the total written.
    leitor_pacote leitor(runtime::zlib_decompress(runtime::read_file_bytes(arquivo), maximo_descompactado));
    // The program's own folders, the schemas' among them: no link in them is followed.
    runtime::make_program_folder(pasta);
    const std::int32_t quantidade = leitor.inteiro();
    if (quantidade > maximo_entradas)
        throw std::runtime_error("O pacote tem " + std::to_string(quantidade) + " arquivos; o máximo é "
                                 + std::to_string(maximo_entradas) + ".");
    for (std::int32_t i = 0; i < quantidade; ++i) {
        // The reads must follow the archive's order, as each one moves the shared cursor. The
        // destination is checked before the entry's data is read or written.
        const std::int32_t tamanho_nome = leitor.inteiro();
        const std::string nome = runtime::cp1252_to_utf8(leitor.bytes(tamanho_nome));
        const std::int32_t tamanho = leitor.inteiro();
        const std::filesystem::path destino = destino_seguro(pasta, nome);
        runtime::write_program_file(destino, leitor.bytes(tamanho));
    }
    // The trailer byte carries nothing; archives without it are read alike.
}

namespace {

std::string data_iso_utc(TDateTime data)
{
    int ano, mes, dia, hora, minuto, segundo, ms;
    DecodeDateTime(data, ano, mes, dia, hora, minuto, segundo, ms);
    char texto[40];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", ano, mes, dia, hora,
                  minuto, segundo, ms);
    return texto;
}

bool formulario_sem_registro(std::string_view nome_classe)
{
    static const char* const excluidos[] = {
        "frmselecaoempresa", "frmatualizacao", "frmerrosistema", "frmseleciona",
        "FrmFRParametroRelatorio", "FrmFRVisualizaTemplateMenu", "FrmPreviewRelatorio",
        "FrmTelaSelecao", "FrmSenhaAcesso"};
    const std::string classe = LowerCase(nome_classe);
    // Looks for the listed name anywhere in the class name, ignoring case, so "TFrmSenhaAcesso" is
    // left out, and so is a longer name like "TFrmSelecionaCliente".
    for (const char* e : excluidos)
        if (classe.find(LowerCase(e)) != std::string::npos)
            return true;
    return false;
}

}  // namespace

void GravaAcessoFormulario(std::string_view nome_classe, std::string_view nome_formulario)
{
    if (!DadosUsuario.SalvaFormulario)
        return;
    try {
        if (formulario_sem_registro(nome_classe))
            return;
        // The ordered variant writes the fields in the sequence they are set here.
        nlohmann::ordered_json registro;
        registro["cnpj"] = DadosEmpresa.CNPJ;
        registro["formulario"] = std::string(nome_formulario);
        registro["software"] = CodigoSoftware;
        // Passing false asks for the date alone, so the logged time is T00:00:00.000Z.
        registro["data"] = data_iso_utc(ObtemDataServidor(false));
        // An indent of -1 keeps the record on one line, and the replace handler swaps invalid
        // UTF-8 for a substitute character where dump would otherwise throw and lose the line.
        std::string linha = registro.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

        const std::filesystem::path arquivo =
            std::filesystem::current_path().parent_path() / "AcessosFormulario.txt";
        // Only the program's own file is read and added to: one planted at its name (a link, a
        // pipe, another user's file) is neither read nor given these lines.
        std::string primeira = runtime::read_program_file(arquivo, 4096);
        primeira = primeira.substr(0, primeira.find('\n'));
        if (!primeira.empty() && primeira.back() == '\r')
            primeira.pop_back();
        // The first line stands alone and later ones begin with a comma, so the lines together
        // read as the elements of a JSON list. The first line is read just to tell these cases
        // apart.
        if (!primeira.empty())
            linha.insert(linha.begin(), ',');
        runtime::append_text_file_1252(arquivo, linha + "\r\n");
    } catch (...) {
        // The form opens whatever happens to its access line.
    }
}

namespace base {

void run_tkbibl_start_up()
{
    // DiretorioExecutavel is empty until this runs, so it must come before code that builds paths
    // from it.
    DiretorioExecutavel = runtime::program_folder().string() + "/";
}

}  // namespace base
