/*
 * Reads and writes the integration settings and lets the user edit and try them. le_configuracoes
 * fills a settings object from chaves_texto and flags_parada, while the dialog moves the same ini
 * keys to and from its controls. A new text key therefore has to be added to chaves_texto,
 * CarregaConfiguracoes and btnGravarConfClick. ShowModal loads the controls before showing them,
 * Gravar writes them in one save and Cancelar only closes. Passwords are cipher text in the file
 * and clear text in the controls and in memory.
 */
#include "integration/uFrmConfiguracoes.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/uCriptografia.h"
#include "controls/Dbi.h"
#include "integration/application.h"
#include "integration/smtp.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/inifile.h"
#include "runtime/program.h"

#include <vector>

TFrmConfiguracoes* FrmConfiguracoes = nullptr;

// The dialog loads and saves through this one path, so it reads back the file it wrote.
std::filesystem::path ArquivoConfiguracoes()
{
    return runtime::program_folder() / integration::ini::arquivo;
}

namespace integration {

using C = TConfiguracoesIntegracao;

// A row joins an ini key, its bool member, the check box's object name and its caption.
// CriaAbaProcessos pairs the rows with its own caixas list by index, so when a row is inserted or
// moved here, that list must follow.
const std::array<flag_parada, 8> flags_parada = {{
    {"PararProcessoCadItem", &C::bPararProcessoCadItem, "chkCadItem", "Cadastro do Item"},
    {"PararProcessoCadTransportadora", &C::bPararProcessoCadTransportadora,
     "chkCadTransportadora", "Cadastro das Transportadora"},
    {"PararProcessoCodBarra", &C::bPararProcessoCodBarra, "chkCadCodBarra",
     "Cadastro de Código de Barra"},
    {"PararProcessoQtdEstoque", &C::bPararProcessoQtdEstoque, "chkQtdEstoque",
     "Qtd. Estoque do Item"},
    {"PararProcessoPedidos", &C::bPararProcessoPedidos, "chkPedidos", "Pedidos"},
    {"PararProcessoEntradas", &C::bPararProcessoEntradas, "chkEntradas", "Entradas"},
    // The key has always been spelt without the "x"; files in use carry it so.
    {"PararProcessoTransfAlmoarifado", &C::bPararProcessoTransfAlmoarifado,
     "chkTransfAlmoxarifado", "Transferência de Almoxarifado"},
    {"PararProcessoInventario", &C::bPararProcessoInventario, "chkInventario", "Inventário"},
}};

namespace {

// The connection keys in the order they are read and written.
struct chave_texto {
    const char* secao;
    const char* chave;
    // Pointer to member: lido.*k.campo picks the string to fill, so one loop serves the whole
    // table.
    std::string C::*campo;
    // True sends the value through le_senha; if it were false on a password row, cipher text would
    // land in memory as the password.
    bool senha;
};
const chave_texto chaves_texto[] = {
    {ini::secao_integracao, "AliasTorvik", &C::AliasTorvik, false},
    {ini::secao_integracao, "ServidorTorvik", &C::ServidorTorvik, false},
    {ini::secao_integracao, "portaTorvik", &C::portaTorvik, false},
    {ini::secao_integracao, "usuarioTorvik", &C::usuarioTorvik, false},
    {ini::secao_integracao, "senhaTorvik", &C::senhaTorvik, true},
    {ini::secao_integracao, "AliasWMS", &C::AliasWMS, false},
    {ini::secao_integracao, "ServidorWMS", &C::ServidorWMS, false},
    {ini::secao_integracao, "portaWMS", &C::portaWMS, false},
    {ini::secao_integracao, "usuarioWMS", &C::usuarioWMS, false},
    {ini::secao_integracao, "senhaWMS", &C::senhaWMS, true},
    {ini::secao_email, "Host", &C::HostEmail, false},
    {ini::secao_email, "Porta", &C::PortaEmail, false},
    {ini::secao_email, "TipoAutenticacao", &C::TipoAutenticacaoEmail, false},
    {ini::secao_email, "Usuario", &C::UsuarioEmail, false},
    {ini::secao_email, "Senha", &C::SenhaEmail, true},
    {ini::secao_email, "Enviar", &C::EnviarEmail, false},
};

// A password is kept in clear in memory; a missing key must give back that same clear text,
// so the default goes in as cipher text and comes out of the same decryption.
std::string le_senha(const TIniFile& arquivo, const char* secao, const char* chave,
                     const std::string& atual)
{
    return DescriptografaSenha(arquivo.ReadString(secao, chave, CriptografaSenha(atual)));
}

// A line break inside a value would end the key's line and start another key in the file.
std::string em_uma_linha(std::string valor)
{
    // Each break character becomes one space, so "a" CR LF "b" ends up with two spaces between the
    // letters. The bytes of accented UTF-8 letters are above 127 and cannot be taken for a break.
    for (char& c : valor)
        if (c == '\r' || c == '\n')
            c = ' ';
    return valor;
}

QString qs(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Text keys fall back to the value already in configuracoes, but a missing stop flag falls back to
// N. A second read can therefore keep an earlier server name while it clears a flag that was set.
void le_configuracoes(const TIniFile& arquivo, TConfiguracoesIntegracao& configuracoes)
{
    // The work is done on a copy: if a read or a decryption throws half way, configuracoes keeps
    // its earlier values as a whole.
    TConfiguracoesIntegracao lido = configuracoes;
    for (const auto& k : chaves_texto) {
        std::string& campo = lido.*k.campo;
        campo = k.senha ? le_senha(arquivo, k.secao, k.chave, campo)
                        : arquivo.ReadString(k.secao, k.chave, campo);
    }
    // Only the exact text S gives true; "s" or "1" gives false.
    for (const auto& f : flags_parada)
        lido.*f.campo = arquivo.ReadString(ini::secao_integracao, f.chave, "N") == "S";
    configuracoes = std::move(lido);
}

}  // namespace integration

using namespace integration;

// Builds the tabs and the button row but reads no settings; those come in with FormShow. The
// widgets end up with Qt parents that delete them, so the destructor has nothing to free.
TFrmConfiguracoes::TFrmConfiguracoes(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmConfiguracoes");
    setWindowTitle("FrmConfiguracoes");
    resize(445, 302);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    pgcConfiguracoes = new QTabWidget(this);
    pgcConfiguracoes->setObjectName("pgcConfiguracoes");
    // The pages are created without a parent; addTab below hands them to the tab widget, which
    // then owns them.
    tbsConexao = CriaAbaConexao();
    tbsEmail = CriaAbaEmail();
    TabSheet1 = CriaAbaProcessos();
    pgcConfiguracoes->addTab(tbsConexao, qs("Conexão"));
    pgcConfiguracoes->addTab(tbsEmail, "E-mail");
    pgcConfiguracoes->addTab(TabSheet1, "Processos");
    principal->addWidget(pgcConfiguracoes, 1);

    auto* pnBotoes = new QFrame(this);
    pnBotoes->setObjectName("pnBotoes");
    auto* botoes = new QHBoxLayout(pnBotoes);
    botoes->addStretch(1);
    btnGravarConf = new TDBISpeedButton(pnBotoes);
    btnGravarConf->setObjectName("btnGravarConf");
    btnGravarConf->setText("Gravar");
    // An exception must not travel on into Qt's event loop. With guarded, a failed save is shown
    // in a message box and the dialog stays open.
    btnGravarConf->OnClick = [this] { guarded([this] { btnGravarConfClick(); }); };
    btnLimparConfg = new TDBISpeedButton(pnBotoes);
    btnLimparConfg->setObjectName("btnLimparConfg");
    btnLimparConfg->setText("Cancelar");
    btnLimparConfg->OnClick = [this] { guarded([this] { btnLimparConfgClick(); }); };
    // Each button runs its OnClick from its own click.
    for (auto* b : {btnGravarConf, btnLimparConfg}) {
        b->setMinimumWidth(90);
        botoes->addWidget(b);
    }
    principal->addWidget(pnBotoes);
}

TFrmConfiguracoes::~TFrmConfiguracoes() = default;

QWidget* TFrmConfiguracoes::CriaAbaConexao()
{
    auto* aba = new QWidget;
    aba->setObjectName("tbsConexao");
    auto* grade = new QHBoxLayout(aba);

    // The control pointers come in by reference because the lambda creates the controls and fills
    // the class members themselves. The suffix completes the object names: "edsBase" with "WMS"
    // gives edsBaseWMS.
    auto grupo = [&](const char* titulo, TDBIEditString*& base, TDBIEditString*& servidor,
                     TDBIEditNumber*& porta, TDBIEditString*& usuario, TDBIEditString*& senha,
                     const char* sufixo) {
        auto* g = new QGroupBox(titulo, aba);
        auto* f = new QFormLayout(g);
        const std::string s = sufixo;
        base = new TDBIEditString(g);
        base->setObjectName(QString::fromStdString("edsBase" + s));
        servidor = new TDBIEditString(g);
        servidor->setObjectName(QString::fromStdString("edsServidor" + s));
        porta = new TDBIEditNumber(g);
        porta->setObjectName(QString::fromStdString("ednPorta" + s));
        porta->SetDecimals(0);
        porta->SetMaxLength(4);
        usuario = new TDBIEditString(g);
        usuario->setObjectName(QString::fromStdString("edsUsuario" + s));
        senha = new TDBIEditString(g);
        senha->setObjectName(QString::fromStdString("edsSenha" + s));
        senha->SetPasswordChar(u'*');
        f->addRow("Base:", base);
        f->addRow("Servidor:", servidor);
        f->addRow("Porta:", porta);
        f->addRow(qs("Usuário:"), usuario);
        f->addRow("Senha:", senha);
        grade->addWidget(g);
    };
    grupo("Torvik", edsBaseTorvik, edsServidorTorvik, ednPortaTorvik, edsUsuarioTorvik,
          edsSenhaTorvik, "Torvik");
    grupo("WMS", edsBaseWMS, edsServidorWMS, ednPortaWMS, edsUsuarioWMS, edsSenhaWMS, "WMS");
    return aba;
}

QWidget* TFrmConfiguracoes::CriaAbaEmail()
{
    auto* aba = new QWidget;
    aba->setObjectName("tbsEmail");
    auto* f = new QFormLayout(aba);

    edsHostServidorSMTP = new TDBIEditString(aba);
    edsHostServidorSMTP->setObjectName("edsHostServidorSMTP");
    ednPortaServidorSMTP = new TDBIEditNumber(aba);
    ednPortaServidorSMTP->setObjectName("ednPortaServidorSMTP");
    ednPortaServidorSMTP->SetDecimals(0);
    cbTipoAutenticacao = new TDBIComboBoxValues(aba);
    cbTipoAutenticacao->setObjectName("cbTipoAutenticacao");
    cbTipoAutenticacao->SetStyle(csDropDownList);
    // The first argument is the code kept in the file, the second its caption. seguranca_sessao
    // tests for exactly "1", so captions may change but codes may not.
    cbTipoAutenticacao->Add("0", "Sem Autenticação");
    cbTipoAutenticacao->Add("1", "Autenticação SSL");
    // Nothing is selected until a value is loaded, so a missing key does not look like a choice of
    // "0".
    cbTipoAutenticacao->setCurrentIndex(-1);
    edsUsuarioEmail = new TDBIEditString(aba);
    edsUsuarioEmail->setObjectName("edsUsuarioEmail");
    edsSenhaEmail = new TDBIMaskEdit(aba);
    edsSenhaEmail->setObjectName("edsSenhaEmail");
    edsSenhaEmail->SetPasswordChar(u'*');
    edsEnviaEmail = new QLineEdit(aba);
    edsEnviaEmail->setObjectName("edsEnviaEmail");
    edsEnviaEmail->setToolTip("Email Administrador Sistema");
    btnTestaEmail = new QPushButton("Testar de envio Email", aba);
    btnTestaEmail->setObjectName("btnTestaEmail");
    connect(btnTestaEmail, &QPushButton::clicked, this,
            [this] { guarded([this] { btnTestaEmailClick(); }); });

    f->addRow("Host do Servidor SMTP:", edsHostServidorSMTP);
    f->addRow("Porta do Servidor SMTP:", ednPortaServidorSMTP);
    f->addRow(qs("Tipo de Autenticação:"), cbTipoAutenticacao);
    f->addRow(qs("Usuário:"), edsUsuarioEmail);
    f->addRow("Senha:", edsSenhaEmail);
    f->addRow("Enviar p/:", edsEnviaEmail);
    f->addRow(btnTestaEmail);
    return aba;
}

QWidget* TFrmConfiguracoes::CriaAbaProcessos()
{
    auto* aba = new QWidget;
    aba->setObjectName("TabSheet1");
    auto* layout = new QVBoxLayout(aba);
    auto* grupo = new QGroupBox("Parar de Executar o processo:", aba);
    auto* grade = new QGridLayout(grupo);
    // Addresses of the member pointers, in the order of flags_parada. The loop stores a new box
    // through entry i, so swapping two entries would put, for instance, the Pedidos caption and
    // key on chkEntradas.
    TDBICheckBox** caixas[] = {&chkCadItem,  &chkCadTransportadora, &chkCadCodBarra,
                               &chkQtdEstoque, &chkPedidos,        &chkEntradas,
                               &chkTransfAlmoxarifado, &chkInventario};
    for (std::size_t i = 0; i < flags_parada.size(); ++i) {
        auto* c = new TDBICheckBox(grupo);
        c->setObjectName(qs(flags_parada[i].caixa));
        c->setText(qs(flags_parada[i].legenda));
        // S and N are the texts that le_configuracoes expects, since the box's value goes to the
        // file as it is.
        c->DBIValueWhenChecked.assign(1, 'S');
        c->DBIValueWhenUnChecked.assign(1, 'N');
        c->DBIDefaultValue.assign(1, 'N');
        c->Initialize();
        *caixas[i] = c;
        m_caixas[i] = c;
        // Fills four rows downwards and then the next column: index 5, Entradas, lands in row 1,
        // column 1.
        grade->addWidget(c, static_cast<int>(i % 4), static_cast<int>(i / 4));
    }
    layout->addWidget(grupo);
    layout->addStretch(1);
    return aba;
}

// Loading comes before showing, so edits dropped with Cancelar are replaced by what the file
// holds. Showing the dialog without this method would skip the load.
int TFrmConfiguracoes::ShowModal()
{
    FormShow();
    return runtime::dialogs().modal(*this);
}

void TFrmConfiguracoes::FormShow()
{
    CarregaConfiguracoes();
}

// What a control holds is passed as the default, so a key absent from the file leaves its control
// unchanged. Values go straight into the controls: if a read or conversion throws, the controls
// before it are already changed and the rest are not.
void TFrmConfiguracoes::CarregaConfiguracoes()
{
    const TIniFile arquivo(ArquivoConfiguracoes());
    auto texto = [&](TDBIEditString* e, const char* secao, const char* chave) {
        e->SetValue(arquivo.ReadString(secao, chave, e->GetValue()));
    };
    // The control's number is turned into text only to serve as ReadString's default.
    auto porta = [&](TDBIEditNumber* e, const char* secao, const char* chave) {
        e->SetValue(StrToInt(arquivo.ReadString(secao, chave, IntToStr(e->AsInteger()))));
    };
    auto senha = [&](TDBIEditString* e, const char* secao, const char* chave) {
        e->SetValue(le_senha(arquivo, secao, chave, e->GetValue()));
    };
    const char* s = ini::secao_integracao;
    texto(edsBaseTorvik, s, "AliasTorvik");
    texto(edsServidorTorvik, s, "ServidorTorvik");
    porta(ednPortaTorvik, s, "portaTorvik");
    texto(edsUsuarioTorvik, s, "usuarioTorvik");
    senha(edsSenhaTorvik, s, "senhaTorvik");
    texto(edsBaseWMS, s, "AliasWMS");
    texto(edsServidorWMS, s, "ServidorWMS");
    porta(ednPortaWMS, s, "portaWMS");
    texto(edsUsuarioWMS, s, "usuarioWMS");
    senha(edsSenhaWMS, s, "senhaWMS");

    const char* e = ini::secao_email;
    texto(edsHostServidorSMTP, e, "Host");
    porta(ednPortaServidorSMTP, e, "Porta");
    cbTipoAutenticacao->SetValue(arquivo.ReadString(e, "TipoAutenticacao",
                                                    cbTipoAutenticacao->GetValue()));
    texto(edsUsuarioEmail, e, "Usuario");
    edsSenhaEmail->SetValue(le_senha(arquivo, e, "Senha", edsSenhaEmail->GetValue()));
    edsEnviaEmail->setText(QString::fromStdString(
        arquivo.ReadString(e, "Enviar", edsEnviaEmail->text().toStdString())));

    // Unlike in le_configuracoes, a missing key keeps the box as it is instead of giving N.
    for (std::size_t i = 0; i < flags_parada.size(); ++i)
        m_caixas[i]->SetValue(arquivo.ReadString(s, flags_parada[i].chave, m_caixas[i]->GetValue()));

    // Goes back to the connection tab, whichever tab was open last.
    pgcConfiguracoes->setCurrentWidget(tbsConexao);
}

void TFrmConfiguracoes::btnGravarConfClick()
{
    // Zero is QDialog::Rejected, and it stays the result if something below throws before done is
    // reached.
    setResult(0);
    // Every key in one save: a full disk or a kill leaves the earlier settings whole, never a
    // new server beside the old password.
    std::vector<TIniFile::Entry> chaves;
    auto texto = [&](const char* secao, const char* chave, const std::string& valor) {
        chaves.push_back({secao, chave, em_uma_linha(valor)});
    };
    auto porta = [&](const char* secao, const char* chave, const TDBIEditNumber* e) {
        chaves.push_back({secao, chave, IntToStr(e->AsInteger())});
    };
    // The control holds the password in clear; it is encrypted here and le_senha undoes that on
    // the next load.
    auto senha = [&](const char* secao, const char* chave, const std::string& valor) {
        chaves.push_back({secao, chave, CriptografaSenha(valor)});
    };
    const char* s = ini::secao_integracao;
    texto(s, "AliasTorvik", edsBaseTorvik->GetValue());
    texto(s, "ServidorTorvik", edsServidorTorvik->GetValue());
    porta(s, "portaTorvik", ednPortaTorvik);
    texto(s, "usuarioTorvik", edsUsuarioTorvik->GetValue());
    senha(s, "senhaTorvik", edsSenhaTorvik->GetValue());
    texto(s, "AliasWMS", edsBaseWMS->GetValue());
    texto(s, "ServidorWMS", edsServidorWMS->GetValue());
    porta(s, "portaWMS", ednPortaWMS);
    texto(s, "usuarioWMS", edsUsuarioWMS->GetValue());
    senha(s, "senhaWMS", edsSenhaWMS->GetValue());

    const char* e = ini::secao_email;
    texto(e, "Host", edsHostServidorSMTP->GetValue());
    porta(e, "Porta", ednPortaServidorSMTP);
    texto(e, "TipoAutenticacao", cbTipoAutenticacao->GetValue());
    texto(e, "Usuario", edsUsuarioEmail->GetValue());
    senha(e, "Senha", edsSenhaEmail->GetValue());
    texto(e, "Enviar", edsEnviaEmail->text().toStdString());

    for (std::size_t i = 0; i < flags_parada.size(); ++i)
        texto(s, flags_parada[i].chave, m_caixas[i]->GetValue());
    // The list is complete before the file is written, so an error while encrypting a password
    // leaves the file as it was.
    TIniFile(ArquivoConfiguracoes()).WriteStrings(chaves);

    // Reached only when the save has thrown nothing, so Accepted tells the caller that the new
    // settings were written.
    done(QDialog::Accepted);
}

// Clears nothing, despite its name: it closes without writing, and the next ShowModal loads the
// file again.
void TFrmConfiguracoes::btnLimparConfgClick()
{
    done(QDialog::Rejected);
}

void TFrmConfiguracoes::btnTestaEmailClick()
{
    TestaEnvioEmail();
}

// The password comes from the control already in clear, as smtp_account wants it, so no decryption
// is applied.
smtp_account TFrmConfiguracoes::ContaTeste() const
{
    smtp_account conta;
    conta.host = edsHostServidorSMTP->GetValue();
    conta.port = ednPortaServidorSMTP->AsInteger();
    conta.authentication = cbTipoAutenticacao->GetValue();
    conta.user = edsUsuarioEmail->GetValue();
    conta.password = edsSenhaEmail->GetValue();
    return conta;
}

// The login user is also the sender. send_email splits the recipients, so edsEnviaEmail may hold
// several addresses separated by commas.
email_message TFrmConfiguracoes::MensagemTeste() const
{
    email_message m;
    m.from = edsUsuarioEmail->GetValue();
    m.to = edsEnviaEmail->text().toStdString();
    m.subject = "E-mail Teste";
    m.body = "Teste de Envio de E-mail do Integrador do Torvik com o WMS";
    return m;
}

void TFrmConfiguracoes::TestaEnvioEmail()
{
    // The values on screen, saved or not, and no settings check: this is how the user tries
    // an account before keeping it.
    try {
        // Runs inside the click, so the dialog waits until the session ends or fails.
        send_email(ContaTeste(), MensagemTeste());
    } catch (const std::exception& erro) {
        // Caught here and not left to guarded, so that the text says the sending failed and the
        // icon is a warning instead of an error.
        runtime::dialogs().message({"Aviso", std::string("Erro ao enviar o e-mail: ") + erro.what(),
                                    runtime::dialog_icon::warning, runtime::dialog_buttons::ok});
        return;
    }
    runtime::dialogs().message({"Confirmação", "Email enviado com sucesso!",
                                runtime::dialog_icon::question, runtime::dialog_buttons::ok});
}
