/*
 * Runs the SQL a user types in a console tab, inside one transaction, and shows its rows and
 * outcome. ClassificaSQL cuts the text into statements with divide and has classifica judge each
 * from its tokens, giving the commands it needs and whether it changes data. DoSelect takes that
 * verdict through permission, log-table and missing-WHERE checks, asks for parameters, runs the
 * statements in order and commits or rolls back. Once the transaction has started, each way out of
 * DoSelect must end it. The parameter dialog is held by reference, so its values last between
 * runs.
 */
#include "base/uFrmSQLExecute.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QStandardItem>
#include <QTableWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "base/TkBibl.h"
#include "runtime/datetime.h"
#include "runtime/db/error.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

namespace {

// ---- Splitting and judging the console's text -------------------------------------------------

struct token {
    // Only palavra is matched as a keyword, so a quoted "WHERE" used as a column name is not taken
    // for the clause.
    enum tipo_t { palavra, identificador, simbolo } tipo;
    std::string texto;  // words in upper case, quoted identifiers as written
    // A pair of parentheses carries the same number on both: in "(a)" the "(" and ")" have 0 and
    // the a has 1. classifica relies on this to find the matching ")".
    int nivel;          // parentheses open around it
};

struct trecho {
    std::string texto;
    std::vector<token> tokens;
};

bool inicia_palavra(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool continua_palavra(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Statements end at a ";" outside quotes, comments and parentheses. Comments and the contents of
// quoted texts leave no tokens, so nothing inside them counts as SQL.
std::vector<trecho> divide(std::string_view sql)
{
    std::vector<trecho> trechos;
    trecho atual;
    std::size_t inicio = 0, i = 0;
    const std::size_t n = sql.size();
    int nivel = 0;
    // Called with the position of the ";" or the end of the text. A stretch without tokens, such
    // as between ";;" or a lone comment, is dropped, so a trailing ";" makes no empty statement.
    auto fecha = [&](std::size_t fim) {
        atual.texto = Trim(sql.substr(inicio, fim - inicio));
        if (!atual.tokens.empty()) trechos.push_back(std::move(atual));
        atual = {};
    };
    // A doubled quote stays inside the text: 'it''s' is one literal. Backslash escapes count only
    // when escape is set, so that \' does not end an E'...' text. Without a closing quote the rest
    // of the input is consumed.
    auto le_texto = [&](char aspa, bool escape) {  // i on the opening quote; leaves i after the closing one
        ++i;
        while (i < n) {
            if (escape && sql[i] == '\\') {
                i += 2;
            } else if (sql[i] == aspa) {
                if (i + 1 < n && sql[i + 1] == aspa) {
                    i += 2;
                } else {
                    ++i;
                    return;
                }
            } else {
                ++i;
            }
        }
    };

    while (i < n) {
        const char c = sql[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int profundidade = 0;  // the server nests block comments
            while (i < n) {
                if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
                    ++profundidade;
                    i += 2;
                } else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
                    i += 2;
                    if (--profundidade == 0) break;
                } else {
                    ++i;
                }
            }
        } else if (c == '\'') {
            le_texto('\'', false);
            atual.tokens.push_back({token::simbolo, "'", nivel});
        } else if (c == '"') {
            const std::size_t de = i;
            le_texto('"', false);
            // For "ab" four characters are consumed and two quotes taken off; for an unclosed "ab
            // three are consumed and only one comes off. The name is ab both times.
            const bool fechado = i - de >= 2 && sql[i - 1] == '"';
            std::string nome(sql.substr(de + 1, i - de - (fechado ? 2 : 1)));
            atual.tokens.push_back({token::identificador, nome, nivel});
        } else if (c == '$' && i + 1 < n && !std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            // A $ before a digit does not come here, as $1 is a parameter and opens no quote.
            // Otherwise j looks for the second $ of the tag, as in $$ or $corpo$. Everything up to
            // the same tag again is skipped, semicolons included; when the tag does not return,
            // the rest of the text is.
            std::size_t j = i + 1;
            while (j < n && continua_palavra(static_cast<unsigned char>(sql[j])) && sql[j] != '$') ++j;
            if (j < n && sql[j] == '$') {
                const std::string_view marca = sql.substr(i, j - i + 1);
                const std::size_t fim = sql.find(marca, j + 1);
                i = fim == std::string_view::npos ? n : fim + marca.size();
                atual.tokens.push_back({token::simbolo, "$", nivel});
            } else {
                atual.tokens.push_back({token::simbolo, "$", nivel});
                ++i;
            }
        } else if (inicia_palavra(u)) {
            const std::size_t de = i;
            while (i < n && continua_palavra(static_cast<unsigned char>(sql[i]))) ++i;
            std::string palavra = UpperCase(sql.substr(de, i - de));
            // E directly followed by a quote is the prefix of an escape text, not a word;
            // E'a\'b;c' must stay in one statement.
            const bool escape = palavra == "E" && i < n && sql[i] == '\'';
            if (escape)
                le_texto('\'', true);
            atual.tokens.push_back({escape ? token::simbolo : token::palavra, std::move(palavra), nivel});
        } else if (c == '(') {
            atual.tokens.push_back({token::simbolo, "(", nivel++});
            ++i;
        } else if (c == ')') {
            // Held at 0, so a surplus ")" cannot push the level negative and stop later ";" from
            // ending statements.
            nivel = std::max(0, nivel - 1);
            atual.tokens.push_back({token::simbolo, ")", nivel});
            ++i;
        } else if (c == ';' && nivel == 0) {
            fecha(i);
            inicio = ++i;
        } else {
            if (!std::isspace(u)) atual.tokens.push_back({token::simbolo, std::string(1, c), nivel});
            ++i;
        }
    }
    fecha(n);
    return trechos;
}

void exige(TComandoSQL& c, const std::string& comando)
{
    if (std::find(c.Comandos.begin(), c.Comandos.end(), comando) == c.Comandos.end())
        c.Comandos.push_back(comando);
}

// Finds the statement's first keyword, then judges: anything but a plain query needs the
// permission of its own name and counts as changing data; queries need SELECT, and WITH is
// searched for the writes it can carry.
TComandoSQL classifica(const trecho& t)
{
    TComandoSQL c;
    c.Texto = t.texto;
    const auto& k = t.tokens;
    auto palavra = [&](std::size_t i) {
        return i < k.size() && k[i].tipo == token::palavra ? k[i].texto : std::string();
    };

    std::size_t p = 0;
    while (p < k.size() && k[p].tipo != token::palavra) ++p;  // "(SELECT ...) UNION ..."
    // What EXPLAIN needs is what the explained statement needs: with ANALYZE it runs it.
    if (palavra(p) == "EXPLAIN") {
        ++p;
        if (p < k.size() && k[p].texto == "(") {
            // Skips an option list such as (ANALYZE, BUFFERS) up to the ")" of the same level, so
            // that p lands on the explained statement.
            const int nivel = k[p].nivel;
            while (++p < k.size() && !(k[p].texto == ")" && k[p].nivel == nivel)) {
            }
            ++p;
        }
        while (palavra(p) == "ANALYZE" || palavra(p) == "ANALYSE" || palavra(p) == "VERBOSE") ++p;
    }
    if (p >= k.size()) return c;

    // Quoted identifiers count here as well, compared in upper case. DoSelect refuses a statement
    // only when this flag and Altera are both set, so reading the table stays possible.
    for (const auto& tk : k)
        if (tk.tipo != token::simbolo && UpperCase(tk.texto) == "TAB_LOG_ADMIN") c.AlcancaLogAdmin = true;

    const std::string comando = palavra(p);
    const bool consulta =
        comando == "SELECT" || comando == "VALUES" || comando == "TABLE" || comando == "SHOW" || comando == "WITH";
    if (!consulta) {
        exige(c, comando);
        c.Altera = true;
        const std::string objeto = palavra(p + 1);
        // These reach every table of a schema, the log table among them.
        if (((comando == "DROP" || comando == "ALTER") && (objeto == "SCHEMA" || objeto == "OWNED")) ||
            (comando == "REASSIGN" && objeto == "OWNED"))
            c.AlcancaLogAdmin = true;
        // Code bodies sit in quotes the tokens skip: look for the table in their text too.
        if ((comando == "DO" || comando == "CREATE") && UpperCase(t.texto).find("TAB_LOG_ADMIN") != std::string::npos)
            c.AlcancaLogAdmin = true;
        if (comando == "UPDATE") {
            // Only a WHERE at the level of the UPDATE itself counts. In UPDATE t SET a = (SELECT b
            // FROM u WHERE u.id = 1) the WHERE is at level 1 and the UPDATE at 0, so the user is
            // still asked.
            c.UpdateSemWhere = std::none_of(k.begin() + static_cast<std::ptrdiff_t>(p), k.end(), [&](const token& tk) {
                return tk.tipo == token::palavra && tk.texto == "WHERE" && tk.nivel == k[p].nivel;
            });
        }
        return c;
    }

    exige(c, "SELECT");
    bool update = false, where = false;
    std::string anterior;
    for (std::size_t i = p; i < k.size(); ++i) {
        if (k[i].tipo != token::palavra) continue;
        const std::string& w = k[i].texto;
        if (comando == "WITH") {
            // A WITH may carry INSERT, UPDATE, DELETE or MERGE in its parts or as its main statement.
            if (w == "INSERT" || w == "DELETE" || w == "MERGE") exige(c, w);
            // FOR UPDATE and FOR NO KEY UPDATE only lock rows, so an UPDATE after FOR or KEY is no
            // write.
            if (w == "UPDATE" && anterior != "FOR" && anterior != "KEY") {
                exige(c, w);
                update = true;
            }
        }
        if (w == "WHERE") where = true;
        // SELECT ... INTO creates a table.
        if (w == "INTO" && anterior != "INSERT" && anterior != "MERGE") exige(c, "CREATE");
        anterior = w;
    }
    // Comandos starts with SELECT, so a second entry means a write: WITH x AS (DELETE ...) SELECT
    // gives SELECT and DELETE, SELECT ... INTO gives SELECT and CREATE.
    c.Altera = c.Comandos.size() > 1;
    c.UpdateSemWhere = update && !where;
    return c;
}

// ---- The console ------------------------------------------------------------------------------

int contador_consoles = 0;

// What the database layer says when a statement without rows is opened: it has already run.
constexpr std::string_view sem_linhas = "The statement returns no result set";

// Drops the CR of each CR LF pair: "a\r\nb" becomes "a\nb". A lone CR stays.
std::string para_memo(std::string texto)
{
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (!(texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')) r += texto[i];
    return r;
}

}  // namespace

// One entry per statement that has tokens, in the order of the text, which DoSelect also runs them
// in; empty or comment-only text gives an empty vector.
std::vector<TComandoSQL> ClassificaSQL(std::string_view sql)
{
    std::vector<TComandoSQL> r;
    for (const auto& t : divide(sql)) r.push_back(classifica(t));
    return r;
}

// ---- Parameter dialog -------------------------------------------------------------------------

TFrmParametrosSQL::TFrmParametrosSQL(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmParametrosSQL");
    setWindowTitle(QString::fromUtf8("Parâmetros"));
    resize(420, 260);
    m_entradas = new QTableWidget(0, 3, this);
    m_entradas->setHorizontalHeaderLabels({"Nome", "Valor", "Nulo"});
    m_entradas->horizontalHeader()->setStretchLastSection(false);
    m_entradas->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_entradas);
    layout->addWidget(botoes);
}

// Names compare without regard to case, so :Id and :ID share one row; -1 means there is none.
int TFrmParametrosSQL::linha(const std::string& nome) const
{
    for (int r = 0; r < m_entradas->rowCount(); ++r)
        if (const auto* item = m_entradas->item(r, 0); item && SameText(item->text().toStdString(), nome)) return r;
    return -1;
}

// A name already present keeps its value and null mark, so a second run offers what was entered
// before. Either way its value cell becomes the current one.
void TFrmParametrosSQL::Adicionar(const std::string& nome)
{
    int r = linha(nome);
    if (r < 0) {
        r = m_entradas->rowCount();
        m_entradas->insertRow(r);
        m_entradas->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(nome)));
        m_entradas->setItem(r, 1, new QTableWidgetItem());
        auto* nulo = new QTableWidgetItem();
        nulo->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        nulo->setCheckState(Qt::Unchecked);
        m_entradas->setItem(r, 2, nulo);
    }
    m_entradas->setCurrentCell(r, 1);
}

void TFrmParametrosSQL::DefinirValor(const std::string& nome, const std::string& valor)
{
    if (const int r = linha(nome); r >= 0) m_entradas->item(r, 1)->setText(QString::fromStdString(valor));
}

void TFrmParametrosSQL::DefinirNulo(const std::string& nome, bool nulo)
{
    if (const int r = linha(nome); r >= 0) m_entradas->item(r, 2)->setCheckState(nulo ? Qt::Checked : Qt::Unchecked);
}

// False means no such row, which can happen because the name cells can be edited in the dialog. A
// ticked null wins over text in the value cell; an unticked empty cell gives an empty string, not
// null.
bool TFrmParametrosSQL::ObtemValor(const std::string& nome, std::optional<std::string>& valor) const
{
    const int r = linha(nome);
    if (r < 0) return false;
    const auto* nulo = m_entradas->item(r, 2);
    const auto* texto = m_entradas->item(r, 1);
    if (nulo && nulo->checkState() == Qt::Checked)
        valor.reset();
    else
        valor = texto ? texto->text().toStdString() : std::string();
    return true;
}

// ---- TSQLControl ------------------------------------------------------------------------------

TSQLControl::TSQLControl(QTabWidget* AOwner, TFDConnection& Conexao, TFrmParametrosSQL& Parametros)
    : fAOwner(AOwner), fConexao(Conexao), fParametros(Parametros)
{
    // The counter only goes up, so object names such as fDBGrid1 and fDBGrid2 stay distinct even
    // after tabs close.
    const QString n = QString::number(++contador_consoles);

    ts = new QWidget;
    ts->setObjectName("ts" + n);
    AOwner->addTab(ts, QString());
    AOwner->setTabsClosable(true);
    QPointer<QWidget> tab = ts;
    // Each console listens to the shared tab widget and acts only on its own tab. With ts as
    // context the connection ends with the tab, and deleteLater leaves the deletion until the
    // signal is done.
    QObject::connect(AOwner, &QTabWidget::tabCloseRequested, ts, [AOwner, tab](int indice) {
        if (tab && AOwner->widget(indice) == tab) tab->deleteLater();
    });

    fPageControl = new QTabWidget(ts);
    fPageControl->setObjectName("fPageControl" + n);
    fPageControl->setStyleSheet(AOwner->styleSheet());
    fPageControl->setDocumentMode(AOwner->documentMode());
    auto* layout_tab = new QVBoxLayout(ts);
    layout_tab->setContentsMargins(0, 0, 0, 0);
    layout_tab->addWidget(fPageControl);

    ftsSQL = new QWidget;
    ftsResult = new QWidget;
    fPageControl->addTab(ftsSQL, "SQL");
    fPageControl->addTab(ftsResult, "Resultado");

    fMemoSQL = new QPlainTextEdit(ftsSQL);
    fMemoSQL->setObjectName("fMemoSQL" + n);
    fMemoSQL->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fMemoSQLRes = new QPlainTextEdit(ftsSQL);
    fMemoSQLRes->setObjectName("fResult" + n);
    fMemoSQLRes->setFixedHeight(100);
    auto* layout_sql = new QVBoxLayout(ftsSQL);
    layout_sql->setContentsMargins(0, 0, 0, 0);
    layout_sql->addWidget(fMemoSQL, 1);
    layout_sql->addWidget(fMemoSQLRes);

    // Owned by the tab, like the proxy below, so closing the tab takes the data along. The chain
    // is fDados, fDS, fDBGrid: filter and sort act in the proxy and leave fDados in query order.
    fDados = new QStandardItemModel(ts);
    fDados->setObjectName("fCDS" + n);
    fDS = new QSortFilterProxyModel(ts);
    fDS->setObjectName("fDS" + n);
    fDS->setSourceModel(fDados);
    fDS->setFilterCaseSensitivity(Qt::CaseInsensitive);
    fDS->setSortCaseSensitivity(Qt::CaseInsensitive);
    // With -1 the filter looks in every column, and a row stays when one of them matches.
    fDS->setFilterKeyColumn(-1);

    // The filter row: applied as it is typed.
    fFiltro = new QLineEdit(ftsResult);
    fFiltro->setObjectName("fFiltro" + n);
    fFiltro->setClearButtonEnabled(true);
    QPointer<QSortFilterProxyModel> ds = fDS;
    QObject::connect(fFiltro, &QLineEdit::textChanged, fDS, [ds](const QString& texto) {
        if (ds) ds->setFilterFixedString(texto);
    });
    fDBGrid = new QTableView(ftsResult);
    fDBGrid->setObjectName("fDBGrid" + n);
    fDBGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    fDBGrid->setSortingEnabled(true);
    auto* layout_res = new QVBoxLayout(ftsResult);
    layout_res->setContentsMargins(0, 0, 0, 0);
    layout_res->addWidget(fFiltro);
    layout_res->addWidget(fDBGrid, 1);
}

TSQLControl::~TSQLControl() = default;

void TSQLControl::tag(int Value)
{
    fTag = Value;
    if (!ts || !fAOwner) return;
    const int indice = fAOwner->indexOf(ts);
    if (indice >= 0) fAOwner->setTabText(indice, "Editor " + QString::number(contador_consoles));
    ts->setProperty("tag", Value);
}

// A selection is run in place of the whole text; one of blanks only counts as none.
std::string TSQLControl::getSQL() const
{
    if (!fMemoSQL) return {};
    QString selecao = fMemoSQL->textCursor().selectedText();
    // selectedText separates lines with U+2029 and not \n. Left so, a -- comment would run on to
    // the end of the selection and hide the statements after it.
    selecao.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
    const std::string escolhido = Trim(selecao.toStdString());
    return escolhido.empty() ? fMemoSQL->toPlainText().toStdString() : escolhido;
}

// The list names what is allowed: with no entries every command is refused.
bool TSQLControl::TemPermissao(const std::string& comando) const
{
    for (int i = 0; i < FPermissao.Count(); ++i)
        if (SameText(FPermissao[i], comando)) return true;
    return false;
}

void TSQLControl::LimpaGrade()
{
    if (!fDBGrid || !fDados) return;
    fDBGrid->setModel(nullptr);
    fDados->clear();
}

// Copies the rows as display text, so the grid does not depend on the query, which DoSelect
// destroys after each statement. Expects LimpaGrade to have run, since rows are appended.
void TSQLControl::MostraDados(TFDQuery& dados)
{
    QStringList colunas;
    for (int c = 0; c < dados.FieldCount(); ++c) colunas << QString::fromStdString(dados.Fields(c).FieldName());
    fDados->setColumnCount(dados.FieldCount());
    fDados->setHorizontalHeaderLabels(colunas);
    for (dados.First(); !dados.Eof(); dados.Next()) {
        QList<QStandardItem*> linha;
        for (int c = 0; c < dados.FieldCount(); ++c)
            linha << new QStandardItem(QString::fromStdString(dados.Fields(c).DisplayText()));
        fDados->appendRow(linha);
    }
    fDBGrid->setModel(fDS);
    // Editing only on purpose: a double click or F2, never by typing over a cell.
    fDBGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

void TSQLControl::Resultado(const std::string& texto)
{
    if (fMemoSQLRes) fMemoSQLRes->setPlainText(QString::fromStdString(para_memo(texto)));
}

// Keeps a std::exception from leaving: DoSelect calls it after a commit or rollback, and an error
// thrown there would reach the catch that reports nothing was saved.
void TSQLControl::Log(const std::string& acao, const std::string& resultado)
{
    try {
        GravaLogAdmin(acao, resultado);
    } catch (const std::exception& e) {
        // The outcome stands; the memo says that its record is missing.
        if (fMemoSQLRes) fMemoSQLRes->appendPlainText(QString::fromStdString(para_memo(e.what())));
    }
}

void TSQLControl::Desfaz()
{
    try {
        fConexao.Rollback();
    } catch (const std::exception&) {
        // a lost connection has ended the transaction on the server already
    }
}

// Order matters: classify, open the transaction, check, ask for parameters, run, then commit or
// discard. The checks cover all statements before the first one runs, so a refused one stops the
// whole text.
void TSQLControl::DoSelect()
{
    if (!ts) return;
    const std::string sql = getSQL();
    const std::vector<TComandoSQL> comandos = ClassificaSQL(sql);
    if (Trim(sql).empty() || comandos.empty()) {
        MostraInformacao("Não existe script para ser executado.");
        return;
    }

    LimpaGrade();
    Resultado("");

    try {
        fConexao.StartTransaction();
    } catch (const std::exception& e) {
        Resultado(std::string("Problemas com a conexão!\r\n") + e.what());
        return;
    }

    // The five guarded commands first, in their fixed order, then any other the text uses.
    std::vector<std::string> exigidos = {"DELETE", "INSERT", "UPDATE", "SELECT", "TRUNCATE"};
    for (const auto& c : comandos)
        for (const auto& w : c.Comandos)
            if (std::find(exigidos.begin(), exigidos.end(), w) == exigidos.end()) exigidos.push_back(w);
    // One missing permission refuses the whole text. With neither DELETE nor UPDATE granted, a
    // text using both is refused for DELETE, whatever order they were written in.
    for (const auto& w : exigidos) {
        const bool usado = std::any_of(comandos.begin(), comandos.end(), [&](const TComandoSQL& c) {
            return std::find(c.Comandos.begin(), c.Comandos.end(), w) != c.Comandos.end();
        });
        if (usado && !TemPermissao(w)) {
            const std::string msg = "Você não tem permissão para executar o comando: " + w;
            MostraErro(msg);
            Resultado(msg);
            Desfaz();
            return;
        }
    }

    if (std::any_of(comandos.begin(), comandos.end(),
                    [](const TComandoSQL& c) { return c.Altera && c.AlcancaLogAdmin; })) {
        // Rolled back first: on the library's own connection the record would go with it.
        Desfaz();
        Log(sql, "Operação não permitida!");
        Resultado("Operação não permitida!");
        return;
    }

    if (std::any_of(comandos.begin(), comandos.end(), [](const TComandoSQL& c) { return c.UpdateSemWhere; })) {
        runtime::message_request pergunta;
        pergunta.caption = "Aviso";
        pergunta.text = "Você está realizando um UPDATE sem a cláusula WHERE.\r\nDeseja continua?";
        pergunta.icon = runtime::dialog_icon::warning;
        pergunta.buttons = runtime::dialog_buttons::yes_no;
        if (runtime::dialogs().message(pergunta) != runtime::dialog_result::yes) {
            Resultado("Operação cancelada.");
            Desfaz();
            return;
        }
    }

    try {
        // Names are kept per statement for binding, and once overall, ignoring case, for the
        // dialog, so a name used in several statements is asked for once.
        std::vector<std::vector<std::string>> nomes_por_comando;
        std::vector<std::string> nomes;
        for (const auto& c : comandos) {
            nomes_por_comando.push_back(runtime::db::parse_parameters(c.Texto).names);
            for (const auto& nome : nomes_por_comando.back())
                if (std::none_of(nomes.begin(), nomes.end(), [&](const std::string& n) { return SameText(n, nome); }))
                    nomes.push_back(nome);
        }
        std::vector<std::optional<std::string>> valores;
        if (!nomes.empty()) {
            for (const auto& nome : nomes) fParametros.Adicionar(nome);
            if (runtime::dialogs().modal(fParametros) != QDialog::Accepted) {
                Desfaz();
                return;
            }
            for (const auto& nome : nomes) {
                std::optional<std::string> valor;
                if (!fParametros.ObtemValor(nome, valor))
                    throw std::runtime_error("Parametro \"" + nome + "\" não encontrado.");
                valores.push_back(std::move(valor));
            }
        }
        auto valor_de = [&](const std::string& nome) {
            for (std::size_t i = 0; i < nomes.size(); ++i)
                if (SameText(nomes[i], nome)) return valores[i];
            return std::optional<std::string>();
        };

        bool alterou = false, mostrou = false;
        std::int64_t linhas_alteradas = 0;
        int linhas = 0;
        for (std::size_t i = 0; i < comandos.size(); ++i) {
            if (i > 0) runtime::pause(std::chrono::milliseconds(100));
            TFDQuery q(&fConexao);
            q.SQL.Text(comandos[i].Texto);
            for (const auto& nome : nomes_por_comando[i]) {
                const auto valor = valor_de(nome);
                if (valor)
                    q.ParamByName(nome).AsString(*valor);
                else
                    q.ParamByName(nome).Clear();
            }
            bool com_linhas = true;
            // Open is used for every statement, whether or not it gives rows. A sql_error goes
            // straight on to the outer catch; of the layer's other errors only the no-rows one
            // counts as success, since that statement has run. The comparison is by characters
            // because sem_linhas is a string_view.
            try {
                q.Open();
            } catch (const runtime::db::sql_error&) {
                throw;
            } catch (const runtime::db::error& e) {
                if (e.what() != sem_linhas) throw;
                com_linhas = false;
            }
            // An INSERT ... RETURNING both changes data and has rows, so it is counted here and
            // shown below.
            if (comandos[i].Altera || !com_linhas) {
                alterou = true;
                linhas_alteradas += q.RowsAffected();
            }
            if (com_linhas) {
                // With several queries the last one's rows remain in the grid, and linhas is its
                // count and not a sum.
                LimpaGrade();
                MostraDados(q);
                linhas = q.RecordCount();
                mostrou = true;
            }
        }

        if (!alterou) {
            fConexao.Commit();
            const std::string texto =
                "A consulta retornou " + IntToStr(linhas) + " linha" + (linhas > 1 ? "s." : ".");
            Resultado(texto);
            Log(sql, texto);
            if (mostrou) fPageControl->setCurrentWidget(ftsResult);
            return;
        }
        // A statement that changes data is committed only when the user says so.
        if (MostraConfirmacao("Salvar as alterações?")) {
            fConexao.Commit();
            const std::string n = IntToStr(linhas_alteradas);
            Resultado(n + " linhas foram alteradas/salvas na base de dados!");
            Log(sql, n + " linhas foram alteradas/salvas na base de dados.");
        } else {
            Desfaz();
            Resultado("As alterações foram descartadas!");
            Log(sql, "As alterações foram descartadas.");
        }
    } catch (const std::exception& e) {
        // Rolled back before logging, so the record is not written into the failed transaction;
        // earlier statements of the same text are undone too.
        Desfaz();
        LimpaGrade();
        Resultado(std::string(e.what()) + "\r\nNenhuma alteração foi salva na base de dados!");
        Log(sql, std::string("Nenhuma alteração foi salva na base de dados.\r\n") + e.what());
    }
}
