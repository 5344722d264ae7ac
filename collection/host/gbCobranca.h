#pragma once
// The banking model shared by the collection host and every bank plug-in: one run of a bank file
// (TgbCobranca) with its titles and cheques, their parties, accounts, banks and addresses; the
// field formatter and the check digits of every fixed-width bank file.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "runtime/currency.h"
#include "runtime/datetime.h"
#include "runtime/stringlist.h"

// Members and order are fixed: writers and readers map them to file codes by position.
enum TTipoInscricao : std::uint8_t { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TInstrucaoMovimento : std::uint8_t { insMovBloqueado, insMovLiberado };
enum TAceiteDocumento : std::uint8_t { adSim, adNao };
enum TEmissaoBoleto : std::uint8_t { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TTipoMovRemessaCheque : std::uint8_t { tmRemInclusao, tmRemAlteracao, tmRemExclusao, tmRemSinistro };
enum TTipoMovRetornoCheque : std::uint8_t {
    tmRetChequeEmCarteira, tmRetChequeDepositado, tmRetChequeDevolvido, tmRetChequeLiquidado,
    tmRetChequeADepositar, tmRetInclusaoConfirmada, tmRetAlteracaoConfirmada,
    tmRetExclusaoConfirmada, tmRetSinistroConfirmado, tmRetInclusaoRejeitada,
    tmRetAlteracaoRejeitada, tmRetExclusaoRejeitada, tmRetSinistroRejeitado, tmRetOutros
};
enum TTipoServicoCheque : std::uint8_t { tscCustodiaCheques };
enum TFormaLancamentoCheque : std::uint8_t {
    flChequeAVista, flCustodiaSimples, flCarteiraDescontada, flCarteiraCaucionada,
    flCarteiraVinculada, flDepChequeAutomatizado, flOutros
};
enum TFormaEntradaCheque : std::uint8_t { feCMC7, feLinha1 };
enum TCamaracentralizadora : std::uint8_t { ccted, ccdoc, ccCred };
enum TIdentificadorDocumento : std::uint8_t { idDarf, idGps };
enum TTipoCobrancaRemessa : std::uint8_t {
    tcrCarteira, tcrCobrancaSimples, tcrCobrancaVinculada, tcrCobrancaCaucionada,
    tcrCobrancaDescontada, tcrCobrancaVendor, tcrCobrancaSimplesRapida, tcrCobrancaCaucionadaRapida
};
enum TTipoMovimentoArqCheque : std::uint8_t { tmcRemessa, tmcRetorno };
enum TTipoMovimento : std::uint8_t {
    tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro, tmremPagto, tmRetPagto,
    TmRetDarf, tmRemCheque, tmRetCheque
};
enum TTipoCobranca : std::uint8_t { tcComRegistro, tcSemRegistro };
enum TLayoutArquivo : std::uint8_t {
    laCNAB250, laCNAB240, laCNAB120, laCNAB150, laCNAB160, laCNAB046, laCNAB400, laCNAB444,
    laCNAB400Esp, laCNAB500, laOutro, laDARF350, laART300Darf, laART300GPS, laART301, laART390,
    laART391
};
enum TEspecieDocumento : std::uint8_t {
    edAluguel, edApoliceSeguro, edCheque, edCobranca, edContrato, edContribuicaoConfederativa,
    edCosseguros, edDividaAtivaEstado, edDividaAtivaMunicipio, edDividaAtivaUniao, edDuplicata,
    edDuplicataMercantil, edDuplicataMercantialIndicacao, edDuplicataRural, edDuplicataServico,
    edDuplicataServicoIndicacao, edFatura, edLetraCambio, edMensalidadeEscolar,
    edNotaCreditoComercial, edNotaCreditoExportacao, edNotaCreditoIndustrial, edNotaCreditoRural,
    edNotaDebito, edNotaFiscal, edNotaFiscalFatura, edNotaPromissoria, edNotaPromissoriaRural,
    edNotaSeguro, edOutros, edParcelaConsorcio, edRecibo, edTriplicataMercantil,
    edTriplicataServico, edWarrant
};
enum TTipoServico : std::uint8_t {
    tscobranca, tsbloquetoeletronico, tsconciliacaobancaria, tsdebitos, tscustodiacheques,
    tsgestaocaixa, tspagamentodividendos, tspagamentofornecedor, tsalegacaosacado,
    tspagamentosalarios, tsvendor, tsvendoratermo, tspagtosinistrossegurados,
    tspagtodespesasviajantesemtransito, tspagtoautorizado, tspagtocredenciado,
    tspagtorep_vendedorautorizado, tspagtobeneficios, tspagtodiversos, tsConsultaTributosAPagar,
    tsPagtoCt_Trib_Impostos
};
enum TComplTipoServico : std::uint8_t {
    cscreditoconta, cspagtoaluguel, cspagtotitulos, csapgtodividendos, cspagtomensalidadeescolar,
    cspagtosalarios, cspagtofornecedores, cspagtooperacoescambio, cspagtorepassearrecadacao,
    cstransferenciainternacional, csdocpoupanca, csdocdepositojudicial, cspensaoalimenticia,
    csrestituicaoIRPF, csdiferencaFGTSlcto110_01, csBolsaAuxilio, csremuneracaocooperado,
    cshonorarios, cspgtoprebenda, csoutros, cspagtobolsaauxilio, cspagtohonorarios,
    cspagtoprebenda
};
enum TFormaLancamento : std::uint8_t {
    flcreditocontacorrente, flchequepagtoadministrativo, fldocted, flDOC, flDOCD, flDOCC, flTED,
    flPIX, flBloqueto, flcartaosalario, flcobranca, flcreditocontapoupanca, flopadisposicao,
    flpagtocomautenticacao, flliquidacaotitulosdobanco, flpagtotitulosoutrosbancos,
    flextratocontacorrente, fltedoutratitularidade, fltedmesmatitularidade, flguiadarfart300,
    flguiagpsart300, fldebitoemcontacorrente, flextratogestaocaixa, flOutrosPg,
    flRecibo_OPaDisposicao, flDesconhecida, flPagamentoContraORecibo, flOrdemdePagamento,
    flPagTribCodBarra, flPagTribCodBarraMunic, flPagTributoFederal, flPagTributoFederalDarfNormal,
    flPagTributoFederalDarfSimples, flPagTributoFederalDarfGPS, flPagTributoFederalDarfFGTS,
    flPagTributoFederalGNRE, flPagConcessionarias
};
enum TTipoOcorrencia : std::uint8_t {
    // remittance commands
    toRemessaRegistrar, toRemessaBaixar, toRemessaDebitarEmConta, toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento, toRemessaConcederDesconto, toRemessaCancelarDesconto,
    toRemessaAlterarVencimento, toRemessaProtestar, toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros, toRemessaAlterarNomeEnderecoSacado, toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias, toRemessaProcessada, toRemessaRejeitada,
    // return events
    toRetornoEntradaTitulo, toRetornoRegistroConfirmado, toRetornoRegistroRecusado,
    toRetornoComandoRecusado, toRetornoLiquidado, toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente, toRetornoLiquidadoSaldoRestante, toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta, toRetornoAmortizacao, toRetornoBaixaSolicitada, toRetornoBaixado,
    toRetornoBaixadoPorDevolucao, toRetornoBaixadoFrancoPagamento, toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar, toRetornoBaixaOuLiquidacaoEstornada, toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento, toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento, toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto, toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto, toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados, toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento, toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada, toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar, toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto, toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente, toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado, toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio, toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros, toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido, toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado, toRetornoDespesasProtesto, toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas, toRetornoCustasCartorioDistribuidor, toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado, toRetornoDebitoTarifas, toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias
};

class TgbBanco;
class TgbTitulo;
class TgbCheque;

class QImage;

// A title's 44-digit bar code; the typed line and the picture of the bars are derived from it.
class TgbCobCodBar {
public:
    std::string Codigo;

    // Computed on each read: the five fields of the typed line, 54 characters for 44 digits.
    std::string LinhaDigitavel() const { return GetLinhaDigitavel(); }
    std::string GetLinhaDigitavel() const;
    // A new picture on each read: the bars in black and white, 50 pixels high.
    QImage Imagem() const;
    QImage GetImagem() const;
    // Interleaved 2 of 5, "0" narrow and "1" wide, start and stop included; "Erro" when the code
    // holds anything but digits.
    std::string GerarBarras() const;
};

// The component part of the run, its titles and cheques: a name, a tag and the owner they were
// created for. The owner is only recorded; whoever creates the object keeps it (or hands it to a
// list), so an object is never freed twice.
class gb_component {
public:
    explicit gb_component(gb_component* AOwner = nullptr) : m_owner(AOwner) {}
    virtual ~gb_component() = default;
    gb_component(const gb_component&) = delete;
    gb_component& operator=(const gb_component&) = delete;

    gb_component* Owner() const { return m_owner; }
    std::string Name;
    std::intptr_t Tag = 0;

private:
    gb_component* m_owner;
};

// What the model reaches through the bank plug-ins and the cheque lines built beside them. The
// plug-in registry fills these at start-up; until it has, the properties that need them fail
// with a plain logic_error naming the property.
struct gb_plugin_hooks {
    std::function<std::string(const TgbBanco&)> nome_banco;                        // TgbBanco::GetNome
    std::function<std::string(const TgbTitulo&)> digito_nosso_numero;             // TgbTitulo::GetDigitoNossoNumero
    std::function<std::unique_ptr<TgbCobCodBar>(const TgbTitulo&)> codigo_barra;  // TgbTitulo::GetCodigoBarra
    std::function<std::string(const TgbCheque&)> linha_cheque;  // built CMC7 or first line of TgbCheque::GetCMC7Cheque
};
gb_plugin_hooks& plugin_hooks();

class TgbEndereco {
public:
    TgbEndereco() = default;
    TgbEndereco(const TgbEndereco&) = delete;
    TgbEndereco& operator=(const TgbEndereco&) = delete;
    void Assign(const TgbEndereco& AEndereco);

    std::string Rua;
    std::string Numero;
    std::string Complemento;
    std::string Bairro;
    std::string Cidade;
    const std::string& Estado() const { return m_estado; }
    void SetEstado(std::string_view value);  // keeps at most 2 characters
    const std::string& CEP() const { return m_cep; }
    void SetCEP(std::string_view value);     // keeps at most 8 characters
    std::string EMail;

private:
    std::string m_estado;
    std::string m_cep;
};

// Only a reference to a bank; the bank plug-ins are not derived from it.
class TgbBanco {
public:
    TgbBanco() = default;
    TgbBanco(const TgbBanco&) = delete;
    TgbBanco& operator=(const TgbBanco&) = delete;
    void Assign(const TgbBanco& ABanco);

    // Always empty or three characters: "1" is "001", "4321" is "321", "0" and "" clear it.
    const std::string& Codigo() const { return m_codigo; }
    void SetCodigo(std::string_view value);
    std::string Digito() const { return GetDigito(); }
    std::string GetDigito() const;
    std::string Nome() const { return GetNome(); }
    std::string GetNome() const;  // from the bank's plug-in

private:
    std::string m_codigo;
};

class TgbContaBancaria {
public:
    TgbContaBancaria() = default;
    TgbContaBancaria(const TgbContaBancaria&) = delete;
    TgbContaBancaria& operator=(const TgbContaBancaria&) = delete;
    void Assign(const TgbContaBancaria& AContaBancaria);

    TgbBanco Banco;
    std::string CodigoAgencia;
    std::string DigitoAgencia;
    std::string CodigoAgenciaReceptora;
    std::string DigitoAgenciaReceptora;
    std::string NumeroConta;
    std::string DigitoConta;
    bool ContaPoupanca = false;
    std::string NomeCliente;
    std::string NomeAgencia;
    std::string CampoExtra;
    bool PermiteDebitoConta = false;
    std::string CodTipoChavePIX;
    std::string IdentificadorBanco;
    std::string NumChavePIX;
};

class TgbPessoa {
public:
    TgbPessoa() = default;
    virtual ~TgbPessoa() = default;
    TgbPessoa(const TgbPessoa&) = delete;
    TgbPessoa& operator=(const TgbPessoa&) = delete;
    void Assign(const TgbPessoa& APessoa);

    std::string NumeroInscricao;
    TTipoInscricao TipoInscricao = tiPessoaFisica;
    std::string NumeroCPFCGC;
    std::string Nome;
    TgbEndereco Endereco;
    TgbContaBancaria ContaBancaria;
    std::string TipoChavePix;
    std::string ChavePix;
};

class TgbCedente : public TgbPessoa {
public:
    using TgbPessoa::Assign;
    void Assign(const TgbCedente& ACedente);

    std::string CodigoCedente;
    std::string DigitoCodigoCedente;
    std::string CodCompromisso;
    std::string ParametroTransmissao;
};

class TgbEmitente : public TgbPessoa {};

// The plain properties of a title, kept in one place so that a copy carries every one of them.
struct gb_titulo_fields {
    TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
    TTipoServico TipoServico = tspagtodiversos;
    TComplTipoServico ComplTipoServico = cscreditoconta;
    TFormaLancamento FormaLancamento = flcreditocontacorrente;
    TCamaracentralizadora CamaraCentralizadora = ccted;
    TIdentificadorDocumento IdentificadorDocumento = idDarf;
    std::string OcorrenciaOriginal;
    std::string DescricaoOcorrenciaOriginal;
    std::string MotivoRejeicaoComando;
    std::string TipoRegistro;
    std::string OcorrenciaPgto1, OcorrenciaPgto2, OcorrenciaPgto3, OcorrenciaPgto4, OcorrenciaPgto5;
    std::string CodOcorrenciaPgto1, CodOcorrenciaPgto2, CodOcorrenciaPgto3, CodOcorrenciaPgto4,
        CodOcorrenciaPgto5;
    std::string DescricaoMotivoRejeicaoComando;
    std::string LocalPagamento = "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO";
    std::string SeuNumero;
    std::string NossoNumero;
    std::string CodBarraPgto;
    std::string NumeroDocumento;
    std::string codigoReceita;
    std::string Carteira;
    std::string VariacaoCarteira;
    TAceiteDocumento AceiteDocumento = adNao;
    TEspecieDocumento EspecieDocumento = edRecibo;
    TDateTime DataProcessamento = 0;
    TDateTime DataDocumento = 0;
    TDateTime DataVencimento = 0;
    std::string Competencia;
    TDateTime DataOcorrencia = 0;
    TDateTime DataCredito = 0;
    TDateTime DataAbatimento = 0;
    TDateTime DataDesconto = 0;
    TDateTime DataMoraJuros = 0;
    TDateTime DataProtesto = 0;
    TDateTime DataBaixa = 0;
    Currency ValorDocumento;
    Currency ValorBruto;
    Currency ValorDespesaCobranca;
    Currency ValorAbatimento;
    Currency ValorDesconto;
    Currency ValorMoraJuros;
    Currency ValorMulta;
    Currency ValorIOF;
    Currency ValorOutrasDespesas;
    Currency ValorOutrosCreditos;
    Currency Valorpagamento;
    Currency ValorTaxaRegistro;
    Currency ValorLancamento;
    TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
    std::string Mensagem;
    TTipoCobrancaRemessa TipoCobrancaRemessa = tcrCarteira;
    std::string PerMultaPadrao;
    bool DescAposVencimento = false;
    int TipoMulta = 2;
    Currency ValMulta;
    int DataMulta = 0;  // a day count, not a date
    std::string TipoOcorrenciaInt = "01";
    std::string TipoLancamentoCobranca;
    std::string NumNfe;
    Currency ValTotalNfe;
    TDateTime DataEmissaoNfe = 0;
    std::string NumChaveNfe;
    std::string AutenticacaoPagamento;
    std::string ProtocoloPagamento;
    int TipoJuros = 0;
    TInstrucaoMovimento InstrucaoMovimento = insMovBloqueado;

    bool operator==(const gb_titulo_fields&) const = default;
};

// One bank slip or payment order.
class TgbTitulo : public gb_component, public gb_titulo_fields {
public:
    explicit TgbTitulo(gb_component* AOwner = nullptr) : gb_component(AOwner) {}
    // Copies every property into this title's own parties and lines; name, tag and owner stay.
    void Assign(const TgbTitulo& ATitulo);

    TgbCedente Cedente;
    TgbPessoa Sacado;
    TStringList Instrucoes;
    void SetInstrucoes(const TStringList& value);

    std::string DigitoNossoNumero() const { return GetDigitoNossoNumero(); }
    std::string GetDigitoNossoNumero() const;
    // A new bar code each read; the caller keeps it.
    std::unique_ptr<TgbCobCodBar> CodigoBarra() const { return GetCodigoBarra(); }
    std::unique_ptr<TgbCobCodBar> GetCodigoBarra() const;
};

struct gb_cheque_fields {
    int AgDevolucao = 0;
    int CtDevolucao = 0;
    std::string CodigoBanco;
    std::string CodigoAgencia;
    std::string NumeroConta;
    std::string DvConta;
    std::string CamaraCompensacao;
    std::string NumeroCheque;
    int NumeroLote = 0;
    int TipoRegistro = 3;
    int NumeroRegistro = 0;
    std::string Segmento;
    TFormaLancamentoCheque FormaLancamento = flChequeAVista;
    TFormaEntradaCheque FormaEntradaCheque = feCMC7;
    Currency ValorCheque;
    TDateTime DtaCapturaCheque = 0;
    TDateTime DtaDepositoCheque = 0;
    TDateTime DtaCreditoCheque = 0;
    std::string SeuNumero;
    Currency ValJuros;
    Currency ValIOF;
    Currency ValOutrosEncargos;
    Currency ValTxJuros;
    std::string NumContratoOpEmprestimo;
    TTipoServicoCheque TipoServico = tscCustodiaCheques;
    std::string CodOcorrencia1, DesOcorrencia1;
    std::string CodOcorrencia2, DesOcorrencia2;
    std::string CodOcorrencia3, DesOcorrencia3;
    std::string CodOcorrencia4, DesOcorrencia4;
    std::string CodOcorrencia5, DesOcorrencia5;
    TTipoMovRemessaCheque TipoMovimentoRemessa = tmRemInclusao;
    TTipoMovimentoArqCheque TipoMovimentoArquivo = tmcRemessa;
    int Bordero = 0;
    bool UsarCMC7Digitado = false;
    std::string TipoRetornoArquivo;
    TTipoMovRetornoCheque TipoMovRetorno = tmRetChequeEmCarteira;

    bool operator==(const gb_cheque_fields&) const = default;
};

// One cheque of a custody file.
class TgbCheque : public gb_component, public gb_cheque_fields {
public:
    explicit TgbCheque(gb_component* AOwner = nullptr) : gb_component(AOwner) {}
    // Copies every property; the copy's typed line is what reading CMC7Cheque gives now.
    void Assign(const TgbCheque& ACheque);

    TgbCedente Cedente;
    TgbEmitente Emitente;

    // Reading gives the typed line when it is to be used, otherwise the line built from the
    // cheque's parts (empty when it cannot be built); writing stores a typed line.
    std::string CMC7Cheque() const { return GetCMC7Cheque(); }
    std::string GetCMC7Cheque() const;
    void SetCMC7Cheque(std::string_view value) { m_cmc7Digitado = value; }
    // sFormaEntrada "1": a CMC7 line, "2": a first line. True when the line was valid and its
    // parts were copied into the cheque; otherwise the cheque is left as it was.
    bool LerCMC7Cheque(std::string_view sCMC7, std::string_view sFormaEntrada);
    // The parts of a CMC7 line ("1") or a first line ("2") whose check digits the caller has
    // already seen hold, copied into the cheque as LerCMC7Cheque copies them.
    void CopiarPartesCMC7(std::string_view sCMC7, std::string_view sFormaEntrada);

private:
    std::string m_cmc7Digitado;
};

// An ordered list that owns its items: an item removed, replaced or cleared is freed, and all of
// them with the list.
template <class T>
class gb_owning_list {
public:
    gb_owning_list() = default;
    gb_owning_list(const gb_owning_list&) = delete;
    gb_owning_list& operator=(const gb_owning_list&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }

    // Stores a copy: the argument stays the caller's.
    int Add(const T& AItem)
    {
        auto copy = std::make_unique<T>();
        copy->Assign(AItem);
        m_items.push_back(std::move(copy));
        return Count() - 1;
    }
    // Takes the object itself.
    void Insert(int Index, std::unique_ptr<T> AItem);
    // Takes a new object, made for the list, at the end: the file readers hand their items over
    // so, without a copy and without looking through the list for it.
    int Append(std::unique_ptr<T> AItem)
    {
        if (!AItem) throw std::invalid_argument("No object to append");
        m_items.push_back(std::move(AItem));
        return Count() - 1;
    }
    T& Items(int Index) const { return GetItem(Index); }
    T& operator[](int Index) const { return GetItem(Index); }
    T& GetItem(int Index) const;
    // Stores the object at Index and frees the one that was there.
    void SetItem(int Index, std::unique_ptr<T> AItem);
    // By identity: frees the item and gives its former index, -1 when absent.
    int Remove(const T* AItem);
    int IndexOf(const T* AItem) const;
    // First index from AStartAt whose item is of class C (exactly, or derived from it).
    template <class C>
    int FindInstanceOf(bool AExact = true, int AStartAt = 0) const
    {
        for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
            const T* item = m_items[i].get();
            if (AExact ? typeid(*item) == typeid(C) : dynamic_cast<const C*>(item) != nullptr)
                return i;
        }
        return -1;
    }

private:
    void check_index(int Index, int limit) const;
    void check_not_held(T* AItem, int except) const;
    std::vector<std::unique_ptr<T>> m_items;
};

using TgbTituloList = gb_owning_list<TgbTitulo>;
using TgbChequeList = gb_owning_list<TgbCheque>;
extern template class gb_owning_list<TgbTitulo>;
extern template class gb_owning_list<TgbCheque>;

// One run of a bank file, remittance or return.
class TgbCobranca : public gb_component {
public:
    explicit TgbCobranca(gb_component* AOwner = nullptr) : gb_component(AOwner) {}

    std::string NomeArquivo;
    int NumeroArquivo = 0;
    TDateTime DataArquivo = 0;
    TLayoutArquivo LayoutArquivo = laCNAB400;
    TTipoMovimento TipoMovimento = tmRetorno;
    TTipoCobranca TipoCobranca = tcComRegistro;
    std::string Mensagem1;
    std::string Mensagem2;
    std::string Mensagem3;
    std::string CobrancaCaixa;
    std::string CobrancaBancoVinculado;
    const std::string& NomeFactory() const { return m_nomeFactory; }
    void SetNomeFactory(std::string_view value);  // kept without blanks, in upper case
    bool PossuiVariasContas = false;
    std::string Itau30Horas;

    TgbTituloList Titulos;
    TgbChequeList Cheques;

    // The host operations: each finds the bank's plug-in by name and runs it on this run.
    bool GerarRemessa();
    bool LerRetorno();
    // The run as a text report, a header and a block per title (gbRelatorio.cpp).
    TStringList GerarRelatorio() const;
    TStringList Relatorio() const { return GerarRelatorio(); }
    bool GerarPagamento();
    bool GerarPagtoDarf();
    bool LerRetPgto();
    bool GerarDepCheque();
    bool LerRetCheques();

private:
    std::string m_nomeFactory;
};

// Field formatter of every fixed-width bank file: exactly Tamanho characters, upper case, accents
// made plain and anything outside the allowed set blanked, padded with Preenchimento ("0" or a
// blank; any other non-alphanumeric fill is a blank) or cut from the end that keeps the value.
std::string PreencherCampo(std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                           char Preenchimento = ' ');
// True when every byte is below 128: Windows-1252 and UTF-8 are then the same bytes.
bool SomenteAscii(std::string_view Texto);
// The same field appended to Out, or written over the Tamanho characters at Destino, for
// writers that build a record in place.
void AcrescentarCampo(std::string& Out, std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                      char Preenchimento = ' ');
void PreencherCampoEm(char* Destino, std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                      char Preenchimento = ' ');
std::string RemoverAcentos(std::string_view Texto);
std::string ExtrairDigitos(std::string_view Texto);
std::string SuprimirZerosEsquerda(std::string_view Texto);
// A character that is not a digit raises the platform's integer-conversion error.
std::string CalcularModulo10(std::string_view Digitos);
std::string CalcularModulo11(std::string_view Digitos, int Base, bool Resto);
std::string CalcularFatorVencimento(TDateTime Data);

// Cheque lines: the CMC7 line (34 characters) and the first line (29 digits), each with its three
// check digits.
std::string MontarCMC7Cheque(std::string_view Banco, std::string_view Agencia,
                             std::string_view Conta, std::string_view Tipo,
                             std::string_view Compe, std::string_view Numero);
bool ValidarCMC7Cheque(std::string_view Linha);
std::string MontarLinha1Cheque(std::string_view Banco, std::string_view Agencia,
                               std::string_view Conta, std::string_view Numero,
                               std::string_view Compe);
bool ValidarLinha1Cheque(std::string_view Linha);
std::string CalcularDigitoCMC7(std::string_view Campo, bool PesoDoisNoImpar = false);
std::string CalcularDigitoLinha1Cheque(std::string_view Campo);
