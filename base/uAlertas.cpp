/*
 * Keeps a table of alert events in memory, builds the text of an alert from database queries, and
 * delivers a text to subscribed users on screen or by e-mail. AlertasInitialization has to fill
 * the table first, because both sides look the event up by its code. ObtemAlerta picks the report
 * for a code and only returns its text; the text reaches EnviaAlerta as an argument. Delivery
 * updates the dates of the subscription, then finds the users, then writes tab_alerta rows and
 * sends the mails. Outside the start-up load, a trace that cannot be written raises out of the
 * method that was tracing.
 */
#include "base/uAlertas.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>

#include "base/ConnLibrary.h"
#include "base/TkBibl_email.h"
#include "base/TkBibl_parametros.h"
#include "base/logger.h"
#include "runtime/datetime.h"
#include "runtime/db/error.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

namespace {

// Values compared with TipoBanco. A value that is neither of them takes the default branch of
// proxima_execucao, while VeiculoParadoManutencao only tells PostgreSQL from the rest.
constexpr int PostgreSQL = 2, Oracle = 3;
// This is a plain pointer, so one side of a + has to be a std::string; that is why some lines
// below wrap it in std::string before adding a literal.
constexpr const char* CRLF = "\r\n";
// Starts a new block in a text, such as the next vehicle or contract, and separates the alert from
// the notice at the foot of an e-mail.
constexpr const char* CRCRLF = "\r\r\n";

// Filled by CarregaEventos, emptied by LiberaEventos and only read in between. No lock guards it,
// so loading and releasing belong outside the time in which alerts are handled.
TEventos g_eventos;
// Only while the start-up loads the events: a log that cannot be written must not stop the program.
bool g_ignora_falha_log = false;

// The static is built on the first call and then shared, so it does not depend on the order in
// which globals of different source files are constructed.
const TLogSender& origem()
{
    static const TLogSender s = TLogSender::Classe("uAlertas", "TAlertaHelper");
    return s;
}

// A log failure is swallowed only while g_ignora_falha_log is set. At other times it goes up to
// the caller and ends the alert work in progress.
void rastreia(std::string_view metodo, std::string_view texto)
{
    try {
        LogDebug(origem(), metodo, texto);
    } catch (const std::exception&) {
        if (!g_ignora_falha_log) throw;
    }
}

// Takes exactly one value, already as text, so callers convert numbers with IntToStr first.
// Failures follow the same rule as in the overload without a value.
void rastreia(std::string_view metodo, std::string_view formato, const std::string& valor)
{
    try {
        LogDebugFmt(origem(), metodo, formato, {valor});
    } catch (const std::exception&) {
        if (!g_ignora_falha_log) throw;
    }
}

// Statements that change the alert tables run where ExecutaSQL runs them: on the library connection.
std::unique_ptr<TFDQuery> comando_biblioteca()
{
    // Turns a missing module or connection into a database error with a clear message before the
    // pointer is used. The caller owns the query that is returned.
    if (!DMBiblioteca || !DMBiblioteca->Conexao)
        throw runtime::db::error("The library's database module has no connection (DMBiblioteca)");
    return TConnectionManager::CreateQuery(DMBiblioteca->Conexao);
}

// Tomorrow at the time of day the subscription already had.
std::string proxima_execucao()
{
    // Returns a fragment for a SET list, in the dialect of the current database. A subscription
    // due on Monday at 08:30 that runs on Wednesday moves to Thursday 08:30, so missed days are
    // not made up one by one. A null dta_proximo stays null, because arithmetic with null gives
    // null.
    switch (TipoBanco) {
    case PostgreSQL:
        return "  dta_proximo = CURRENT_DATE + CAST('1 DAY' as INTERVAL) + CAST(dta_proximo as TIME) ";
    // Oracle adds fractions of a day: 08:30 is 8 * 60 + 30 = 510 minutes, and 510 / 1440 of a day
    // after midnight is 08:30 again. Seconds are dropped here and in the default branch, while the
    // PostgreSQL cast to TIME keeps them.
    case Oracle:
        return "  dta_proximo = TRUNC(SYSDATE) + 1 + (TO_NUMBER(TO_CHAR(dta_proximo, 'HH24')) * 60 + "
               "TO_NUMBER(TO_CHAR(dta_proximo, 'MI'))) / 1440 ";
    default:
        return "  dta_proximo = DATEADD(MINUTE, EXTRACT(HOUR FROM dta_proximo) * 60 + "
               "EXTRACT(MINUTE FROM dta_proximo), CAST(CURRENT_DATE + 1 AS TIMESTAMP)) ";
    }
}

// The one way out for an alert e-mail; it waits until the message went or failed.
void envia_email(const std::string& destinatario, const std::string& remetente, const std::string& assunto,
                 const std::string& corpo)
{
    EnviaEmailSimples(destinatario, remetente, assunto, corpo, true);
}

int parametro_inteiro(int parametro, int Empresa)
{
    // A missing, blank or non-numeric parameter becomes 0. Callers read that 0 differently:
    // lista_titulos returns no text at all, while the document and maintenance reports still run
    // with a limit of zero days.
    return StrToIntDef(Trim(ObtemParametroEmpresa(parametro, Empresa, "")), 0);
}

// VencimentoDocumentoVeiculo compares this value for equality with the result of DateOf, so it
// must carry no time of day.
TDateTime hoje() { return ObtemDataServidor(false); }

// Always two decimals with a thousands separator, so 0 is shown with its decimals too.
std::string quantidade(const runtime::db::field& f) { return FormatFloat("#,0.00", f.AsFloat()); }

// Logs the statement before opening it, so the text is already in the log if the database rejects
// it. It opens the query itself, so the parameters must be set before the call.
void rastreia_consulta(std::string_view metodo, TFDQuery& q)
{
    rastreia(metodo, "Query: %s", q.SQL.Text());
    q.Open();
    rastreia(metodo, "QueryRecordCount: %s", IntToStr(q.RecordCount()));
}

// Hands the text back so that a report can end with a single return and still write its closing
// trace lines, on the early exits as well.
std::string resultado(std::string_view metodo, std::string texto)
{
    rastreia(metodo, "Result: %s", texto);
    rastreia(metodo, "Fim");
    return texto;
}

// The three windows do not overlap: a title due today belongs to hoje alone, since proximos_dias
// starts tomorrow and vencido ends yesterday.
enum class prazo { proximos_dias, hoje, vencido };

// Holds what differs between the six title reports. The pointers are not copied into strings, so
// they must stay valid during the call; the callers pass literals.
struct titulos {
    const char* metodo;
    bool pagar;
    prazo quando;
    const char* cabecalho;
    const char* nenhum;
};

// Shared body of the six title reports. The flag pagar picks the table, the join column and the
// parameter number, and quando picks the date condition.
std::string lista_titulos(const titulos& t, int Empresa)
{
    rastreia(t.metodo, "Início");
    // Stays 0 and unused for the other two windows; only proximos_dias has an upper limit to bind.
    TDateTime limite = 0;
    if (t.quando == prazo::proximos_dias) {
        const int dias = parametro_inteiro(t.pagar ? 147 : 148, Empresa);
        rastreia(t.metodo, "Antecedencia: %s", IntToStr(dias));
        // Zero or fewer days switches this report off. The result is empty rather than the
        // sentence in nenhum, and EnviaAlerta notifies nobody when it is given an empty text.
        if (dias <= 0) return resultado(t.metodo, "");
        limite = hoje() + dias;
    }
    auto q = NovaQuery();
    q->SQL.Add("SELECT ");
    q->SQL.Add("  a.seq_titulo, ");
    q->SQL.Add("  a.num_titulo, ");
    q->SQL.Add("  a.val_original, ");
    q->SQL.Add("  b.nom_pessoa, ");
    q->SQL.Add("  a.dta_vencimento ");
    if (t.pagar) {
        q->SQL.Add("FROM tab_titulo_pagar a ");
        q->SQL.Add("INNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_pessoa_favorecido) ");
    } else {
        q->SQL.Add("FROM tab_titulo_receber a ");
        q->SQL.Add("INNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_pessoa_sacado) ");
    }
    q->SQL.Add("WHERE a.cod_empresa = :cod_empresa ");
    q->SQL.Add("AND a.ind_status = 'A' ");
    switch (t.quando) {
    case prazo::proximos_dias:
        // Both ends matter: with 3 days of notice the list runs from tomorrow up to and including
        // the third day from today.
        q->SQL.Add("AND a.dta_vencimento > 'today' ");
        q->SQL.Add("AND a.dta_vencimento <= :dta_limite ");
        // Bound inside this case because the other two conditions have no such placeholder.
        q->ParamByName("dta_limite").AsDate(limite);
        break;
    case prazo::hoje: q->SQL.Add("AND a.dta_vencimento = 'today' "); break;
    case prazo::vencido: q->SQL.Add("AND a.dta_vencimento < 'today' "); break;
    }
    // The sequence number comes last to keep a stable order among titles of one person with the
    // same due date.
    q->SQL.Add("ORDER BY b.nom_pessoa, a.dta_vencimento, a.seq_titulo ");
    q->ParamByName("cod_empresa").AsInteger(Empresa);
    rastreia_consulta(t.metodo, *q);

    // No rows still gives a sentence, not an empty text, so EnviaAlerta would deliver it like any
    // other alert.
    if (q->IsEmpty()) return resultado(t.metodo, t.nenhum);
    std::string texto = t.cabecalho;
    for (q->First(); !q->Eof(); q->Next()) {
        // Each line begins with its own line break. As the headings already end in one, a blank
        // line separates the heading from the first title.
        texto += CRLF + q->FieldByName("nom_pessoa").AsString() + " - " +
                 q->FieldByName("dta_vencimento").AsString() + " - R$" +
                 FormatCurr("#,0.00", q->FieldByName("val_original").AsCurrency()) + " - " + "N° " +
                 q->FieldByName("num_titulo").AsString();
    }
    return resultado(t.metodo, texto);
}

}  // namespace

// ---- Events

void TAlertaHelper::CarregaEventos()
{
    rastreia("CarregarEventos", "Início");
    // Clearing first lets a second load replace the table instead of doubling it.
    g_eventos.clear();
    // The codes tie three places together: this table, the switch in ObtemAlerta and cod_evento in
    // tab_alerta_evento. Renumbering one here would point stored subscriptions at another report.
    // The number after the description ends up in tab_alerta.cod_modulo.
    AdicionaEvento(1, "Títulos a Pagar a Vencer", 0, "DI");
    AdicionaEvento(2, "Títulos a Pagar Vencendo", 0, "DI");
    AdicionaEvento(3, "Títulos a Pagar Vencidos", 0, "DI");
    AdicionaEvento(4, "Títulos a Receber a Vencer", 0, "DI");
    AdicionaEvento(5, "Títulos a Receber Vencendo", 0, "DI");
    AdicionaEvento(6, "Títulos a Receber Vencidos", 0, "DI");
    AdicionaEvento(7, "Venc. Doc. Veículo", 17, "DI");
    AdicionaEvento(8, "Venc. Doc. Motorista", 17, "DI");
    AdicionaEvento(9, "Veículo Parado em Manutenção", 17, "DI");
    AdicionaEvento(10, "Cotas Pendentes", 17, "DI");
    // Events 11 and 12 are not of type DI, so sending them leaves dta_proximo alone. ObtemAlerta
    // returns nothing for them, so their text has to come from whoever calls EnviaAlerta.
    AdicionaEvento(11, "Veículo Carregado", 17, "IM");
    AdicionaEvento(12, "Veículo Descarregado", 17, "IM");
    // Events 13 and 14 share SaldoMenorMinimo: 13 passes the given company, 14 passes 0 for all
    // active ones.
    AdicionaEvento(13, "Saldo Estoque Abaixo do Mínimo Empresa Logada", 0, "DI");
    AdicionaEvento(14, "Saldo Estoque Abaixo do Mínimo Todas Empresas", 0, "DI");
    rastreia("CarregarEventos", "Fim");
}

void TAlertaHelper::AdicionaEvento(int Codigo, const std::string& Descricao, int Modulo, const std::string& Tipo)
{
    constexpr const char* m = "AdicionaEvento";
    rastreia(m, "Início");
    rastreia(m, "Codigo: %s", IntToStr(Codigo));
    rastreia(m, "Descricao: %s", Descricao);
    rastreia(m, "Modulo: %s", IntToStr(Modulo));
    rastreia(m, "Tipo: %s", Tipo);
    // The values follow the field order of TEvento. Duplicate codes are not rejected; ObtemEvento
    // would return the one added first.
    g_eventos.push_back({Codigo, Descricao, Modulo, Tipo});
    rastreia(m, "Fim");
}

// Linear search that stops at the first match. An unknown code raises no error: the caller gets a
// default-constructed TEvento, as it also does before the table is loaded.
TEvento TAlertaHelper::ObtemEvento(int Codigo)
{
    constexpr const char* m = "ObtemEvento";
    rastreia(m, "Início");
    rastreia(m, "Codigo: %s", IntToStr(Codigo));
    TEvento evento;
    for (const auto& e : g_eventos)
        if (e.Codigo == Codigo) {
            evento = e;
            break;
        }
    rastreia(m, "Descricao: %s", evento.Descricao);
    rastreia(m, "Fim");
    return evento;
}

// Returns a copy, so a caller may change the list without touching the shared table.
TEventos TAlertaHelper::Eventos() { return g_eventos; }

void TAlertaHelper::LiberaEventos() { g_eventos.clear(); }

void AlertasInitialization()
{
    // The flag covers the load alone. It is reset on both ways out, because if it stayed set,
    // later log failures would be hidden for the rest of the run.
    g_ignora_falha_log = true;
    try {
        TAlertaHelper::CarregaEventos();
    } catch (...) {
        // Reached by errors that rastreia does not swallow, such as running out of memory while
        // the table grows. Those still stop the start-up.
        g_ignora_falha_log = false;
        throw;
    }
    g_ignora_falha_log = false;
}

void AlertasFinalization() { TAlertaHelper::LiberaEventos(); }

// ---- Dispatch

void TAlertaHelper::EnviaAlerta(int Evento, int Empresa, const std::string& Descricao)
{
    // Sends one text to every subscription of the event in this company; without subscriptions
    // nothing happens. The suffixes _1 and _0 tell the two overloads apart in the log.
    constexpr const char* m = "EnviaAlerta_1";
    rastreia(m, "Início");
    rastreia(m, "Evento: %s", IntToStr(Evento));
    rastreia(m, "Empresa: %s", IntToStr(Empresa));
    auto q = NovaQuery();
    q->SQL.Add("SELECT ");
    q->SQL.Add("  cod_alvo, ");
    q->SQL.Add("  ind_alvo, ");
    q->SQL.Add("  ind_alerta ");
    q->SQL.Add("FROM tab_alerta_evento ");
    q->SQL.Add("WHERE cod_evento = :cod_evento ");
    q->SQL.Add("AND cod_empresa = :cod_empresa");
    q->ParamByName("cod_evento").AsInteger(Evento);
    q->ParamByName("cod_empresa").AsInteger(Empresa);
    rastreia(m, "Query: %s", q->SQL.Text());
    q->Open();
    rastreia(m, "Query.RecordCount: %s", IntToStr(q->RecordCount()));
    // Passes on only the key of each subscription. The other overload reads the channel itself, so
    // it can also be called directly for a single target.
    for (q->First(); !q->Eof(); q->Next())
        EnviaAlerta(Evento, Empresa, q->FieldByName("cod_alvo").AsInteger(), q->FieldByName("ind_alvo").AsString(),
                    Descricao);
    rastreia(m, "Fim");
}

// Handles one subscription, identified by event, company, target type and target code. The dates
// are updated first, then an empty text ends the call, and only after that are users and channel
// looked up.
void TAlertaHelper::EnviaAlerta(int Evento, int Empresa, int Alvo, const std::string& TipoAlvo,
                                const std::string& Descricao)
{
    constexpr const char* m = "EnviaAlerta_0";
    rastreia(m, "Início");
    rastreia(m, "Evento: %s", IntToStr(Evento));
    rastreia(m, "Empresa: %s", IntToStr(Empresa));
    rastreia(m, "Alvo: %s", IntToStr(Alvo));
    rastreia(m, "TipoAlvo: %s", TipoAlvo);
    const TEvento evento = ObtemEvento(Evento);

    // Binds the four columns that identify a subscription, for both the UPDATE and the later
    // SELECT. A statement passed to it must contain all four placeholders.
    auto alvo = [&](TFDQuery& q) {
        q.ParamByName("cod_evento").AsInteger(Evento);
        q.ParamByName("cod_empresa").AsInteger(Empresa);
        q.ParamByName("ind_alvo").AsString(TipoAlvo);
        q.ParamByName("cod_alvo").AsInteger(Alvo);
    };

    {
        auto u = comando_biblioteca();
        // Type DI also gets a new dta_proximo; for other types only the time of the last run
        // changes. This happens before the text is checked, so a DI alert with nothing to report
        // still moves on to tomorrow.
        if (evento.Tipo != "DI") {
            u->SQL.Add("UPDATE tab_alerta_evento SET   dta_ultimo = CURRENT_TIMESTAMP ");
        } else {
            // The trailing comma relies on the fragment from proxima_execucao following directly.
            u->SQL.Add(" UPDATE tab_alerta_evento SET   dta_ultimo = CURRENT_TIMESTAMP, ");
            u->SQL.Add(proxima_execucao());
        }
        u->SQL.Add("WHERE cod_evento = :cod_evento ");
        u->SQL.Add("AND cod_empresa = :cod_empresa ");
        u->SQL.Add("AND ind_alvo = :ind_alvo ");
        u->SQL.Add("AND cod_alvo = :cod_alvo");
        alvo(*u);
        rastreia(m, "Query: %s", u->SQL.Text());
        u->ExecSQL();
        rastreia(m, "Atualizou tab_alerta_evento: %s", IntToStr(u->RowsAffected()));
    }

    // The dates are already updated at this point; an empty text only means that nobody is
    // notified.
    if (Descricao.empty()) {
        rastreia(m, "Não encontrou Descrição do Evento");
        rastreia(m, "Fim");
        return;
    }

    TUsuarios usuarios;
    {
        // The users are read completely into memory, and the query is gone before the loop below
        // starts inserting and mailing.
        auto q = NovaQuery();
        q->SQL.Add("SELECT ");
        q->SQL.Add("  a.cod_usuario, ");
        q->SQL.Add("  a.nom_email as des_email ");
        q->SQL.Add("FROM tab_usuario a ");
        // For type D the target is a department, reached through the person linked to each user,
        // so users without such a person are left out. Any other type is taken as a user code.
        if (TipoAlvo == "D") {
            q->SQL.Add("INNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_pessoa) ");
            q->SQL.Add("WHERE b.cod_departamento = :cod_alvo ");
        } else {
            q->SQL.Add("WHERE a.cod_usuario = :cod_alvo ");
        }
        // Continues the WHERE of either branch, so a blocked user is skipped even when subscribed
        // personally.
        q->SQL.Add("AND a.ind_bloqueado = 'N' ");
        q->SQL.Add("ORDER BY a.cod_usuario ");
        q->ParamByName("cod_alvo").AsInteger(Alvo);
        rastreia(m, "Query: %s", q->SQL.Text());
        q->Open();
        rastreia(m, "Query.RecordCount: %s", IntToStr(q->RecordCount()));
        for (q->First(); !q->Eof(); q->Next())
            usuarios.push_back({q->FieldByName("cod_usuario").AsInteger(), q->FieldByName("des_email").AsString()});
    }

    std::string tipo;
    {
        // Reads the channel of this one subscription. Without a matching row tipo stays empty and
        // neither channel is used, though the dates step may have run without error.
        auto q = NovaQuery();
        q->SQL.Add("SELECT ind_alerta ");
        q->SQL.Add("FROM tab_alerta_evento ");
        q->SQL.Add("WHERE cod_evento = :cod_evento ");
        q->SQL.Add("AND cod_empresa = :cod_empresa ");
        q->SQL.Add("AND ind_alvo = :ind_alvo ");
        q->SQL.Add("AND cod_alvo = :cod_alvo");
        alvo(*q);
        rastreia(m, "Query: %s", q->SQL.Text());
        q->Open();
        if (!q->IsEmpty()) tipo = q->FieldByName("ind_alerta").AsString();
    }
    rastreia(m, "TipoAlerta: %s", tipo);

    // Letter case counts: "te" or "e" alert nobody.
    const bool na_tela = tipo == "T" || tipo == "TE";
    // TE switches on both channels, T only the screen and E only the mail.
    const bool por_email = tipo == "E" || tipo == "TE";
    std::string remetente, mensagem;
    if (por_email) {
        // Parameter 70 takes precedence over the address of the company. If both are empty no mail
        // goes out, while screen alerts are still written.
        remetente = ObtemParametroSistema(70);
        if (remetente.empty()) remetente = DadosEmpresa.Email;
        // The body is the same for all recipients, so it is built once before the loop.
        mensagem = Descricao + CRCRLF + "Você está recebendo este e-mail porque o alerta [ " + evento.Descricao +
                   " ] foi ativado no Torvik. " + CRLF +
                   "Caso não queira receber estes alertas contate com o administrador do sistema.";
        rastreia(m, "Remetente: %s", remetente);
        rastreia(m, "Mensagem: %s", mensagem);
    }

    for (const TUsuario& usuario : usuarios) {
        if (na_tela) {
            // Each user gets a row with its own sequence number, so that one user's read mark does
            // not affect the others.
            const std::int64_t seq = ProximoValorSequencia("gen_alerta");
            auto i = comando_biblioteca();
            // The row starts as unread, with ind_lido at N and no reading date, and the database
            // supplies the time of the alert.
            i->SQL.Add("INSERT INTO tab_alerta(   seq_alerta,   cod_evento,   des_evento,   dta_alerta,   des_alerta,"
                       "   ind_lido,   dta_lido,   cod_usuario,   cod_modulo) VALUES(   :seq_alerta,   :cod_evento,"
                       "   :des_evento,   'now',   :des_alerta,   'N',   NULL,   :cod_usuario,   :cod_modulo)");
            i->ParamByName("seq_alerta").AsLargeInt(seq);
            i->ParamByName("cod_evento").AsInteger(Evento);
            i->ParamByName("des_evento").AsString(evento.Descricao);
            i->ParamByName("des_alerta").AsString(Descricao);
            i->ParamByName("cod_usuario").AsInteger(usuario.Codigo);
            i->ParamByName("cod_modulo").AsInteger(evento.Modulo);
            rastreia(m, "Query: %s", i->SQL.Text());
            i->ExecSQL();
            rastreia(m, "Atualizou tab_alerta: %s", IntToStr(i->RowsAffected()));
        }
        // A user without an address is skipped for the mail only; a screen alert for the same user
        // has already been written above.
        if (por_email && !usuario.Email.empty() && !remetente.empty()) {
            // A mail that fails is logged and the loop goes on with the next user. Only the mail
            // is guarded this way: an error from the INSERT leaves the method.
            try {
                envia_email(usuario.Email, remetente, "Torvik - " + evento.Descricao, mensagem);
            } catch (const std::exception& e) {
                LogErrorFmt(origem(), m, "Erro EnviaEmail: %s", {std::string(e.what())});
            }
        }
    }
    rastreia(m, "Fim");
}

// ---- Alert texts

std::string TAlertaHelper::ObtemAlerta(int Evento, int Empresa)
{
    constexpr const char* m = "ObtemAlerta";
    rastreia(m, "Início");
    // The switch uses the code of the event found, not the argument, so a report runs only for a
    // code present in the table.
    const TEvento evento = ObtemEvento(Evento);
    rastreia(m, "Evento.Codigo: %s", IntToStr(evento.Codigo));
    std::string texto;
    switch (evento.Codigo) {
    case 1: texto = TituloPagarVencer(Empresa); break;
    case 2: texto = TituloPagarVencendo(Empresa); break;
    case 3: texto = TituloPagarVencido(Empresa); break;
    case 4: texto = TituloReceberVencer(Empresa); break;
    case 5: texto = TituloReceberVencendo(Empresa); break;
    case 6: texto = TituloReceberVencido(Empresa); break;
    case 7: texto = VencimentoDocumentoVeiculo(Empresa); break;
    case 8: texto = VencimentoDocumentoMotorista(Empresa); break;
    case 9: texto = VeiculoParadoManutencao(Empresa); break;
    case 10: texto = CotasPendentes(Empresa); break;
    case 13: texto = SaldoMenorMinimo(Empresa); break;
    // Ignores the company passed in; 0 makes SaldoMenorMinimo cover all active companies.
    case 14: texto = SaldoMenorMinimo(0); break;
    default: break;  // raised at once (11, 12): no text of their own
    }
    rastreia(m, "ObtemAlerta: %s", texto);
    rastreia(m, "Fim");
    return texto;
}

std::string TAlertaHelper::TituloPagarVencer(int Empresa)
{
    // The heading ends in a line break because titles follow it; the other sentence stands alone
    // and has none. The number of days comes from parameter 147.
    return lista_titulos({"TituloPagarVencer", true, prazo::proximos_dias,
                          "Existem títulos a pagar com vencimento nos próximos dias.\r\n",
                          "Não há títulos a pagar com vencimento nos próximos dias."},
                         Empresa);
}

std::string TAlertaHelper::TituloPagarVencendo(int Empresa)
{
    // Does not depend on the days of notice, so titles due today are reported even when parameter
    // 147 is 0.
    return lista_titulos({"TituloPagarVencendo", true, prazo::hoje, "Existem títulos a pagar com vencimento hoje.\r\n",
                          "Não há títulos a pagar com vencimento hoje."},
                         Empresa);
}

std::string TAlertaHelper::TituloPagarVencido(int Empresa)
{
    // There is no lower date limit: an open title stays in this list however old it is.
    return lista_titulos({"TituloPagarVencido", true, prazo::vencido, "Existem títulos a pagar vencidos.\r\n",
                          "Não há títulos a pagar vencidos."},
                         Empresa);
}

std::string TAlertaHelper::TituloReceberVencer(int Empresa)
{
    // Passing false switches to the receivable table, joins the person through cod_pessoa_sacado
    // and takes the days from parameter 148.
    return lista_titulos({"TituloReceberVencer", false, prazo::proximos_dias,
                          "Existem títulos a receber com vencimento nos próximos dias.\r\n",
                          "Não há títulos a receber com vencimento nos próximos dias."},
                         Empresa);
}

std::string TAlertaHelper::TituloReceberVencendo(int Empresa)
{
    return lista_titulos({"TituloReceberVencendo", false, prazo::hoje,
                          "Existem títulos a receber com vencimento hoje.\r\n",
                          "Não há títulos a receber com vencimento hoje."},
                         Empresa);
}

std::string TAlertaHelper::TituloReceberVencido(int Empresa)
{
    return lista_titulos({"TituloReceberVencido", false, prazo::vencido, "Existem títulos a receber vencidos.\r\n",
                          "Não há títulos a receber vencidos."},
                         Empresa);
}

std::string TAlertaHelper::VencimentoDocumentoVeiculo(int Empresa)
{
    constexpr const char* m = "VencimentoDocumentoVeiculo";
    rastreia(m, "Início");
    // Parameter 149 also serves the drivers' report. A value of 0 does not switch the report off:
    // it then covers documents that have expired or expire today.
    const int dias = parametro_inteiro(149, Empresa);
    rastreia(m, "Antecedencia: %s", IntToStr(dias));
    // Read once, so the limit in the query and the wording of each line refer to the same day.
    const TDateTime dia = hoje();
    auto q = NovaQuery();
    q->SQL.Add("SELECT ");
    q->SQL.Add("  b.num_placa, ");
    q->SQL.Add("  e.des_modelo_veiculo, ");
    q->SQL.Add("  f.des_marca_veiculo, ");
    q->SQL.Add("  c.des_tipo_documento, ");
    q->SQL.Add("  a.dta_vencimento ");
    q->SQL.Add("FROM tab_tr_documento_veiculo a ");
    q->SQL.Add("INNER JOIN tab_tr_veiculo b ON(b.cod_veiculo = a.cod_veiculo) ");
    q->SQL.Add("INNER JOIN tab_tipo_documento c ON(c.cod_tipo_documento = a.cod_tipo_documento) ");
    // The company is found through the vehicle's cost centre. As the joins are inner ones, a
    // vehicle lacking a cost centre, model or make does not appear.
    q->SQL.Add("INNER JOIN tab_centro_custo d ON(d.cod_centro_custo = b.cod_centro_custo) ");
    q->SQL.Add("INNER JOIN tab_tr_modelo_veiculo e ON(e.cod_modelo_veiculo = b.cod_modelo_veiculo) ");
    q->SQL.Add("INNER JOIN tab_tr_marca_veiculo f ON(f.cod_marca_veiculo = b.cod_marca_veiculo) ");
    q->SQL.Add("WHERE d.cod_empresa = :cod_empresa ");
    q->SQL.Add("AND b.ind_status NOT IN('VE', 'IN') ");
    // Only an upper limit, so expired documents keep appearing. With 10 days of notice, a document
    // that expires on the tenth day is still included.
    q->SQL.Add("AND a.dta_vencimento <= :dta_limite ");
    // The plate must come first: the loop opens a new block whenever it changes from the previous
    // row.
    q->SQL.Add("ORDER BY b.num_placa, a.dta_vencimento, c.des_tipo_documento ");
    q->ParamByName("cod_empresa").AsInteger(Empresa);
    q->ParamByName("dta_limite").AsDate(dia + dias);
    rastreia_consulta(m, *q);

    if (q->IsEmpty()) return resultado(m, "Não há veículos com documentos vencidos ou a vencer.");
    std::string texto = "Existem veículos com documentos vencidos ou a vencer.";
    std::string placa;
    // Makes the first row open a block even if its plate is empty and so equals the initial value
    // of placa.
    bool primeira = true;
    for (q->First(); !q->Eof(); q->Next()) {
        if (primeira || q->FieldByName("num_placa").AsString() != placa) {
            primeira = false;
            placa = q->FieldByName("num_placa").AsString();
            texto += CRCRLF + placa + " - " + q->FieldByName("des_modelo_veiculo").AsString() + " " +
                     q->FieldByName("des_marca_veiculo").AsString();
        }
        const auto& vencimento = q->FieldByName("dta_vencimento");
        // Dropping the time of day lets the equality test work and makes the difference a whole
        // number. Five days after today reads "Vence em 5 Dia(s)", three days before reads
        // "Vencido a 3 Dia(s)".
        const TDateTime venc = DateOf(vencimento.AsDateTime());
        std::string situacao;
        if (venc > dia)
            situacao = "Vence em " + IntToStr(Trunc(venc - dia)) + " Dia(s)";
        else if (venc == dia)
            situacao = "Vende Hoje";
        else
            situacao = "Vencido a " + IntToStr(Trunc(dia - venc)) + " Dia(s)";
        texto += std::string(CRLF) + "  " + vencimento.AsString() + " - " +
                 q->FieldByName("des_tipo_documento").AsString() + " - " + situacao;
    }
    return resultado(m, texto);
}

std::string TAlertaHelper::VencimentoDocumentoMotorista(int Empresa)
{
    constexpr const char* m = "VencimentoDocumentoMotorista";
    rastreia(m, "Início");
    const int dias = parametro_inteiro(149, Empresa);
    rastreia(m, "Antecedencia: %s", IntToStr(dias));
    const TDateTime limite = hoje() + dias;
    auto q = NovaQuery();
    q->SQL.Add("SELECT ");
    q->SQL.Add("  a.nom_pessoa, ");
    q->SQL.Add("  a.num_cnpj_cpf, ");
    q->SQL.Add("  a.dta_validade_cnh, ");
    q->SQL.Add("  a.dta_validade_mopp, ");
    q->SQL.Add("  a.dta_validade_aso, ");
    q->SQL.Add("  a.dta_validade_paz, ");
    q->SQL.Add("  a.dta_validade_n20, ");
    q->SQL.Add("  a.dta_validade_cap ");
    q->SQL.Add("FROM tab_pessoa a ");
    // A driver belongs to the company of his cost centre, as a vehicle does: the alert of one
    // company must not show another company's drivers and their tax numbers.
    q->SQL.Add("INNER JOIN tab_centro_custo d ON(d.cod_centro_custo = a.cod_centro_custo) ");
    q->SQL.Add("WHERE a.ind_motorista = 'S' ");
    q->SQL.Add("AND a.ind_pessoa_ativa = 'S' ");
    q->SQL.Add("AND d.cod_empresa = :cod_empresa ");
    // One date within the limit is enough to bring in the driver. A missing date matches nothing,
    // since a comparison with null is not true.
    q->SQL.Add("AND ((a.dta_validade_cnh <= :dta_limite) OR ");
    q->SQL.Add("     (a.dta_validade_mopp <= :dta_limite) OR ");
    q->SQL.Add("     (a.dta_validade_aso <= :dta_limite) OR ");
    q->SQL.Add("     (a.dta_validade_paz <= :dta_limite) OR ");
    q->SQL.Add("     (a.dta_validade_n20 <= :dta_limite) OR ");
    q->SQL.Add("     (a.dta_validade_cap <= :dta_limite)) ");
    q->SQL.Add("ORDER BY a.nom_pessoa ");
    q->ParamByName("cod_empresa").AsInteger(Empresa);
    q->ParamByName("dta_limite").AsDateTime(limite);
    rastreia_consulta(m, *q);

    if (q->IsEmpty()) return resultado(m, "Não há motoristas com documentos vencidos ou a vencer.");
    // Pairs each column with its label. Another document has to be added to the SELECT list and
    // the WHERE conditions as well as here.
    static const struct { const char* campo; const char* rotulo; } documentos[] = {
        {"dta_validade_cnh", " - CNH"},
        {"dta_validade_mopp", " - MOPP"},
        {"dta_validade_aso", " - ASO"},
        {"dta_validade_paz", " - PAZ"},
        {"dta_validade_n20", " - Certificado N20"},
        {"dta_validade_cap", " - Certificado de Capacitação"},
    };
    std::string texto = "Existem motoristas com documentos vencidos ou a vencer.\r\n";
    for (q->First(); !q->Eof(); q->Next()) {
        texto += CRLF + q->FieldByName("nom_pessoa").AsString() + " - CPF " + q->FieldByName("num_cnpj_cpf").AsString() +
                 CRLF;
        for (const auto& d : documentos) {
            const auto& f = q->FieldByName(d.campo);
            const TDateTime data = f.AsDateTime();
            // The row brings all six dates although perhaps only one met the condition, so each is
            // tested again. With 10 days of notice, one expiring in 5 days is listed and one
            // expiring in 40 is not. A date that reads as zero is left out.
            if (data > 0 && data <= limite) texto += f.AsString() + d.rotulo + CRLF;
        }
    }
    return resultado(m, texto);
}

std::string TAlertaHelper::VeiculoParadoManutencao(int Empresa)
{
    constexpr const char* m = "VeiculoParadoManutencao";
    rastreia(m, "Início");
    // Here the parameter is the minimum number of days since the order began. With 0, orders begun
    // today also count.
    const int dias = parametro_inteiro(151, Empresa);
    rastreia(m, "Antecedencia: %s", IntToStr(dias));
    const bool postgres = TipoBanco == PostgreSQL;
    auto q = NovaQuery();
    q->SQL.Add("SELECT ");
    q->SQL.Add("  a.seq_os, ");
    // Only P and A have a label; an order with another status that passes the filter gets a null
    // description.
    q->SQL.Add("  CASE a.ind_status ");
    q->SQL.Add("    WHEN 'P' THEN CAST('Pendente' as VARCHAR(20)) ");
    q->SQL.Add("    WHEN 'A' THEN CAST('Em Andamento' as VARCHAR(20)) ");
    q->SQL.Add("  END as des_status, ");
    q->SQL.Add("  a.dta_inicio, ");
    // In PostgreSQL subtracting timestamps gives an interval, from which the whole days are taken;
    // the other branch casts the difference directly. An order begun three days ago at 15:00 is 2
    // days and 9 hours before today's midnight, so PostgreSQL counts 2.
    q->SQL.Add(postgres ? "  CAST(EXTRACT('DAY' FROM ('today' - a.dta_inicio)) as INTEGER) as num_dias, "
                        : "  CAST(('today' - a.dta_inicio) as INTEGER) as num_dias, ");
    q->SQL.Add("  b.num_placa, ");
    q->SQL.Add("  c.des_modelo_veiculo, ");
    q->SQL.Add("  d.des_marca_veiculo ");
    q->SQL.Add("FROM tab_tr_os_veiculo a ");
    q->SQL.Add("INNER JOIN tab_tr_veiculo b ON(b.cod_veiculo = a.cod_veiculo) ");
    q->SQL.Add("INNER JOIN tab_tr_modelo_veiculo c ON(c.cod_modelo_veiculo = b.cod_modelo_veiculo) ");
    q->SQL.Add("INNER JOIN tab_tr_marca_veiculo d ON(d.cod_marca_veiculo = b.cod_marca_veiculo) ");
    q->SQL.Add("WHERE a.ind_status <> 'F' ");
    q->SQL.Add("AND a.cod_empresa = :cod_empresa ");
    // Repeats the expression of the SELECT list, because a WHERE cannot use the alias num_dias.
    // Both must change together, or the days shown would not match the filter.
    q->SQL.Add(postgres ? "AND CAST(EXTRACT('DAY' FROM ('today' - a.dta_inicio)) as INTEGER) >= :num_dias "
                        : "AND CAST(('today' - a.dta_inicio) as INTEGER) >= :num_dias ");
    q->SQL.Add("ORDER BY b.num_placa, a.seq_os ");
    q->ParamByName("cod_empresa").AsInteger(Empresa);
    q->ParamByName("num_dias").AsInteger(dias);
    rastreia_consulta(m, *q);

    if (q->IsEmpty()) return resultado(m, "Não há veículos parados em manutenção.");
    std::string texto = "Existem veículos parados em manutenção.";
    std::string placa;
    bool primeira = true;
    for (q->First(); !q->Eof(); q->Next()) {
        // One vehicle may have several orders; sorting by plate keeps them together under one
        // heading.
        if (primeira || q->FieldByName("num_placa").AsString() != placa) {
            primeira = false;
            placa = q->FieldByName("num_placa").AsString();
            texto += CRCRLF + placa + " - " + q->FieldByName("des_modelo_veiculo").AsString() + " " +
                     q->FieldByName("des_marca_veiculo").AsString();
        }
        texto += std::string(CRLF) + "O.S " + q->FieldByName("seq_os").AsString() + " - Início " +
                 q->FieldByName("dta_inicio").AsString() + " - " + q->FieldByName("num_dias").AsString() +
                 " Dias(s) - " + q->FieldByName("des_status").AsString();
    }
    return resultado(m, texto);
}

std::string TAlertaHelper::CotasPendentes(int Empresa)
{
    constexpr const char* m = "CotasPendentes";
    rastreia(m, "Início");
    const std::string valor = Trim(ObtemParametroEmpresa(150, Empresa, ""));
    Currency minimo{};
    // Blank or unreadable text counts as no minimum. The text is read with the separators in
    // FormatSettings.
    if (!TryStrToCurr(valor, minimo, FormatSettings)) minimo = Currency{};
    rastreia(m, "Antecedencia: %s", valor);
    // Without a minimum, any remaining quantity above zero is listed; with one, the remainder must
    // reach it. A quota of 100 with 70 carried leaves 30: a minimum of 30 lists it, 31 does not.
    const bool com_minimo = minimo > Currency{};
    // The quantity already carried: loadings of the quota that are finished.
    static const char* const carregado[] = {"  (SELECT COALESCE(SUM(x.qtd_item), 0) ",
                                            "   FROM tab_tr_carregamento_cota x ",
                                            "   WHERE x.seq_cota = a.seq_cota "};
    auto q = NovaQuery();
    q->SQL.Add("SELECT ");
    q->SQL.Add("  c.seq_contrato, ");
    q->SQL.Add("  c.num_contrato, ");
    q->SQL.Add("  e.nom_pessoa as nom_tomador, ");
    q->SQL.Add("  a.num_cota, ");
    q->SQL.Add("  d.des_item, ");
    q->SQL.Add("  a.qtd_item, ");
    // The fragment leaves its parenthesis open, and the line added after it closes it. COALESCE
    // gives 0 for a quota without finished loadings; a null sum would make the remainder null and
    // drop the quota from the list.
    for (const char* l : carregado) q->SQL.Add(l);
    q->SQL.Add("   AND x.ind_status IN('F')) as qtd_transportado, ");
    q->SQL.Add("  a.qtd_item -  ");
    for (const char* l : carregado) q->SQL.Add(l);
    q->SQL.Add("   AND x.ind_status IN('F')) as qtd_restante, ");
    q->SQL.Add("  a.dta_inicio_prev, ");
    q->SQL.Add("  a.dta_fim_prev ");
    q->SQL.Add("FROM tab_tr_cota_contrato a ");
    q->SQL.Add("INNER JOIN tab_tr_item_contrato b ON(b.seq_item = a.seq_item) ");
    q->SQL.Add("INNER JOIN tab_tr_contrato_frete c ON(c.seq_contrato = b.seq_contrato) ");
    q->SQL.Add("INNER JOIN tab_item d ON(d.cod_item = b.cod_item) ");
    q->SQL.Add("INNER JOIN tab_pessoa e ON(e.cod_pessoa = c.cod_cliente) ");
    q->SQL.Add("WHERE c.cod_empresa = :cod_empresa ");
    q->SQL.Add("AND (a.qtd_item - ");
    // Same sum as in the SELECT list, written out because the alias is not available in a WHERE.
    // Keep the copies in step, so that the filter agrees with the remainder shown.
    q->SQL.Add("     (SELECT COALESCE(SUM(x.qtd_item), 0) ");
    q->SQL.Add("      FROM tab_tr_carregamento_cota x ");
    q->SQL.Add("      WHERE x.seq_cota = a.seq_cota ");
    q->SQL.Add(std::string("      AND x.ind_status IN('F'))) ") + (com_minimo ? ">= :qtd_minima " : "> 0 "));
    q->SQL.Add("ORDER BY c.num_contrato, a.dta_inicio_prev, a.dta_fim_prev ");
    q->ParamByName("cod_empresa").AsInteger(Empresa);
    // The placeholder exists only in the variant with a minimum.
    if (com_minimo) q->ParamByName("qtd_minima").AsCurrency(minimo);
    rastreia_consulta(m, *q);

    if (q->IsEmpty()) return resultado(m, "Não há cotas não finalizadas.");
    std::string texto = "Existem cotas não finalizadas.";
    std::int64_t contrato = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        // A contract heading is written when the contract differs from that of the previous row,
        // which relies on the query being sorted by contract number.
        if (q->FieldByName("seq_contrato").AsLargeInt() != contrato) {
            contrato = q->FieldByName("seq_contrato").AsLargeInt();
            texto += std::string(CRCRLF) + "Contrato N° " + q->FieldByName("num_contrato").AsString() + " - Tomador " +
                     q->FieldByName("nom_tomador").AsString();
        }
        texto += CRLF + q->FieldByName("dta_inicio_prev").AsString() + " a " + q->FieldByName("dta_fim_prev").AsString() +
                 " - Total " + quantidade(q->FieldByName("qtd_item")) + " - Finalizado " +
                 quantidade(q->FieldByName("qtd_transportado")) + " - Restante " +
                 quantidade(q->FieldByName("qtd_restante")) + " - " + q->FieldByName("des_item").AsString();
    }
    return resultado(m, texto);
}

std::string TAlertaHelper::SaldoMenorMinimo(int Empresa)
{
    auto empresas = NovaQuery();
    empresas->SQL.Add("SELECT cod_empresa, nom_razao_social FROM tab_empresa WHERE ind_ativo = 'S'");
    // With 0 the second condition holds for every row, so all active companies are read; otherwise
    // only the given one, provided it is active.
    empresas->SQL.Add("AND ((cod_empresa = :cod_empresa) OR (0 = :cod_empresa))");
    empresas->SQL.Add("ORDER BY cod_empresa");
    empresas->ParamByName("cod_empresa").AsInteger(Empresa);
    empresas->Open();

    // POSITION gives 1 when the type is E, so the factor is 1 * 2 - 1 = 1; without an E it is 0 *
    // 2 - 1 = -1. Entries of 10 and other movements of 4 give a balance of 6. The parenthesis
    // stays open for the FROM and WHERE added at each use.
    const std::string saldo = "(SELECT SUM(aa.qtd_movimento_estoque * (POSITION('E' IN  bb.ind_tipo_movimento)*2 - 1))";
    std::string texto;
    for (empresas->First(); !empresas->Eof(); empresas->Next()) {
        const int codigo = empresas->FieldByName("cod_empresa").AsInteger();
        auto q = NovaQuery();
        // The outer table has one row per movement, so without DISTINCT an item would be repeated
        // for each of its recent movements.
        q->SQL.Add("SELECT DISTINCT a.cod_item,");
        q->SQL.Add("       b.des_item,");
        q->SQL.Add("       a.cod_almoxarifado,");
        q->SQL.Add("       c.des_almoxarifado,");
        q->SQL.Add("       " + saldo);
        q->SQL.Add("        FROM tab_movimento_estoque aa");
        q->SQL.Add("        INNER JOIN tab_tipo_movimento_estoque bb ON (bb.cod_tipo_movimento = aa.cod_tipo_movimento)");
        q->SQL.Add("        WHERE aa.cod_item = a.cod_item");
        q->SQL.Add("          AND aa.cod_almoxarifado = a.cod_almoxarifado");
        q->SQL.Add("          AND aa.cod_empresa = a.cod_empresa) as saldo_atual,");
        q->SQL.Add("       d.qtd_estoque_minimo,");
        q->SQL.Add("       a.cod_empresa");
        q->SQL.Add("FROM   tab_movimento_estoque a");
        q->SQL.Add("INNER JOIN tab_item b ON (b.cod_item = a.cod_item)");
        q->SQL.Add("INNER JOIN tab_almoxarifado c ON (c.cod_almoxarifado = a.cod_almoxarifado)");
        q->SQL.Add("INNER JOIN tab_item_empresa d on ((d.cod_item = b.cod_item) and (d.cod_empresa = a.cod_empresa))");
        // The 30 days only choose which items and warehouses are examined. The balance itself sums
        // movements of any age, so an item that has not moved in this period is not listed,
        // whatever its balance.
        q->SQL.Add("WHERE a.dta_movimento >= CAST(CURRENT_TIMESTAMP AS TIMESTAMP) - CAST('30 DAY' as INTERVAL)");
        q->SQL.Add("  AND a.cod_empresa = :cod_empresa");
        // Strictly greater: a balance equal to the minimum raises no alert.
        q->SQL.Add("  AND d.qtd_estoque_minimo > " + saldo);
        const std::string r30(30, ' '), r32(32, ' ');
        q->SQL.Add(r30 + "FROM tab_movimento_estoque aa");
        q->SQL.Add(r30 + "INNER JOIN tab_tipo_movimento_estoque bb ON (bb.cod_tipo_movimento = aa.cod_tipo_movimento)");
        q->SQL.Add(r30 + "WHERE aa.cod_item = a.cod_item");
        q->SQL.Add(r32 + "AND aa.cod_almoxarifado = a.cod_almoxarifado");
        q->SQL.Add(r32 + "AND aa.cod_empresa = a.cod_empresa)");
        q->SQL.Add("ORDER BY a.cod_empresa,     ");
        q->SQL.Add("         c.des_almoxarifado,");
        q->SQL.Add("         a.cod_item  ");
        q->ParamByName("cod_empresa").AsInteger(codigo);
        q->Open();
        // A company without low items adds nothing. If none has any, the result is empty, unlike
        // the other reports with their "nothing found" sentence, and EnviaAlerta then notifies
        // nobody.
        if (q->IsEmpty()) continue;

        // The heading is written once, at the first company that has something to list.
        if (texto.empty()) texto = "Existem itens com estoque abaixo do mínimo.\r\n";
        texto += CRLF + std::string("Empresa: ") + IntToStr(codigo) + " - " +
                 empresas->FieldByName("nom_razao_social").AsString();
        for (q->First(); !q->Eof(); q->Next()) {
            // Both quantities are shown without decimals, though the query compares them in full:
            // 4.7 against a minimum of 5 reads as 4 and 5.
            texto += std::string(CRLF) + "  " + q->FieldByName("cod_item").AsString() + " - " +
                     q->FieldByName("des_item").AsString() + " - " + q->FieldByName("des_almoxarifado").AsString() +
                     " - " + "Saldo Atual: " + IntToStr(Trunc(q->FieldByName("saldo_atual").AsFloat())) + " - " +
                     "Estoque Mínimo: " + IntToStr(Trunc(q->FieldByName("qtd_estoque_minimo").AsFloat()));
        }
        // Together with the break that opens the next company, this leaves a blank line between
        // companies.
        texto += CRLF;
    }
    return texto;
}
