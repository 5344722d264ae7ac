/*
 * Prepares the folders, settings and service list that the NF-e components use. run_nfe_start_up
 * sets the folder globals before it reads the settings, because LeConfiguracoesLocais falls back
 * on DiretorioNFe. The service list comes last, is fetched over HTTP and reaches the disk only
 * after the answer passes its checks.
 */
#include "base/uConfiguracaoNFe.h"

#include "base/TkBibl_arquivos.h"
#include "base/uCriptografia.h"
#include "runtime/format.h"
#include "runtime/http.h"
#include "runtime/inifile.h"
#include "runtime/program.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

TNFeConfiguracoesLocais ConfiguracoesLocaisNFe;
std::string DiretorioNFe;
std::string DiretorioSchemasNFe;
bool NFeLogWS = false;

namespace {

// The path is returned even when the folder could not be made, so the globals are filled in either
// case.
std::string cria_pasta(std::string_view nome)
{
    const std::filesystem::path pasta = runtime::program_path(nome);
    try {
        runtime::make_program_folder(pasta);
    } catch (const std::exception&) {
        // What cannot be made shows when a file is written there.
    }
    return pasta.string();
}

std::string endereco_servicos(const std::string& base)
{
    // The slash is added only when missing, so a base with or without one gives the same address.
    // Encoding covers the blank and the colons of the time.
    std::string url = base;
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url + "api/wssefaz?data=" + runtime::url_encode(FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()))
           + "&tipo=" + runtime::url_encode("NFE");
}

// The content of a good answer; empty when the answer is no service list.
std::string lista_da_resposta(const runtime::http_response& resposta)
{
    if (resposta.status != 200)
        return {};
    // With exceptions off, a malformed body gives a discarded value instead of a throw.
    const auto json = nlohmann::json::parse(resposta.body, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return {};
    const auto membro = json.find("desEndereco");
    if (membro == json.end() || !membro->is_string())
        return {};
    return membro->get<std::string>();
}

}  // namespace

void LeConfiguracoesLocais()
{
    // Settings are gathered in a local copy and assigned at the end, so a throw while reading
    // leaves the global as it was.
    TNFeConfiguracoesLocais c;
    const TIniFile ini("NFeConfig.ini");
    c.UtilizaProxy = ini.ReadBool("PROXY", "UtilizaProxy", false);
    c.EnderecoProxy = ini.ReadString("PROXY", "Endereco", "");
    c.PortaProxy = ini.ReadInteger("PROXY", "Porta", 0);
    c.UsuarioProxy = ini.ReadString("PROXY", "Usuario", "");
    const std::string senha = ini.ReadString("PROXY", "Senha", "");
    if (!senha.empty()) {
        try {
            c.SenhaProxy = DescriptografaSenha(senha);
        } catch (const std::exception&) {
            // A password that cannot be deciphered counts as none, and the other settings are
            // still read.
            c.SenhaProxy.clear();
        }
    }
    c.DiretorioArquivos = ini.ReadString("ARQUIVOS", "Diretorio", "");
    // The error_code overload reports a failed check as false instead of throwing, so an
    // unreachable folder falls back to DiretorioNFe too.
    std::error_code ec;
    if (c.DiretorioArquivos.empty() || !std::filesystem::is_directory(c.DiretorioArquivos, ec))
        c.DiretorioArquivos = DiretorioNFe;
    ConfiguracoesLocaisNFe = c;
}

void AtualizaServicosSefaz(std::chrono::milliseconds tempo_limite)
{
    try {
        const std::string base = ObtemEnderecoApi();
        if (base.empty())
            return;
        runtime::http_options opcoes;
        opcoes.timeout = tempo_limite;
        const std::string conteudo = lista_da_resposta(runtime::http_get(endereco_servicos(base), opcoes));
        if (conteudo.empty())
            return;
        TStringList linhas;
        linhas.Text(conteudo);
        // Written beside the old list and moved over it, so a failed write never leaves half a file.
        const std::vector<std::string> texto(linhas.begin(), linhas.end());
        try {
            runtime::write_program_file(runtime::program_path("ACBrNFeServicos.ini"), runtime::line_file_bytes(texto));
        } catch (...) {
        }
    } catch (...) {
        // No list this time; the components keep the one they had.
    }
}

namespace base {

void run_nfe_start_up()
{
    try {
        DiretorioNFe = cria_pasta("NFe");
        DiretorioSchemasNFe = cria_pasta("SchemasNFe");
        NFeLogWS = ExisteParametroLinhaComando("-nfelogws");
        LeConfiguracoesLocais();
    } catch (...) {
        // The start goes on with whatever was read.
    }
    // This runs even when a step above failed, and it catches its own exceptions.
    AtualizaServicosSefaz();
}

}  // namespace base
