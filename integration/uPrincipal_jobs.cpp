/*
 * Gives the integration jobs their common working parts: a task's connections, transactions and
 * error text, row copying by name, key lists, in-memory look-ups and the write-back of finished
 * documents. job_tarefa binds a task number to one Torvik and WMS connection pair, on which a job
 * opens its queries and transactions. The look-ups read a data set once into hash maps of row
 * numbers, then move that same data set's cursor to the row found. That cursor is shared state:
 * the write-back and status functions move it too, so a caller must not count on its position
 * after them.
 */
#include "integration/uPrincipal_jobs.h"

#include <cstdio>
#include <stdexcept>

#include "runtime/datetime.h"
#include "runtime/db/error.h"

namespace integration {

using runtime::db::connection;
using runtime::db::dataset;
using runtime::db::query;
using runtime::db::value;
using runtime::db::value_kind;

// ---- job_tarefa ----------------------------------------------------------------------------

job_tarefa::job_tarefa(TfrmPrincipal& w, int tarefa) : m_w(w), m_tarefa(tarefa)
{
    // Any number outside 1 to 4 ends here, so the default branches of the later switches can only
    // mean task 4, and m_tarefa - 1 stays within 0 to 3.
    switch (tarefa) {
    case 1: m_torvik = &w.conTorvik; m_wms = &w.conWMS; break;
    case 2: m_torvik = &w.conTorvikMov; m_wms = &w.conWMSMov; break;
    case 3: m_torvik = &w.conTorvikMovSaida; m_wms = &w.conWMSMovSaida; break;
    case 4: m_torvik = &w.conTorvikMovEntrada; m_wms = &w.conWMSMovEntrada; break;
    default: throw std::out_of_range("task number " + std::to_string(tarefa));
    }
}

bool job_tarefa::verifica_conexoes()
{
    switch (m_tarefa) {
    case 1: return m_w.VerificaConexoes(false);
    case 2: return m_w.VerificaConexoes(true);
    case 3: return m_w.VerificaConexoesSaida();
    default: return m_w.VerificaConexoesEntrada();
    }
}

std::unique_ptr<query> job_tarefa::nova_query_torvik()
{
    switch (m_tarefa) {
    case 1: return m_w.NovaQueryTorvik(false);
    case 2: return m_w.NovaQueryTorvik(true);
    case 3: return m_w.NovaQueryTorvikSaida();
    default: return m_w.NovaQueryTorvikEntrada();
    }
}

std::unique_ptr<query> job_tarefa::nova_query_wms()
{
    switch (m_tarefa) {
    case 1: return m_w.NovaQueryWMS(false);
    case 2: return m_w.NovaQueryWMS(true);
    case 3: return m_w.NovaQueryWMSSaida();
    default: return m_w.NovaQueryWMSEntrada();
    }
}

void job_tarefa::define_processo(std::string_view nome)
{
    // Tasks count from 1 and the array from 0: task 3 writes slot 2.
    m_w._sProcesso[static_cast<std::size_t>(m_tarefa - 1)] = std::string(nome);
}

void job_tarefa::inicia_transacoes(bool instantaneo)
{
    // Each side is tested separately, so after desfaz_torvik alone just the ERP transaction is
    // started again. If one is already active, instantaneo changes nothing and the isolation level
    // stays as it was.
    if (!m_torvik->InTransaction()) {
        m_torvik->StartTransaction();
        if (instantaneo) {
            // Must come before the transaction's first query; the snapshot is taken there.
            query q{*m_torvik};
            q.SQL.Add("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
            q.ExecSQL();
        }
    }
    if (!m_wms->InTransaction()) m_wms->StartTransaction();
}

namespace {

// Swallowing the exception keeps noexcept from ending the program, and lets desfaz_transacoes go
// on to the WMS when the ERP rollback fails.
void desfaz(connection& c) noexcept
{
    try {
        c.Rollback();
    } catch (...) {
    }
}

}  // namespace

void job_tarefa::desfaz_torvik() { desfaz(*m_torvik); }
void job_tarefa::desfaz_wms() { desfaz(*m_wms); }

void job_tarefa::desfaz_transacoes()
{
    desfaz(*m_torvik);
    desfaz(*m_wms);
}

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::string_view mensagem_erro = "Mensagem de erro: ";

}  // namespace

void job_tarefa::falha_acrescenta(std::string_view cabecalho, std::string_view mensagem,
                                  std::string_view linha)
{
    std::string& e = erro();
    // The header goes in once per run: failures A and B under header H give H, "Mensagem de erro:
    // A" and "Mensagem de erro: B" on three lines. Text left by an earlier failure therefore keeps
    // its own header.
    if (e.empty()) e = cabecalho;
    if (!linha.empty()) {
        e += crlf;
        e += linha;
    }
    e += crlf;
    e += mensagem_erro;
    e += mensagem;
}

void job_tarefa::falha_substitui(std::string_view cabecalho, std::string_view mensagem)
{
    std::string& e = erro();
    e = cabecalho;
    e += crlf;
    e += mensagem_erro;
    e += mensagem;
}

void job_tarefa::falha_repete(std::string_view cabecalho, std::string_view mensagem)
{
    std::string& e = erro();
    e += cabecalho;
    e += crlf;
    e += mensagem_erro;
    e += mensagem;
}

void job_tarefa::grava_log(const std::string& texto) { m_w.GravaLogArquivo(texto, false, m_tarefa); }

// ---- copia_por_nome ------------------------------------------------------------------------

copia_por_nome::copia_por_nome(dataset& origem, query& destino,
                               std::initializer_list<std::string_view> fora)
    : m_origem(origem), m_destino(destino)
{
    // Copied into owned strings, so the names passed in need not outlive the constructor.
    for (auto n : fora) m_fora.emplace_back(n);
}

void copia_por_nome::vincula()
{
    // Pairs hold raw pointers into the source and the statement, so both must outlive this object
    // and the pairs must be rebuilt once either side changes its layout.
    m_pares.clear();
    const int n = m_origem.FieldCount();
    m_pares.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        runtime::db::field& f = m_origem.Fields(i);
        bool deixa = false;
        for (const auto& nome : m_fora)
            if (f.FieldName() == nome) deixa = true;
        if (deixa) continue;
        m_pares.emplace_back(&f, &m_destino.ParamByName(f.FieldName()));
    }
    // Recorded last: if ParamByName throws for a missing parameter, the old marks still differ and
    // the next copia pairs again instead of using a half-built list.
    m_versao_sql = m_destino.SQL.version();
    m_campos = n;
}

void copia_por_nome::copia()
{
    // The initial marks match no real state, which forces the first pairing. A source reopened
    // with the same number of fields passes this test unnoticed, hence the need for a new object
    // then.
    if (m_versao_sql != m_destino.SQL.version() || m_campos != m_origem.FieldCount()) vincula();
    for (const auto& [f, p] : m_pares) p->AssignField(*f);
}

void copia_por_nome::executa()
{
    copia();
    m_destino.ExecSQL();
}

// ---- lista_chaves --------------------------------------------------------------------------

void lista_chaves::Add(std::int64_t chave) { m_chaves.push_back(chave); }

// Keys 7 and 12 give "7,12". An empty list gives an empty text, and "in ()" is not standard SQL,
// so test vazia before building the statement.
std::string lista_chaves::DelimitedText() const
{
    std::string s;
    s.reserve(m_chaves.size() * 8);
    for (std::size_t i = 0; i < m_chaves.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(m_chaves[i]);
    }
    return s;
}

void lista_chaves::Carrega(dataset& ds, std::string_view campo)
{
    m_chaves.clear();
    // Looked up once; the field reads whichever row the cursor is on. The loop leaves the cursor
    // at the end of the data set.
    runtime::db::field& f = ds.FieldByName(campo);
    for (ds.First(); !ds.Eof(); ds.Next())
        m_chaves.push_back(f.AsLargeInt());
}

// ---- look-ups ------------------------------------------------------------------------------

namespace {

// The value as an exact integer, when it is one.
bool inteiro_exato(const value& v, std::int64_t& out)
{
    if (!v.text) return false;
    std::string_view t = *v.text;
    const value_kind k = runtime::db::kind_of(v.type);
    if (k == value_kind::floating) {
        double d = v.AsFloat();
        // Rejects NaN, which differs from itself, and then anything near the 64-bit limits,
        // because casting an out-of-range double is undefined. The round trip drops fractions: 3.0
        // yields 3, 3.5 is refused.
        if (d != d || d < -9.2e18 || d > 9.2e18 || static_cast<double>(static_cast<std::int64_t>(d)) != d)
            return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    if (k != value_kind::integer && k != value_kind::decimal && k != value_kind::text) return false;
    // decimal text: a fraction of zeros only still names an integer
    if (auto p = t.find('.'); p != std::string_view::npos) {
        if (t.find_first_not_of('0', p + 1) != std::string_view::npos) return false;
        // "12.00" is cut to "12", while "12.50" was refused above.
        t = t.substr(0, p);
    }
    if (t.empty()) return false;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    std::int64_t r = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        // Tests for overflow before multiplying. With r at 922337203685477580, a next digit of 7
        // still fits and 8 is refused. The sign is applied afterwards, so the lowest 64-bit value
        // is refused as well.
        if (r > (INT64_MAX - (t[i] - '0')) / 10) return false;
        r = r * 10 + (t[i] - '0');
    }
    out = t[0] == '-' ? -r : r;
    return true;
}

// Numbers by value: "1.50" and "1.5", "-0" and "0" are the same key.
std::string numero_canonico(std::string s)
{
    if (s.find_first_of("eEnN") != std::string::npos) return s;  // exponents, NaN: as written
    bool negativo = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.erase(0, 1);
    // "-007.50" loses its sign, then its last zero, then two leading zeros, and comes back as
    // "-7.5". Zeros are stripped at the end only when there is a point, so "100" keeps its value.
    if (auto p = s.find('.'); p != std::string::npos) {
        while (s.size() > p + 1 && s.back() == '0') s.pop_back();
        if (s.size() == p + 1) s.pop_back();
    }
    std::size_t z = 0;
    while (z + 1 < s.size() && s[z] == '0' && s[z + 1] != '.') ++z;
    s.erase(0, z);
    // Returned without the sign, so that "-0.00" and "0" meet in one key.
    if (s == "0" || s.empty()) return "0";
    return negativo ? "-" + s : s;
}

// The pair "ab", "c" becomes "2:ab1:c" and "a", "bc" becomes "1:a2:bc"; plain joining would make
// both "abc".
void acrescenta_parte(std::string& chave, const std::string& parte)
{
    // length first, so that no text can run into the next column
    chave += std::to_string(parte.size());
    chave += ':';
    chave += parte;
}

}  // namespace

localiza_inteiro::localiza_inteiro(dataset& ds, std::string_view campo) : m_ds(ds)
{
    runtime::db::field& f = ds.FieldByName(campo);
    const int n = ds.RecordCount();
    m_primeira.reserve(static_cast<std::size_t>(n));
    // The scan moves the caller's cursor, so its row is remembered and restored below if there was
    // one.
    const int volta = ds.RecNo();
    ds.First();
    for (int r = 1; !ds.Eof(); ++r, ds.Next()) {
        std::int64_t v;
        // emplace ignores a key already present, so the first row wins: with 40 in rows 2 and 5,
        // Locate(40) goes to row 2. Nulls and fractions are not indexed.
        if (inteiro_exato(f.Value(), v)) m_primeira.emplace(v, r);
    }
    if (volta > 0) ds.RecNo(volta);
}

bool localiza_inteiro::Locate(std::int64_t valor)
{
    auto it = m_primeira.find(valor);
    if (it == m_primeira.end()) return false;
    m_ds.RecNo(it->second);
    return true;
}

// A shared empty list, so that linhas and vazio can follow m_atual before the first Filtra and
// after one without a match.
const std::vector<int> filtro_igualdade::nenhuma;

filtro_igualdade::filtro_igualdade(dataset& ds, std::string_view campos) : m_ds(ds), m_atual(&nenhuma)
{
    std::vector<runtime::db::field*> fs;
    std::size_t i = 0;
    // The comparison includes the end so that the last name, which has no ";" after it, is handled
    // by the same loop. A trailing ";" would thus ask for a field with an empty name.
    while (i <= campos.size()) {
        std::size_t j = campos.find(';', i);
        if (j == std::string_view::npos) j = campos.size();
        std::string_view nome = campos.substr(i, j - i);
        while (!nome.empty() && nome.front() == ' ') nome.remove_prefix(1);
        while (!nome.empty() && nome.back() == ' ') nome.remove_suffix(1);
        runtime::db::field& f = ds.FieldByName(nome);
        fs.push_back(&f);
        m_tipos.push_back(f.DataType());
        i = j + 1;
    }
    const int volta = ds.RecNo();
    std::vector<value> linha(fs.size());
    ds.First();
    for (int r = 1; !ds.Eof(); ++r, ds.Next()) {
        for (std::size_t k = 0; k < fs.size(); ++k) linha[k] = fs[k]->Value();
        bool nulo = false;
        std::string c = chave(linha, nulo);
        // A row with a null in any key column joins no group, so no filter can find it.
        if (!nulo) m_grupos[c].push_back(r);
    }
    if (volta > 0) ds.RecNo(volta);
}

// Builds the key for both the indexed rows and the values sought, which is what makes them
// comparable. Values are first converted to the column's type, so a number given as text can match
// a numeric column.
std::string filtro_igualdade::chave(const std::vector<value>& valores, bool& nulo) const
{
    if (valores.size() != m_tipos.size())
        throw runtime::db::error("The filter compares " + std::to_string(m_tipos.size()) +
                                 " fields with " + std::to_string(valores.size()) + " values");
    std::string c;
    for (std::size_t k = 0; k < valores.size(); ++k) {
        value v = valores[k].converted_to(m_tipos[k]);
        if (!v.text) {
            // The caller has to look at nulo, not at the returned text, to tell that there is no
            // key.
            nulo = true;
            return {};
        }
        switch (runtime::db::kind_of(m_tipos[k])) {
        case value_kind::integer:
        case value_kind::decimal:
        case value_kind::floating:
            acrescenta_parte(c, numero_canonico(std::move(*v.text)));
            break;
        default:
            acrescenta_parte(c, *v.text);
        }
    }
    return c;
}

bool filtro_igualdade::Filtra(const std::vector<value>& valores)
{
    bool nulo = false;
    std::string c = chave(valores, nulo);
    // Reset only after chave has succeeded, so a wrong number of values throws with the previous
    // result still in place.
    m_atual = &nenhuma;
    if (!nulo)
        if (auto it = m_grupos.find(c); it != m_grupos.end()) m_atual = &it->second;
    if (m_atual->empty()) return false;
    // Without a match the cursor stays where it was. The pointer kept in m_atual remains valid
    // because the groups do not change after construction.
    m_ds.RecNo(m_atual->front());
    return true;
}

// ---- status and quantities ----------------------------------------------------------------

int status_menor(dataset& ds, std::string_view campo, const std::vector<int>& linhas)
{
    runtime::db::field& f = ds.FieldByName(campo);
    // Also the result for an empty list of rows, so a caller may get 1000 without any row having
    // held it.
    int menor = 1000;
    for (int r : linhas) {
        ds.RecNo(r);
        const int s = f.AsInteger();
        if (s < menor) menor = s;
    }
    return menor;
}

quantidades_executadas QuantidadesExecutadas(const runtime::db::field& qtde,
                                             const runtime::db::field& qtde_exec)
{
    // With 10 ordered, a null executed quantity gives 0 and 10, while 12 executed gives 12 and -2.
    const double executada = qtde_exec.IsNull() ? 0.0 : qtde_exec.AsFloat();
    return {executada, qtde.AsFloat() - executada};
}

void retorno_documento::quantidades(dataset& quantidades_wms, const std::vector<int>& linhas,
                                    runtime::db::query& linha_torvik) const
{
    auto& f_documento = quantidades_wms.FieldByName(campo_documento);
    auto& f_exec = quantidades_wms.FieldByName("qtde_exec");
    auto& f_qtde = quantidades_wms.FieldByName("qtde");
    auto& f_item = quantidades_wms.FieldByName("cod_item");
    auto& f_linha = quantidades_wms.FieldByName("seq_item");
    // The field references taken above follow the cursor, so each RecNo call changes what they
    // read. A failing ExecSQL leaves the earlier lines already updated, and undoing them is up to
    // the caller's rollback.
    for (int r : linhas) {
        quantidades_wms.RecNo(r);
        const auto v = QuantidadesExecutadas(f_qtde, f_exec);
        linha_torvik.ParamByName("qtd_wms").AsFloat(v.qtd_wms);
        linha_torvik.ParamByName("qtd_diferenca").AsFloat(v.qtd_diferenca);
        linha_torvik.ParamByName(param_documento).AsInteger(f_documento.AsInteger());
        linha_torvik.ParamByName("cod_item").AsInteger(f_item.AsInteger());
        linha_torvik.ParamByName(param_linha).AsInteger(f_linha.AsInteger());
        linha_torvik.ExecSQL();
    }
}

void retorno_documento::status(runtime::db::query& status_torvik, int documento, int status) const
{
    status_torvik.ParamByName("ind_status_wms").AsString(std::to_string(status));
    status_torvik.ParamByName("dta_atualizacao").AsDateTime(Now());
    status_torvik.ParamByName(param_documento).AsInteger(documento);
    status_torvik.ExecSQL();
}

std::int64_t retorno_documento::conta(runtime::db::query& contagem, int documento) const
{
    // The same query serves one document after another; it is closed first so that Open runs it
    // again with the new key.
    contagem.Close();
    contagem.ParamByName(param_contagem).AsInteger(documento);
    contagem.Open();
    return contagem.FieldByName("qtdregistro").AsLargeInt();
}

// ---- cut-off time --------------------------------------------------------------------------

std::string texto_corte(TDateTime momento)
{
    int a, m, d, h, n, s, ms;
    DecodeDateTime(momento, a, m, d, h, n, s, ms);
    char buf[32];
    // Milliseconds are dropped, not rounded: 09:05:07.980 ends as "09:05:07". Zero padding and the
    // order from year to second make text comparison agree with time order.
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", a, m, d, h, n, s);
    return buf;
}

}  // namespace integration
