#pragma once
// What the payment remittance tests share: the paying company and the payee's account.
#include <string>

#include "collection/host/gbCobranca.h"

inline void cedente(TgbTitulo& t, const std::string& banco, TTipoInscricao tipo = tiPessoaJuridica)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tipo;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "4567890";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "13000123";
    c.ContaBancaria.DigitoConta = "4";
    c.Endereco.Rua = "Av. Paulista";
    c.Endereco.Numero = "1000";
    c.Endereco.Complemento = "Sala 5";
    c.Endereco.Cidade = "São Paulo";
    c.Endereco.SetCEP("01310100");
    c.Endereco.SetEstado("SP");
}

inline void conta(TgbTitulo& t, const std::string& banco, const std::string& agencia,
                  const std::string& digito_agencia, const std::string& numero, const std::string& digito)
{
    auto& c = t.Sacado.ContaBancaria;
    c.Banco.SetCodigo(banco);
    c.CodigoAgencia = agencia;
    c.DigitoAgencia = digito_agencia;
    c.NumeroConta = numero;
    c.DigitoConta = digito;
}
