#pragma once
// The utility unit's file-level side: the program's folder and version, command-line switches,
// the web API's address, test companies, XML tag readers, Base64-plus-gzip, the library's
// archive format and the form-access log.
#include "runtime/datetime.h"

#include <string>
#include <string_view>
#include <vector>

// The executable's folder with a trailing "/", set by the unit's start-up.
extern std::string DiretorioExecutavel;
// The host application's code in the form-access log; 0 unless the host sets it.
extern int CodigoSoftware;

// Installation settings (build settings VARNEL_API_URL and VARNEL_EMPRESAS_HOMOLOGACAO, the
// latter a ";"-separated list of CNPJs).
extern std::string EnderecoApiPadrao;
extern std::vector<std::string> EmpresasHomologacao;

std::string ObtemVersaoSistema();

// Arguments compared ignoring the case of A to Z; the program path counts as an argument.
bool ExisteParametroLinhaComando(std::string_view parametro);
// The argument after the last one equal to the switch; empty when absent or last.
std::string ValorParametroLinhaComando(std::string_view parametro);
std::string ObtemEnderecoApi();
bool EmpresaHomologacao(std::string_view cnpj);

// The trimmed inner text of the first element whose start is "<" + tag (a longer name that
// begins with the tag matches too); empty when absent or written "<tag />".
std::string ObtemValorTag(std::string_view xml, std::string_view tag);
// The date of "yyyy-mm-dd..."; a bad date raises "Erro ao converter tag <tag>", or the
// conversion error itself when the tag name is blank.
TDateTime ConverteDataTag(std::string_view data, std::string_view tag);
// "hh:mm" of an XML date-time.
std::string ObtemHoraTag(std::string_view data_hora);

// Base64 of a gzip member, back to text (the bytes read as Windows-1252). Raises
// runtime::EZDecompressionError when the bytes are not gzip data.
std::string DescompactaBase64(std::string_view texto);

// Writes every entry of a library archive (one zlib stream: count, then per entry name
// length, name, size and data, 32-bit little-endian) into the folder. Raises on a missing,
// corrupt or short archive, and refuses an entry whose name would land outside the folder;
// files written before the failure stay.
void DescompactaArquivo(const std::string& arquivo, const std::string& pasta);

// Appends the form's line to "AcessosFormulario.txt" (one folder above the current one) when
// the user's SalvaFormulario is set. Never raises: the form opens regardless.
void GravaAcessoFormulario(std::string_view nome_classe, std::string_view nome_formulario);

namespace base {
// The unit's start-up: DiretorioExecutavel. The support libraries that the Windows build
// wrote beside itself are linked from the system here, so their step has nothing to write.
void run_tkbibl_start_up();
}  // namespace base
