#pragma once
// The integration's settings: the ini file "Varnel.ini" beside the executable, the copy of it
// that the main window keeps, and the settings dialog that edits the file.
#include <array>
#include <filesystem>
#include <string>

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TDBICheckBox;
class TDBIComboBoxValues;
class TDBIEditNumber;
class TDBIEditString;
class TDBIMaskEdit;
class TDBISpeedButton;
class TIniFile;
namespace integration {
struct smtp_account;
struct email_message;
}  // namespace integration

namespace integration::ini {
inline constexpr const char* arquivo = "Varnel.ini";
inline constexpr const char* secao_integracao = "Torvik_Integracao_WMS";
inline constexpr const char* secao_email = "Email_Torvik_Integracao_WMS";
}  // namespace integration::ini

// What the main window reads from the ini file. Passwords are held in clear; ports as the
// decimal text read.
struct TConfiguracoesIntegracao {
    std::string AliasTorvik, ServidorTorvik, portaTorvik, usuarioTorvik, senhaTorvik;
    std::string AliasWMS, ServidorWMS, portaWMS, usuarioWMS, senhaWMS;
    std::string HostEmail, PortaEmail, TipoAutenticacaoEmail, UsuarioEmail, SenhaEmail, EnviarEmail;
    bool bPararProcessoCadItem = false;
    bool bPararProcessoCadTransportadora = false;
    bool bPararProcessoCodBarra = false;
    bool bPararProcessoQtdEstoque = false;
    bool bPararProcessoPedidos = false;
    bool bPararProcessoEntradas = false;
    bool bPararProcessoTransfAlmoarifado = false;
    bool bPararProcessoInventario = false;
};

// "Varnel.ini" in the program's folder.
std::filesystem::path ArquivoConfiguracoes();

namespace integration {

// The eight stop flags in the order they are read and written: ini key, check box, caption.
struct flag_parada {
    const char* chave;
    bool TConfiguracoesIntegracao::*campo;
    const char* caixa;
    const char* legenda;
};
extern const std::array<flag_parada, 8> flags_parada;

// Reads the file over a copy of the settings: a missing key keeps what the copy held (flags
// fall back to "N"). Throws on a password that is not cipher text; the copy is then unchanged.
void le_configuracoes(const TIniFile& ini, TConfiguracoesIntegracao& configuracoes);

}  // namespace integration

class TFrmConfiguracoes : public QDialog {
public:
    explicit TFrmConfiguracoes(QWidget* parent = nullptr);
    ~TFrmConfiguracoes() override;

    // Shows the dialog modally through the dialog service, loading the file first; a file the
    // dialog cannot load raises, and the dialog does not open.
    int ShowModal();

    void FormShow();
    void CarregaConfiguracoes();
    void btnGravarConfClick();
    void btnLimparConfgClick();
    void btnTestaEmailClick();
    void TestaEnvioEmail();

    // The account and message of the test e-mail, from what is on screen.
    integration::smtp_account ContaTeste() const;
    integration::email_message MensagemTeste() const;

    QTabWidget* pgcConfiguracoes = nullptr;
    QWidget* tbsConexao = nullptr;
    QWidget* tbsEmail = nullptr;
    QWidget* TabSheet1 = nullptr;

    TDBIEditString* edsBaseTorvik = nullptr;
    TDBIEditString* edsServidorTorvik = nullptr;
    TDBIEditNumber* ednPortaTorvik = nullptr;
    TDBIEditString* edsUsuarioTorvik = nullptr;
    TDBIEditString* edsSenhaTorvik = nullptr;
    TDBIEditString* edsBaseWMS = nullptr;
    TDBIEditString* edsServidorWMS = nullptr;
    TDBIEditNumber* ednPortaWMS = nullptr;
    TDBIEditString* edsUsuarioWMS = nullptr;
    TDBIEditString* edsSenhaWMS = nullptr;

    TDBIEditString* edsHostServidorSMTP = nullptr;
    TDBIEditNumber* ednPortaServidorSMTP = nullptr;
    TDBIComboBoxValues* cbTipoAutenticacao = nullptr;
    TDBIEditString* edsUsuarioEmail = nullptr;
    TDBIMaskEdit* edsSenhaEmail = nullptr;
    QLineEdit* edsEnviaEmail = nullptr;
    QPushButton* btnTestaEmail = nullptr;

    TDBICheckBox* chkCadItem = nullptr;
    TDBICheckBox* chkCadTransportadora = nullptr;
    TDBICheckBox* chkCadCodBarra = nullptr;
    TDBICheckBox* chkQtdEstoque = nullptr;
    TDBICheckBox* chkPedidos = nullptr;
    TDBICheckBox* chkEntradas = nullptr;
    TDBICheckBox* chkTransfAlmoxarifado = nullptr;
    TDBICheckBox* chkInventario = nullptr;

    TDBISpeedButton* btnGravarConf = nullptr;
    TDBISpeedButton* btnLimparConfg = nullptr;

    // The check box of a stop flag, in the order of flags_parada.
    TDBICheckBox* CaixaParada(std::size_t i) const { return m_caixas.at(i); }

private:
    QWidget* CriaAbaConexao();
    QWidget* CriaAbaEmail();
    QWidget* CriaAbaProcessos();

    std::array<TDBICheckBox*, 8> m_caixas{};
};

extern TFrmConfiguracoes* FrmConfiguracoes;
