/*
 * Drives the audit-log viewer against a scratch LATIN1 database and checks the statement it
 * builds, the period tree, the detail tables and the document tree. Every test runs once per
 * DateStyle, on a form created after the connection is open and set as default. Helpers flatten
 * trees and tables into lists of strings, so a test compares whole contents at once. The same five
 * entries serve all tests: 1 and 5 are inclusions, 2 an alteration, 3 an exclusion, and 4 has
 * another operation and a document that cannot be read. Dialogs are scripted: an answer is queued
 * before the action that opens one, and errors are read back from the recorded requests.
 */
#include "controls/uFrmInterfaceLog.h"

#include <algorithm>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QTreeWidget>
#include <gmock/gmock.h>

#include "base/ConnLibrary.h"
#include "controls/Dbi.h"
#include "controls/DbiEditCode.h"
#include "controls/DbiEditDate.h"
#include "controls/uFrmFiltroLog.h"
#include "runtime/datetime.h"
#include "tests/controls/widget_fixture.h"
#include "tests/support/scratch_database.h"

using namespace runtime::db;
using testing::AnyOf;
using testing::ElementsAre;
using testing::Eq;

namespace {

// The audit table on a LATIN1 database, read under the DateStyle of the parameter.
class InterfaceLog : public WidgetTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        const auto s = db.settings();
        // The values are assigned by position, so they must keep the order of the settings'
        // fields; the last one is the client encoding.
        erp.settings() = {s.host, s.port, s.database, s.user, s.password, "varnel tests", "LATIN1"};
        erp.Open();
        query set{erp};
        // DateStyle belongs to the session, so it is set on this connection after Open and before
        // the form reads through it. Under DMY the text 03/12/2026 is 3 December, under MDY it is
        // 12 March; the form must give the same results under both.
        set.SQL.Add(std::string("SET DateStyle TO '") + GetParam() + "'");
        set.ExecSQL();
        TConnectionManager::SetDefault(&erp);
        form = std::make_unique<TFrmInterfaceLog>();
    }
    void TearDown() override
    {
        // The form goes first, while its connection is still open and still the default.
        form.reset();
        TConnectionManager::SetDefault(nullptr);
        WidgetTest::TearDown();
    }

    // The entries the list statement finds, in key order (two entries may share a timestamp).
    std::vector<int> listed()
    {
        query q{erp};
        // MontaSQLPeriodos has to bind the parameters as well as write the text, since the query
        // is opened right after it with nothing set here.
        form->MontaSQLPeriodos(q);
        q.Open();
        std::vector<int> seqs;
        for (q.First(); !q.Eof(); q.Next()) seqs.push_back(q.FieldByName("seq_log").AsInteger());
        std::sort(seqs.begin(), seqs.end());
        return seqs;
    }
    // Returns the optional conditions of the statement by keeping the lines that begin with "AND";
    // rfind with position 0 is a prefix test. The query is never opened, so only the text counts,
    // trailing blank included.
    std::vector<std::string> conditions()
    {
        query q{erp};
        form->MontaSQLPeriodos(q);
        std::vector<std::string> lines;
        for (int i = 0; i < q.SQL.Count(); ++i)
            if (q.SQL[i].rfind("AND", 0) == 0) lines.push_back(q.SQL[i]);
        return lines;
    }

    static int image(const QIcon& icon, const std::vector<QIcon>& images)
    {
        // Copies of a QIcon share their cacheKey, so a node's icon can be traced to its place in
        // the form's list. An icon from elsewhere, or none, gives -1.
        for (std::size_t i = 0; i < images.size(); ++i)
            if (images[i].cacheKey() == icon.cacheKey()) return static_cast<int>(i);
        return -1;
    }
    // One line per node: indented by depth, text, image, and the entry it keeps.
    static std::vector<std::string> dump(const QTreeWidget* tree, const std::vector<QIcon>& images)
    {
        std::vector<std::string> out;
        // A std::function rather than auto, because the lambda calls itself through the captured
        // variable.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            std::string line(static_cast<std::size_t>(depth), ' ');
            line += item->text(0).toStdString() + " [" +
                    std::to_string(image(item->icon(0), images)) + "]";
            // Nodes that stand for no entry, such as years or days, give no positive number and
            // get no "#" suffix.
            if (const int seq = TFrmInterfaceLog::SeqLogDoNo(item); seq > 0)
                line += " #" + std::to_string(seq);
            out.push_back(line);
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
        return out;
    }
    // Every row of a table, its fields joined by "|".
    static std::vector<std::string> rows(dataset& ds, std::vector<const char*> fields)
    {
        // A detail table may be filtered to the current master row, so the filter is lifted to
        // read all rows and put back afterwards. The cursor is not restored: the loop runs to the
        // end of the table.
        const bool filtered = ds.Filtered();
        ds.Filtered(false);
        std::vector<std::string> out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            std::string line;
            for (const char* f : fields) line += (line.empty() ? "" : "|") + ds.FieldByName(f).AsString();
            out.push_back(line);
        }
        ds.Filtered(filtered);
        return out;
    }
    // Searches the whole tree, whatever the depth, and returns null if the entry is not there;
    // tests rely on that null to prove an entry was left out.
    QTreeWidgetItem* entry(int seq)
    {
        for (QTreeWidgetItemIterator it(form->tvPeriodo); *it; ++it)
            if (TFrmInterfaceLog::SeqLogDoNo(*it) == seq) return *it;
        return nullptr;
    }
    std::vector<std::string> errors()
    {
        std::vector<std::string> out;
        // Only boxes with the error icon count, so a filter dialog among the requests does not
        // disturb the result.
        for (const auto& r : dialogs.requests())
            if (r.icon == runtime::dialog_icon::error) out.push_back(r.text);
        return out;
    }

    // erp is declared after db and so is destroyed before it; the form is already released in
    // TearDown.
    test_support::scratch_database db{"controls/log_sistema.sql", "LATIN1"};
    connection erp;
    std::unique_ptr<TFrmInterfaceLog> form;
};

TEST_P(InterfaceLog, StatementHasEachConditionOnlyWhenGiven)
{
    // Both are midnight values. Entry 4, logged on 3 December at 08:05, lies between them, while
    // entries 2 and 3, logged on the 15th, pass only the start date.
    const TDateTime d03 = EncodeDate(2026, 12, 3), d14 = EncodeDate(2026, 12, 14);
    // Each case pairs the expected conditions with the expected entries: the text shows which
    // filters are present, the entries show that the right values were bound. A date of 0, an
    // empty text, a module of blanks and the operation "Todas" all count as not given.
    const struct {
        const char* name;
        std::function<void(TFrmInterfaceLog&)> set;
        std::vector<std::string> lines;
        std::vector<int> seqs;
    } cases[] = {
        {"nothing", [](auto&) {}, {}, {1, 2, 3, 4, 5}},
        {"module", [](auto& f) { f.sNomModulo = "FrmItem"; },
         {"AND nom_modulo = :nom_modulo "}, {1, 2, 3}},
        {"blank module", [](auto& f) { f.sNomModulo = "   "; }, {}, {1, 2, 3, 4, 5}},
        {"integer key", [](auto& f) { f.nChave = 7; },
         {"AND seq_registro_int = :seq_registro_int "}, {1, 2}},
        {"text key", [](auto& f) { f.sChave = "ABC"; },
         {"AND seq_registro_str = :seq_registro_str "}, {3}},
        {"both keys", [](auto& f) { f.nChave = 12; f.sChave = "ABC"; },
         {"AND seq_registro_int = :seq_registro_int ", "AND seq_registro_str = :seq_registro_str "},
         {}},
        {"start date only", [&](auto& f) { f.DefineFiltro(d03, 0, "", "", "", ""); },
         {"AND dta_log >= :dta_inicio "}, {2, 3, 4}},
        {"both dates", [&](auto& f) { f.DefineFiltro(d03, d14, "", "", "", ""); },
         {"AND dta_log >= :dta_inicio ", "AND dta_log <= :dta_fim "}, {4}},
        {"end before start", [&](auto& f) { f.DefineFiltro(d14, d03, "", "", "", ""); },
         {"AND dta_log >= :dta_inicio ", "AND dta_log <= :dta_fim "}, {}},
        {"user with a quote", [](auto& f) { f.DefineFiltro(0, 0, "d'Ávila", "", "", ""); },
         {"AND nom_usuario LIKE :nom_usuario "}, {4}},
        {"computer and address", [](auto& f) { f.DefineFiltro(0, 0, "", "PC-0", "10.0.0.", ""); },
         {"AND nom_host LIKE :nom_host ", "AND num_ip LIKE :num_ip "}, {1, 2, 3, 5}},
        {"all operations", [](auto& f) { f.DefineFiltro(0, 0, "", "", "", "Todas"); }, {},
         {1, 2, 3, 4, 5}},
        {"inclusion", [](auto& f) { f.DefineFiltro(0, 0, "", "", "", "Inclusão"); },
         {"AND des_operacao LIKE :des_operacao "}, {1, 5}},
        {"filter unchecked",
         [&](auto& f) {
             // Every field is filled before the box is unchecked, so the empty list of conditions
             // shows that the check box overrides the stored values.
             f.DefineFiltro(d03, d14, "ana", "PC", "10", "Inclusão");
             f.cbFiltro->setChecked(false);
         },
         {}, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form per case keeps one case's filter, module or key from leaking into the next.
        form = std::make_unique<TFrmInterfaceLog>();
        c.set(*form);
        EXPECT_EQ(conditions(), c.lines);
        EXPECT_EQ(listed(), c.seqs);
    }
}

TEST_P(InterfaceLog, PeriodTreeHoldsYearsMonthsDaysAndEntries)
{
    form->CarregaPeriodos();
    // The number in brackets is the image: 4 year, 5 month, 6 day, and for entries 0 inclusion, 1
    // alteration, 2 exclusion, 3 any other operation. Branches run from oldest to newest, and
    // without a module each entry shows its title after the time.
    const std::vector<std::string> head = {
        "2025 [4]", " Mar [5]", "  10 [6]", "   09:15: Cadastro de Itens [0] #1",
        "2026 [4]", " Nov [5]", "  20 [6]", "   14:00: Cadastro de Pessoas [0] #5",
        " Dez [5]", "  03 [6]", "   08:05: Cadastro de Pessoas [3] #4", "  15 [6]"};
    auto a = head, b = head;
    // Entries 2 and 3 were both logged at 10:30, so either may come first; both complete trees are
    // accepted.
    a.insert(a.end(), {"   10:30: Cadastro de Itens [1] #2", "   10:30: Cadastro de Itens [2] #3"});
    b.insert(b.end(), {"   10:30: Cadastro de Itens [2] #3", "   10:30: Cadastro de Itens [1] #2"});
    EXPECT_THAT(dump(form->tvPeriodo, form->ImgPeriodo), AnyOf(Eq(a), Eq(b)));
    // The loading flag must be down again even though entry 4 failed during the load.
    EXPECT_FALSE(form->Carregando);
    EXPECT_TRUE(entry(1)->parent()->isExpanded());

    // The entry whose document is empty: one box, its node kept, the others loaded.
    EXPECT_THAT(errors(), ElementsAre(testing::StartsWith("Erro ao carregar log 4\n\r")));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].buttons, runtime::dialog_buttons::ok);
    // The text has to go on after the fixed prefix, so that the box also carries a reason.
    EXPECT_GT(errors()[0].size(), std::string("Erro ao carregar log 4\n\r").size());

    // With the module given, an entry shows only its time.
    form->sNomModulo = "FrmItem";
    form->CarregaPeriodos();
    EXPECT_EQ(dump(form->tvPeriodo, form->ImgPeriodo).front(), "2025 [4]");
    EXPECT_EQ(entry(1)->text(0), "09:15");
    EXPECT_EQ(entry(2)->text(0), "10:30");
    // Two entries of one day hang under a single day node instead of each getting its own.
    EXPECT_EQ(entry(2)->parent(), entry(3)->parent());
    // Entry 4 belongs to another module, so the second load must drop its node; the years stay
    // two, 2025 for entry 1 and 2026 for entries 2 and 3.
    EXPECT_EQ(entry(4), nullptr);
    EXPECT_EQ(form->tvPeriodo->topLevelItemCount(), 2);
}

// Rows by entry, each entry's rows in the order appended (two entries share a minute).
std::vector<std::string> by_entry(std::vector<std::string> lines)
{
    // stoi stops at the first "|", so "2|A|des_item" sorts as 2. The sort must be stable: rows of
    // one entry compare equal and would otherwise lose the order being tested.
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& x, const std::string& y) {
        return std::stoi(x) < std::stoi(y);
    });
    return lines;
}

TEST_P(InterfaceLog, DetailTablesHoldEveryLoadedField)
{
    form->CarregaPeriodos();
    // Entry 4 adds no row, as its document fails to load. An inclusion leaves old_value empty and
    // an exclusion leaves new_value empty, while "<Vazio>" is stored as the value itself. The key
    // column takes either kind of key: 7 for entry 1, ABC for entry 3.
    EXPECT_EQ(by_entry(rows(form->cdsOperatorMaster,
                            {"seq_log", "ind_tipo", "des_field", "old_value", "new_value",
                             "des_tipo", "seq_registro", "nom_usuario", "nom_host", "num_ip"})),
              (std::vector<std::string>{
                  "1|I|cod_item||7|Inclusão de Registro|7|ana|PC-01|10.0.0.1",
                  "1|I|des_item||<Vazio>|Inclusão de Registro|7|ana|PC-01|10.0.0.1",
                  "2|A|des_item|Caneta|Caneta azul|Alteração de Registro|7|bruno|PC-02|10.0.0.2",
                  "3|E|des_item|Sim* e nao||Exclusão de Registro|ABC|ana|PC-01|10.0.0.1",
                  "5|I|nom_pessoa||Zeca|Inclusão de Registro|12|ana|PC-01|10.0.0.1",
              }));
    // rows() left the cursor past the last row, so the table is rewound before a field is read.
    // Entry 1 is the oldest and comes first.
    form->cdsOperatorMaster.First();
    EXPECT_EQ(form->cdsOperatorMaster.FieldByName("dta_log").AsDateTime(),
              EncodeDateTime(2025, 3, 10, 9, 15, 0, 0));
    EXPECT_EQ(by_entry(rows(form->cdsClients, {"seq_log", "seq_client", "nom_client"})),
              (std::vector<std::string>{"1|1|tab_item_cod_barra", "2|1|tab_item_cod_barra"}));
    // Old and new rows pair by position, their fields by exact name.
    EXPECT_EQ(by_entry(rows(form->cdsItensClients, {"seq_log", "seq_client", "seq_item",
                                                     "des_field", "old_value", "new_value"})),
              (std::vector<std::string>{
                  "1|1|1|cod_barra||789",
                  "1|1|2|cod_barra||790",
                  "2|1|1|cod_barra|789|780",
                  "2|1|1|Qtd|1|",
                  "2|1|2|cod_barra|111|",
                  "2|1|1|qtd||2",
                  "2|1|1|ind_ativo||<Vazio>",
              }));

    // A second load replaces what the first one filled.
    form->CarregaPeriodos();
    // Five master rows and seven item rows, as after the first load; tables that were not emptied
    // would hold 10 and 14.
    EXPECT_EQ(rows(form->cdsOperatorMaster, {"seq_log"}).size(), 5u);
    EXPECT_EQ(rows(form->cdsItensClients, {"seq_log"}).size(), 7u);
}

TEST_P(InterfaceLog, DetailGridsFollowTheMasterRow)
{
    form->CarregaPeriodos();
    auto* grid = form->grdOperatorMaster;
    // Finds the grid row by entry number, because the order of entries 2 and 3 is not fixed.
    // Entries 2 and 5 have one master row each, so the first match is the right one.
    auto row_of = [&](const char* seq) {
        for (int r = 0; r < form->cxOperatorMaster->rowCount(); ++r)
            if (form->cxOperatorMaster->Value(r, "seq_log") == seq) return r;
        return -1;
    };
    // The first row is followed as soon as the load ends.
    EXPECT_EQ(form->lblUser->text(), "ana");
    // The first row is entry 1: one table, with one barcode field for each of its two items.
    EXPECT_EQ(form->grdClients->topLevelItemCount(), 1);
    EXPECT_EQ(form->grdClients->topLevelItem(0)->childCount(), 2);

    grid->setCurrentIndex(form->cxOperatorMaster->index(row_of("2"), 4));
    EXPECT_EQ(form->lblUser->text(), "bruno");
    EXPECT_EQ(form->lblComp->text(), "PC-02");
    EXPECT_EQ(form->lblIP->text(), "10.0.0.2");
    EXPECT_EQ(form->lblOper->text(), "Alteração de Registro");
    // Five of the seven item rows belong to entry 2, so this count shows that the filter follows
    // the selected master row.
    EXPECT_EQ(form->cdsItensClients.RecordCount(), 5);
    ASSERT_EQ(form->grdClients->topLevelItemCount(), 1);
    QTreeWidgetItem* table = form->grdClients->topLevelItem(0);
    EXPECT_EQ(table->text(0), "tab_item_cod_barra");
    ASSERT_EQ(table->childCount(), 5);
    // Column 1 is the field, column 2 the old value and column 3 the new one: item 1 changed from
    // 789 to 780.
    EXPECT_EQ(table->child(0)->text(1), "cod_barra");
    EXPECT_EQ(table->child(0)->text(2), "789");
    EXPECT_EQ(table->child(0)->text(3), "780");

    grid->setCurrentIndex(form->cxOperatorMaster->index(row_of("5"), 4));
    EXPECT_EQ(form->lblUser->text(), "ana");
    EXPECT_EQ(form->lblOper->text(), "Inclusão de Registro");
    // Entry 5 has no detail table. Coming from entry 2, both the data set and the tree must empty
    // instead of keeping the previous rows.
    EXPECT_EQ(form->cdsClients.RecordCount(), 0);
    EXPECT_EQ(form->grdClients->topLevelItemCount(), 0);
}

TEST_P(InterfaceLog, LoadXmlShowsTheDocumentAndWhoDidIt)
{
    // The document is loaded by its number alone, with no period tree filled beforehand.
    form->LoadXml(2);
    EXPECT_EQ(form->lbUsuarioSistema->text(), "bruno");
    EXPECT_EQ(form->lbComputador->text(), "PC-02");
    EXPECT_EQ(form->lbIPComputador->text(), "10.0.0.2");
    EXPECT_EQ(form->lbOperacao->text(), "Alteração de Registro");
    // An altered field becomes a node with its old and new value below it, and a table splits into
    // "Antigos" and "Atuais". Images: 0 table, 1 altered field, 2 old, 3 new.
    EXPECT_EQ(dump(form->tvLog, form->ImgLog),
              (std::vector<std::string>{
                  "des_item [1]", " Valor antigo: Caneta [2]", " Novo valor: Caneta azul [3]",
                  "tab_item_cod_barra [0]", " Antigos [2]", "  1 [2]", "   cod_barra: 789 [2]",
                  "   Qtd: 1 [2]", "  2 [2]", "   cod_barra: 111 [2]", " Atuais [3]", "  1 [3]",
                  "   cod_barra: 780 [3]", "   qtd: 2 [3]", "   ind_ativo: <Vazio> [3]"}));
    for (QTreeWidgetItemIterator it(form->tvLog); *it; ++it) EXPECT_FALSE((*it)->isExpanded());

    // The second call must replace the tree of entry 2. An inclusion has only new values, so each
    // field fits on one line with image 3 and the items hang directly under the table.
    form->LoadXml(1);
    EXPECT_EQ(form->lbUsuarioSistema->text(), "ana");
    EXPECT_EQ(dump(form->tvLog, form->ImgLog),
              (std::vector<std::string>{"cod_item: 7 [3]", "des_item: <Vazio> [3]",
                                        "tab_item_cod_barra [0]", " 1 [3]",
                                        "  cod_barra: 789 [3]", " 2 [3]",
                                        "  cod_barra: 790 [3]"}));
    form->LoadXml(3);
    // An exclusion has only old values, hence image 2.
    EXPECT_EQ(dump(form->tvLog, form->ImgLog),
              (std::vector<std::string>{"des_item: Sim* e nao [2]"}));
    form->LoadXml(5);
    EXPECT_EQ(dump(form->tvLog, form->ImgLog),
              (std::vector<std::string>{"nom_pessoa: Zeca [3]"}));
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_P(InterfaceLog, SelectingANodeShowsItsEntryOnly)
{
    form->CarregaPeriodos();
    // The load has already reported entry 4 once; clearing the requests lets the count further
    // down cover the selection alone.
    dialogs.clear();
    form->tvPeriodo->setCurrentItem(entry(2));
    EXPECT_EQ(form->lbUsuarioSistema->text(), "bruno");
    // Entry 2 has two top-level nodes, des_item and the barcode table.
    EXPECT_EQ(form->tvLog->topLevelItemCount(), 2);

    // A day node changes nothing.
    form->tvPeriodo->setCurrentItem(entry(5)->parent());
    EXPECT_EQ(form->lbUsuarioSistema->text(), "bruno");
    EXPECT_EQ(form->tvLog->topLevelItemCount(), 2);

    // An entry whose document does not parse: the application's error, labels already shown.
    form->tvPeriodo->setCurrentItem(entry(4));
    EXPECT_EQ(errors().size(), 1u);
    // The labels are filled before the document is parsed, so they name entry 4 although its
    // parsing fails.
    EXPECT_EQ(form->lbUsuarioSistema->text(), "carla d'Ávila");
    EXPECT_EQ(form->lbOperacao->text(), "Outra operação");
    // The tree must be empty here, or the document of entry 2 would appear under the labels of
    // entry 4.
    EXPECT_EQ(form->tvLog->topLevelItemCount(), 0);
}

TEST_P(InterfaceLog, SearchAsksForTheFilterWhenChecked)
{
    // Cancelled: nothing is loaded.
    dialogs.push_form([](QDialog&) {}, runtime::dialog_result::cancel);
    // The dialog runs inside this call, so its cancel has to be queued first. The filter box is
    // checked on a new form; no test step turns it on.
    form->btnPesquisaPeriodosClick();
    EXPECT_EQ(form->tvPeriodo->topLevelItemCount(), 0);

    dialogs.push_form([](QDialog& d) {
        // The cast to a reference throws if the form opened some other dialog, so a wrong one
        // cannot pass unnoticed.
        auto& f = dynamic_cast<TFrmFiltroLog&>(d);
        f.eddDtaInicio->SetValue(EncodeDate(2026, 12, 3));
        f.cbOperacao->setCurrentIndex(f.cbOperacao->findText("Alteração"));
    });
    form->btnPesquisaPeriodosClick();
    // Only entry 2 meets both conditions: entry 1 is from 2025, entry 3 is an exclusion, and entry
    // 4 is late enough but has another operation.
    EXPECT_NE(entry(2), nullptr);
    EXPECT_EQ(entry(3), nullptr);
    EXPECT_EQ(entry(1), nullptr);
    EXPECT_EQ(rows(form->cdsOperatorMaster, {"seq_log"}), std::vector<std::string>{"2"});

    // Unchecked, the filter of the last press is gone.
    form->cbFiltro->setChecked(false);
    // Drops the requests of the two earlier presses, which include the filter dialogs, so that the
    // checks below see the last press only.
    dialogs.clear();
    form->btnPesquisaPeriodosClick();
    EXPECT_NE(entry(1), nullptr);
    EXPECT_NE(entry(3), nullptr);
    EXPECT_EQ(errors().size(), 1u);  // entry 4 again, and no filter dialog asked
    for (const auto& r : dialogs.requests()) EXPECT_NE(r.kind, runtime::dialog_kind::modal_form);
}

// Test names may hold only letters, digits and underscores, so the parameters, which contain a
// comma and a blank, are named by index. The index test must follow the order of the values: 0 is
// DMY, 1 is MDY.
INSTANTIATE_TEST_SUITE_P(DateStyles, InterfaceLog, testing::Values("ISO, DMY", "ISO, MDY"),
                         [](const auto& info) { return info.index == 0 ? "DMY" : "MDY"; });

}  // namespace
