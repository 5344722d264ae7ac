#pragma once
// A program folder of its own for each test, so "Varnel.ini" and "Log" land in it, and the
// dialog service answering from a script.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/text.h"

// Waits for a condition, GUI events handled meanwhile; false when the time ran out. The limit
// is generous: a loaded machine running the sanitized suite in parallel is slow, and a wait
// that gives up early fails a test that would have passed.
template <class F>
bool espera(F condicao, std::chrono::milliseconds limite = std::chrono::minutes(2))
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Minutes for "Tempo de Validação" when a test wants one cycle of each task and nothing more:
// at the tests' pause scale of 0.001 the pause after the first cycle lasts about half an hour,
// longer than any cycle takes, and "Parar" cuts it short.
constexpr double minutos_ciclo_unico = 30000;

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime::force_brazilian_formats();
        static std::atomic<int> n{0};
        folder = std::filesystem::temp_directory_path() /
                 ("varnel_integration_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        runtime::set_program_folder(folder);
        dialogs.clear();
    }
    void TearDown() override
    {
        runtime::set_program_folder({});
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }

    std::filesystem::path ini() const { return folder / "Varnel.ini"; }
    std::string ini_bytes() const { return runtime::read_file_bytes(ini()); }
    // Lines in UTF-8, stored as Windows-1252 with CR LF.
    void write_ini(const std::string& utf8_text) const
    {
        runtime::write_text_file_1252(ini(), runtime::normalize_line_ends(utf8_text));
    }

    // The texts of the message boxes shown so far.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> r;
        for (const auto& q : dialogs.requests())
            if (q.kind == runtime::dialog_kind::message)
                r.push_back(q.text);
        return r;
    }

    std::filesystem::path folder;
    runtime::scripted_dialogs dialogs;
};
