#pragma once
// The job table of the four cycles: for each job, its task, routine, stop flag, the three texts
// of the text log and what the cycle does with its list around the job.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "integration/uPrincipal.h"

namespace integration {

// What a job block does with the cycle's list after its last write.
enum class lista_apos_job {
    mantem,    // carried into the next block, whose first write repeats it
    estoque,   // the cycle ends when the task is finished; the list is emptied otherwise
    esvazia,
};

struct job_ciclo {
    const char* nome;  // the job name the job puts into _sProcesso
    int tarefa;        // 1 master data, 2 stock movements, 3 exit orders, 4 goods receipts
    bool (TfrmPrincipal::*rotina)();
    bool TConfiguracoesIntegracao::*parar;
    const char* inicio;     // followed by the date and time
    const char* desligado;  // alone
    const char* fim;        // followed by the date and time
    bool linha_vazia_fim;   // an empty line after the end text
    lista_apos_job apos;
    // A failure is written at once as an error list, with an empty line after it.
    bool grava_falha_ja;
};

// In the order the cycles run them, task by task.
extern const std::array<job_ciclo, 8> jobs_ciclo;
// The index of a job in jobs_ciclo by its name; throws for an unknown name.
std::size_t indice_job(std::string_view nome);

// The pause after a cycle for the minutes on the window: factor x 60,000 in 32-bit arithmetic.
// Values below 1 have been refused by ValidaParametros; a product past the 32-bit range is held
// at its largest value.
std::int32_t intervalo_ms(std::int32_t minutos, std::int32_t acrescimo);

}  // namespace integration
