#pragma once
// The cheques, the cedente and the return lines the custody tests are built from.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cheques/custody/gbConvCheque.h"
#include "tests/cheques/custody_cheques.h"
#include "collection/host/gbCobranca.h"
#include "runtime/text.h"
#include "tests/collection/test_temp_dir.h"
#include "runtime/datetime.h"
#include "tests/support/source_path.h"

namespace custody_test {

inline std::string dados(const std::string& nome)
{
    return std::string(TEST_DATA_DIR) + "/" + nome;
}

// At sight, the CMC7 line built from the cheque's parts.
inline void cheque_a_vista(TgbCheque& c)
{
    cedente(c);
    emitente(c, tiPessoaJuridica, "Padaria Pão Quente", "98765432000110");
    c.FormaLancamento = flChequeAVista;
    c.TipoMovimentoRemessa = tmRemAlteracao;
    c.CodigoBanco = "001";
    c.CodigoAgencia = "1234";
    c.CamaraCompensacao = "018";
    c.NumeroCheque = "123456";
    c.NumeroConta = "123456";
    c.DtaCapturaCheque = EncodeDate(2026, 3, 9);
    c.DtaDepositoCheque = EncodeDate(2026, 3, 15);  // not written at sight
    c.ValorCheque = centavos(10000);
    c.SeuNumero = "CH 0002";
}

// Discounted, entered by its first line.
inline void cheque_linha1(TgbCheque& c)
{
    cedente(c);
    emitente(c, tiPessoaFisica, "Maria Conceição", "98765432100");
    c.FormaLancamento = flCarteiraDescontada;
    c.FormaEntradaCheque = feLinha1;
    c.TipoMovimentoRemessa = tmRemExclusao;
    c.CamaraCompensacao = "018";
    c.CodigoBanco = "104";
    c.CodigoAgencia = "0456";
    c.NumeroConta = "987654";
    c.NumeroCheque = "789";
    c.DtaCapturaCheque = EncodeDate(2026, 3, 9);
    c.DtaDepositoCheque = EncodeDate(2026, 4, 20);
    c.ValorCheque = centavos(10);
    c.SeuNumero = "CH 0003";
}

// At sight again, a typed band of 31 digits: its last 30 are written.
inline void cheque_sinistro(TgbCheque& c)
{
    cheque_um(c);
    c.FormaLancamento = flChequeAVista;
    c.TipoMovimentoRemessa = tmRemSinistro;
    c.SetCMC7Cheque("<23798765<0010004561>7123456789031:");
    c.ValorCheque = centavos(250000);
    c.SeuNumero = "CH 0004";
}

using preencher = void (*)(TgbCheque&);

// A cheque of bank 341 unless the change gives it another bank.
inline void adicionar(TgbCobranca& run, preencher f,
                      const std::function<void(TgbCheque&)>& muda = {})
{
    TgbCheque c;
    f(c);
    if (muda) muda(c);
    run.Cheques.Add(c);
}

// A line of a return with its parts at their positions, blanks elsewhere.

// ---- return lines ----


inline std::string linha(std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l(240, ' ');
    for (const auto& [pos, texto] : partes) l.replace(pos - 1, texto.size(), texto);
    return l;
}

inline TStringList linhas_de(std::initializer_list<std::string> linhas)
{
    TStringList l;
    for (const auto& x : linhas) l.Add(x);
    return l;
}

inline std::string header_retorno()
{
    return linha({{1, "341"}, {4, "0000"}, {8, "0"}, {18, "2"}, {19, "12345678000195"},
                  {33, "CUST01"}, {53, "01234"}, {58, "5"}, {59, "000000056789"}, {71, "0"},
                  {73, "COMERCIO ACAO LTDA"}, {103, "BANCO ITAU S.A."}, {143, "2"},
                  {144, "10032026"}, {152, "080000"}, {158, "000031"}});
}

inline std::string lote_retorno()
{
    return linha({{1, "341"}, {4, "0001"}, {8, "1"}, {9, "T"}});
}

inline std::string detalhe_d(std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l = linha({{1, "341"}, {4, "0001"}, {8, "3"}, {14, "D"}, {16, "05"}, {18, "01"},
                           {20, "1"}, {55, "1"}, {56, "00012345678909"},
                           {70, "000000000010000"}, {85, "09032026"}, {93, "00000000"},
                           {101, "00000000"}, {144, "00000"}, {149, "000000000000"},
                           {161, "00000000000"}, {172, "00000000000"}, {183, "00000000000"},
                           {211, "0000000"}});
    for (const auto& [pos, texto] : partes) l.replace(pos - 1, texto.size(), texto);
    return l;
}

inline std::string trailer(const char* tipo)
{
    return linha({{1, "341"}, {8, tipo}});
}

// data/cust341.ret, whose second cheque's devolution agency ("ABCDE") and third cheque's
// movement ("xx"), form, entry form and emitente kind (blanks) are no numbers and refuse the
// file: here the agency is blank (0) and the third cheque has a movement and a form of no table
// (10, 99), the CMC7 entry form without a band, and a person as emitente.
inline TStringList retorno_341()
{
    TStringList l;
    l.Text(runtime::read_file_bytes(dados("cust341.ret")));
    l[4].replace(143, 5, "     ");
    l[5].replace(15, 5, "10991");
    l[5].replace(54, 1, "1");
    return l;
}

// One custody run through the host: bank 341's cheques unless a test changes them, the file
// written in a scratch folder, the clock at 11/03/2026 for the banks that write the day.
class corrida : public ::testing::Test {
protected:
    corrida()
    {
        register_custody_plugins();
        runtime::set_clock([] { return EncodeDateTime(2026, 3, 11, 10, 0, 0, 0); });
        run.NumeroArquivo = 27;
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
        run.LayoutArquivo = laCNAB240;
        run.NomeArquivo = pasta / "custodia.rem";
    }
    ~corrida() override { runtime::reset_clock(); }

    std::string gerar()
    {
        EXPECT_TRUE(run.GerarDepCheque());
        return runtime::read_file_bytes(run.NomeArquivo);
    }

    // The host's run fails with that text and saves nothing.
    void recusa(const std::string& texto)
    {
        std::filesystem::remove(run.NomeArquivo);
        EXPECT_THAT([&] { run.GerarDepCheque(); },
                    testing::ThrowsMessage<std::runtime_error>(testing::StrEq(texto)));
        EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
    }

    // A cheque of the bank, after the case's change of the cedente and the cheque's own.
    void cheque(const char* banco, preencher f, const std::function<void(TgbCheque&)>& muda = {})
    {
        adicionar(run, f, [&](TgbCheque& c) {
            c.Cedente.ContaBancaria.Banco.SetCodigo(banco);
            if (cedente_do_caso) cedente_do_caso(c.Cedente);
            if (muda) muda(c);
        });
    }

    pasta_temporaria pasta{"custody"};
    TgbCobranca run;
    std::function<void(TgbCedente&)> cedente_do_caso;
};

// The text a reader fails with; empty when it reads.
inline std::string mensagem(gb_op_ler* ler, TgbCobranca& run, const TStringList& linhas)
{
    try {
        ler(run, linhas);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace custody_test
