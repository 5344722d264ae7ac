#pragma once
// What the tests of banks 479, 399 and 356 share: a company of the bank, a bill and a credit,
// and a run of file 27 of 9 March 2026, 14:30:15, saved in a scratch folder.
#include <gtest/gtest.h>

#include <string>

#include "collection/host/gbCobranca.h"
#include "payments/gbPagto.h"
#include "runtime/datetime.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace pagamentos {

inline void empresa(TgbTitulo& t, const char* banco)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "ABC123456789";
    c.Nome = "Comercio Acao Ltda";
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "67890";
    c.ContaBancaria.DigitoConta = "1";
    c.Endereco.Rua = "Rua Direita";
    c.Endereco.Numero = "10";
    c.Endereco.Complemento = "sala 2";
    c.Endereco.Cidade = "São Paulo";
    c.Endereco.SetCEP("01001000");
    c.Endereco.SetEstado("SP");
    t.TipoServico = tspagamentofornecedor;
}

// A bill of bank 341 paid with a discount and interest.
inline void boleto(TgbTitulo& t)
{
    t.FormaLancamento = flpagtotitulosoutrosbancos;
    t.CodBarraPgto = "34191234500000150001234567890123456789012345";
    t.Sacado.TipoInscricao = tiPessoaJuridica;
    t.Sacado.NumeroCPFCGC = "33444555000166";
    t.Sacado.Nome = "Fornecedor Gama Ltda";
    t.DataVencimento = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(15000);
    t.ValorDesconto = centavos(500);
    t.ValorMoraJuros = centavos(100);
    t.DataBaixa = EncodeDate(2026, 3, 19);
    t.Valorpagamento = centavos(14600);
    t.SeuNumero = "NF 1004";
    t.NossoNumero = "4004";
}

// A credit to a company's account at bank 237.
inline void credito(TgbTitulo& t)
{
    t.FormaLancamento = flcreditocontacorrente;
    sacado(t, tiPessoaJuridica, "11222333000181", "Fornecedor Beta SA", "Av Rio Branco", "1", "",
           "Centro", "20040002", "Rio de Janeiro", "RJ");
    auto& c = t.Sacado.ContaBancaria;
    c.Banco.SetCodigo("237");
    c.CodigoAgencia = "0456";
    c.DigitoAgencia = "7";
    c.NumeroConta = "1234567";
    c.DigitoConta = "8";
    t.SeuNumero = "NF 1002";
    t.NossoNumero = "1002";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(2000);
    t.Valorpagamento = centavos(1050);
    t.ValorMulta = centavos(1);
    t.ValorOutrasDespesas = centavos(2);
}

class run_pagamento : public ::testing::Test {
protected:
    run_pagamento()
    {
        register_payment_plugins();
        run.NumeroArquivo = 27;
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
        run.NomeArquivo = pasta / "pagamento.rem";
        run.LayoutArquivo = laCNAB240;
    }
    ~run_pagamento() override { runtime::reset_clock(); }

    // A title of the bank's company, filled by F and changed by Muda.
    void titulo(const char* banco, preencher f, const std::function<void(TgbTitulo&)>& muda = {})
    {
        ::adicionar(run, f, [&](TgbTitulo& t) {
            empresa(t, banco);
            if (muda) muda(t);
        });
    }
    // Reads a file of data/ through the host: what it raised, or "".
    std::string ler(const std::string& arquivo)
    {
        run.NomeArquivo = dados(arquivo);
        return mensagem([&] { EXPECT_TRUE(run.LerRetPgto()); });
    }
    std::string salvo() { return runtime::read_file_bytes(run.NomeArquivo); }

    pasta_temporaria pasta{"gbpagto"};
    TgbCobranca run;
};

}  // namespace pagamentos
