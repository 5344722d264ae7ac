#pragma once
// The CIOT library: registers freight-payment operations of the transport module at the
// e-Frete service, records the CIOT code in tab_tr_ciot and in the origin rows, adds trips to
// an open CIOT, closes and cancels CIOTs, and registers drivers, owners and vehicles. Every
// operation reports its outcome in its result record and never raises.
#include <memory>
#include <string>

#include "base/ConnLibrary.h"
#include "runtime/datetime.h"
#include "transport/ciot/eFreteModel.h"

class TeFrete;

enum TOrigemCIOT { ocAcertoViagem, ocOrdemCarregamento, ocConhecimentoFrete };

// "1", "2", "3": tab_tr_ciot.ind_origem.
std::string CodigoOrigemCIOT(TOrigemCIOT Origem);

struct TResultWS {
    bool Sucesso = false;
    std::string Mensagem;
};

struct TResultCIOT {
    bool Sucesso = false;
    std::string CIOT;
    std::string Mensagem;
};

struct TEncerramentoCIOT {
    bool Sucesso = false;
    TDateTime Data = 0;
    std::string Hora;  // hh:mm
    std::string Protocolo;
    std::string Mensagem;
};

struct TCancelamentoCIOT {
    bool Sucesso = false;
    TDateTime Data = 0;
    std::string Hora;  // hh:mm
    std::string Protocolo;
    std::string Mensagem;
};

class TCIOTLib {
public:
    // The queries are made by the first operation that needs them.
    TCIOTLib() = default;
    TCIOTLib(const TCIOTLib&) = delete;
    TCIOTLib& operator=(const TCIOTLib&) = delete;

    TResultCIOT AdicionaOperacao(int Sequencia, TOrigemCIOT Origem);
    TResultCIOT AdicionaViagem(int Sequencia, const std::string& CIOT, TOrigemCIOT Origem);
    TEncerramentoCIOT EncerraOperacao(const std::string& CIOT);
    TCancelamentoCIOT CancelaOperacao(const std::string& CIOT, const std::string& Motivo);
    TResultWS GravaMotorista(int Codigo);      // cod_pessoa
    TResultWS GravaProprietario(int Codigo);   // cod_pessoa
    TResultWS GravaVeiculo(int Codigo);        // cod_veiculo
    TResultWS ObtemMotorista(int Codigo);      // cod_pessoa

    // The origin documents as operations; these raise on data the requests cannot go without.
    eOperacao GetOperacaoAV(int Sequencia);  // seq_acerto
    eOperacao GetOperacaoOC(int Sequencia);  // seq_carregamento
    eOperacao GetOperacaoCT(int Sequencia);  // seq_conhecimento

    std::unique_ptr<TFDQuery> QryAV, QryVeiculoAV, QryMotoristaAV, QryOC, QryNotasOC, QryCargaOC,
        QryMotoristaOC, QryCT, QryNotasCT, QryCargaCT, QryMotoristaCT, Qry, QryPessoa, QryVeiculo,
        QryCiot, QryInsCiot;

private:
    // The four queries of one kind of trip document (loading order or freight bill).
    struct ConsultasDocumento {
        TFDQuery& Documento;
        TFDQuery& Notas;
        TFDQuery& Carga;
        TFDQuery& Motorista;
        const char* Prefixo;  // "OC", "CT"
        const char* Chave;    // the key column and parameter
        const char* Numero;   // the document number column
    };

    void PreparaQuerys();
    eOperacao GetOperacao(int Sequencia, TOrigemCIOT Origem);
    eOperacao LeOperacaoViagem(int Sequencia, const ConsultasDocumento& c);
    // The e-Frete client of company E with its integrator identification and certificate.
    std::unique_ptr<TeFrete> ClienteEFrete(int Empresa);
    // First column of the first row on Qry; null when there is none.
    runtime::db::value ValorSQL(const std::string& sql, const std::string& parametro, const runtime::db::value& valor);
};

// The single instance; null until the start-up made it.
extern TCIOTLib* CIOTLib;
