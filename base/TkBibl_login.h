#pragma once
// The library's login globals: the current company and the logged user. The host application
// fills them after its login; the library reads them as they are.
#include <string>

struct TDadosEmpresa {
    int CodEmpresa = 0;
    std::string NomRazaoSocial;
    std::string CNPJ;
    std::string Email;
};

struct TDadosUsuario {
    int CodUsuario = 0;
    std::string NomUsuario;
    std::string DesUsuario;
    std::string Senha;
    std::string Email;
    bool IndUtilizaLimiteCaixa = false;
    bool RecebeAvisos = false;
    bool AlertasLogin = false;
    double PerDescontoMaximoTR = 0;
    double ValDescontoMaximoTR = 0;
    int QtdDiasRetroNFCupom = 0;
    int CodFuncionario = 0;
    bool SalvaFormulario = false;  // write the form-access log
    std::string telefone;
};

extern TDadosEmpresa DadosEmpresa;
extern TDadosUsuario DadosUsuario;
