#pragma once
// What the payment tests share: the paying company, a payee's account, the two credits that the
// CNAB 240 files of several banks are checked with, and a run of file 27 of 9 March 2026,
// 14:30:15, saved in a scratch folder, whose titles are the company's.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/host/gbCobranca.h"
#include "payments/gbPagto.h"
#include "runtime/datetime.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"

inline void cedente(TgbTitulo& t, const std::string& banco, TTipoInscricao tipo = tiPessoaJuridica,
                    const std::string& numero_conta = "13000123")
{
    auto& c = t.Cedente;
    c.TipoInscricao = tipo;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "4567890";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = numero_conta;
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

class pagto_run : public ::testing::Test {
protected:
    explicit pagto_run(const std::string& prefixo) : pasta(prefixo)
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

// 10.125 to a person's account at bank 341, with every amount of segment B.
inline void credito_a_pessoa(TgbTitulo& t)
{
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12", "Centro",
           "04567", "São Paulo", "SP");
    conta(t, "341", "4321", "7", "98765", "1");
    t.SeuNumero = "PG 1001";
    t.NossoNumero = "123";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.Valorpagamento = Currency::from_raw(101250);
    t.ValorDocumento = centavos(1500);
    t.ValorAbatimento = centavos(100);
    t.ValorDesconto = centavos(50);
    t.ValorMoraJuros = centavos(25);
    t.ValorOutrasDespesas = centavos(10);
    t.ValorMulta = centavos(20);
}

// 10.135 to a company's account at Banco.
inline void credito_a_empresa(TgbTitulo& t, const std::string& banco)
{
    sacado(t, tiPessoaJuridica, "98765432000110", "Fornecedora Beta S/A", "Av. Brasil", "2500", "", "Jardins",
           "01430001", "São Paulo", "SP");
    conta(t, banco, "55", "", "1234567", "X");
    t.SeuNumero = "PG 1002";
    t.DataVencimento = EncodeDate(2026, 3, 11);
    t.Valorpagamento = Currency::from_raw(101350);
    t.ValorDocumento = Currency::from_raw(101350);
}
