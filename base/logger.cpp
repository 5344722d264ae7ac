/*
 * Turns a log call into finished lines and appends them to the file of the day. The free functions
 * hand over to TLog::Instance().Write, which drops disabled levels, takes the time, picks and if
 * need be creates the file, and passes each line of the text through fill_mask. Settings and
 * writes share one lock, so a changed setting applies from the next write and never halfway
 * through an entry. TLevel values serve both as bit positions in TLevels and as indexes into
 * kLevels, and valid guards both uses.
 */
#include "base/logger.h"

#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/process.h"
#include "runtime/program.h"
#include "runtime/stringlist.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

// The level's name is not in this mask, only its icon; a mask set through LineMask can add it with
// <LEVEL>.
constexpr const char* kDefaultMask = "<ICON> <TIME> | <VERSION> | (<THREAD>) <SENDER>: <INDENT><TEXT>";

struct level_text {
    const char* name;
    const char* icon;
};
// Indexed by the value of TLevel, so the order must follow the enum and kLevelCount must match the
// number of entries: Hint is 3 and gives "Info" and "(i)".
constexpr level_text kLevels[] = {
    {"Critico", "[X]"}, {"Erro", "(x)"},    {"Aviso", "(!)"}, {"Info", "(i)"},
    {"Sucesso", "{s}"}, {"Falha", "{f}"}, {"Debug", "( )"},
};
constexpr int kLevelCount = 7;

bool valid(TLevel level)
{
    const int i = static_cast<int>(level);
    return i >= 0 && i < kLevelCount;
}

std::string version_text()
{
    const auto v = runtime::file_version();
    std::string r = std::to_string(v.major) + "." + std::to_string(v.minor);
    if (v.build != 0)
        return r + "." + std::to_string(v.release) + "." + std::to_string(v.build);
    if (v.release != 0)
        return r + "." + std::to_string(v.release);
    return r;
}

// Seconds east of UTC of the local zone at that local moment.
long utc_offset_seconds(TDateTime local)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(local, y, mo, d, h, mi, s, ms);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Lets mktime work out whether daylight saving applies at that moment.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    std::tm back{};
    // On failure the offset is 0, which leaves the caller's time as local time.
    if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, &back))
        return 0;
    return back.tm_gmtoff;
}

// The mask's placeholders, found ignoring case; a value is never scanned again, so a text
// that mentions "<VERSION>" is written as it is.
struct line_parts {
    std::string icon, time, level, thread, sender, indent, version;
};

std::string fill_mask(std::string_view mask, const line_parts& p, std::string_view text)
{
    const std::pair<const char*, std::string_view> placeholders[] = {
        {"<ICON>", p.icon},     {"<TIME>", p.time},     {"<LEVEL>", p.level},
        {"<THREAD>", p.thread}, {"<SENDER>", p.sender}, {"<INDENT>", p.indent},
        {"<TEXT>", text},       {"<VERSION>", p.version},
    };
    std::string out;
    std::size_t i = 0;
    while (i < mask.size()) {
        bool replaced = false;
        if (mask[i] == '<') {
            for (const auto& [name, value] : placeholders) {
                const std::string_view n(name);
                // The length is tested first, so a mask that ends in the middle of a placeholder
                // is not matched.
                if (mask.size() - i >= n.size() && SameText(mask.substr(i, n.size()), n)) {
                    out += value;
                    i += n.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An unknown tag such as "<DATE>" is copied through one character at a time.
        if (!replaced)
            out += mask[i++];
    }
    return out;
}

}  // namespace

TLevels::TLevels(std::initializer_list<TLevel> levels)
{
    for (TLevel l : levels)
        Include(l);
}

TLevels TLevels::All()
{
    return {TLevel::Critical, TLevel::Error,   TLevel::Warning, TLevel::Hint,
            TLevel::Success,  TLevel::Failure, TLevel::Debug};
}

bool TLevels::Contains(TLevel level) const
{
    // The shift binds tighter than the &, so this tests the level's own bit: Warning is 2 and
    // tests the bit worth 4.
    return valid(level) && (m_bits >> static_cast<int>(level) & 1u);
}

void TLevels::Include(TLevel level)
{
    // An out-of-range level is ignored, since shifting by such an amount could be undefined.
    if (valid(level))
        m_bits |= 1u << static_cast<int>(level);
}

void TLevels::Exclude(TLevel level)
{
    if (valid(level))
        m_bits &= ~(1u << static_cast<int>(level));
}

std::string LevelName(TLevel level)
{
    return valid(level) ? kLevels[static_cast<int>(level)].name : "";
}

std::string LevelIcon(TLevel level)
{
    return valid(level) ? kLevels[static_cast<int>(level)].icon : "";
}

TLogSender TLogSender::Classe(std::string_view modulo, std::string_view classe)
{
    return TLogSender(std::string(modulo) + "." + std::string(classe));
}

TLog::TLog() : m_version(version_text()), m_line_mask(kDefaultMask) {}

TLog& TLog::Instance()
{
    // The language makes this initialisation safe when several threads make the first call at
    // once.
    static TLog instance;
    return instance;
}

TLevels TLog::LogLevels() const { std::lock_guard g(m_lock); return m_levels; }
void TLog::LogLevels(TLevels levels) { std::lock_guard g(m_lock); m_levels = levels; }
bool TLog::UseUTC() const { std::lock_guard g(m_lock); return m_use_utc; }
void TLog::UseUTC(bool value) { std::lock_guard g(m_lock); m_use_utc = value; }
bool TLog::AcceptAccents() const { std::lock_guard g(m_lock); return m_accept_accents; }
void TLog::AcceptAccents(bool value) { std::lock_guard g(m_lock); m_accept_accents = value; }
bool TLog::WordWrap() const { std::lock_guard g(m_lock); return m_word_wrap; }
void TLog::WordWrap(bool value) { std::lock_guard g(m_lock); m_word_wrap = value; }
std::string TLog::LineMask() const { std::lock_guard g(m_lock); return m_line_mask; }
void TLog::LineMask(std::string_view mask) { std::lock_guard g(m_lock); m_line_mask = mask; }

std::string TLog::FileName(TDateTime date)
{
    // Write calls this while holding the lock, which is why the mutex is recursive.
    std::lock_guard g(m_lock);
    const std::string product = runtime::program_name();
    const std::filesystem::path file = runtime::program_folder() / ".." / "logs" / product
                                       / (product + "-" + FormatDateTime("yyyy-mm-dd", date) + ".log");
    // The ".." is resolved in the text of the path: a program "app" in /opt/erp/bin logs to
    // /opt/erp/logs/app/app-yyyy-mm-dd.log.
    return std::filesystem::absolute(file).lexically_normal().string();
}

void TLog::Write(TLevel level, const TLogSender& sender, std::string_view method,
                 std::string_view text, int flags)
{
    std::lock_guard g(m_lock);
    if (!m_levels.Contains(level))
        return;

    TDateTime stamp = Now();
    // TDateTime counts days, so the offset is turned into a fraction of one. At UTC-3 it is -10800
    // seconds, or -0.125 day; subtracting it moves 22:00 to 01:00 of the next day.
    if (m_use_utc)
        stamp -= static_cast<double>(utc_offset_seconds(stamp)) * 1000.0 / MSecsPerDay;

    // Named from the shifted time, so with UTC on the file changes at UTC midnight.
    const std::filesystem::path file = FileName(stamp);
    // Its folders are the program's, made beside the program's own folder.
    const std::filesystem::path base = runtime::program_folder().parent_path();
    std::string chunk;
    if (!std::filesystem::exists(file)) {
        runtime::make_program_folder(file.parent_path(), base);
        runtime::append_text_file_1252(file, "", base);
        // The UTC note is held in chunk and goes out with the first entry, only when the file is
        // new.
        if (m_use_utc)
            chunk += "Arquivo de log de " + FormatDateTime("dd/mm/yyyy", stamp)
                     + ". Essa data e os horários descritos em cada linha estão expressos de acordo"
                       " com o tempo universal coordenado (UTC).\r\n\r\n";
    }

    line_parts parts;
    parts.icon = LevelIcon(level);
    parts.time = FormatDateTime("hh:nn:ss.zzz", stamp);
    char buffer[32];
    // Pads to the longest names, "Critico" and "Sucesso", so that the text after the level lines
    // up.
    std::snprintf(buffer, sizeof buffer, "%-7s", LevelName(level).c_str());
    parts.level = buffer;
    // At least six digits with leading zeros: thread 4321 is written as 004321.
    std::snprintf(buffer, sizeof buffer, "%6.6d", static_cast<int>(::gettid()));
    parts.thread = buffer;
    const std::string& who = sender.Descricao();
    // The dot is added only between two non-empty parts; otherwise the one that is present stands
    // alone.
    if (!who.empty() && !method.empty())
        parts.sender = who + "." + std::string(method);
    else
        parts.sender = who.empty() ? std::string(method) : who;
    // Masking keeps the empty-line flags out of the width: 0x10004 means four blanks and an empty
    // line after.
    parts.indent.assign(static_cast<std::size_t>(flags & 0xFFFF), ' ');
    parts.version = m_version;

    TStringList lines;
    // A backslash followed by n or N in the text counts as a line break. Each resulting line gets
    // the whole mask with the same time, and so do the empty lines added by the flags.
    lines.Text(StringReplace(text, "\\n", "\r\n", rfReplaceAll | rfIgnoreCase));
    if (flags & LOG_EMPTY_LINE_BEFORE)
        lines.Insert(0, "");
    if (flags & LOG_EMPTY_LINE_AFTER)
        lines.Add("");
    for (int i = 0; i < lines.Count(); ++i)
        chunk += fill_mask(m_line_mask, parts, lines[i]) + "\r\n";
    // The entry goes out in a single append under the lock, so other threads of the process can't
    // put lines between its own.
    if (!chunk.empty())
        runtime::append_text_file_1252(file, chunk, base);
}

void LogWrite(TLevel level, const TLogSender& sender, std::string_view method,
              std::string_view text, int flags)
{
    TLog::Instance().Write(level, sender, method, text, flags);
}

void LogError(const TLogSender& sender, std::string_view method, std::string_view text, int flags)
{
    TLog::Instance().Write(TLevel::Error, sender, method, text, flags);
}

void LogErrorFmt(const TLogSender& sender, std::string_view method, std::string_view format,
                 std::initializer_list<runtime::format_arg> args, int flags)
{
    // The text is formatted before Write checks the level, so the arguments must suit the format
    // even when errors are switched off.
    TLog::Instance().Write(TLevel::Error, sender, method, Format(format, args), flags);
}

void LogDebug(const TLogSender& sender, std::string_view method, std::string_view text, int flags)
{
    TLog::Instance().Write(TLevel::Debug, sender, method, text, flags);
}

void LogDebugFmt(const TLogSender& sender, std::string_view method, std::string_view format,
                 std::initializer_list<runtime::format_arg> args, int flags)
{
    // Formatting is paid for here too when Debug is disabled.
    TLog::Instance().Write(TLevel::Debug, sender, method, Format(format, args), flags);
}
