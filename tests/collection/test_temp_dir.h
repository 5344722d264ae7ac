#pragma once
// A scratch folder for the collection tests, removed with everything in it when the test ends.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

class pasta_temporaria {
public:
    // The prefix keeps the test files apart when several test binaries run at once.
    explicit pasta_temporaria(const std::string& prefixo)
    {
        static std::atomic<int> n{0};
        m_path = std::filesystem::temp_directory_path() /
                 (prefixo + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::create_directories(m_path);
    }
    ~pasta_temporaria()
    {
        std::error_code e;
        std::filesystem::remove_all(m_path, e);
    }
    pasta_temporaria(const pasta_temporaria&) = delete;
    pasta_temporaria& operator=(const pasta_temporaria&) = delete;
    std::string operator/(const std::string& nome) const { return (m_path / nome).string(); }

private:
    std::filesystem::path m_path;
};
