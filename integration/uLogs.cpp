/*
 * Builds the text of the daily task logs in memory and appends it to disk. Both write routines
 * first work out the target path, then collect finished lines in one string, and hand that over in
 * a single append at the end. No state is kept between calls, so the file is chosen anew from the
 * clock each time. The database variant only converts a list to text and writes nothing.
 */
#include "integration/uLogs.h"

#include <cstdio>
#include <stdexcept>

#include "runtime/stringlist.h"
#include "runtime/text.h"

namespace integration::logs {

namespace {

constexpr std::string_view crlf = "\r\n";

// Server messages carry bare line feeds; the log's lines all end in CR LF.
void linha(std::string& bloco, std::string_view texto)
{
    bloco += runtime::normalize_line_ends(texto);
    bloco += crlf;
}

}  // namespace

const char* prefixo(int tarefa)
{
    switch (tarefa) {
    case 1: return "Integracao_Cad_Torvik_WMS_";
    case 2: return "Integracao_Mov_Torvik_WMS_";
    case 3: return "Integracao_Mov_Saida_Torvik_WMS_";
    case 4: return "Integracao_Mov_Entrada_Torvik_WMS_";
    }
    throw std::invalid_argument("Tarefa sem arquivo de log: " + std::to_string(tarefa));
}

std::filesystem::path arquivo(const std::filesystem::path& pasta, int tarefa, TDateTime quando)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(quando, ano, mes, dia);
    char data[16];
    // Day 5, month 3, year 2024 gives "05_03_2024": ten characters and the terminator, within the
    // 16 bytes.
    std::snprintf(data, sizeof data, "%02d_%02d_%04d", dia, mes, ano);
    return pasta / (std::string(prefixo(tarefa)) + data + ".log");
}

std::string carimbo(TDateTime quando)
{
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, ms = 0;
    DecodeDateTime(quando, ano, mes, dia, hora, minuto, segundo, ms);
    char texto[32];
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:%02d", dia, mes, ano, hora,
                  minuto, segundo);
    return texto;
}

void grava_linha(const std::filesystem::path& pasta, std::string_view texto, bool emoldurado,
                 int tarefa)
{
    // Resolved before any text is built: a task number without a prefix throws here and nothing is
    // written.
    const std::filesystem::path destino = arquivo(pasta, tarefa, Now());
    std::string bloco;
    if (emoldurado)
        linha(bloco, linha_estrelas);
    linha(bloco, std::string(texto) + " " + carimbo(Now()));
    if (emoldurado) {
        linha(bloco, carimbo(Now()));
        linha(bloco, linha_estrelas);
    }
    runtime::append_text_file_1252(destino, bloco);
}

void grava_lista(const std::filesystem::path& pasta, std::string_view versao,
                 const TStringList& lista, bool erro, int tarefa)
{
    const std::filesystem::path destino = arquivo(pasta, tarefa, Now());
    std::string bloco;
    if (erro)
        linha(bloco, linha_estrelas);
    // An empty list skips this loop, yet its closing lines below are still written.
    for (int i = 0; i < lista.Count(); ++i) {
        // Between two jobs the cycle hands over exactly three lines: end, blank, next start.
        if (i == 0 && lista.Count() == 3 && !erro)
            linha(bloco, linha_tracos);
        // A blank entry still carries the version, so it does not come out as an empty line.
        linha(bloco, lista[i] + " " + std::string(versao));
    }
    if (erro) {
        linha(bloco, carimbo(Now()));
        linha(bloco, linha_estrelas);
    } else {
        linha(bloco, linha_tracos);
    }
    runtime::append_text_file_1252(destino, bloco);
}

std::string texto_log_banco(TStringList& lista)
{
    lista.Delimiter = ';';
    std::string texto = lista.DelimitedText();
    std::string resultado;
    resultado.reserve(texto.size());
    // Delimiters stand only between entries, so the result has no closing line break: "a;b"
    // becomes a, CR LF, b.
    for (char c : texto) {
        if (c == ';')
            resultado += crlf;
        else
            resultado += c;
    }
    return resultado;
}

}  // namespace integration::logs
