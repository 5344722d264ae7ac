#pragma once
// The daily text logs of the four worker tasks (1 master data, 2 stock movements, 3 exit orders,
// 4 goods receipts): one Windows-1252 file per task and day in the log folder, CR LF line ends.
// Every write opens the file, appends its lines and closes it; a file that cannot be written
// raises to the caller.
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/datetime.h"

class TStringList;

namespace integration::logs {

inline constexpr std::string_view linha_estrelas =
    "****************************************************************";
inline constexpr std::string_view linha_tracos =
    "----------------------------------------------------------------";

// "Integracao_Cad_Torvik_WMS_" and the others; throws for a task number outside 1 to 4.
const char* prefixo(int tarefa);
// <pasta>/<prefix>DD_MM_YYYY.log for the day of `quando`.
std::filesystem::path arquivo(const std::filesystem::path& pasta, int tarefa, TDateTime quando);
// "DD/MM/YYYY HH:MM:SS".
std::string carimbo(TDateTime quando);

// One line: the text, a blank and the time stamp; framed by star lines and a second time stamp.
void grava_linha(const std::filesystem::path& pasta, std::string_view texto, bool emoldurado,
                 int tarefa);
// A list, every line followed by a blank and the version text. A plain list of exactly three
// lines gets a leading dash line and every plain list a closing one; an error list is framed by
// star lines and closed by the time stamp.
void grava_lista(const std::filesystem::path& pasta, std::string_view versao,
                 const TStringList& lista, bool erro, int tarefa);

// The error list as it is stored in the ERP log table: the list's delimited text with ";"
// (lines holding blanks or quotes in double quotes) and every ";" turned into a line break.
// Sets the list's delimiter to ";".
std::string texto_log_banco(TStringList& lista);

}  // namespace integration::logs
