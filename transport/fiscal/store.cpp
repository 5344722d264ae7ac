/*
 * Opens password-protected PFX files from one folder and hands them out as certificates or as
 * display rows. Listing and lookup both end in the private load step, which opens a single file
 * and answers nothing instead of raising when that file cannot be used. The selection dialog works
 * on one snapshot taken from the listing, so a row number in its grid is also the index into that
 * snapshot. The folder is walked again on each listing or lookup, so changes made on disk show up
 * in the next call.
 */
#include "transport/fiscal/store.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace fiscal {

certificate_store::certificate_store(std::filesystem::path folder, runtime::secret password)
    : m_folder(std::move(folder)), m_password(std::move(password))
{
}

// A std::exception raised while reading or opening the file becomes an empty result, so one bad
// file cannot stop list from going through the others.
std::optional<certificate> certificate_store::load(const std::filesystem::path& file) const
{
    try {
        certificate c = certificate::from_pfx(runtime::read_file_bytes(file), m_password.view());
        // A file renamed by hand must not stand for another certificate.
        if (c.serial() != file.stem().string())
            return std::nullopt;
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<store_entry> certificate_store::list() const
{
    std::vector<store_entry> entries;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an end iterator: the
    // result is an empty list, not an exception.
    for (const auto& item : std::filesystem::directory_iterator(m_folder, ec)) {
        if (!item.is_regular_file(ec) || item.path().extension() != ".pfx")
            continue;
        if (const auto c = load(item.path()))
            entries.push_back({c->serial(), c->subject(), c->common_name(), c->expiry()});
    }
    // Directory order is unspecified, so the sort gives the dialog a steady order. Serials compare
    // as text: "10" comes before "9".
    std::sort(entries.begin(), entries.end(),
              [](const store_entry& a, const store_entry& b) { return a.serial < b.serial; });
    return entries;
}

std::optional<certificate> certificate_store::find(std::string_view serial) const
{
    if (serial.empty())
        return std::nullopt;
    // The folder is walked rather than a path built from the serial: the name is compared
    // exactly, and a serial holding separators reaches no other file.
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(m_folder, ec)) {
        const auto& path = item.path();
        // Only a file whose name already matches is opened, and load still checks that the
        // certificate inside carries that serial.
        if (path.extension() == ".pfx" && path.stem().string() == serial && item.is_regular_file(ec))
            return load(path);
    }
    return std::nullopt;
}

std::optional<store_entry> certificate_store::select() const
{
    const std::vector<store_entry> entries = list();
    QDialog form;
    form.setObjectName(certificate_selection_form);
    form.setWindowTitle(QString::fromUtf8("Selecione o Certificado"));
    form.resize(640, 300);
    auto* layout = new QVBoxLayout(&form);
    auto* grid = new QTableWidget(static_cast<int>(entries.size()), 3, &form);
    grid->setObjectName("grdCertificados");
    grid->setHorizontalHeaderLabels(
        {QString::fromUtf8("Número de Série"), QString::fromUtf8("Razão Social"),
         QString::fromUtf8("Validade")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const store_entry& e = entries[static_cast<std::size_t>(row)];
        grid->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(e.serial)));
        grid->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(e.common_name)));
        grid->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(DateToStr(e.expiry))));
    }
    // With the first row preselected, Ok on an untouched dialog returns entries[0].
    if (!entries.empty())
        grid->selectRow(0);
    layout->addWidget(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &form, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, &form, &QDialog::accept);
    layout->addWidget(buttons);

    if (runtime::dialogs().modal(form) != QDialog::Accepted)
        return std::nullopt;
    // An empty grid has no current row and answers -1, which the range check below turns into an
    // empty result.
    const int row = grid->currentRow();
    if (row < 0 || row >= static_cast<int>(entries.size()))
        return std::nullopt;
    return entries[static_cast<std::size_t>(row)];
}

}  // namespace fiscal
