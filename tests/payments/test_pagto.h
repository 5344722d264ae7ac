#pragma once
// What the payment remittance tests share: the paying company, the payee's account, and a run
// of the bank's titles saved in a scratch folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/text.h"
#include "tests/collection/test_temp_dir.h"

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

class remessa_pagto : public ::testing::Test {
protected:
    remessa_pagto(std::string banco_, const std::string& prefixo) : banco(std::move(banco_)), pasta(prefixo)
    {
        register_payment_plugins();
        run.NumeroArquivo = 27;
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
        run.LayoutArquivo = laCNAB240;
        run.NomeArquivo = pasta / "pagamento.rem";
    }

    // A title of the bank's cedente, changed by Muda, added to the run.
    void titulo(const std::function<void(TgbTitulo&)>& muda)
    {
        TgbTitulo t;
        cedente(t, banco, inscricao);
        muda(t);
        run.Titulos.Add(t);
    }

    // Saves through the host and gives the file's bytes.
    std::string gerar()
    {
        EXPECT_TRUE(run.GerarPagamento());
        return runtime::read_file_bytes(run.NomeArquivo);
    }

    std::string banco;
    TTipoInscricao inscricao = tiPessoaJuridica;
    pasta_temporaria pasta;
    TgbCobranca run;
};
