#pragma once
// TLog: the process's file logger. One text file per executable and day in "logs" beside the
// program's folder; every line carries its level's icon, the time, the version, the thread and
// the sender. One lock serialises every write of the process.
#include "runtime/datetime.h"
#include "runtime/text_format.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

enum class TLevel { Critical, Error, Warning, Hint, Success, Failure, Debug };

class TLevels {
public:
    TLevels() = default;
    TLevels(std::initializer_list<TLevel> levels);
    static TLevels All();

    bool Contains(TLevel level) const;
    void Include(TLevel level);
    void Exclude(TLevel level);
    friend bool operator==(TLevels, TLevels) = default;

private:
    std::uint32_t m_bits = 0;
};

// "Critico", "(x)" and so on; empty for a value outside the seven levels.
std::string LevelName(TLevel level);
std::string LevelIcon(TLevel level);

// Who writes: a text as given, or a class as "<module>.<class>".
class TLogSender {
public:
    TLogSender(const char* texto) : m_descricao(texto ? texto : "") {}
    TLogSender(std::string_view texto) : m_descricao(texto) {}
    TLogSender(const std::string& texto) : m_descricao(texto) {}
    static TLogSender Classe(std::string_view modulo, std::string_view classe);

    const std::string& Descricao() const { return m_descricao; }

private:
    std::string m_descricao;
};

// Flags of a write: the low 16 bits are the indentation in blanks.
constexpr int LOG_EMPTY_LINE_AFTER = 0x10000;
constexpr int LOG_EMPTY_LINE_BEFORE = 0x20000;

class TLog {
public:
    // The single instance, made with its defaults on first use and kept to program end.
    static TLog& Instance();

    TLevels LogLevels() const;
    void LogLevels(TLevels levels);
    bool UseUTC() const;
    void UseUTC(bool value);
    // Kept as settings; the text is written as given and never wrapped.
    bool AcceptAccents() const;
    void AcceptAccents(bool value);
    bool WordWrap() const;
    void WordWrap(bool value);
    std::string LineMask() const;
    void LineMask(std::string_view mask);

    // Raises the file's input/output error; lines written before it stay.
    void Write(TLevel level, const TLogSender& sender, std::string_view method,
               std::string_view text, int flags = 0);
    // The absolute path of the day's file.
    std::string FileName(TDateTime date);

    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

private:
    TLog();

    mutable std::recursive_mutex m_lock;
    TLevels m_levels = TLevels::All();
    bool m_use_utc = false;
    bool m_accept_accents = false;
    bool m_word_wrap = false;
    std::string m_version;
    std::string m_line_mask;
};

void LogWrite(TLevel level, const TLogSender& sender, std::string_view method,
              std::string_view text, int flags = 0);
void LogError(const TLogSender& sender, std::string_view method, std::string_view text,
              int flags = 0);
void LogErrorFmt(const TLogSender& sender, std::string_view method, std::string_view format,
                 std::initializer_list<runtime::format_arg> args, int flags = 0);
void LogDebug(const TLogSender& sender, std::string_view method, std::string_view text,
              int flags = 0);
void LogDebugFmt(const TLogSender& sender, std::string_view method, std::string_view format,
                 std::initializer_list<runtime::format_arg> args, int flags = 0);
