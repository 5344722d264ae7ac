/*
 * Holds the data of the e-Frete messages as plain aggregates that a caller fills in and the
 * envelope builders read without changing. Small records for address, phones, taxes and bank data
 * are nested by value in the larger ones, so copying an eOperacao copies its trips, invoices and
 * payments too. Nothing is validated here: the builders decide from empty texts and zero numbers
 * which optional elements to leave out, so the defaults below carry meaning. The three formatters
 * turn numbers, flags and dates into the text that goes between the tags.
 */
#pragma once
// The records the e-Frete messages carry and the formatters of their values. Plain values:
// texts are UTF-8, dates the platform's TDateTime (0: no date).
#include <string>
#include <vector>

#include "runtime/datetime.h"

struct eTelefone {
    std::string DDD;     // area code
    std::string Numero;  // number without area code
};

// Each phone is sent only when both its DDD and its Numero are filled; the wrapper element is sent
// even when no phone is.
struct eTelefones {
    eTelefone Celular;
    eTelefone Fixo;
    eTelefone Fax;
};

struct eEndereco {
    std::string Bairro;
    std::string Rua;
    std::string Numero;
    std::string Complemento;
    std::string CEP;
    int CodigoMunicipio = 0;  // IBGE
};

// Every amount is sent, a zero included; no tax is left out for being 0.
struct eImpostos {
    double IRRF = 0;
    double SestSenat = 0;
    double INSS = 0;
    double ISSQN = 0;
    double OutrosImpostos = 0;
    std::string DescricaoOutrosImpostos;
};

struct eEncerramento {
    double PesoCarga = 0;
    eImpostos Impostos;
};

struct eMotorista2 {
    std::string CPF;
    std::string Nome;
    std::string CNH;
    TDateTime DataNascimento = 0;
    std::string NomeDeSolteiraDaMae;
    eEndereco Endereco;
    eTelefones Telefones;
};

struct eProprietario2 {
    std::string CNPJ;
    std::string RazaoSocial;
    std::string RNTRC;
    eEndereco Endereco;
    eTelefones Telefones;
};

struct eVeiculo2 {
    std::string Placa;
    std::string Renavam;
    std::string Chassi;
    std::string RNTRC;
    int NumeroDeEixos = 0;
    int CodigoMunicipio = 0;
    std::string Marca;
    std::string Modelo;
    int AnoFabricacao = 0;
    int AnoModelo = 0;
    std::string Cor;
    int Tara = 0;
    int CapacidadeKg = 0;
    int CapacidadeM3 = 0;
    std::string TipoRodado;
    std::string TipoCarroceria;
};

// The trip operation.

struct eTipoValor {
    std::string Tipo;
    double Valor = 0;
};

struct eDiferencaDeFrete {
    std::string Tipo;
    std::string Base;
    eTipoValor Tolerancia;
    eTipoValor MargemGanho;
    eTipoValor MargemPerda;
};

// DiferencaDeFrete is sent only when an operation is opened; adding a trip to an existing one
// leaves it out.
struct eNotaFiscal {
    std::string Numero;
    std::string Serie;
    TDateTime Data = 0;
    double ValorTotal = 0;
    double ValorDaMercadoriaPorUnidade = 0;
    int CodigoNCMNaturezaCarga = 0;
    std::string DescricaoDaMercadoria;
    std::string UnidadeDeMedidaDaMercadoria;
    std::string TipoDeCalculo;
    double ValorDoFretePorUnidadeDeMercadoria = 0;
    double QuantidadeDaMercadoriaNoEmbarque = 0;
    eTipoValor ToleranciaDePerdaDeMercadoria;
    eDiferencaDeFrete DiferencaDeFrete;
};
using eNotasFiscais = std::vector<eNotaFiscal>;

struct eValores {
    double TotalOperacao = 0;
    double TotalViagem = 0;
    double TotalDeAdiantamento = 0;
    double TotalDeQuitacao = 0;
    double Combustivel = 0;
    double Pedagio = 0;
    double OutrosCreditos = 0;
    std::string JustificativaOutrosCreditos;
    double Seguro = 0;
    double OutrosDebitos = 0;
    std::string JustificativaOutrosDebitos;
};

struct eInformacoesBancarias {
    std::string InstituicaoBancaria;  // bank code
    std::string Agencia;
    std::string Conta;
};

struct eViagem {
    std::string DocumentoViagem;
    int CodigoMunicipioOrigem = 0;   // IBGE
    int CodigoMunicipioDestino = 0;  // IBGE
    eValores Valores;
    // This and the trip's InformacoesBancarias are sent only when a trip is added to an existing
    // operation; on opening, payment data travels in ePagamento alone.
    std::string TipoPagamento;
    eInformacoesBancarias InformacoesBancarias;
    eNotasFiscais NotasFiscais;
};
using eViagens = std::vector<eViagem>;

struct ePagamento {
    std::string IdPagamentoCliente;
    TDateTime DataDeLiberacao = 0;
    double Valor = 0;
    std::string TipoPagamento;
    std::string Categoria;
    std::string Documento;
    eInformacoesBancarias InformacoesBancarias;
    std::string InformacaoAdicional;
};
using ePagamentos = std::vector<ePagamento>;

using eObservacoes = std::vector<std::string>;

struct eContratado {
    std::string CpfOuCnpj;
    std::string RNTRC;
};

struct eMotorista {
    std::string CpfOuCnpj;
    std::string CNH;
    eTelefone Celular;
};

struct ePessoa {
    std::string NomeOuRazaoSocial;
    std::string CpfOuCnpj;
    // Sent only for the Contratante; the other parties' value is ignored.
    std::string RNTRC;
    eEndereco Endereco;
    std::string EMail;
    eTelefones Telefones;
    bool ResponsavelPeloPagamento = false;
};

struct eVeiculo {
    std::string Placa;
};
using eVeiculos = std::vector<eVeiculo>;

// Serves both opening an operation and adding trips to one. Adding reads only Viagens and
// Pagamentos, so the other fields may then stay at their defaults.
struct eOperacao {
    int Emitente = 0;  // the issuer's company code in the ERP; not sent
    // Compared exactly with "Padrao": only that spelling makes the message carry
    // CodigoNCMNaturezaCarga and Destinatario.
    std::string TipoViagem;
    bool EmissaoGratuita = false;
    bool BloquearNaoEquiparado = false;
    std::string MatrizCNPJ;
    std::string FilialCNPJ;
    std::string IdOperacaoCliente;
    // Left out of the message unless greater than 0, as PesoCarga is.
    TDateTime DataInicioViagem = 0;
    TDateTime DataFimViagem = 0;
    int CodigoNCMNaturezaCarga = 0;
    double PesoCarga = 0;
    eViagens Viagens;
    eImpostos Impostos;
    ePagamentos Pagamentos;
    eContratado Contratado;
    eMotorista Motorista;
    ePessoa Destinatario;
    ePessoa Contratante;
    // An empty CpfOuCnpj leaves this party out whole, whatever its other fields hold; the same
    // goes for Consignatario and TomadorServico.
    ePessoa Subcontratante;
    ePessoa Consignatario;
    ePessoa TomadorServico;
    eVeiculos Veiculos;
    std::string CodigoIdentificacaoOperacaoPrincipal;
    eObservacoes ObservacoesAoTransportador;
    eObservacoes ObservacoesAoCredenciado;
    std::string EntregaDocumentacao;
};

// Amounts in the general form, 15 significant digits, always with a decimal point.
std::string FormataValor(double valor);
// "true" or "false".
std::string FormataBoolean(bool valor);
// XML Schema dateTime with milliseconds and the local zone's UTC offset at that moment ("Z"
// when it is zero): 2024-01-31T10:20:30.000-03:00.
std::string FormataDataHora(TDateTime valor);
