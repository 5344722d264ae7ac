#pragma once
// A program folder of its own for each test, so "Varnel.ini" and "Log" land in it, and the
// dialog service answering from a script.
#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/text.h"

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
