#include "controls/DbiCsv.h"

#include <filesystem>
#include <optional>
#include <string>

#include <QDir>

#include "controls/DbiMemoryData.h"
#include "controls/DbiOperator.h"
#include "runtime/dialogs.h"
#include "runtime/text.h"

using runtime::db::dataset;
using runtime::db::field;
using runtime::db::TBookmark;

namespace {

// The list separator of the Brazilian regional settings the program runs under.
constexpr char separator = ';';

// A value is written as it is, unless it would split its line or column: then it goes between
// double quotes, its own quotes doubled, as spreadsheets read it.
std::string csv_value(const std::string& v)
{
    if (v.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos)
        return v;
    std::string quoted = "\"";
    for (char c : v) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Binary and long-text fields have no text a cell could hold.
bool without_text(const field& f)
{
    using namespace runtime::db;
    const TFieldType t = f.DataType();
    return kind_of(t) == value_kind::binary || t == ftMemo || t == ftFmtMemo || t == ftWideMemo ||
           t == ftOraClob;
}

std::string line_of(dataset& ds, bool header)
{
    std::string line;
    bool first = true;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const field& f = ds.Fields(i);
        if (!f.Visible())
            continue;
        if (!first)
            line += separator;
        first = false;
        line += csv_value(header ? f.DisplayLabel() : without_text(f) ? "Invallid Field" : f.DisplayText());
    }
    return line + "\r\n";
}

std::optional<std::string> ask_file(const std::string& title)
{
    runtime::file_request r;
    r.caption = title;
    r.filter = "Arquivos csv|*.csv";
    r.default_extension = "csv";
    r.initial_folder = QDir::homePath().toStdString();
    r.overwrite_prompt = true;
    return runtime::dialogs().save_file(r);
}

// Puts the cursor back on the record it was on, when that record is still there.
class cursor_keeper {
public:
    explicit cursor_keeper(dataset& ds) : m_ds(ds), m_mark(ds.Active() ? ds.GetBookmark() : TBookmark{}) {}
    ~cursor_keeper()
    {
        try {
            if (!m_mark.empty() && m_ds.Active() && m_ds.BookmarkValid(m_mark))
                m_ds.GotoBookmark(m_mark);
        } catch (...) {
            // The record went while exporting; the cursor stays where it is.
        }
    }
    cursor_keeper(const cursor_keeper&) = delete;
    cursor_keeper& operator=(const cursor_keeper&) = delete;

private:
    dataset& m_ds;
    TBookmark m_mark;
};

}  // namespace

void ExportCsv(TDBIOperator& op)
{
    if (!op.TableResult)
        return;
    dataset& ds = *op.TableResult;
    const cursor_keeper keeper(ds);
    const std::optional<std::string> file = ask_file("Gera Arquivo CSV (Excel)");
    if (!file)
        return;
    std::string text = line_of(ds, true);
    for (ds.First(); !ds.Eof(); ds.Next())
        text += line_of(ds, false);
    runtime::write_text_file_1252(*file, text);
    runtime::dialogs().information("Informação", "Arquivo gerado com sucesso.");
}

void ExportCsv(TDBIOperatorMaster& op)
{
    TDBIMemoryData copy;
    const std::optional<std::string> file = ask_file("Salvar Arquivo CSV (Excel)");
    if (!file || !op.ResultSet)
        return;
    if (op.OnBeforeTXT)
        op.OnBeforeTXT();
    {
        // Loading the copy walks the result set from its first record.
        const cursor_keeper keeper(*op.ResultSet);
        copy.CopyStructure(op.ResultSet);
        copy.LoadFromDataSet(*op.ResultSet, 0, lmCopy);
    }
    copy.Open();
    std::string text = line_of(copy, true);
    for (copy.First(); !copy.Eof(); copy.Next()) {
        if (op.OnPrepareTXT)
            op.OnPrepareTXT();
        text += line_of(copy, false);
    }
    runtime::write_text_file_1252(*file, text);
    if (op.OnAfterTXT)
        op.OnAfterTXT();
    if (std::filesystem::exists(*file))
        runtime::dialogs().information("Informação", "Arquivo gerado com sucesso.");
}
