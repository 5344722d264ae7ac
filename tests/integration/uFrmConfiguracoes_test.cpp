/*
 * Drives the settings dialog TFrmConfiguracoes against a real Varnel.ini in a folder of its own
 * for each test. Values go from the controls through "Gravar" into the file, and come back either
 * through FormShow in another dialog or through le_configuracoes, which gives passwords in clear.
 * FormShow has to come before a test fills the controls, since it loads them from the file.
 * Message boxes and modal runs land in the fixture's scripted dialogs, where tests count them.
 * Later tests show the window and press real buttons, send to a local SMTP server and save on a
 * full disk.
 */
#include "integration/uFrmConfiguracoes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "base/uCriptografia.h"
#include "controls/Dbi.h"
#include "integration/smtp.h"
#include "runtime/inifile.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/smtp_server.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

using runtime::dialog_result;

// Adds a second way to look at a saved file: the reader the integration uses, apart from the
// dialog's own loading.
class Configuracoes : public ProgramFolderTest {
protected:
    // Starts from a default TConfiguracoesIntegracao at each call, so nothing from an earlier read
    // can hide a key the file lacks.
    TConfiguracoesIntegracao le() const
    {
        TConfiguracoesIntegracao c;
        integration::le_configuracoes(TIniFile(ini()), c);
        return c;
    }
};

// The file a fresh dialog writes, as Windows-1252 bytes with CR LF.
std::string arquivo_novo(const std::string& senha_torvik, const std::string& senha_wms,
                         const std::string& usuario_torvik)
{
    // Spelled out by hand and not through TIniFile, so that key order, spelling and line ends are
    // all part of what is compared. The passwords must come in already ciphered and the user in
    // Windows-1252.
    std::string s;
    auto linha = [&](const std::string& l) { s += l + "\r\n"; };
    linha("[Torvik_Integracao_WMS]");
    linha("AliasTorvik=");
    linha("ServidorTorvik=");
    linha("portaTorvik=0");
    linha("usuarioTorvik=" + usuario_torvik);
    linha("senhaTorvik=" + senha_torvik);
    linha("AliasWMS=");
    linha("ServidorWMS=");
    linha("portaWMS=0");
    linha("usuarioWMS=");
    linha("senhaWMS=" + senha_wms);
    linha("PararProcessoCadItem=N");
    linha("PararProcessoCadTransportadora=N");
    linha("PararProcessoCodBarra=N");
    linha("PararProcessoQtdEstoque=N");
    linha("PararProcessoPedidos=N");
    linha("PararProcessoEntradas=N");
    // The key is "Almoarifado" while the check box is chkTransfAlmoxarifado; the file's spelling
    // is the one the reader looks for.
    linha("PararProcessoTransfAlmoarifado=N");
    linha("PararProcessoInventario=N");
    linha("[Email_Torvik_Integracao_WMS]");
    linha("Host=");
    linha("Porta=0");
    linha("TipoAutenticacao=");
    linha("Usuario=");
    linha("Senha=");
    linha("Enviar=");
    return s;
}

// True for an empty text too, so callers check the length as well. Lower-case digits do not count:
// cipher text is written in upper case.
bool hexadecimal(const std::string& s)
{
    return s.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// What a person types into every field of the dialog.
struct na_tela {
    // digitado is initialized by position, so the order of these members matters: porta_email
    // stands after the texts, which is why 587 follows the recipients there. Moving a member means
    // moving its value.
    std::string base_torvik, servidor_torvik;
    int porta_torvik;
    std::string usuario_torvik, senha_torvik, base_wms, servidor_wms;
    int porta_wms;
    std::string usuario_wms, senha_wms, host, tipo, usuario_email, senha_email, enviar;
    int porta_email;
    bool pedidos, inventario;

    // Call it after FormShow, which would otherwise load the file over these values. Only two of
    // the eight stop boxes are set; the others stay as the file left them.
    void preenche(TFrmConfiguracoes& f) const
    {
        f.edsBaseTorvik->SetValue(base_torvik);
        f.edsServidorTorvik->SetValue(servidor_torvik);
        f.ednPortaTorvik->SetValue(porta_torvik);
        f.edsUsuarioTorvik->SetValue(usuario_torvik);
        f.edsSenhaTorvik->SetValue(senha_torvik);
        f.edsBaseWMS->SetValue(base_wms);
        f.edsServidorWMS->SetValue(servidor_wms);
        f.ednPortaWMS->SetValue(porta_wms);
        f.edsUsuarioWMS->SetValue(usuario_wms);
        f.edsSenhaWMS->SetValue(senha_wms);
        f.edsHostServidorSMTP->SetValue(host);
        f.ednPortaServidorSMTP->SetValue(porta_email);
        // The value is the code kept in the file, "1", not the text the list shows for it.
        f.cbTipoAutenticacao->SetValue(tipo);
        f.edsUsuarioEmail->SetValue(usuario_email);
        f.edsSenhaEmail->SetValue(senha_email);
        f.edsEnviaEmail->setText(QString::fromStdString(enviar));
        f.chkPedidos->setChecked(pedidos);
        f.chkInventario->setChecked(inventario);
    }

    // The keys "Gravar" writes, in the order it has always written them, one save each.
    void grava_chave_a_chave(const std::filesystem::path& arquivo) const
    {
        // This is the reference the dialog's file is compared with, so the order of the calls
        // counts: a key the file lacks is added when its turn comes.
        TIniFile ini(arquivo);
        const char* s = "Torvik_Integracao_WMS";
        const char* e = "Email_Torvik_Integracao_WMS";
        ini.WriteString(s, "AliasTorvik", base_torvik);
        ini.WriteString(s, "ServidorTorvik", servidor_torvik);
        ini.WriteString(s, "portaTorvik", std::to_string(porta_torvik));
        ini.WriteString(s, "usuarioTorvik", usuario_torvik);
        ini.WriteString(s, "senhaTorvik", CriptografaSenha(senha_torvik));
        ini.WriteString(s, "AliasWMS", base_wms);
        ini.WriteString(s, "ServidorWMS", servidor_wms);
        ini.WriteString(s, "portaWMS", std::to_string(porta_wms));
        ini.WriteString(s, "usuarioWMS", usuario_wms);
        ini.WriteString(s, "senhaWMS", CriptografaSenha(senha_wms));
        ini.WriteString(e, "Host", host);
        ini.WriteString(e, "Porta", std::to_string(porta_email));
        ini.WriteString(e, "TipoAutenticacao", tipo);
        ini.WriteString(e, "Usuario", usuario_email);
        ini.WriteString(e, "Senha", CriptografaSenha(senha_email));
        ini.WriteString(e, "Enviar", enviar);
        // Written after the e-mail keys, yet they land at the end of their own section, before the
        // e-mail one in a new file, as arquivo_novo lists them.
        for (const char* chave : {"PararProcessoCadItem", "PararProcessoCadTransportadora",
                                  "PararProcessoCodBarra", "PararProcessoQtdEstoque"})
            ini.WriteString(s, chave, "N");
        ini.WriteString(s, "PararProcessoPedidos", pedidos ? "S" : "N");
        ini.WriteString(s, "PararProcessoEntradas", "N");
        ini.WriteString(s, "PararProcessoTransfAlmoarifado", "N");
        ini.WriteString(s, "PararProcessoInventario", inventario ? "S" : "N");
    }
};

// Chosen to strain the storage: letters outside ASCII in a user and in a password, a blank inside
// a password, a comma between recipients, and one stop flag on with another off.
const na_tela digitado = {"torvik", "erp.local", 5432, "joão", "senha erp", "wms", "wms.local",
                          5433, "wms_user", "çã", "smtp.local", "1", "robo@local", "smtp!",
                          "a@local,b@local", 587, true, false};

// The disk of the file's folder filled but for one page: a file that fits in a page still
// saves there, one longer does not.
void enche_deixando_uma_pagina(const std::filesystem::path& enchimento)
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    const int fd = ::open(enchimento.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string bloco(4096, 'x');
    off_t tamanho = 0;
    // Runs until write fails for lack of room; adding n and not the block size keeps the total
    // right after a short write.
    for (ssize_t n; (n = ::write(fd, bloco.data(), bloco.size())) > 0;)
        tamanho += n;
    // Less than one page written would make the new length below negative.
    EXPECT_GE(tamanho, 4096);
    // Gives exactly one page back: 15 pages written, 61440 bytes, would be cut to 57344.
    EXPECT_EQ(::ftruncate(fd, tamanho - 4096), 0);
    ::close(fd);
}

}  // namespace

// With no file at all, texts come up empty and ports as 0, the defaults that the next test then
// finds written.
TEST_F(Configuracoes, FreshDialogShowsEmptySettings)
{
    TFrmConfiguracoes f;
    f.FormShow();
    EXPECT_EQ(f.windowTitle().toStdString(), "FrmConfiguracoes");
    EXPECT_EQ(f.pgcConfiguracoes->currentWidget(), f.tbsConexao);
    for (auto* e : {f.edsBaseTorvik, f.edsServidorTorvik, f.edsUsuarioTorvik, f.edsSenhaTorvik,
                    f.edsBaseWMS, f.edsServidorWMS, f.edsUsuarioWMS, f.edsSenhaWMS,
                    f.edsHostServidorSMTP, f.edsUsuarioEmail})
        EXPECT_EQ(e->GetValue(), "") << e->objectName().toStdString();
    for (auto* e : {f.ednPortaTorvik, f.ednPortaWMS, f.ednPortaServidorSMTP}) {
        EXPECT_EQ(e->AsInteger(), 0);
        EXPECT_EQ(e->text().toStdString(), "0");
    }
    // No entry is chosen, which is not the same as the first entry; it is stored as an empty
    // TipoAutenticacao.
    EXPECT_EQ(f.cbTipoAutenticacao->currentIndex(), -1);
    EXPECT_EQ(f.cbTipoAutenticacao->GetValue(), "");
    // The eight boxes stand for the eight PararProcesso keys.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_FALSE(f.CaixaParada(i)->isChecked());
    EXPECT_EQ(f.edsSenhaTorvik->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.edsSenhaEmail->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(std::filesystem::exists(ini())) << "showing the dialog writes nothing";
}

TEST_F(Configuracoes, GravarOnFreshDialogWritesTheWholeFile)
{
    TFrmConfiguracoes f;
    f.FormShow();
    f.edsSenhaTorvik->SetValue("abc");
    f.edsSenhaWMS->SetValue("abcdefghi");
    f.edsUsuarioTorvik->SetValue("joão");
    // Calls the handler directly, with no window shown; the tests with mouse clicks cover the way
    // from the button to it.
    f.btnGravarConfClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);

    const std::string st = CriptografaSenha("abc");
    const std::string sw = CriptografaSenha("abcdefghi");
    // Cipher text takes two hexadecimal digits for each byte of the password: 3 bytes give 6
    // digits, 9 give 18.
    EXPECT_EQ(st.size(), 6u);
    EXPECT_EQ(sw.size(), 18u);
    EXPECT_TRUE(hexadecimal(st) && hexadecimal(sw));
    // The user typed in UTF-8 has five bytes; in the file it has four, the ã being the single byte
    // E3. The comparison covers the whole file, so an extra or moved key fails it.
    EXPECT_EQ(ini_bytes(), arquivo_novo(st, sw, "jo\xE3o"));

    const auto c = le();
    EXPECT_EQ(c.senhaTorvik, "abc");
    EXPECT_EQ(c.senhaWMS, "abcdefghi");
    EXPECT_EQ(c.usuarioTorvik, "joão");
    EXPECT_EQ(c.portaTorvik, "0");
    EXPECT_EQ(c.SenhaEmail, "");
    EXPECT_EQ(c.TipoAutenticacaoEmail, "");
}

// A round trip through the file, looked at three ways: its raw text, a second dialog and the
// integration's reader.
TEST_F(Configuracoes, SavedValuesComeBackInDialogAndReader)
{
    {
        // The block ends this dialog before the next one is made, so what the second shows can
        // only have come from the file.
        TFrmConfiguracoes f;
        f.FormShow();
        f.edsBaseTorvik->SetValue("torvik");
        f.edsServidorTorvik->SetValue("erp.local");
        f.ednPortaTorvik->SetValue(5432);
        f.edsUsuarioTorvik->SetValue("integrador");
        f.edsSenhaTorvik->SetValue("senha erp");
        f.edsBaseWMS->SetValue("wms");
        f.edsServidorWMS->SetValue("wms.local");
        f.ednPortaWMS->SetValue(5433);
        f.edsUsuarioWMS->SetValue("wms_user");
        f.edsSenhaWMS->SetValue("çã");
        f.edsHostServidorSMTP->SetValue("smtp.local");
        f.ednPortaServidorSMTP->SetValue(587);
        f.cbTipoAutenticacao->SetValue("1");
        f.edsUsuarioEmail->SetValue("robo@local");
        f.edsSenhaEmail->SetValue("smtp!");
        f.edsEnviaEmail->setText("a@local,b@local");
        f.chkPedidos->setChecked(true);
        f.chkTransfAlmoxarifado->setChecked(true);
        f.btnGravarConfClick();
    }
    // Turned into UTF-8 so that the search compares texts in the encoding of this source.
    const std::string texto = runtime::cp1252_to_utf8(ini_bytes());
    for (const char* claro : {"senha erp", "smtp!"})
        EXPECT_EQ(texto.find(claro), std::string::npos) << claro << " stored in clear";
    EXPECT_NE(texto.find("PararProcessoTransfAlmoarifado=S\r\n"), std::string::npos);
    EXPECT_NE(texto.find("TipoAutenticacao=1\r\n"), std::string::npos);

    TFrmConfiguracoes g;
    g.FormShow();
    EXPECT_EQ(g.edsBaseTorvik->GetValue(), "torvik");
    EXPECT_EQ(g.ednPortaTorvik->AsInteger(), 5432);
    EXPECT_EQ(g.edsSenhaTorvik->GetValue(), "senha erp");
    EXPECT_EQ(g.edsSenhaWMS->GetValue(), "çã");
    EXPECT_EQ(g.ednPortaServidorSMTP->AsInteger(), 587);
    // The stored code "1" is turned back into the text a person sees.
    EXPECT_EQ(g.cbTipoAutenticacao->currentText().toStdString(), "Autenticação SSL");
    EXPECT_EQ(g.edsSenhaEmail->GetValue(), "smtp!");
    EXPECT_EQ(g.edsEnviaEmail->text().toStdString(), "a@local,b@local");
    EXPECT_TRUE(g.chkPedidos->isChecked());
    EXPECT_TRUE(g.chkTransfAlmoxarifado->isChecked());
    EXPECT_FALSE(g.chkInventario->isChecked());

    const auto c = le();
    EXPECT_EQ(c.AliasTorvik, "torvik");
    EXPECT_EQ(c.ServidorTorvik, "erp.local");
    EXPECT_EQ(c.portaTorvik, "5432");
    EXPECT_EQ(c.usuarioTorvik, "integrador");
    EXPECT_EQ(c.senhaTorvik, "senha erp");
    EXPECT_EQ(c.AliasWMS, "wms");
    EXPECT_EQ(c.ServidorWMS, "wms.local");
    EXPECT_EQ(c.portaWMS, "5433");
    EXPECT_EQ(c.usuarioWMS, "wms_user");
    EXPECT_EQ(c.senhaWMS, "çã");
    EXPECT_EQ(c.HostEmail, "smtp.local");
    EXPECT_EQ(c.PortaEmail, "587");
    EXPECT_EQ(c.TipoAutenticacaoEmail, "1");
    EXPECT_EQ(c.UsuarioEmail, "robo@local");
    EXPECT_EQ(c.SenhaEmail, "smtp!");
    EXPECT_EQ(c.EnviarEmail, "a@local,b@local");
    EXPECT_TRUE(c.bPararProcessoPedidos);
    EXPECT_TRUE(c.bPararProcessoTransfAlmoarifado);
    // Flags nobody ticked were written as "N" and must read as false, not merely be absent.
    EXPECT_FALSE(c.bPararProcessoCadItem);
    EXPECT_FALSE(c.bPararProcessoInventario);
}

TEST_F(Configuracoes, CancelarLeavesTheFileUntouched)
{
    // A comment line and LF turned into CR LF give the file a shape that a rewrite might change,
    // so equal bytes mean it was left alone.
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=torvik\n; comentário\nportaTorvik=5432\n");
    const std::string antes = ini_bytes();
    // The script plays the person while ShowModal runs: it edits two controls, then presses
    // btnLimparConfg, which is the "Cancelar" button.
    dialogs.push_form([](QDialog& d) {
        auto& f = static_cast<TFrmConfiguracoes&>(d);
        f.edsBaseTorvik->SetValue("outra");
        f.chkCadItem->setChecked(true);
        f.btnLimparConfg->Click();
    }, dialog_result::cancel);
    TFrmConfiguracoes f;
    EXPECT_EQ(f.ShowModal(), QDialog::Rejected);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(ini_bytes(), antes);
}

// Only the value is strict. Section and key names match in any case, and blanks around a value are
// dropped before it is compared with "S".
TEST_F(Configuracoes, FlagsCountOnlyAnExactUpperCaseS)
{
    write_ini("[torvik_integracao_wms]\n"
              "PararProcessoCadItem=s\n"
              "PARARPROCESSOCODBARRA=S\n"
              "PararProcessoPedidos= S \n"
              "PararProcessoEntradas=Sim\n"
              "PararProcessoInventario=1\n");
    TConfiguracoesIntegracao c;
    // Starts as true to show that a missing flag is set to false; a missing text key, by contrast,
    // keeps what was held.
    c.bPararProcessoCadTransportadora = true;  // key missing: "N"
    integration::le_configuracoes(TIniFile(ini()), c);
    EXPECT_FALSE(c.bPararProcessoCadItem);
    EXPECT_TRUE(c.bPararProcessoCodBarra) << "key names ignore case";
    EXPECT_TRUE(c.bPararProcessoPedidos) << "blanks around the value are not part of it";
    EXPECT_FALSE(c.bPararProcessoEntradas);
    EXPECT_FALSE(c.bPararProcessoInventario);
    EXPECT_FALSE(c.bPararProcessoCadTransportadora);

    // The dialog must judge the flags as the reader does, or a save would change what the
    // integration obeys.
    TFrmConfiguracoes f;
    f.FormShow();
    EXPECT_FALSE(f.chkCadItem->isChecked());
    EXPECT_TRUE(f.chkCadCodBarra->isChecked());
    EXPECT_FALSE(f.chkEntradas->isChecked());
}

// The reader works over a copy already in use: a key in the file replaces the value, even with an
// empty one, and an absent key leaves it.
TEST_F(Configuracoes, MissingKeysKeepWhatTheReaderHeld)
{
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=nova\nportaWMS=\n"
              "[Email_Torvik_Integracao_WMS]\nHost=smtp.novo\n");
    TConfiguracoesIntegracao c;
    c.AliasTorvik = "velha";
    c.ServidorTorvik = "servidor";
    c.portaWMS = "5433";
    // Held in clear, so the reader must not try to decipher it when the file has no senhaTorvik.
    c.senhaTorvik = "clara";
    c.SenhaEmail = "outra";
    c.EnviarEmail = "adm@local";
    integration::le_configuracoes(TIniFile(ini()), c);
    EXPECT_EQ(c.AliasTorvik, "nova");
    EXPECT_EQ(c.ServidorTorvik, "servidor");
    EXPECT_EQ(c.portaWMS, "") << "a key present with an empty value is read as empty";
    EXPECT_EQ(c.senhaTorvik, "clara") << "a missing password keeps the clear text held";
    EXPECT_EQ(c.SenhaEmail, "outra");
    EXPECT_EQ(c.HostEmail, "smtp.novo");
    EXPECT_EQ(c.EnviarEmail, "adm@local");
}

TEST_F(Configuracoes, PasswordThatIsNotCipherTextFailsTheRead)
{
    // Neither password is cipher text: "ABC" has an odd number of digits, and "12XZ" has letters
    // that are not hexadecimal.
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=nova\nsenhaTorvik=ABC\nsenhaWMS=12XZ\n");
    TConfiguracoesIntegracao c;
    c.AliasTorvik = "velha";
    EXPECT_THROW(integration::le_configuracoes(TIniFile(ini()), c), std::exception);
    // AliasTorvik itself was readable, so an unchanged "velha" shows that nothing is handed over
    // until the whole read has succeeded.
    EXPECT_EQ(c.AliasTorvik, "velha") << "a failed read leaves the copy as it was";

    TFrmConfiguracoes f;
    EXPECT_THROW(f.FormShow(), std::exception);
}

TEST_F(Configuracoes, PortThatIsNotANumberStopsTheDialogFromOpening)
{
    // An empty value, trailing letters and a fraction are all refused; a Porta key present but
    // empty does not count as 0.
    for (const char* porta : {"", "54x", "5.5"}) {
        SCOPED_TRACE(porta);
        write_ini(std::string("[Email_Torvik_Integracao_WMS]\nPorta=") + porta + "\n");
        // Each round starts with an empty record, so the last check speaks of this value alone.
        dialogs.clear();
        TFrmConfiguracoes f;
        try {
            f.ShowModal();
            ADD_FAILURE() << "the dialog opened";
        } catch (const std::exception& e) {
            // The message quotes the value as it stands in the file: for 54x it is '54x' is not a
            // valid integer value.
            EXPECT_EQ(std::string(e.what()), std::string("'") + porta + "' is not a valid integer value");
        }
        // The settings are read before the form is handed to the dialog service, so the failure
        // leaves no request behind.
        EXPECT_TRUE(dialogs.requests().empty());
    }
}

TEST_F(Configuracoes, GravarThatCannotWriteKeepsTheDialogOpen)
{
    TFrmConfiguracoes f;
    f.FormShow();
    // Made only after FormShow, so loading is not what fails.
    std::filesystem::create_directory(ini());  // a folder where the file should be
    dialogs.push_form([](QDialog& d) {
        auto& f = static_cast<TFrmConfiguracoes&>(d);
        f.btnGravarConf->Click();
        // Looked at inside the script, while the dialog is still up: a failed save must not have
        // accepted it.
        EXPECT_NE(f.result(), QDialog::Accepted);
    }, dialog_result::cancel);
    // The form goes straight to the service, already loaded by the FormShow above.
    runtime::dialogs().modal(f);
    const auto r = dialogs.requests();
    // The first request is the form itself, the second the error box raised while it was open.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].kind, runtime::dialog_kind::message);
    EXPECT_EQ(r[1].caption, "Varnel");
    EXPECT_EQ(r[1].icon, runtime::dialog_icon::error);
    EXPECT_EQ(r[1].text.rfind("Unable to write to ", 0), 0u) << r[1].text;
}

TEST_F(Configuracoes, LineBreaksInATextCannotAddKeys)
{
    TFrmConfiguracoes f;
    f.FormShow();
    // Each line break character becomes one blank, so CR LF leaves two: "erp  senhaWMS=00". Kept
    // as a break, it would start a line that reads as a password key.
    f.edsServidorTorvik->SetValue("erp\r\nsenhaWMS=00");
    f.edsEnviaEmail->setText("a@local\nHost=outro");
    f.btnGravarConfClick();
    const auto c = le();
    EXPECT_EQ(c.ServidorTorvik, "erp  senhaWMS=00");
    EXPECT_EQ(c.senhaWMS, "");
    EXPECT_EQ(c.HostEmail, "");
}

// Typed digits past the fourth are refused, not shifted in: of 123456 the first four remain.
TEST_F(Configuracoes, ConnectionPortTakesAtMostFourDigits)
{
    TFrmConfiguracoes f;
    f.show();
    f.pgcConfiguracoes->setCurrentWidget(f.tbsConexao);
    f.ednPortaTorvik->setFocus();
    // With the text selected, the first key replaces what the field held, and the count starts
    // from nothing.
    f.ednPortaTorvik->selectAll();
    QTest::keyClicks(f.ednPortaTorvik, "123456");
    EXPECT_EQ(f.ednPortaTorvik->text().toStdString(), "1234");
}

TEST_F(Configuracoes, TestMessageUsesWhatIsOnScreen)
{
    // The saved account differs from the one on screen, so a value taken from the file would show.
    write_ini("[Email_Torvik_Integracao_WMS]\nHost=salvo\nUsuario=salvo@local\n");
    TFrmConfiguracoes f;
    f.FormShow();
    f.edsHostServidorSMTP->SetValue("smtp.tela");
    f.ednPortaServidorSMTP->SetValue(2525);
    f.cbTipoAutenticacao->SetValue("0");
    f.edsUsuarioEmail->SetValue("tela@local");
    f.edsSenhaEmail->SetValue("x");
    f.edsEnviaEmail->setText("adm@local");

    const auto conta = f.ContaTeste();
    EXPECT_EQ(conta.host, "smtp.tela");
    EXPECT_EQ(conta.port, 2525);
    EXPECT_EQ(conta.authentication, "0");
    EXPECT_EQ(conta.user, "tela@local");
    EXPECT_EQ(conta.password, "x");
    // Asked for several times because the message must be built anew: recipients or text piling up
    // between calls would show from the second round on.
    for (int vez = 0; vez < 3; ++vez) {
        const auto m = f.MensagemTeste();
        EXPECT_EQ(m.from, "tela@local");
        EXPECT_EQ(m.to, "adm@local");
        EXPECT_EQ(m.subject, "E-mail Teste");
        EXPECT_EQ(m.body, "Teste de Envio de E-mail do Integrador do Torvik com o WMS");
    }
}

TEST_F(Configuracoes, FailedTestMessageIsOnlyAWarning)
{
    // With no file and nothing typed there is no server to send to, so the press must fail.
    TFrmConfiguracoes f;
    f.FormShow();
    f.btnTestaEmail->click();
    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].icon, runtime::dialog_icon::warning);
    EXPECT_EQ(r[0].buttons, runtime::dialog_buttons::ok);
    // Only the start is compared, as the rest tells the cause of the failure.
    EXPECT_EQ(r[0].text.rfind("Erro ao enviar o e-mail: ", 0), 0u) << r[0].text;
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

// The dialog's buttons as a person presses them: one press, one command.
TEST_F(Configuracoes, OneClickOnGravarOrCancelarRunsItOnce)
{
    TFrmConfiguracoes f;
    f.FormShow();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    // Where the file cannot be written every run of "Gravar" shows its error: one.
    std::filesystem::create_directory(ini());
    // A button wired to its command twice would show two boxes here.
    QTest::mouseClick(f.btnGravarConf, Qt::LeftButton);
    const auto erros = messages();
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].rfind("Unable to write to ", 0), 0u) << erros[0];
    EXPECT_TRUE(f.isVisible());

    // With the folder gone the same form can save; clearing the record leaves the earlier error
    // out of the next count.
    std::filesystem::remove(ini());
    dialogs.clear();
    f.edsBaseTorvik->SetValue("torvik");
    QTest::mouseClick(f.btnGravarConf, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(le().AliasTorvik, "torvik");
    EXPECT_TRUE(dialogs.requests().empty());

    const std::string gravado = ini_bytes();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.edsBaseTorvik->SetValue("outra");
    // The result was Accepted from the save before, so Rejected can only come from this click.
    QTest::mouseClick(f.btnLimparConfg, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(ini_bytes(), gravado);
}

// The test button takes the mouse and, with the focus, the space bar and Enter: each press sends
// one message.
TEST_F(Configuracoes, EachPressOfTheTestButtonSendsOneMessage)
{
    // Declared before the form, so the server outlives the dialog that sends to it.
    test_support::smtp_server servidor;
    TFrmConfiguracoes f;
    f.FormShow();
    f.edsHostServidorSMTP->SetValue(servidor.host());
    f.ednPortaServidorSMTP->SetValue(servidor.port());
    f.cbTipoAutenticacao->SetValue("0");
    f.edsUsuarioEmail->SetValue("robo@local");
    f.edsEnviaEmail->setText("adm@local");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.pgcConfiguracoes->setCurrentWidget(f.tbsEmail);
    // The focus checks below hold only in an active window, hence the wait.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    QTest::mouseClick(f.btnTestaEmail, Qt::LeftButton);
    EXPECT_EQ(messages(), std::vector<std::string>{"Email enviado com sucesso!"});
    f.btnTestaEmail->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(f.btnTestaEmail->hasFocus());
    // The record is not cleared between presses, so the counts add up: one, two, three.
    QTest::keyClick(f.btnTestaEmail, Qt::Key_Space);
    EXPECT_EQ(messages().size(), 2u);
    QTest::keyClick(f.btnTestaEmail, Qt::Key_Return);
    EXPECT_EQ(messages().size(), 3u);
    EXPECT_TRUE(f.isVisible()) << "Enter on the test button does not close the dialog";

    EXPECT_EQ(servidor.messages(3).size(), 3u);
    // Asking for a fourth message and still getting three shows that no press sent an extra one,
    // even a late one.
    EXPECT_EQ(servidor.messages(4, 500).size(), 3u) << "a press sent more than one message";
}

// One click on "Gravar" leaves the file byte for byte as a save per key did, whatever an earlier
// version or a person's editor left in it.
TEST_F(Configuracoes, GravarLeavesTheFileAsASavePerKeyDid)
{
    // Three starts: no file; one edited by hand, with other case, indents, a comment and a foreign
    // section that has its own Host; and one with the sections in the other order and a key given
    // twice.
    const char* antes[] = {
        nullptr,
        "; editado à mão\n[torvik_integracao_wms]\n  ALIASTORVIK = velho \nsenhaWMS=\n\n"
        "[Outra]\nHost=nao_e_esta\n\n[Email_Torvik_Integracao_WMS]\nEnviar=adm@local\n",
        "[Email_Torvik_Integracao_WMS]\r\nHost=x\r\n[Torvik_Integracao_WMS]\r\n"
        "PararProcessoInventario=S\r\nPararProcessoInventario=S\r\n",
    };
    for (const char* texto : antes) {
        SCOPED_TRACE(texto ? texto : "(sem arquivo)");
        const auto esperado = folder / "chave_a_chave.ini";
        // The rounds share one folder, so both files of the round before must go.
        std::filesystem::remove(ini());
        std::filesystem::remove(esperado);
        if (texto) {
            write_ini(texto);
            // Copied as bytes, so both ways of saving start from the very same file.
            std::filesystem::copy_file(ini(), esperado);
        }
        digitado.grava_chave_a_chave(esperado);

        TFrmConfiguracoes f;
        f.FormShow();
        // After FormShow, so that the typed values replace those loaded from this round's file.
        digitado.preenche(f);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.btnGravarConf, Qt::LeftButton);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(ini_bytes(), runtime::read_file_bytes(esperado));
    }
}

// "Gravar" on a full disk: the file keeps every earlier key (not a new server beside the old
// password, as a save per key left it), the dialog stays open and says which file it could not
// write and why; with room again the next click saves them all.
TEST_F(Configuracoes, GravarOnAFullDiskKeepsEveryEarlierKey)
{
    // The small disk stands over the test's own folder, so Varnel.ini lies on it, and it lasts
    // until the test ends.
    const test_support::small_tmpfs disco(folder, "size=64k");
    if (!disco.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disco.error() << "): the full disk is not tried";
    {
        TFrmConfiguracoes f;
        f.FormShow();
        f.edsServidorTorvik->SetValue("antigo");
        f.edsSenhaTorvik->SetValue("antiga");
        // Makes the first file long but still under a page, so that it is the new password that
        // tips it over.
        f.edsEnviaEmail->setText(QString(2500, 'e'));
        f.btnGravarConfClick();
    }
    const std::string antes = ini_bytes();
    // The new password's cipher text makes the file longer than the page left.
    const std::string senha(1000, 'n');
    ASSERT_LT(antes.size(), 4096u);
    // The recipients alone take 2500 bytes and the new cipher text 2000, so the next save needs at
    // least 4500 where 4096 are free.
    ASSERT_GT(antes.size() + 2 * senha.size(), 4096u);
    enche_deixando_uma_pagina(folder / "enchimento");

    TFrmConfiguracoes f;
    f.FormShow();
    f.edsServidorTorvik->SetValue("novo");
    f.edsSenhaTorvik->SetValue(senha);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseClick(f.btnGravarConf, Qt::LeftButton);
    const auto erros = messages();
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].rfind("Unable to write to " + ini().string() + ". ", 0), 0u) << erros[0];
    // The reason comes from the system's own text for a full disk, so the check follows whatever
    // that text is here.
    EXPECT_NE(erros[0].find(std::strerror(ENOSPC)), std::string::npos) << erros[0];
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.result(), QDialog::Accepted);
    // Compared inside EXPECT_TRUE so that a failure prints the file as readable text and not as
    // escaped bytes.
    EXPECT_TRUE(ini_bytes() == antes) << runtime::cp1252_to_utf8(ini_bytes());
    // Nothing else may remain in the folder: a half-written file left by the failed save would
    // show here and hold the scarce room.
    EXPECT_EQ(test_support::names_in(folder), (std::vector<std::string>{"Varnel.ini", "enchimento"}));

    std::filesystem::remove(folder / "enchimento");
    dialogs.clear();
    // Nothing is typed again: the open dialog still holds the values, and this click has to save
    // them all.
    QTest::mouseClick(f.btnGravarConf, Qt::LeftButton);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(le().ServidorTorvik, "novo");
    EXPECT_EQ(le().senhaTorvik, senha);
}
